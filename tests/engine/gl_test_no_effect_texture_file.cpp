// The texture of a material without effect file is the file it was given, drawn from whatever
// folder is current when the effects load: an effect's load of a built-in scene, or a Save As
// into another folder, leaves the current folder elsewhere, where a file of the same name may be.
#include "support/GLEffectManagerFixture.h"
#include "support/scene_fixture.h"

#include "../support/CurrentFolderBack.h"

#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "toolkit/MOXTKernelPath.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// A 4 x 4 image of one colour at path, its folders made first.
void WriteImage(const std::string& path, const QColor& colour)
{
    fs::create_directories(fs::path(path).parent_path());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}
} // namespace

TEST_F(GLEffectManager, TheNoEffectTextureIsTheFileGivenWhateverFolderIsCurrentWhenItLoads)
{
    const struct
    {
        const char* what;
        std::string given; // "<scene>" stands for the scene's folder
        std::string file;  // from the scene's folder
    } cases[] = {
        {"a name in a folder below the scene's", "tex/wood.png", "tex/wood.png"},
        {"a bare name beside the scene", "wood.png", "wood.png"},
        {"the full path of a file beside the scene", "<scene>/wood.png", "wood.png"},
        {"the full path of a file below the scene's folder", "<scene>/tex/wood.png", "tex/wood.png"},
    };
    const moxtest::CurrentFolderBack back;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        m_passes.clear();
        m_output.items.clear();
        // The scene's folder holds the red texture; the folder made current later holds a green
        // file of the same name.
        const std::string root = m_dir.File(std::to_string(++n));
        const std::string scene = MOXTKernelPath(root + "/scene");
        const std::string elsewhere = MOXTKernelPath(root + "/elsewhere");
        WriteImage(scene + "/" + c.file, QColor(255, 0, 0));
        WriteImage(elsewhere + "/" + c.file, QColor(0, 255, 0));
        m_host.settings->kivDirectory = scene;
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(scene)));

        Open("__sphere.kiv");
        std::string given = c.given;
        if (given.rfind("<scene>", 0) == 0)
            given = scene + given.substr(7);
        m_scene->SetMaterialToUseNoEffectFileEffect(0, given);
        // An effect's load makes its own folder current before the next draw loads the texture.
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(elsewhere)));
        Init();

        const std::string file = scene + "/" + c.file;
        EXPECT_EQ(m_scene->GetMaterialTextureFile(0), file);
        const std::shared_ptr<CTextureManager> textures = m_manager->GetTextureManager();
        ASSERT_NE(textures, nullptr);
        EXPECT_NE(textures->Find(CMOXTString(file.c_str())), nullptr) << "the texture loaded is the file given";
        const CPixel centre = Centre(Frame());
        EXPECT_GT(int(centre[0]), int(centre[1]) + 40)
            << "drawn with the red texture given, not the green one in the current folder";
        // The row names the texture as the scene shows it.
        ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
        EXPECT_EQ(Rows(TaskListType::eMaterial)[0].text,
                  "Material 'Material' using texture '" + m_scene->GetMaterialTextureFileName(0) +
                      "' ... passed.");
    }
}
