// A texture name typed into a slot of the material properties dialog is the file it leads to
// from the open scene's folder when it is typed, whatever folder is current, as a file browsed to
// is: the slot names that file from the scene's folder,
// a material without effect file draws with it whatever folder is current later, and the scene
// saved and opened again uses it. In a scene opened through a link to its folder, a texture of
// that folder shows in the Material tab by its bare name however it was given.
#include "MaterialSceneFixture.h"

#include "../support/CurrentFolderBack.h"
#include "../support/LinkedFolder.h"
#include "../support/QtTextPrinting.h"

#include "dialogs/MaterialPropertiesDialog.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace
{
void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}
} // namespace

TEST_F(MaterialSceneTest, ATypedSlotNameIsTheFileItLeadsToWhenTyped)
{
    enum EAt
    {
        eScene,     // the scene's folder
        eElsewhere, // another folder with a file of the same name
        eNowhere,   // a folder without one
    };
    const struct
    {
        const char* what;
        const char* slot;
        int32_t SKIVMaterial::*field;
        const char* typed;
        EAt current;
        const char* file;  // the file the slot means, from HOME ("": none on disk)
        const char* entry; // the slot's entry in the texture list, and what its field shows
    } cases[] = {
        {"diffuse, another folder current", "diffuseTexPath", &SKIVMaterial::diffuseTexture, "tex/grain.png",
         eElsewhere, "scene/tex/grain.png", "tex/grain.png"},
        {"diffuse, the scene's folder current", "diffuseTexPath", &SKIVMaterial::diffuseTexture,
         "tex/grain.png", eScene, "scene/tex/grain.png", "tex/grain.png"},
        {"diffuse, a name only the scene's folder has", "diffuseTexPath", &SKIVMaterial::diffuseTexture,
         "tex/grain.png", eNowhere, "scene/tex/grain.png", "tex/grain.png"},
        {"bump, another folder current", "bumpTexPath", &SKIVMaterial::bumpTexture, "tex/grain.png",
         eElsewhere, "scene/tex/grain.png", "tex/grain.png"},
        {"bump, a name only the scene's folder has", "bumpTexPath", &SKIVMaterial::bumpTexture,
         "tex/grain.png", eNowhere, "scene/tex/grain.png", "tex/grain.png"},
        {"bump, a name no file on disk has", "bumpTexPath", &SKIVMaterial::bumpTexture, "tex/none.png",
         eElsewhere, "", "tex/none.png"},
    };
    makeFile(QStringLiteral("scene/tex/grain.png"), "the scene's grain");
    makeFile(QStringLiteral("elsewhere/tex/grain.png"), "another grain");
    QDir().mkpath(home() + QStringLiteral("/nowhere"));
    const QString folders[] = {kivDir, home() + QStringLiteral("/elsewhere"), home() + QStringLiteral("/nowhere")};
    const moxtest::CurrentFolderBack back;
    const std::string saved = (kivDir + QStringLiteral("/saved.kiv")).toStdString();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reload();
        ASSERT_TRUE(QDir::setCurrent(folders[c.current]));
        {
            MaterialPropertiesDialog d(0);
            QLineEdit* edit = Child<QLineEdit>(&d, c.slot);
            Type(edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.entry));
            d.accept();
        }
        const int32_t index = scene->GetMaterial(0)->*c.field;
        ASSERT_GE(index, 0);
        EXPECT_STREQ(scene->GetTexture(unsigned(index))->name, c.entry);
        const QString file = *c.file ? home() + QLatin1Char('/') + QString::fromUtf8(c.file) : QString();

        // An effect's load makes another folder current before the texture loads.
        ASSERT_TRUE(QDir::setCurrent(folders[eElsewhere]));
        if (c.field == &SKIVMaterial::diffuseTexture)
        {
            const QString drawn = QString::fromStdString(scene->GetMaterialTextureFile(0));
            EXPECT_EQ(QFileInfo(drawn).canonicalFilePath(), QFileInfo(file).canonicalFilePath())
                << drawn.toStdString();
        }

        // Saved and opened again from the scene's folder.
        ASSERT_EQ(scenefixture::ErrorOf([&] { scene->SaveKiv(saved); }), "");
        CScene reopened(saved);
        reopened.Load();
        const int32_t again = reopened.GetMaterial(0)->*c.field;
        ASSERT_GE(again, 0);
        const QString name = QString::fromUtf8(reopened.GetTexture(unsigned(again))->name);
        EXPECT_EQ(name, QString::fromUtf8(c.entry));
        const QString used = kivDir + QLatin1Char('/') + name;
        if (*c.file)
        {
            EXPECT_EQ(QFileInfo(used).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        }
        else
        {
            EXPECT_FALSE(QFileInfo::exists(used));
        }
        if (c.field == &SKIVMaterial::diffuseTexture)
        {
            EXPECT_EQ(QFileInfo(QString::fromStdString(reopened.GetMaterialTextureFile(0))).canonicalFilePath(),
                      QFileInfo(file).canonicalFilePath());
        }
    }
}

// The scene opened through a link to its folder, its texture files beside it and in tex/: the
// name of a file typed (taken from the scene's folder as the scene spells it), or browsed to by
// either spelling of the folder, shows in the Material tab's texture
// field by its bare name, as the saved scene names it; a file in tex/ by its whole path. The
// slot's field shows the name the scene keeps.
TEST_F(MaterialSceneTest, ATextureInALinkedSceneFolderShowsByItsBareName)
{
    enum EWay
    {
        eTyped,         // typed into the diffuse slot, the scene's folder current
        eBrowsed,       // the Material tab's browser, by the path the link leads to
        eSlotBrowsed,   // the diffuse slot's browser, by the path the link leads to
        eThroughLink,   // the Material tab's browser, through the link
    };
    const struct
    {
        const char* what;
        EWay way;
    } ways[] = {{"typed", eTyped},
                {"browsed", eBrowsed},
                {"browsed from the slot", eSlotBrowsed},
                {"browsed through the link", eThroughLink}};
    const auto& folders = moxtest::LinkedFolderNameCases();
    // A file name for each folder, named as the folders are; none the material has already.
    const char* const files[] = {"grain.png", "\xC3\xA9t\xC3\xA9.png", "\xE6\x97\xA5\xE6\x9C\xAC.png",
                                 "a grain.png", "bob's.png"};
    static_assert(sizeof files / sizeof *files == 5, "one file name for each linked folder");
    ASSERT_EQ(folders.size(), sizeof files / sizeof *files);
    const moxtest::CurrentFolderBack back;
    for (size_t f = 0; f < folders.size(); ++f)
    {
        SCOPED_TRACE(folders[f].what);
        moxtest::LinkedFolder folder;
        ASSERT_NO_FATAL_FAILURE(
            moxtest::MakeLinkedFolder(home() + QStringLiteral("/linked%1").arg(f), folders[f], folder));
        ASSERT_TRUE(QFile::copy(kivDir + QStringLiteral("/scene.kiv"), folder.Plain(QStringLiteral("scene.kiv"))));
        const QString file = QString::fromUtf8(files[f]);
        for (const QString& name : {file, QStringLiteral("tex/") + file})
        {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder.Plain(name)).path()));
            QFile texture(folder.Plain(name));
            ASSERT_TRUE(texture.open(QIODevice::WriteOnly));
        }
        for (const QString& name : {file, QStringLiteral("tex/") + file})
            for (const auto& w : ways)
            {
                SCOPED_TRACE(name.toStdString() + ", " + w.what);
                // Opened as the program opens a scene: its folder is the one the path names.
                host->scene = nullptr;
                host->settings->kivDirectory = folder.link.toStdString();
                scene = std::make_unique<CScene>(folder.Linked(QStringLiteral("scene.kiv")).toStdString());
                scene->Load();
                host->scene = scene.get();
                ASSERT_TRUE(QDir::setCurrent(folder.link));

                MaterialPropertiesDialog d(0);
                const QString chosen = w.way == eThroughLink ? folder.Linked(name) : folder.Plain(name);
                switch (w.way)
                {
                case eTyped:
                    Type(Child<QLineEdit>(&d, "diffuseTexPath"), name);
                    break;
                case eBrowsed:
                case eThroughLink:
                    whenModal([&](QWidget* dialog) { chooseFile(qobject_cast<QFileDialog*>(dialog), chosen); });
                    Child<QPushButton>(&d, "btnBrowseTexture")->click();
                    break;
                case eSlotBrowsed:
                    whenModal([&](QWidget* dialog) { chooseFile(qobject_cast<QFileDialog*>(dialog), chosen); });
                    Child<QToolButton>(&d, "diffuseTexPathBtn")->click();
                    break;
                }
                stopModalWatchers();
                // A typed name leads from the scene's folder as the scene spells it (through the
                // link); a browsed file is the path the browser gives.
                EXPECT_EQ(Child<QLineEdit>(&d, "txtTexture")->text(),
                          name == file ? file : w.way == eTyped ? folder.Linked(name) : chosen);
                // The browser of the Material tab leaves the slot's field as it was.
                if (w.way != eBrowsed && w.way != eThroughLink)
                {
                    EXPECT_EQ(Child<QLineEdit>(&d, "diffuseTexPath")->text(), name);
                }
                d.reject();
            }
    }
}
