#pragma once

// A run of the real executable against a compiler of the run's choosing: the program looks
// for its compilers beside itself, so the program is linked into a folder where a stand-in
// takes the selected compiler's name; and scenes whose materials share one effect file, whose
// shaders (two, and any more the caller adds) the load validates with it. Without GoogleTest,
// for tests and benchmarks alike.

#include "support/JexPieces.h"

#include "engine/CScene.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <string>
#include <unistd.h>

namespace besideprogram
{

/// The file name of the selected compiler (the default index) the program looks for.
inline const char c_selectedCompiler[] = "ESSLCompiler_Tarsk";

/// Links (or, across file systems, copies) a program into folder under the name given.
inline bool PlaceProgram(const QString& program, const QString& folder, const QString& name)
{
    const QString target = folder + QLatin1Char('/') + name;
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(program, target) &&
           QFile::setPermissions(target, QFile::permissions(program) | QFile::ExeOwner);
}

/// Another effect of the scene's file, "Other" (drawing blue), and a post-process of the file,
/// the target "Out" that the effect "DrawOut" fills: five distinct shaders with the first.
inline std::string OtherEffectAndPostProcess()
{
    using namespace jexpieces;
    return ConstantFragmentShader("OtherFS", "0.0, 0.0, 1.0, 1.0") +
           "[EFFECT]\n\tNAME Other\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER OtherFS\n[/EFFECT]\n"
           "[TARGET]\n\tNAME Out\n\tRESOLUTION 32 32\n[/TARGET]\n" +
           c_quadVertexShader + ConstantFragmentShader("Flat", "0.0, 1.0, 0.0, 1.0") +
           QuadEffect("DrawOut", "Flat", "Out", "");
}

/// folder/bin with the program as moxkalmir and compiler as the selected compiler; the
/// program's path there, empty when it could not be placed.
inline QString ProgramBesideCompiler(const QString& folder, const QString& program, const QString& compiler)
{
    const QString bin = folder + QStringLiteral("/bin");
    if (!QDir().mkpath(bin) || !PlaceProgram(program, bin, QStringLiteral("moxkalmir")) ||
        !PlaceProgram(compiler, bin, QString::fromLatin1(c_selectedCompiler)))
        return QString();
    return bin + QStringLiteral("/moxkalmir");
}

/// Writes folder/green.jex (one effect, "Green", drawing green, then more) and folder/<name>,
/// the teapot with a material of each name using that effect, the last drawn; the scene's
/// path, empty when it could not be written.
inline QString WriteSceneSharingOneEffect(const QString& folder, const QStringList& materials,
                                          const std::string& more, const QString& name)
{
    using namespace jexpieces;
    const QString effect = folder + QStringLiteral("/green.jex");
    {
        QFile file(effect);
        const std::string text = std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + c_objectVertexShader +
                                 ConstantFragmentShader("FS", "0.0, 1.0, 0.0, 1.0") +
                                 "[EFFECT]\n\tNAME Green\n\tATTRIBUTE inVertex POSITION\n"
                                 "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n" +
                                 more;
        if (!file.open(QIODevice::WriteOnly) || file.write(text.c_str(), qint64(text.size())) != qint64(text.size()))
            return QString();
    }
    const QString scene = folder + QLatin1Char('/') + name;
    CScene source("__teapot.kiv");
    for (const QString& material : materials)
    {
        const int added = source.AddMaterial(material.toUtf8().constData());
        source.SetMaterialToUseEffectFile(static_cast<unsigned>(added), effect.toStdString(), "Green");
        for (int object = 0; object < source.NumberOfObjects(); ++object)
            source.SetObjectMaterial(object, added);
    }
    if (source.NumberOfMaterials() != materials.size())
        return QString();
    source.SaveKiv(scene.toStdString());
    return QFile::exists(scene) ? scene : QString();
}

/// The scene above of three materials, "First", "Second" and "Third", as folder/three.kiv.
inline QString WriteThreeMaterialScene(const QString& folder, const std::string& more = std::string())
{
    return WriteSceneSharingOneEffect(folder, {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")},
                                      more, QStringLiteral("three.kiv"));
}

} // namespace besideprogram
