// A texture name typed into a slot of the material properties dialog is the file it leads to
// when it is typed, as a file browsed to is: the slot names that file from the scene's folder,
// a material without effect file draws with it whatever folder is current later, and the scene
// saved and opened again uses it.
#include "MaterialSceneFixture.h"

#include "../support/CurrentFolderBack.h"
#include "../support/QtTextPrinting.h"

#include "dialogs/MaterialPropertiesDialog.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QLineEdit>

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
         eElsewhere, "elsewhere/tex/grain.png", "../elsewhere/tex/grain.png"},
        {"diffuse, the scene's folder current", "diffuseTexPath", &SKIVMaterial::diffuseTexture,
         "tex/grain.png", eScene, "scene/tex/grain.png", "tex/grain.png"},
        {"diffuse, a name only the scene's folder has", "diffuseTexPath", &SKIVMaterial::diffuseTexture,
         "tex/grain.png", eNowhere, "scene/tex/grain.png", "tex/grain.png"},
        {"bump, another folder current", "bumpTexPath", &SKIVMaterial::bumpTexture, "tex/grain.png",
         eElsewhere, "elsewhere/tex/grain.png", "../elsewhere/tex/grain.png"},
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
