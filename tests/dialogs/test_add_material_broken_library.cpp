// Library effects the registry holds besides the built-in ones: one that names a texture no
// memory file carries and one whose text does not parse. Both stop the accept before the scene
// changes. A missing texture is found before anything is written; the working copy of an effect
// that does not parse was written before the parse and stays on disk.
#include "support/AddMaterialFixture.h"

#include "dialogs/AddMaterialDialog.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

namespace
{
const char c_missingTexture[] =
    "[TEXTURES]\n\tFILE base kalmir_basemap.mox LINEAR-LINEAR-NONE\n\tFILE gone nowhere.mox "
    "LINEAR-LINEAR-NONE\n"
    "[/TEXTURES]\n[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\tvoid "
    "main(){}\n\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
    "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\tvoid main(){}\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[EFFECT]\n\tNAME Lost\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
const char c_unparsable[] = "[EFFECT\n\tNAME Half\n";

const bool c_registered =
    (CMOXTMemoryFileSystem::RegisterMemoryFile("libfx.OGL.Broken.Missing Texture.jex", c_missingTexture,
                                               sizeof c_missingTexture - 1, false),
     CMOXTMemoryFileSystem::RegisterMemoryFile("libfx.OGL.Broken.Unparsable.jex", c_unparsable,
                                               sizeof c_unparsable - 1, false),
     true);
} // namespace

class BrokenLibrary : public dialogtest::AddMaterialFixture<>
{
protected:
    void SetUp() override
    {
        AddMaterialFixture::SetUp();
        ASSERT_TRUE(c_registered);
    }
};

TEST_F(BrokenLibrary, StopsBeforeTheSceneChanges)
{
    const QString folder = home() + QStringLiteral("/work");
    QDir().mkpath(folder);
    const struct
    {
        const char* label;
        QString box;
        QStringList files;     // left in the folder
        size_t taskListErrors; // rows of the parse failure
    } cases[] = {
        {"Missing Texture", "Error|Texture nowhere.mox doesn't exist!\n", {}, 0},
        {"Unparsable", "Error|Failed to get effects for " + folder + "/working.jex", {"working.jex"}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + "/" + f);
        host->output.rows.clear();
        AddMaterialDialog d;
        d.show();
        d.findChild<QRadioButton*>("rdoFromLibrary")->click();
        QTreeWidget* tree = d.findChild<QTreeWidget*>("treeLibrary");
        const auto found =
            tree->findItems(QString::fromLatin1(c.label), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0]->parent()->text(0), "Broken");
        tree->setCurrentItem(found[0]);
        d.findChild<QLineEdit*>("txtFileWorking")->setText(folder + "/working");
        const QStringList boxes = dialogtest::Boxes(
            [&] { d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click(); });
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(scene->NumberOfMaterials(), 0);
        EXPECT_FALSE(scene->GetModified());
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.files);
        size_t errors = 0;
        for (const auto& row : host->output.rows)
            errors += row.second == int(TaskListType::eError);
        EXPECT_EQ(errors, c.taskListErrors);
    }
}
