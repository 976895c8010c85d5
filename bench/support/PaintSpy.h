#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

// Tells when the widget it is installed on has finished its first paint after the install: the
// paint event is handed on at once, and `painted` set once it was handled. It then leaves.
class CPaintSpy : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
        {
            static_cast<QWidget*>(watched)->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            painted = true;
            return true;
        }
        return false;
    }
};
