/*
 * Builds a small material scene on disk and hands each test a freshly loaded copy of it behind a
 * fake engine host. SetUp writes the effect files, edits a temporary scene made from the built-in
 * teapot, saves it, and leaves the loading to Reload, which a test can call again to get back to
 * the saved state. The host only borrows the scene that the fixture owns, so its pointer is
 * cleared before that scene goes away. Dump turns one material into named texts, so that two
 * states can be compared entry by entry.
 */
#include "MaterialSceneFixture.h"

#include "engine/EBlendMode.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace
{
// One vertex and one fragment shader but no effect, so this text alone serves as the file without
// effects. The effects appended by Effects refer to these shaders by the names VS and FS.
const char c_shaders[] = "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\tvoid main(){}\n\t[/GLSL_CODE]\n"
                         "[/VERTEXSHADER]\n"
                         "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\tvoid main(){}\n\t[/GLSL_CODE]\n"
                         "[/FRAGMENTSHADER]\n";

// Keeps the effects in the order given. The call with Gamma, Alpha, Beta therefore declares them
// unsorted, which lets a test tell file order from alphabetical order.
QByteArray Effects(std::initializer_list<const char*> names)
{
    QByteArray text(c_shaders);
    for (const char* name : names)
        text +=
            QByteArray("[EFFECT]\n\tNAME ") + name + "\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
    return text;
}

// Nine significant digits are enough to tell any two different floats apart, so equal texts mean
// equal values. One third, for example, reads 0.333333343.
std::string Num(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(v));
    return buffer;
}
} // namespace

void MaterialSceneTest::SetUp()
{
    GuiFixture::SetUp();
    // The folder is taken from the path of the first file, and the later files use the same
    // "scene/" prefix to land beside it.
    kivDir =
        QFileInfo(makeFile(QStringLiteral("scene/three.jex"), Effects({"Gamma", "Alpha", "Beta"}))).path();
    makeFile(QStringLiteral("scene/empty.jex"), c_shaders);
    makeFile(QStringLiteral("scene/other/far.jex"), Effects({"Far"}));

    host = std::make_unique<scenefixture::FakeHost>();
    host->settings->kivDirectory = kivDir.toStdString();
    {
        // The block ends this scene's life before Reload, so the tests work on what was read from
        // the file and not on the object that was edited.
        CScene base("__teapot.kiv");
        base.Load();
        // The order matters: the bump and refraction slots below refer to textures by index, 1
        // being stone.png and 2 moss.png.
        base.AddTexture("wood.png");
        base.AddTexture("stone.png");
        base.AddTexture("moss.png");

        // The calls below use fixed material indices, so the index is checked first. A failure
        // leaves SetUp before any scene is loaded, and TearDown copes with that because the host
        // already exists.
        ASSERT_EQ(base.AddMaterial("Plain"), 0);
        base.SetMaterialToUseNoEffectFileEffect(0, "wood.png");
        base.SetMaterialBumpTexIndex(0, 1);
        base.SetMaterialRefractionTexIndex(0, 2);
        base.SetMaterialAmbient(0, MOXTVec3(0.1f, 0.2f, 0.3f));
        base.SetMaterialDiffuse(0, MOXTVec3(1.5f, 0.5f, 0.25f));
        base.SetMaterialSpecular(0, MOXTVec3(0.75f, 0.5f, 0.125f));
        base.SetMaterialOpacity(0, 0.5f);
        base.SetMaterialShininess(0, 0.3f);
        base.SetMaterialBlendMode(0, eBlendModeCustom);
        // The four blend functions differ from each other, as do the two operations, so a mix-up
        // between source and destination or colour and alpha shows in a dump.
        base.SetMaterialBlendSourceRGB(0, EKIVBlendFuncDstAlpha);
        base.SetMaterialBlendSourceAlpha(0, EKIVBlendFuncOneMinusDstAlpha);
        base.SetMaterialBlendDestRGB(0, EKIVBlendFuncSrcColor);
        base.SetMaterialBlendDestAlpha(0, EKIVBlendFuncConstantAlpha);
        base.SetMaterialBlendRGBOp(0, EKIVBlendOpMax);
        base.SetMaterialBlendAlphaOp(0, EKIVBlendOpMin);
        base.SetMaterialBlendColour(0, MOXTVec4(0.1f, 0.2f, 0.3f, 0.4f));
        base.SetMaterialBlendFactor(0, MOXTVec4(0.25f, 0.5f, 0.75f, 1.0f / 3.0f));

        ASSERT_EQ(base.AddMaterial("Gl\xC3\xA4nzend"), 1);
        base.SetMaterialToUseEffectFile(1, "three.jex", "Beta");
        ASSERT_EQ(base.AddMaterial("Stale"), 2);
        base.SetMaterialToUseEffectFile(2, "three.jex", "Missing");
        base.SaveKiv((kivDir + QStringLiteral("/scene.kiv")).toStdString());
    }
    Reload();
}

// The host's pointer is cleared first because assigning the new scene destroys the old one.
// Pointers a test took from the old scene are invalid afterwards. Quiet comes last, so nothing
// recorded during loading remains.
void MaterialSceneTest::Reload()
{
    host->scene = nullptr;
    scene = std::make_unique<CScene>((kivDir + QStringLiteral("/scene.kiv")).toStdString());
    scene->Load();
    host->scene = scene.get();
    Quiet();
}

void MaterialSceneTest::TearDown()
{
    host->scene = nullptr;
    scene.reset();
    host.reset();
    GuiFixture::TearDown();
}

void MaterialSceneTest::Quiet()
{
    host->updates.clear();
    host->output.rows.clear();
}

// The index must be that of an existing material, since the record is dereferenced unchecked.
// Effect file and texture slots are also taken from the raw record, so a difference between it and
// the accessors is visible, and a null effect file reads differently from an empty one.
std::map<std::string, std::string> MaterialSceneTest::Dump(int m) const
{
    auto v3 = [](const MOXTVec3& v) { return Num(v.x) + "," + Num(v.y) + "," + Num(v.z); };
    auto v4 = [](const MOXTVec4& v) { return Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + "," + Num(v.w); };
    const SKIVMaterial& r = *scene->GetMaterial(m);
    const unsigned u = unsigned(m);
    // Texture indices in a fixed order, diffuse first, bump fifth and refraction last. For "Plain"
    // the list starts with 0, has 1 in fifth place and ends with 2.
    std::string slotList;
    for (int32_t i :
         {r.diffuseTexture, r.ambientTexture, r.specularColourTexture, r.specularLevelTexture, r.bumpTexture,
          r.emissiveTexture, r.glossinessTexture, r.opacityTexture, r.reflectionTexture, r.refractionTexture})
        slotList += std::to_string(i) + " ";
    return {
        {"name", scene->GetMaterialName(m)},
        {"effectFile", scene->GetMaterialEffectFileName(u)},
        {"recordEffectFile", r.effectFile ? r.effectFile : "<null>"},
        {"effectName", scene->GetMaterialEffectName(m)},
        {"texture", scene->GetMaterialTextureFileName(u)},
        {"opacity", Num(scene->GetMaterialOpacity(m))},
        {"shininess", Num(scene->GetMaterialShininess(m))},
        {"ambient", v3(scene->GetMaterialAmbient(m))},
        {"diffuse", v3(scene->GetMaterialDiffuse(m))},
        {"specular", v3(scene->GetMaterialSpecular(m))},
        {"mode", std::to_string(scene->GetMaterialBlendMode(m))},
        {"flags", std::to_string(r.flags)},
        {"functions", std::to_string(scene->GetMaterialBlendSourceRGB(m)) + "," +
                          std::to_string(scene->GetMaterialBlendSourceAlpha(m)) + "," +
                          std::to_string(scene->GetMaterialBlendDestRGB(m)) + "," +
                          std::to_string(scene->GetMaterialBlendDestAlpha(m))},
        {"operations", std::to_string(scene->GetMaterialBlendRGBOp(m)) + "," +
                           std::to_string(scene->GetMaterialBlendAlphaOp(m))},
        {"blendColour", v4(scene->GetMaterialBlendColour(m))},
        {"blendFactor", v4(scene->GetMaterialBlendFactor(m))},
        {"slots", slotList},
    };
}
