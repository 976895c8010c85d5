#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

/** A push button that shows a colour and lets the user pick another one. */
class ColourSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColourSelectButton(QWidget* parent = nullptr);
    ColourSelectButton(const QColor& colour, QWidget* parent = nullptr);

    const QColor& GetColour() const;

signals:
    /** Any change of the colour, by program or by the user. */
    void ColourChanged();
    /** A colour the user accepted in the colour dialog (after ColourChanged). */
    void UserColourChanged();

public slots:
    void SetColour(QColor newColor);
    void OnClicked(bool);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};
