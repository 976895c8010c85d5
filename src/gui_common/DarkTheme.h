#pragma once

#include <QtWidgets/QProxyStyle>

/**
 * A dark look over the "Fusion" style: a dark palette, the shared dark style
 * sheet, an application font one point larger and grey disabled icons.
 */
class DarkTheme : public QProxyStyle
{
    Q_OBJECT

public:
    DarkTheme();
    explicit DarkTheme(QStyle* base);

    void polish(QApplication* app) override;
    void unpolish(QApplication* app) override;
    void polish(QPalette& palette) override;
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                const QStyleOption* option) const override;

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};
