#pragma once

#include <QColor>

namespace Settings
{
/**
 * Editor behaviour settings of the shader-editor component.
 *
 * The controller fills every field from the preferences store; a
 * default-constructed record has invalid colours.
 */
struct SEditor
{
    bool TreatTabAsSpace = false;
    bool PerformCursorMatch = true;
    bool HighlightFindResults = true;
    bool CloseTabsMiddleMouse = true;
    bool ShowWhitespace = false;
    int TabSize = 4;
    QColor CursorMatchColour;
    QColor FindResultColour;
    bool EnableOutputWordWrap = false;
};
} // namespace Settings
