#pragma once

// The files of the window's random walk: shaders broken or not below a number of empty lines,
// the two effects that read them from files, and an effect whose post-process draws through a
// fragment shader of its own file; and what a fresh compile of each paints.

#include "CompileResultsFixture.h"
#include "support/JexPieces.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>

namespace walktexts
{
// The post-process's fragment shader: half of what it samples plus a constant, which over the
// constant drawn into its source gives (0.2, 0.4, 0.6). Line 7 holds the fault when broken,
// outside a comment, so the view's compile fails too.
inline QByteArray PostShader(bool broken)
{
    return QByteArray("precision mediump float;\n"
                      "uniform sampler2D Source;\n"
                      "varying mediump vec2 TexCoord;\n"
                      "\n"
                      "void main()\n"
                      "{\n") +
           (broken ? "    gl_FragColor = texture2D(Source, TexCoord) * 0.5 + vec4(0.1, 0.2, 0.3, 0.5) BROKEN;\n"
                   : "    gl_FragColor = texture2D(Source, TexCoord) * 0.5 + vec4(0.1, 0.2, 0.3, 0.5);\n") +
           "}\n";
}

// The colour the post-process covers the view with.
inline QRgb PostColour() { return qRgb(51, 102, 153); }

// The shader text of a file: broken or not, below `lead` empty lines.
inline QByteArray ShaderText(const QString& name, bool broken, int lead)
{
    QByteArray body;
    if (name.endsWith(QLatin1String("p.fsh")))
        body = PostShader(broken);
    else if (name.endsWith(QLatin1String(".fsh")))
        body = DayFragmentShader(broken);
    else
        body = DayVertexShader(broken);
    return QByteArray(lead, '\n') + body;
}

// Whether the view's compile of the shader text fails: BROKEN outside a line's comment.
inline bool FailsToDraw(const QString& text)
{
    for (QString line : text.split(QLatin1Char('\n')))
    {
        const int comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0)
            line.truncate(comment);
        if (line.contains(QLatin1String("BROKEN")))
            return true;
    }
    return false;
}

// An effect reading shaders/<vertex> and shaders/f.fsh, with `notes` comment lines above its
// shader sections (the FILE entries then stand on lines 10 + notes and 14 + notes).
inline QByteArray EffectText(const QString& name, const QString& vertex, int notes)
{
    QByteArray text = DayEffect();
    text.replace("FILE shaders/day.vsh", "FILE shaders/" + vertex.toUtf8());
    text.replace("FILE shaders/day.fsh", "FILE shaders/f.fsh");
    text.replace("The day", name.toUtf8());
    QByteArray lines;
    for (int i = 0; i < notes; ++i)
        lines += "// a note\n";
    text.replace("// Shaders of their own files.\n", "// Shaders of their own files.\n" + lines);
    return text;
}

// An effect for the scene's objects and a post-process of two steps: a constant colour drawn
// into the target Scene, that drawn onto the screen through the target `last` (Final) by
// shaders/p.fsh.
inline QByteArray ChainEffect(const std::string& last = "Final")
{
    using namespace jexpieces;
    const auto target = [](const std::string& name)
    { return "[TARGET]\n\tNAME " + name + "\n\tRESOLUTION 32 32\n[/TARGET]\n"; };
    const std::string text =
        std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + target("Scene") + target(last) +
        c_objectVertexShader + c_quadVertexShader + ConstantFragmentShader("Object", "1.0") +
        ConstantFragmentShader("First", "0.2, 0.4, 0.6, 1.0") +
        "[FRAGMENTSHADER]\n\tNAME Post\n\tFILE shaders/p.fsh\n[/FRAGMENTSHADER]\n"
        "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
        "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Object\n[/EFFECT]\n" +
        QuadEffect("DrawScene", "First", "Scene", "") + QuadEffect("DrawFinal", "Post", last, "Scene");
    return QByteArray::fromStdString(text);
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a fresh compile of a shader text paints: its lines with BROKEN, and those with a ';'.
inline std::pair<QList<int>, QList<int>> ShaderMarks(const QString& text)
{
    std::pair<QList<int>, QList<int>> shown;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].contains(QLatin1String("BROKEN")))
            shown.first << i + 1;
        if (lines[i].contains(QLatin1Char(';')))
            shown.second << i + 1;
    }
    // The last line of a text ending in a line feed is empty and marks nothing.
    return shown;
}

// What an effect's compile paints when it reads its FILE entries from the folder `fx` as it is
// now: the entries whose files hold BROKEN.
inline std::pair<QList<int>, QList<int>> EffectMarks(const QString& text, const QString& fx)
{
    std::pair<QList<int>, QList<int>> shown;
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QRegularExpression entry(QStringLiteral("^FILE (\\S+)$"));
    for (int i = 0; i < lines.size(); ++i)
    {
        const QRegularExpressionMatch match = entry.match(lines[i]);
        if (match.hasMatch() && ReadBytes(fx + QLatin1Char('/') + match.captured(1)).contains("BROKEN"))
            shown.first << i + 1;
    }
    return shown;
}
} // namespace walktexts
