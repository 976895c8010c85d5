#pragma once

// A person's ways of changing a dialog's fields, for tests of what a change writes.

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>

namespace dialogtest
{

/** Selects the spin box's whole text and types text over it, key by key: every keystroke
 *  changes the value, as a person's typing does. */
inline void TypeInto(QDoubleSpinBox* box, const QString& text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

/** Shows the dialog as the active window with the keyboard focus in field. */
inline void ShowWithFocusIn(QDialog& dialog, QWidget* field)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
}

/** Shows the dialog as the active window, gives field the keyboard focus and then moves the
 *  focus on to next, so that field finishes its edit without anything typed. */
inline void FocusInAndOut(QDialog& dialog, QWidget* field, QWidget* next)
{
    ShowWithFocusIn(dialog, field);
    next->setFocus();
    ASSERT_FALSE(field->hasFocus());
}

/** Shows the dialog as the active window, types text over the whole of field, key by key,
 *  and presses Return in it, as a person renaming something does. */
inline void TypeThenReturn(QDialog& dialog, QLineEdit* field, const QString& text)
{
    ShowWithFocusIn(dialog, field);
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace dialogtest
