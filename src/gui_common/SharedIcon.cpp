#include "gui_common/SharedIcon.h"

#include <QHash>

QIcon SharedIcon(const QString& path)
{
    // Never destroyed: the icons hold pixmaps, which must not outlive the
    // application object, as static destructors would make them do.
    static auto* const icons = new QHash<QString, QIcon>();
    auto found = icons->find(path);
    if (found == icons->end())
        found = icons->insert(path, QIcon(path));
    return found.value();
}
