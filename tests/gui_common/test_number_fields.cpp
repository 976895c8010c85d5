// Numeric fields set up by NumberFields, typed into key by key on a German desktop and in the C
// locale: what value each keeps and what it shows, with a prefix and a suffix around the number.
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

namespace
{

class NumberFieldsTest : public GuiFixture
{
protected:
    static void SetUpTestSuite() { s_made = moxtest::QtDecimalCommaLocale::Use("de_DE"); }
    static void TearDownTestSuite() { moxtest::QtDecimalCommaLocale::Drop(); }
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(s_made) << "the German locale cannot be had (package locales)";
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

} // namespace

TEST_F(NumberFieldsTest, DecimalFieldsTakeAPointOrACommaAndShowAPoint)
{
    struct Case
    {
        const char* typed;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {"0.5", 0.5, "x 0.500 m"},     {"0,5", 0.5, "x 0.500 m"}, {"-1234.25", -1234.25, "x -1234.250 m"},
        {"1.000,5", 1.0, "x 1.000 m"}, // a second separator is refused, not taken for a group
        {"2,5.", 2.5, "x 2.500 m"},    {"7", 7.0, "x 7.000 m"},
    };
    for (const char* language : {"de_DE", "C"})
    {
        if (std::string(language) == "C")
            QLocale::setDefault(QLocale::c());
        else
            ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use(language));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(language) + " \"" + c.typed + "\"");
            QDoubleSpinBox box;
            box.setRange(-100000.0, 100000.0);
            box.setDecimals(3);
            box.setPrefix(QStringLiteral("x "));
            box.setSuffix(QStringLiteral(" m"));
            NumberFields::Apply(&box);
            NumberFields::Apply(&box); // twice changes nothing more
            Type(&box, c.typed);
            EXPECT_DOUBLE_EQ(box.value(), c.value);
            EXPECT_EQ(box.text().toStdString(), c.shown);
        }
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
    ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use("de_DE"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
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
