#pragma once

#include <QString>
#include <QStringList>

namespace moxtest
{

/// A text effect with two vertex shaders ("VertA" with its code on lines 9
/// to 16, "VertB") and one fragment shader ("Frag"). Line 14 is
/// "uv = inVertex.xy;" in VertA, whose [GLSL_CODE] tag stands on line 8.
QStringList effectLines();

/// The effect lines joined with line feeds.
QString effectText(const QStringList& lines = effectLines());

/// A fragment shader of about 200 lines (201) with lighting, texturing and a loop.
QString longFragmentShader();

} // namespace moxtest
