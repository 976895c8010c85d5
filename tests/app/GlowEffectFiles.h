#pragma once

// An effect's own files and their decoys, for the tests of where the names an effect holds lead:
// the effect's shaders draw its texture, lime; decoys of the same names draw magenta, so a file
// taken from the wrong folder shows in the picture.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

inline const QRgb c_lime = qRgb(0, 255, 0);
inline const QRgb c_magenta = qRgb(255, 0, 255);

inline const char c_vertex[] = "attribute highp vec3 inVertex;\nuniform highp mat4 WVP;\n"
                               "void main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n";
/// The effect's own fragment shader: the texture's colour.
inline const char c_sampling[] = "precision mediump float;\nuniform sampler2D Source;\n"
                                 "void main() { gl_FragColor = texture2D(Source, vec2(0.5)); }\n";
/// The decoy's fragment shader: magenta, whatever the texture.
inline const char c_decoyFragment[] = "precision mediump float;\nuniform sampler2D Source;\n"
                                      "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";

/// The effect Glow, its vertex shader, fragment shader and texture files named as given (as the
/// effect file holds them, from its folder); by default its shaders in shaders/ and its texture
/// beside it, all by names without a folder of their own.
inline QByteArray GlowEffect(const QByteArray& vs = "shaders/glow.vsh", const QByteArray& fs = "shaders/glow.fsh",
                             const QByteArray& tex = "glow.png")
{
    return QByteArray("[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n[TEXTURES]\n\tFILE tex ") + tex +
           " NEAREST-NEAREST-NONE\n[/TEXTURES]\n[VERTEXSHADER]\n\tNAME VS\n\tFILE " + vs +
           "\n[/VERTEXSHADER]\n[FRAGMENTSHADER]\n\tNAME FS\n\tFILE " + fs +
           "\n[/FRAGMENTSHADER]\n[EFFECT]\n\tNAME Glow\n\tATTRIBUTE inVertex POSITION\n"
           "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tUNIFORM Source TEXTURE0\n\tTEXTURE 0 tex\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}

/// A 4 x 4 PNG of one colour at path, its folder made.
inline void WriteImage(const QString& path, QRgb colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(image.save(path, "PNG"));
}
