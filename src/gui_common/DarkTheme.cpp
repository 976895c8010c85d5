/*
 * Lays a dark look over a base style. Qt calls the polish functions when the style is set on the
 * application: one fills the palette, the other enlarges the font and loads a style sheet from the
 * resources. unpolish takes the font step back when the style is replaced, and generatedIconPixmap
 * draws disabled icons in flat grey.
 */
#include "gui_common/DarkTheme.h"

#include "gui_common/CommonGUIResources.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>

namespace
{
const char c_styleSheet[] = ":/CommonGUIElements/darkTheme_style";

void changeFontSize(QApplication* app, int points)
{
    QFont font = app->font();
    // A font sized in pixels reports a point size of -1, so it is stepped in pixels instead.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + points);
    else if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + points);
    app->setFont(font);
}
} // namespace

DarkTheme::DarkTheme() : DarkTheme(QStyleFactory::create("Fusion")) {}

DarkTheme::DarkTheme(QStyle* base) : QProxyStyle(base) {}

void DarkTheme::polish(QPalette& p)
{
    const QColor grey(127, 127, 127);
    // Setting a role without a group covers all groups, so each Disabled line must come after the
    // general one for its role.
    p.setBrush(QPalette::Window, QColor(53, 53, 53));
    p.setBrush(QPalette::WindowText, Qt::white);
    p.setBrush(QPalette::Disabled, QPalette::WindowText, grey);
    p.setBrush(QPalette::Base, QColor(42, 42, 42));
    p.setBrush(QPalette::AlternateBase, QColor(66, 66, 66));
    p.setBrush(QPalette::ToolTipBase, Qt::white);
    p.setBrush(QPalette::ToolTipText, QColor(53, 53, 53));
    p.setBrush(QPalette::Text, Qt::white);
    p.setBrush(QPalette::Disabled, QPalette::Text, grey);
    p.setBrush(QPalette::Dark, QColor(35, 35, 35));
    p.setBrush(QPalette::Shadow, QColor(20, 20, 20));
    p.setBrush(QPalette::Button, QColor(53, 53, 53));
    p.setBrush(QPalette::ButtonText, Qt::white);
    p.setBrush(QPalette::Disabled, QPalette::ButtonText, grey);
    p.setBrush(QPalette::BrightText, Qt::red);
    p.setBrush(QPalette::Link, QColor(42, 130, 218));
    p.setBrush(QPalette::Highlight, QColor(42, 130, 218));
    p.setBrush(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    p.setBrush(QPalette::HighlightedText, Qt::white);
    p.setBrush(QPalette::Disabled, QPalette::HighlightedText, grey);
}

void DarkTheme::polish(QApplication* app)
{
    if (!app)
        return;
    changeFontSize(app, 1);
    // The sheet lives in these resources, so they must be registered before the file is opened. If
    // opening fails, no sheet is set.
    MOXRegisterCommonGUIResources();
    QFile file(c_styleSheet);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        const QByteArray content = file.readAll();
        // The text ends at the first NUL or at the end of the data, whichever comes first.
        app->setStyleSheet(QString::fromLatin1(
            content.constData(), static_cast<int>(qstrnlen(content.constData(), content.size()))));
    }
}

void DarkTheme::unpolish(QApplication* app)
{
    if (app)
        changeFontSize(app, -1);
}

QPixmap DarkTheme::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                       const QStyleOption* option) const
{
    if (mode != QIcon::Disabled)
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn keeps the icon's own alpha and replaces its colour: a half-transparent pixel
    // becomes half-transparent grey.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), QColor(100, 100, 100));
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    // With ratio 2, a 64-pixel icon is still drawn 32 wide.
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}
