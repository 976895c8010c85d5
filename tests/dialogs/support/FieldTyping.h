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

/** Shows the dialog as the active window, gives field the keyboard focus and then moves the
 *  focus on to next, so that field finishes its edit without anything typed. */
inline void FocusInAndOut(QDialog& dialog, QWidget* field, QWidget* next)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    next->setFocus();
    ASSERT_FALSE(field->hasFocus());
}

} // namespace dialogtest
