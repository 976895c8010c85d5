#pragma once

#include "compilers/CompileInputData.h"
#include "compilers/CompilerWisdom.h"
#include "shader_editor/SyntaxMode.h"

#include <QString>

/**
 * The kind an editor panel's text is compiled as, from the panel's language
 * mode and file name: a JEX2 panel holds an effect; a GLSL panel is compiled
 * as the kind the known-extension table gives its file's suffix (compared
 * without regard to case), so a .vert file as a vertex shader and a .frag
 * file as a fragment shader; PlainText, for a GLSL panel whose suffix names no
 * kind (untitled, .glsl, .txt), means that nothing is to be compiled. Other
 * modes hold an effect.
 */
CompilerWisdom::ShaderStage EditorCompileKind(ESyntaxMode::Type mode, const QString& fileName);

/**
 * The compile request the main window makes of an editor panel's text: the
 * text as the given kind, the panel's folder, and the options "profile"
 * (true) and "customPath" (compilerPath, or an invalid value when it is empty).
 */
CompileInputData MakeEditorCompileRequest(qint64 id, const QString& source, const QString& folder,
                                          const QString& compilerPath, CompilerWisdom::ShaderStage kind);

/**
 * The id of the next compile request: the time in milliseconds (now), or one
 * past the latest id when that is not smaller, so each request differs from
 * every earlier one however fast they follow each other.
 */
qint64 NextEditorCompileRequestId(qint64 now, qint64 latest);
