#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"

#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

// The mouse-sensitivity pop-up of the scene toolbar: one vertical slider whose value v
// stands for the sensitivity v / 10.

namespace
{
constexpr int c_sliderMinimum = 10;
constexpr int c_sliderMaximum = 100;

// The slider acts at once; Escape drops what it changed and puts back the sensitivity the
// pop-up opened with, while any other close (a click outside, the button again) keeps the
// slider's value, as a pop-up slider is taken.
class CSensitivityPopup : public QDialog
{
public:
    explicit CSensitivityPopup(double opened) : QDialog(nullptr, Qt::Popup), m_opened(opened) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel))
            KalmirController::GetController()->GetKalmirData()->SetMouseSensitivity(m_opened);
        QDialog::keyPressEvent(event);
    }

private:
    const double m_opened;
};
} // namespace

void MOXKalmirWindow::OnSensitivityButtonClicked(bool bChecked)
{
    if (m_sensitivityPopup)
    {
        if (!bChecked)
            m_sensitivityPopup->close();
        return;
    }
    if (!bChecked)
        return;
    QToolButton* button = findChild<QToolButton*>(QStringLiteral("SensitivityButton"));
    if (!button)
        return;

    const double sensitivity = KalmirController::GetController()->GetKalmirData()->GetMouseSensitivity();
    QDialog* popup = new CSensitivityPopup(sensitivity);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // A click on the button that closes the pop-up only closes it: replayed, it would check
    // the button again and open a new one.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    popup->setObjectName(QStringLiteral("SensitivityPopup"));
    popup->setFixedWidth(button->width());
    QVBoxLayout* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setAlignment(Qt::AlignCenter);
    QSlider* slider = new QSlider(Qt::Vertical, popup);
    slider->setObjectName(QStringLiteral("SensitivitySlider"));
    slider->setRange(c_sliderMinimum, c_sliderMaximum);
    slider->setValue(static_cast<int>(sensitivity * 10.0));
    layout->addWidget(slider);
    popup->move(button->mapToGlobal(QPoint(0, button->height())));
    m_sensitivityPopup = popup;

    popup->activateWindow();
    popup->raise();
    popup->show();
    connect(popup, &QDialog::finished, this, &MOXKalmirWindow::OnSensitivityPanelClosed);
    connect(slider, &QSlider::valueChanged, this, &MOXKalmirWindow::OnSensitivitySliderChanged);
}

void MOXKalmirWindow::OnSensitivityPanelClosed()
{
    if (QToolButton* button = findChild<QToolButton*>(QStringLiteral("SensitivityButton")))
        button->setChecked(false);
}

void MOXKalmirWindow::OnSensitivitySliderChanged(int value)
{
    KalmirController::GetController()->GetKalmirData()->SetMouseSensitivity(value / 10.0);
}
