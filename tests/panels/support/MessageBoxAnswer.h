#pragma once

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

/** A message box seen: its title, text and informative text. */
struct SBox
{
    QString title;
    QString text;
    QString reason;
    bool seen = false;
};

/** An answer for whenModal that records the message box into box and clicks OK. */
inline std::function<void(QWidget*)> Answer(SBox& box)
{
    return [&box](QWidget* w)
    {
        auto* b = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(b, nullptr);
        box.seen = true;
        box.title = b->windowTitle();
        box.text = b->text();
        box.reason = b->informativeText();
        b->button(QMessageBox::Ok)->click();
    };
}
