/*
 * Paints the stored colour over a normal push button and replaces it from a colour dialog on a
 * click, or through SetColour.
 */
#include "gui_common/ColourSelectButton.h"

#include <QtGui/QPainter>
#include <QtWidgets/QColorDialog>

ColourSelectButton::ColourSelectButton(QWidget* parent) : ColourSelectButton(QColor(Qt::transparent), parent)
{
}

ColourSelectButton::ColourSelectButton(const QColor& colour, QWidget* parent)
    : QPushButton(parent), m_colour(colour)
{
    update();
    emit ColourChanged();
    connect(this, &QPushButton::clicked, this, &ColourSelectButton::OnClicked);
}

const QColor& ColourSelectButton::GetColour() const
{
    return m_colour;
}

void ColourSelectButton::SetColour(QColor newColor)
{
    m_colour = newColor;
    update();
    emit ColourChanged();
}

void ColourSelectButton::OnClicked(bool)
{
    QColor chosen = QColorDialog::getColor(m_colour, this, QString(), QColorDialog::ColorDialogOptions());
    // A cancelled dialog returns an invalid colour; the old one stays and no signal is sent.
    if (!chosen.isValid())
        return;
    m_colour = chosen;
    update();
    emit ColourChanged();
    emit UserColourChanged();
}

void ColourSelectButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setBrush(QBrush(m_colour, Qt::SolidPattern));
    // Both corner points belong to the QRect: a 100 x 30 button gives 5,5 to 93,23, which is 89 x
    // 19.
    painter.drawRect(QRect(QPoint(5, 5), QPoint(width() - 7, height() - 7)));
}
