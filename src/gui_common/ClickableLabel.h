/*
 * Declares a label with click signals, sent from two overridden mouse handlers.
 */
#pragma once

#include <QtWidgets/QLabel>

/** A label that reports left-button clicks and double clicks. */
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ClickableLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    /* Sent on button release, so also around a double click. */
    void clicked();
    /* Sent at the second press, before its release. */
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
