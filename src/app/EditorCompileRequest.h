#pragma once

#include "compilers/CompileInputData.h"
#include "compilers/CompileOutput.h"
#include "compilers/CompilerWisdom.h"
#include "shader_editor/SyntaxMode.h"

#include <QString>

/**
 * The kind an editor panel's text is compiled as. The file's suffix decides
 * first, through the known-extension table (compared without regard to case),
 * whatever the panel's language mode: a .vert file is a vertex shader, a .frag
 * file a fragment shader, a .cl file an OpenCL kernel, a .jex file an effect.
 * Only when the suffix names no kind (untitled, .glsl, .txt) does the mode
 * decide: a GLSL panel gives PlainText, meaning nothing is to be compiled, an
 * OpenCL panel an OpenCL kernel, and any other mode an effect.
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

/**
 * What the tab of an effect shows of a result about a file the effect names with FILE
 * (`sourceFile`): the mark of its gravest message (an error over a warning) on the line of
 * the entry that names the file, and no cycle counts, whose lines are the file's. Nothing for
 * a result without messages on lines.
 */
CompileOutput EntryLineMarks(const CompileOutput& output);

/**
 * The result as the tab of its source file takes it: the lines are the file's own, put after
 * the `shift` lines the tab's own compiles write before its text (its active define overrides).
 */
CompileOutput SourceFileLines(const CompileOutput& output, int shift);
