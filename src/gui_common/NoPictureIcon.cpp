#include "gui_common/NoPictureIcon.h"

#include <QPixmap>

QIcon NoPictureIcon()
{
    // Never destroyed: a pixmap must not outlive the application object, which static
    // destructors would make it do.
    static const QIcon* icon = []
    {
        QPixmap nothing(16, 16);
        nothing.fill(Qt::transparent);
        return new QIcon(nothing);
    }();
    return *icon;
}
