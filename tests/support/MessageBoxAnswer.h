#pragma once

// A message box a test waits for (whenModal): what it showed, and the button that answers it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>

/// One message box as it showed.
struct SBox
{
    bool shown = false;
    QString title;
    QString text;
    QString informative;
};

/// Records the message box into `seen` and answers it with `button`.
inline std::function<void(QWidget*)> Answer(SBox& seen, QMessageBox::StandardButton button)
{
    return [&seen, button](QWidget* w)
    {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        QAbstractButton* b = box->button(button);
        ASSERT_NE(b, nullptr) << seen.text.toStdString();
        b->click();
    };
}
