#pragma once

#include "WidgetEnvironment.h"
#include "shader_editor/EditorSettings.h"
#include "shader_editor/ShaderEditController.h"

#include <QString>
#include <QStringList>

// Lines of shader text, 19 characters a line on average, with an "e" on most and the word "c" on
// three lines of five: the large tabs the find and highlight tests search.
inline QString LargeShader(int lines)
{
    static const char* const body[] = {
        "    vec4 c = texture2D(s, v);",
        "    c.rgb *= fog;",
        "    gl_FragColor = c;",
        "",
        "    float e = 0.5;",
    };
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QString::fromLatin1(body[i % 5]);
    return text.join(QLatin1Char('\n'));
}

// Turns the highlighting of the word under the caret and of find results on or off.
inline void SetFlags(bool cursorMatch, bool highlightFind)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    Settings::SEditor settings = controller->EditorSettings();
    settings.PerformCursorMatch = cursorMatch;
    settings.HighlightFindResults = highlightFind;
    controller->SetEditorSettings(settings, EditorMask::PerformCursorMatch | EditorMask::HighlightFindResults);
}
