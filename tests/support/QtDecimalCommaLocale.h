#pragma once

// A decimal-comma desktop for widget tests, as LANG=<language>.UTF-8 gives it to the program:
// the C library's locale, which QApplication takes from the environment, and Qt's default
// locale, which every widget made afterwards takes for its numbers.

#include "DecimalCommaLocale.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

namespace moxtest
{

class QtDecimalCommaLocale
{
public:
    /** Both locales of language ("de_DE", "fr_FR"); true when both then write ','. */
    static bool Use(const char* language)
    {
        if (!s_saved)
        {
            s_before = QLocale();
            s_saved = true;
        }
        const bool c = DecimalCommaLocales::Use(language);
        QLocale::setDefault(QLocale(QString::fromLatin1(language)));
        return c && QLocale().decimalPoint() == QLatin1Char(',');
    }

    /** Qt's default locale as it was, the C locale, and the made locales removed. */
    static void Drop()
    {
        if (s_saved)
            QLocale::setDefault(s_before);
        s_saved = false;
        DecimalCommaLocales::Drop();
    }

private:
    static inline QLocale s_before = QLocale::c();
    static inline bool s_saved = false;
};

/** The decimal-comma languages the number tests run under: German groups with '.', French
    with a narrow no-break space. */
inline const char* const c_decimalCommaLanguages[] = {"de_DE", "fr_FR"};

/** A fixture of Base whose suite makes every decimal-comma language once, switched between by
    its tests with QtDecimalCommaLocale::Use, and whose tests fail, never skip, where they cannot
    be had. */
template <class Base> class UnderDecimalComma : public Base
{
protected:
    using Base::Base;

    static void SetUpTestSuite()
    {
        s_made = true;
        for (const char* language : c_decimalCommaLanguages)
            s_made = QtDecimalCommaLocale::Use(language) && s_made;
    }
    static void TearDownTestSuite() { QtDecimalCommaLocale::Drop(); }

    void SetUp() override
    {
        Base::SetUp();
        ASSERT_TRUE(s_made) << "the decimal-comma locales cannot be had (package locales)";
    }

private:
    static inline bool s_made = false;
};

} // namespace moxtest
