// Numeric fields set up by NumberFields, typed into key by key on German and French desktops
// (decimal comma) and on English and C ones (decimal point, comma between thousands): what value
// each keeps and what it shows, with a prefix and a suffix around the number.
#include "GuiFixture.h"

#include "../support/QtDecimalCommaLocale.h"

#include "gui_common/NumberFields.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <string>

namespace
{

const char* const c_commaLanguages[] = {"de_DE", "fr_FR"};
const char* const c_pointLanguages[] = {"en_US", "C"};

class NumberFieldsTest : public GuiFixture
{
protected:
    static void SetUpTestSuite()
    {
        s_made = true;
        for (const char* language : c_commaLanguages)
            s_made = moxtest::QtDecimalCommaLocale::Use(language) && s_made;
    }
    static void TearDownTestSuite() { moxtest::QtDecimalCommaLocale::Drop(); }
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(s_made) << "the decimal-comma locales cannot be had (package locales)";
    }

    // The user's locale for the fields made next: a decimal-comma one as the desktop gives it,
    // or one whose numbers Qt knows without the C library's help.
    static bool UseLanguage(const std::string& language)
    {
        for (const char* comma : c_commaLanguages)
            if (language == comma)
                return moxtest::QtDecimalCommaLocale::Use(comma);
        QLocale::setDefault(language == "C" ? QLocale::c() : QLocale(QString::fromStdString(language)));
        return QLocale().decimalPoint() == QLatin1Char('.');
    }

    // A field as the dialogs have one, its number between a prefix and a suffix.
    static std::unique_ptr<QDoubleSpinBox> Field(int decimals, double start = 0.3)
    {
        auto box = std::make_unique<QDoubleSpinBox>();
        box->setRange(-100000.0, 100000.0);
        box->setDecimals(decimals);
        box->setPrefix(QStringLiteral("x "));
        box->setSuffix(QStringLiteral(" m"));
        box->setValue(start);
        NumberFields::Apply(box.get());
        NumberFields::Apply(box.get()); // twice changes nothing more
        return box;
    }

    // Types text over the whole of the box's number, key by key, and finishes with Return.
    static void Type(QAbstractSpinBox* box, const char* text)
    {
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(text));
        QTest::keyClick(box, Qt::Key_Return);
    }

    static inline bool s_made = false;
};

struct STypedCase
{
    const char* typed;
    double value;
    const char* shown;
};

void ExpectTyped(const std::unique_ptr<QDoubleSpinBox>& box, const STypedCase& c)
{
    EXPECT_DOUBLE_EQ(box->value(), c.value);
    EXPECT_EQ(box->text().toStdString(), c.shown);
}

} // namespace

TEST_F(NumberFieldsTest, APointIsTheDecimalPointUnderEveryLocale)
{
    const STypedCase cases[] = {
        {"0.5", 0.5, "x 0.500 m"},
        {"-1234.25", -1234.25, "x -1234.250 m"},
        {"7", 7.0, "x 7.000 m"},
        {"1.000,5", 1.0, "x 1.000 m"}, // what follows the decimals is refused, never read as a group
    };
    for (const char* const* languages : {c_commaLanguages, c_pointLanguages})
        for (const std::string language : {languages[0], languages[1]})
        {
            ASSERT_TRUE(UseLanguage(language)) << language;
            for (const STypedCase& c : cases)
            {
                SCOPED_TRACE(language + " \"" + c.typed + "\"");
                const auto box = Field(3);
                Type(box.get(), c.typed);
                ExpectTyped(box, c);
            }
        }
}

TEST_F(NumberFieldsTest, ACommaKeepsWhatItMeansInTheUsersLocale)
{
    struct Case
    {
        const char* const* languages;
        STypedCase typed;
    };
    const Case cases[] = {
        // Where the comma is the decimal point it stays one, and the field shows a point.
        {c_commaLanguages, {"0,5", 0.5, "x 0.500 m"}},
        {c_commaLanguages, {"2,5.", 2.5, "x 2.500 m"}}, // a second decimal point is refused
        {c_commaLanguages, {"1,000", 1.0, "x 1.000 m"}},
        // Where it stands between thousands, it still does.
        {c_pointLanguages, {"1,000", 1000.0, "x 1000.000 m"}},
        {c_pointLanguages, {"-12,345.5", -12345.5, "x -12345.500 m"}},
    };
    for (const Case& c : cases)
        for (const std::string language : {c.languages[0], c.languages[1]})
        {
            SCOPED_TRACE(language + " \"" + c.typed.typed + "\"");
            ASSERT_TRUE(UseLanguage(language));
            const auto box = Field(3);
            Type(box.get(), c.typed.typed);
            ExpectTyped(box, c.typed);
        }
}

TEST_F(NumberFieldsTest, MoreDecimalsThanTheFieldShowsAreRefusedWhileTyped)
{
    // As a one-decimal field under en_US always did with "0.75": the '5' is refused as it is
    // typed, so the field shows what it will keep; nothing is cut unseen on Return.
    struct Case
    {
        const char* const* languages;
        const char* typed;
    };
    const Case cases[] = {{c_commaLanguages, "0.75"}, {c_commaLanguages, "0,75"}, {c_pointLanguages, "0.75"}};
    for (const Case& c : cases)
        for (const std::string language : {c.languages[0], c.languages[1]})
        {
            SCOPED_TRACE(language + " \"" + c.typed + "\"");
            ASSERT_TRUE(UseLanguage(language));
            const auto box = Field(1);
            box->selectAll();
            QTest::keyClicks(box.get(), QString::fromLatin1(c.typed));
            EXPECT_EQ(box->text().toStdString(), "x 0.7 m") << "while typed";
            QTest::keyClick(box.get(), Qt::Key_Return);
            ExpectTyped(box, {c.typed, 0.7, "x 0.7 m"});
        }
}

TEST_F(NumberFieldsTest, IntegerFieldsRefuseBothSeparators)
{
    struct Case
    {
        const char* typed;
        int value;
    };
    // Only the digits are taken: neither mark stands between thousands.
    const Case cases[] = {{"1.5", 15}, {"1,5", 15}, {"2.000", 2000}, {"-12", -12}};
    for (const char* language : c_commaLanguages)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(language) + " " + c.typed);
            ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use(language));
            QWidget page;
            auto* box = new QSpinBox(&page);
            (new QVBoxLayout(&page))->addWidget(box);
            box->setRange(-100000, 100000);
            NumberFields::ApplyAll(&page);
            Type(box, c.typed);
            EXPECT_EQ(box->value(), c.value);
            EXPECT_EQ(box->text(), QString::number(c.value));
        }
}
