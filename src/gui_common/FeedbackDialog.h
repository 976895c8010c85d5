#pragma once

#include <QtWidgets/QDialog>

class Ui_FeedbackClass;

/**
 * Tells the user where to send feedback and shows a read-only text naming the
 * program and its build (title plus the SDK build, then `extraText`) to copy
 * into the message.
 */
class FeedbackDialog : public QDialog
{
    Q_OBJECT

public:
    FeedbackDialog(const QString& title, const QString& extraText, QWidget* parent = nullptr,
                   Qt::WindowFlags flags = Qt::WindowFlags());
    ~FeedbackDialog() override;

public slots:
    /** Sets the texts of language `lang` (only 0, British English, has texts). */
    void translateUI(int lang);

protected slots:
    void launchLink(QString link);

private:
    Ui_FeedbackClass* m_ui;
};
