#pragma once

// The ways a person cancels a dialog, for tests that must hold for each of them.

#include "FieldTyping.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include <functional>
#include <vector>

namespace dialogtest
{

struct SCancelWay
{
    const char* what;
    std::function<void(QDialog&)> cancel;
    /** The dialog is shown first: the field that then has the focus finishes its edit as
     *  the dialog closes. */
    bool shown;
};

/** The Cancel button of the dialog's "buttonBox", Escape, and the window's close button. */
inline std::vector<SCancelWay> CancelWays()
{
    return {
        {"Cancel button",
         [](QDialog& d)
         { d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click(); },
         false},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"close button",
         [](QDialog& d)
         {
             d.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
             d.close();
         },
         true},
    };
}

struct SEndWay
{
    const char* what;
    std::function<void(QDialog&)> end;
    bool accepted;
};

/** The OK button of the dialog's "buttonBox", then each of the CancelWays. */
inline std::vector<SEndWay> EndWays()
{
    std::vector<SEndWay> ways = {
        {"OK button",
         [](QDialog& d)
         { d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click(); },
         true}};
    for (const SCancelWay& way : CancelWays())
        ways.push_back({way.what, way.cancel, false});
    return ways;
}

/** Shows the dialog as the active window with the keyboard focus in field, types text
 *  into it without finishing the edit, then presses Escape in the field. */
inline void TypeThenEscape(QDialog& dialog, QWidget* field, const QString& text)
{
    ShowWithFocusIn(dialog, field);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Escape);
}

} // namespace dialogtest
