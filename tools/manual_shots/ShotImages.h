#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

class QWidget;

/** What is on the screen where the widget is (GL content included). */
QImage GrabWidget(const QWidget* widget);

/** The part of the screen inside rect, in screen coordinates. */
QImage GrabScreen(const QRect& rect);

/**
 * Images side by side (tops aligned) or one below the other (left edges aligned), with a
 * gap of the given colour between them.
 */
QImage Arrange(const std::vector<QImage>& images, Qt::Orientation orientation, int gap, QRgb gapColour);

/**
 * Writes image as folder/name (PNG, strongest compression), scaled down to at
 * most maxWidth pixels wide; prints the file and its size. False when it could
 * not be written.
 */
bool SaveShot(const QImage& image, const QString& folder, const QString& name, int maxWidth);
