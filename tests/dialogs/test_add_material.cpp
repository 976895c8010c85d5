// The add material dialog on real scenes behind the fake engine host: the default name, the
// library tree from the registered effects, the checks, what each source writes and gives the
// scene, and the failures that leave the dialog open and the scene as it was.
#include "support/AddMaterialFixture.h"

#include "../support/CurrentFolderBack.h"
#include "../support/FileSizeLimit.h"
#include "../support/QtTextPrinting.h"
#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include "dialogs/AddMaterialDialog.h"
#include "engine/CEffectParser.h"
#include "engine/EffectFileUtils.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <unistd.h>

using dialogtest::Boxes;
using dialogtest::ReadFile;
using dialogtest::Registered;

namespace
{
// The exact bytes expected in a new empty effect file. The comparison is byte for byte, so the
// line holding a single space and the space after [EFFECT] count too.
const char c_skeleton[] =
    "[HEADER]\n[/HEADER]\n\n[TEXTURES]\n[/TEXTURES]\n\n[VERTEXSHADER]\n\tNAME\n\t[GLSL_CODE]\n"
    "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n\n[FRAGMENTSHADER]\n\tNAME\n\t[GLSL_CODE]\n\t[/"
    "GLSL_CODE]\n[/FRAGMENTSHADER]\n \n[EFFECT] \n\tNAME\n\tVERTEXSHADER\n\tFRAGMENTSHADER\n"
    "[/EFFECT]\n";

// The library tree in the form TreeText writes it. It holds 2 + 3 + 3 + 2 + 4 = 14 effects, the
// number that the test of the working copies asserts.
const char c_builtInTree[] =
    "Basic Effect: Basic Lighting, Basic Texturing\n"
    "Lighting Effect: Anisotropic, Complex Lighting, Fast Transformation & Lighting\n"
    "Misc Effect: Cell Shading, Fog, Refraction\n"
    "Skinned Effect: Basic Lighting, Basic Texturing\n"
    "Texture Effect: Bumpmap, Fresnel Reflection, Iridescence, Cubemap Reflection\n";

// The system's own wording is fetched at run time, because the dialog's error messages end with it
// and it can differ between systems and locales.
QString NoSuchFile()
{
    return QString::fromLocal8Bit(std::strerror(ENOENT));
}

// One line per top-level row: its text, then ": " and its children's texts.
QString TreeText(const QTreeWidget* tree)
{
    QString text;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* top = tree->topLevelItem(i);
        QStringList children;
        for (int c = 0; c < top->childCount(); ++c)
            children << top->child(c)->text(0);
        text += top->text(0) + QStringLiteral(": ") + children.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    return text;
}
} // namespace

// Drives the dialog the way a user does. A test readies the scene and the settings, calls Open,
// picks a source by its radio button, fills the fields and calls Ok, then compares the boxes that
// came up and the state of the scene.
class AddMaterial : public dialogtest::AddMaterialFixture<>
{
protected:
    // The dialog, shown; its widgets are reached by their names.
    std::unique_ptr<AddMaterialDialog> Open()
    {
        // The default name, the mesh list and the library tree are checked right after this call,
        // so the scene and the API setting have to be in place before it.
        auto d = std::make_unique<AddMaterialDialog>();
        d->show();
        return d;
    }
    template <class T> static T* W(const std::unique_ptr<AddMaterialDialog>& d, const char* name)
    {
        T* w = d->findChild<T*>(QString::fromLatin1(name));
        // A wrong name or a wrong widget type is reported here together with the name that was
        // asked for.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QStringList Ok(const std::unique_ptr<AddMaterialDialog>& d)
    {
        // The click runs the dialog's whole accept step before it returns. The result holds one
        // "title|text" entry per message box, so an empty list means that nothing was asked or
        // reported.
        return Boxes([&] { W<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click(); });
    }
    // Makes the library row with that category and label current.
    static void ChooseLibraryRow(const std::unique_ptr<AddMaterialDialog>& d, const QString& category,
                                 const QString& label)
    {
        // Category and label are both compared, because a label alone is ambiguous: "Basic
        // Lighting" stands under "Basic Effect" and under "Skinned Effect". Setting the current
        // row from code also works while another source has the tree disabled.
        QTreeWidget* tree = W<QTreeWidget>(d, "treeLibrary");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                if (tree->topLevelItem(i)->text(0) == category &&
                    tree->topLevelItem(i)->child(c)->text(0) == label)
                {
                    tree->setCurrentItem(tree->topLevelItem(i)->child(c));
                    return;
                }
        ADD_FAILURE() << "no library row " << category.toStdString() << "/" << label.toStdString();
    }
    QString Dir(const QString& relative) const
    {
        const QString path = home() + QLatin1Char('/') + relative;
        // Creates missing parents as well and leaves an existing folder with its contents, so
        // calling it twice for the same path is harmless.
        QDir().mkpath(path);
        return path;
    }
};

// The default is one more than the largest number that follows "NewMaterial" in an existing name,
// in whatever letter case. With NewMaterial3, newmaterial10 and Plastic the largest is 10, which
// gives NewMaterial11; without a matching name the count starts at 1. The last case goes past
// 4294967295, so the number must not wrap at 32 bits.
TEST_F(AddMaterial, DefaultNameFollowsTheLargestNewMaterialNumber)
{
    const struct
    {
        std::vector<const char*> materials;
        const char* expected;
    } cases[] = {
        {{}, "NewMaterial1"},
        {{"NewMaterial3", "newmaterial10", "Plastic"}, "NewMaterial11"},
        {{"NEWMATERIAL4"}, "NewMaterial5"},
        {{"MyNewMaterial7"}, "NewMaterial1"},                // the text after 11 characters is "al7"
        {{"NewMaterial2", "NewMaterial2b"}, "NewMaterial3"}, // "2b" is no number
        {{"NewMaterial4294967295"}, "NewMaterial4294967296"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // A fresh scene per case, or the materials of the case before would raise the number.
        Use(dialogtest::BuiltIn("__teapot.kiv"));
        for (const char* name : c.materials)
            scene->AddMaterial(name);
        auto d = Open();
        EXPECT_EQ(W<QLineEdit>(d, "txtName")->text(), QString::fromLatin1(c.expected));
        // The getter must agree with the field before OK is pressed as well.
        EXPECT_EQ(d->GetNewMaterialName(), QString::fromLatin1(c.expected));
    }
}

TEST_F(AddMaterial, FormStartsWithTheExistingEffectSourceAndTheMeshList)
{
    // Three objects and one material. The name Body comes twice on purpose: the list must keep
    // both entries and not merge them.
    Use(dialogtest::Written(Dir("meshes"), 3, 1, {"Body", "Lid", "Body"}));
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), "Add Material");
    EXPECT_FALSE(d->windowFlags() & Qt::WindowContextHelpButtonHint);
    QComboBox* mesh = W<QComboBox>(d, "cmbMesh");
    QStringList items;
    for (int i = 0; i < mesh->count(); ++i)
        items << mesh->itemText(i);
    // "None" is an extra entry in front, so list entry i + 1 belongs to object i. Other tests rely
    // on this when they choose entry 1 to reach object 0.
    EXPECT_EQ(items, (QStringList{"None", "Body", "Lid", "Body"}));
    EXPECT_EQ(mesh->currentIndex(), 0);
    EXPECT_TRUE(W<QRadioButton>(d, "rdoUseExisting")->isChecked());

    // The enabling rule, for each source in turn.
    const char* const fields[] = {
        "txtFileExisting",  "btnBrowseExisting", "txtFileTexture", "btnBrowseTextureFilename",
        "txtFileEmpty",     "btnBrowseEmpty",    "treeLibrary",    "txtFileWorking",
        "btnBrowseWorking", "chkCreateTextures"};
    const struct
    {
        const char* radio;
        // The characters follow the order of fields above. For example "0000001111" enables the
        // last four: the tree, the working file, its browse button and the texture check box.
        QString enabled; // one character per field
    } cases[] = {
        {"rdoNoEffect", "0011000000"},
        {"rdoCreateEmpty", "0000110000"},
        {"rdoFromLibrary", "0000001111"},
        {"rdoUseExisting", "1100000000"},
    };
    // rdoUseExisting is checked from the start and stands last here, so its click is a real change
    // that must enable fields which the sources before it had disabled.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.radio);
        W<QRadioButton>(d, c.radio)->click();
        QString enabled;
        for (const char* f : fields)
            enabled += W<QWidget>(d, f)->isEnabled() ? '1' : '0';
        EXPECT_EQ(enabled, c.enabled);
        // The label is no part of the rule and stays enabled whichever source is chosen.
        EXPECT_TRUE(W<QWidget>(d, "lblTextureFilename")->isEnabled());
    }
}

TEST_F(AddMaterial, LibraryTreeListsTheRegisteredEffectsOfTheApiFamily)
{
    // The desktop and ES versions of OpenGL share one set of effects, while DX9 and DX10 have no
    // registered effect and give an empty tree. OGLES1 still fills the tree but leaves No Effect
    // File as the one source to choose.
    const struct
    {
        EAPIType api;
        QString tree;
        bool onlyNoEffect;
    } cases[] = {
        {OGLES2, c_builtInTree, false},
        {OGLES3, c_builtInTree, false},
        {OGL, c_builtInTree, false},
        {OGLES1, c_builtInTree, true},
        {DX9, "", false},
        {DX10, "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.api));
        // Set before the dialog is created, since the tree and the enabled sources are checked as
        // they stand on opening.
        host->settings->api = c.api;
        auto d = Open();
        QTreeWidget* tree = W<QTreeWidget>(d, "treeLibrary");
        EXPECT_EQ(TreeText(tree), c.tree);
        EXPECT_TRUE(tree->isHeaderHidden());
        // Every effect row names its registry entry by position; category rows name none.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
        {
            const QTreeWidgetItem* top = tree->topLevelItem(i);
            EXPECT_FALSE(top->data(0, Qt::UserRole).isValid());
            for (int k = 0; k < top->childCount(); ++k)
            {
                const int entry = top->child(k)->data(0, Qt::UserRole).toInt();
                // An ASSERT, because at() on the next line must not be called with a position
                // outside the list.
                ASSERT_LT(entry, d->LibraryEntries().size());
                // The row texts are the middle parts of the registered name: the row Fog under
                // Misc Effect stands for "libfx.OGL.Misc Effect.Fog.jex".
                EXPECT_EQ(d->LibraryEntries().at(entry),
                          "libfx.OGL." + top->text(0) + "." + top->child(k)->text(0) + ".jex");
            }
        }
        // With OGLES1 the initial choice moves from the existing effect to No Effect File, and the
        // texture field is enabled along with it.
        EXPECT_EQ(W<QRadioButton>(d, "rdoNoEffect")->isChecked(), c.onlyNoEffect);
        for (const char* other : {"rdoUseExisting", "rdoCreateEmpty", "rdoFromLibrary"})
            EXPECT_EQ(W<QRadioButton>(d, other)->isEnabled(), !c.onlyNoEffect) << other;
        EXPECT_EQ(W<QLineEdit>(d, "txtFileTexture")->isEnabled(), c.onlyNoEffect);
    }
}

TEST_F(AddMaterial, TypeWordsAndTheExtensionRule)
{
    // The lookup is case-sensitive: "OGL" is known, while "ogl" and the empty word give an empty
    // type.
    const std::pair<const char*, const char*> types[] = {
        {"OGLES3", "OGL"}, {"OGLES2", "OGL"}, {"OGLES1", "OGL"}, {"OGL", "OGL"},
        {"DX9", "DX9"},    {"DX10", "DX10"},  {"ogl", ""},       {"", ""},
    };
    for (const auto& t : types)
        EXPECT_EQ(APIToEffectType(QString::fromLatin1(t.first)), QString::fromLatin1(t.second)) << t.first;

    // The extension is appended unless the path already ends in exactly ".jex". Another ending is
    // kept in front of it, and the comparison minds letter case, so shader.JEX becomes
    // shader.JEX.jex. The dot in the folder b.v2 is not taken for an extension.
    const std::pair<const char*, const char*> paths[] = {
        {"shader", "shader.jex"},
        {"shader.JEX", "shader.JEX.jex"},
        {"notes.txt", "notes.txt.jex"},
        {"effect.jex", "effect.jex"},
        {"/a/b.v2/shader", "/a/b.v2/shader.jex"},
    };
    for (const auto& p : paths)
        EXPECT_EQ(WithEffectExtension(QString::fromLatin1(p.first), "jex"), QString::fromLatin1(p.second))
            << p.first;
}

TEST_F(AddMaterial, MissingEntriesShowOneMessageEachAndKeepTheDialogOpen)
{
    // One press of OK runs through the checks without stopping at the first failure. The boxes
    // come in the order name, file, library row, as the case "library without anything" shows with
    // three of them.
    const QString nameMissing = "Error|Material name must not be empty.";
    const QString noFile = "Error|No filename specified.\nYou must specify a filename for ";
    const QString noRow = "Error|No library effect selected.\nYou must select an effect of the library.";
    const struct
    {
        const char* what;
        const char* radio;
        const char* name;
        // The path field left empty, or null when the three effect paths are filled and the error
        // has to come from the name or the library row.
        const char* fileField;
        int libraryRow; // -1 none, 0 a category row, 1 an effect row
        QStringList boxes;
    } cases[] = {
        {"existing, both empty",
         "rdoUseExisting",
         "",
         "txtFileExisting",
         -1,
         {nameMissing, noFile + "an existing effect."}},
        {"empty effect without a path",
         "rdoCreateEmpty",
         "M",
         "txtFileEmpty",
         -1,
         {noFile + "an empty effect."}},
        {"library without a path",
         "rdoFromLibrary",
         "M",
         "txtFileWorking",
         1,
         {noFile + "a library effect."}},
        {"library on a category row", "rdoFromLibrary", "M", nullptr, 0, {noRow}},
        {"library without anything",
         "rdoFromLibrary",
         "",
         "txtFileWorking",
         -1,
         {nameMissing, noFile + "a library effect.", noRow}},
        {"no effect file without a name", "rdoNoEffect", "", nullptr, -1, {nameMissing}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto d = Open();
        W<QRadioButton>(d, c.radio)->click();
        W<QLineEdit>(d, "txtName")->setText(QString::fromLatin1(c.name));
        // The other path fields are filled even when they belong to another source. A box about a
        // file can then come from nothing but the field left empty.
        for (const char* field : {"txtFileExisting", "txtFileEmpty", "txtFileWorking"})
            W<QLineEdit>(d, field)->setText(c.fileField && !std::strcmp(field, c.fileField)
                                                ? QString()
                                                : Dir("unused") + QStringLiteral("/x"));
        QTreeWidget* tree = W<QTreeWidget>(d, "treeLibrary");
        // Only a row that holds an effect counts as a choice. A category row gives the same
        // message as no row, and for -1 the selection is left as the dialog made it.
        if (c.libraryRow == 0)
            tree->setCurrentItem(tree->topLevelItem(0));
        else if (c.libraryRow == 1)
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        const int materials = scene->NumberOfMaterials();
        EXPECT_EQ(Ok(d), c.boxes);
        EXPECT_TRUE(d->isVisible());
        // 0 is the value a dialog has before it is accepted, so together with the visible window
        // it shows that OK did not finish the dialog.
        EXPECT_EQ(d->result(), 0);
        EXPECT_EQ(scene->NumberOfMaterials(), materials);
        EXPECT_FALSE(scene->GetModified());
    }
    // The filled paths point into this folder, so a file here would mean that something was
    // written although a check had failed.
    EXPECT_TRUE(QDir(Dir("unused")).entryList(QDir::Files).isEmpty());
}

// The path is typed without an extension while a file with the extension exists. The question, the
// file written and the path the material keeps must therefore agree on shader.jex.
TEST_F(AddMaterial, EmptyEffectFileIsTheSkeletonAndTheMaterialTakesIt)
{
    // Pins the length of the literal, so that a slip in editing it is not mistaken for a change in
    // the dialog.
    ASSERT_EQ(std::strlen(c_skeleton), 235u);
    const QString path = Dir("effects") + QStringLiteral("/shader");
    QFile::remove(path + ".jex");
    makeFile("effects/shader.jex", "old text that is replaced");
    auto d = Open();
    // A letter outside ASCII, to check that the name reaches the scene as UTF-8: the ä turns into
    // the two bytes C3 A4 compared below.
    W<QLineEdit>(d, "txtName")->setText(QStringLiteral("Gl\u00e4nzend"));
    W<QRadioButton>(d, "rdoCreateEmpty")->click();
    W<QLineEdit>(d, "txtFileEmpty")->setText(path);
    // Entry 0 is "None", so entry 1 is the first object, whose material is checked below.
    W<QComboBox>(d, "cmbMesh")->setCurrentIndex(1);
    // The file there is replaced once the user says so (the first button, Yes).
    EXPECT_EQ(Ok(d),
              QStringList{"Replace File|" + path + ".jex\nalready exists.\n\nDo you want to replace it?"});
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), int(QDialog::Accepted));

    EXPECT_EQ(ReadFile(path + ".jex"), QByteArray(c_skeleton));
    // The name as typed, without the extension, must not appear as a second file.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(scene->NumberOfMaterials(), 1);
    EXPECT_EQ(scene->GetMaterialName(0), "Gl\xC3\xA4nzend");
    EXPECT_EQ(scene->GetMaterialEffectFileName(0), (path + ".jex").toStdString());
    // The NAME lines of the skeleton hold no name, so the material's effect name stays empty.
    EXPECT_EQ(scene->GetMaterialEffectName(0), "");
    EXPECT_EQ(scene->GetObjectMaterial(0), 0);
    EXPECT_TRUE(scene->GetModified());
    // The mesh takes the material before the effect loads (7), so the load checks that mesh.
    EXPECT_EQ(host->updates, (std::vector<unsigned>{0, 0, 7, 0}));
}

TEST_F(AddMaterial, LibraryWorkingCopiesAndTheirTexturesAreByteIdentical)
{
    // Every library effect, each into a folder of its own with its textures.
    int textureFiles = 0;
    // The rows are gathered from a dialog of their own first, since the loop below opens a new
    // dialog for each effect: an accepted dialog is closed.
    std::vector<std::pair<QString, QString>> rows;
    {
        auto d = Open();
        QTreeWidget* tree = W<QTreeWidget>(d, "treeLibrary");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                rows.emplace_back(tree->topLevelItem(i)->text(0), tree->topLevelItem(i)->child(c)->text(0));
    }
    // An ASSERT, so that a short list cannot pass by checking fewer effects than the library
    // holds.
    ASSERT_EQ(rows.size(), 14u);
    for (size_t k = 0; k < rows.size(); ++k)
    {
        const QString entry = "libfx.OGL." + rows[k].first + "." + rows[k].second + ".jex";
        SCOPED_TRACE(entry.toStdString());
        // A folder per effect lets the listing below show exactly what one press of OK wrote, and
        // no question about existing files can come up.
        const QString folder = Dir(QStringLiteral("library/%1").arg(k));
        auto d = Open();
        W<QRadioButton>(d, "rdoFromLibrary")->click();
        ChooseLibraryRow(d, rows[k].first, rows[k].second);
        W<QLineEdit>(d, "txtFileWorking")->setText(folder + QStringLiteral("/working"));
        ASSERT_EQ(Ok(d), QStringList{});

        const QByteArray source = Registered(entry);
        EXPECT_EQ(ReadFile(folder + "/working.jex"), source);
        // The expected textures are read from the effect's own source, so this list needs no
        // change when the library does.
        CMOXTArray<CMOXTString> textures;
        CMOXTString error;
        ASSERT_TRUE(
            CEffectParser(source.constData(), size_t(source.size())).GetTextureArray(textures, error));
        QStringList expectedFiles{"working.jex"};
        for (unsigned t = 0; t < textures.GetSize(); ++t)
        {
            const QString name = QString::fromUtf8(textures[t].c_str());
            expectedFiles << name;
            EXPECT_EQ(ReadFile(folder + "/" + name), Registered(name)) << name.toStdString();
            ++textureFiles;
        }
        // An effect may name one texture several times, yet it is one file in the folder. The list
        // is sorted because the folder listing comes in name order.
        expectedFiles.removeDuplicates();
        expectedFiles.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expectedFiles);

        // The scene is shared by the whole loop and gains a material per pass, so the new one is
        // the last.
        const int material = scene->NumberOfMaterials() - 1;
        EXPECT_EQ(scene->GetMaterialEffectFileName(unsigned(material)),
                  (folder + "/working.jex").toStdString());
        // An effect file can hold several effects; the material takes the first one.
        EXPECT_EQ(scene->GetMaterialEffectName(material), UtilGetFirstEffectName(entry.toStdString()));
    }
    // Without this the texture comparison above could pass without having compared a file.
    EXPECT_GT(textureFiles, 0) << "some library effect names textures";

    // Without "Create textures" only the effect file is written.
    const QString folder = Dir("library/plain");
    auto d = Open();
    W<QRadioButton>(d, "rdoFromLibrary")->click();
    ChooseLibraryRow(d, "Texture Effect", "Bumpmap");
    // The box is ticked when the dialog opens: the loop above left it alone and got its textures.
    W<QCheckBox>(d, "chkCreateTextures")->setChecked(false);
    W<QLineEdit>(d, "txtFileWorking")->setText(folder + "/bump.jex");
    ASSERT_EQ(Ok(d), QStringList{});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"bump.jex"});
}

// A file name typed relative to the current folder is taken there when OK is pressed, as the
// kernel takes it (a linked folder first, then ".."): the file written or read and the path the
// material keeps are one file, which stays its file when another folder becomes current. A name
// no file on disk has stays as typed: the registered effects are found by it.
TEST_F(AddMaterial, ATypedNameIsTheFileInTheCurrentFolderWhenOkIsPressed)
{
    // The name of a registered effect, which has no file on disk. Empty strings in the table below
    // stand for it.
    const QString registered = QStringLiteral("libfx.OGL.Basic Effect.Basic Texturing.jex");
    const struct
    {
        const char* what;
        const char* radio;
        const char* typed;
        const char* kept;    // the path the material keeps, relative to the current folder ("": as typed)
        const char* written; // the file that holds the effect, relative to the current folder
    } cases[] = {
        {"a new effect, a bare name", "rdoCreateEmpty", "water", "water.jex", "water.jex"},
        {"a new effect through a linked folder and ..", "rdoCreateEmpty", "link/../water", "real/water.jex",
         "real/water.jex"},
        {"a library effect in a folder below", "rdoFromLibrary", "sub/working.jex", "sub/working.jex",
         "sub/working.jex"},
        {"an existing effect, a bare name", "rdoUseExisting", "have.jex", "have.jex", "have.jex"},
        {"a registered effect", "rdoUseExisting", "", "", ""},
    };
    // The folder current before comes back however the test ends.
    const moxtest::CurrentFolderBack back;
    const QString& before = back.path;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString folder = Dir(QStringLiteral("typed/%1").arg(++n));
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("real/inner")));
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("sub")));
        // The link leads to real/inner, so link/../water means real/water once the link is
        // followed. Shortening the text first would give water in the current folder, which is the
        // mistake this case would catch.
        ASSERT_EQ(::symlink("real/inner", QFile::encodeName(folder + QStringLiteral("/link")).constData()), 0);
        const QByteArray have = Registered(registered);
        makeFile(QStringLiteral("typed/%1/have.jex").arg(n), have);
        const QString typed = *c.typed ? QString::fromLatin1(c.typed) : registered;
        // The path the material should keep is absolute, except for the registered effect, whose
        // name is kept unchanged.
        const QString kept = *c.kept ? folder + QLatin1Char('/') + QLatin1String(c.kept) : registered;

        Use(dialogtest::BuiltIn("__teapot.kiv"));
        // The folder is current just while the dialog is open and OK is pressed. It is switched
        // back before the checks, which thus see whether the kept path still leads to the file
        // from elsewhere.
        ASSERT_TRUE(QDir::setCurrent(folder));
        auto d = Open();
        W<QRadioButton>(d, c.radio)->click();
        // The name goes into all three effect fields, of which the dialog must use the one that
        // belongs to the chosen source.
        for (const char* field : {"txtFileExisting", "txtFileEmpty", "txtFileWorking"})
            W<QLineEdit>(d, field)->setText(typed);
        ChooseLibraryRow(d, "Basic Effect", "Basic Texturing");
        const QStringList boxes = Ok(d);
        ASSERT_TRUE(QDir::setCurrent(before));

        EXPECT_EQ(boxes, QStringList{});
        ASSERT_EQ(scene->NumberOfMaterials(), 1);
        EXPECT_EQ(scene->GetMaterialEffectFileName(0), kept.toStdString());
        // The registered effect has no file to look at; there the kept name above is the whole
        // check.
        if (*c.written)
        {
            const QString written = folder + QLatin1Char('/') + QLatin1String(c.written);
            EXPECT_EQ(QFileInfo(kept).canonicalFilePath(), QFileInfo(written).canonicalFilePath());
            // The library row and have.jex come from the same registered effect, so one expected
            // content serves both sources.
            const QByteArray expected =
                QByteArray(c.radio) == "rdoCreateEmpty" ? QByteArray(c_skeleton) : have;
            EXPECT_EQ(ReadFile(written), expected);
        }
    }
}

// After Save KIV As into another folder the open scene's folder is the new one, whatever folder
// is current: a name typed without a folder, from every source, is the file there, and a file
// of that name in the folder the scene was opened from is neither read nor written.
TEST_F(AddMaterial, ATypedNameLeadsFromTheOpenScenesFolder)
{
    // The scene's folder is work/sub while work is current, so a name taken from the wrong folder
    // shows up either in the path the material keeps or as a new file in work.
    const struct
    {
        const char* what;
        const char* radio;
        const char* field;
        const char* typed;
        const char* file;    // the file the material uses, from the scene's new folder
        const char* written; // the files the dialog writes there
    } cases[] = {
        {"a new effect", "rdoCreateEmpty", "txtFileEmpty", "glow", "glow.jex", "glow.jex"},
        {"a library effect and its textures", "rdoFromLibrary", "txtFileWorking", "fx/lib", "fx/lib.jex",
         "fx/lib.jex fx/kalmir_basemap.mox"},
        {"an existing effect", "rdoUseExisting", "txtFileExisting", "have.jex", "have.jex", ""},
        {"a texture for No Effect File", "rdoNoEffect", "txtFileTexture", "tex.png", "tex.png", ""},
    };
    const moxtest::CurrentFolderBack back;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString project = QStringLiteral("saveas/%1").arg(++n);
        const QString old = Dir(project + QStringLiteral("/work"));
        const QString now = Dir(project + QStringLiteral("/work/sub"));
        Dir(project + QStringLiteral("/work/sub/fx"));
        // Both folders hold files with the same names and contents. Whichever is used, the dialog
        // succeeds, and the kept path alone tells them apart.
        const QByteArray have = Registered(QStringLiteral("libfx.OGL.Basic Effect.Basic Lighting.jex"));
        for (const QString& folder : {project + QStringLiteral("/work"), project + QStringLiteral("/work/sub")})
        {
            makeFile(folder + QStringLiteral("/have.jex"), have);
            makeFile(folder + QStringLiteral("/tex.png"), "a texture");
        }
        Use(dialogtest::Written(now, 1, 0, {"Teapot"}));
        // This setting names the open scene's folder. It is set by hand here, in place of a Save
        // KIV As.
        host->settings->kivDirectory = now.toStdString();
        ASSERT_TRUE(QDir::setCurrent(old));
        // Taken after the test's own files are in place, so a name added later can only come from
        // the dialog.
        const QStringList before = QDir(old).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        auto d = Open();
        W<QRadioButton>(d, c.radio)->click();
        ChooseLibraryRow(d, "Basic Effect", "Basic Texturing");
        // The row chosen above is set for every source but matters for the library alone. Here one
        // field is filled, the one the source reads.
        W<QLineEdit>(d, c.field)->setText(QString::fromLatin1(c.typed));
        ASSERT_EQ(Ok(d), QStringList{});
        ASSERT_TRUE(QDir::setCurrent(back.path));

        const bool effect = QByteArray(c.radio) != "rdoNoEffect";
        ASSERT_EQ(scene->NumberOfMaterials(), 1);
        // Without an effect file the material is described by its texture, so the path is taken
        // from there.
        const std::string used = effect ? scene->GetMaterialEffectFileName(0) : scene->GetMaterialTextureFile(0);
        EXPECT_EQ(used, (now + QLatin1Char('/') + QLatin1String(c.file)).toStdString());
        // Textures are written beside the working file, not beside the scene: for fx/lib the
        // texture lands in fx as well.
        for (const QString& written : QString::fromLatin1(c.written).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(QFileInfo::exists(now + QLatin1Char('/') + written)) << written.toStdString();
        EXPECT_EQ(QDir(old).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before)
            << "nothing made in the folder the scene was opened from";
    }
}

// The texture list gets the typed texture's own entry, unless it lists that file already.
TEST_F(AddMaterial, NoEffectFileGivesTheTextureItsEntry)
{
    // The scene lists wood.mox at entry 0 beforehand. An empty field adds nothing and leaves -1,
    // tex/wood.mox is another path and becomes entry 1, and wood.mox itself is found at entry 0
    // instead of being listed twice.
    const struct
    {
        const char* texture;
        QStringList list;
        int entry;
        const char* materialTexture;
    } cases[] = {
        {"", {"wood.mox"}, -1, ""},
        {"tex/wood.mox", {"wood.mox", "tex/wood.mox"}, 1, "tex/wood.mox"},
        {"wood.mox", {"wood.mox"}, 0, "wood.mox"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.texture);
        Use(dialogtest::BuiltIn("__teapot.kiv"));
        scene->AddTexture("wood.mox");
        auto d = Open();
        W<QRadioButton>(d, "rdoNoEffect")->click();
        W<QLineEdit>(d, "txtFileTexture")->setText(QString::fromLatin1(c.texture));
        ASSERT_EQ(Ok(d), QStringList{});
        QStringList list;
        for (int t = 0; t < scene->NumberOfTextures(); ++t)
            list << QString::fromUtf8(scene->GetTexture(unsigned(t))->name);
        EXPECT_EQ(list, c.list);
        // The material refers to its texture by position in the list, so the position has to match
        // the list just compared.
        EXPECT_EQ(scene->GetMaterial(0)->diffuseTexture, c.entry);
        EXPECT_EQ(scene->GetMaterialEffectFileName(0), "");
        EXPECT_EQ(scene->GetMaterialTextureFileName(0), c.materialTexture);
        EXPECT_EQ(scene->GetObjectMaterial(0), -1) << "None assigns nothing";
    }
}

// A material added from any source to a scene whose folder is current, its file in a folder
// below or beside the scene's, is saved with the path from the scene's folder: the scene opened
// again uses that very file.
TEST_F(AddMaterial, TheSavedSceneFindsTheAddedMaterialsFileAgain)
{
    // The typed names are relative to the scene's folder, and the saved ones must be too, with the
    // extension added where it was missing.
    const struct
    {
        const char* what;
        const char* radio;
        const char* field;
        const char* typed;
        const char* saved; // the name in the saved file
    } cases[] = {
        {"a library effect in fx/", "rdoFromLibrary", "txtFileWorking", "fx/bt", "fx/bt.jex"},
        {"an existing effect beside the folder", "rdoUseExisting", "txtFileExisting", "../common/glow.jex",
         "../common/glow.jex"},
        {"an empty effect in fx/", "rdoCreateEmpty", "txtFileEmpty", "fx/empty", "fx/empty.jex"},
        {"a texture in tex/", "rdoNoEffect", "txtFileTexture", "tex/wood.mox", "tex/wood.mox"},
    };
    const moxtest::CurrentFolderBack back;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString project = QStringLiteral("saved/%1").arg(++n);
        const QString folder = Dir(project + QStringLiteral("/scenes"));
        Dir(project + QStringLiteral("/scenes/fx"));
        // common lies beside scenes, so the path saved for it has to climb out with "..".
        makeFile(project + QStringLiteral("/common/glow.jex"),
                 Registered(QStringLiteral("libfx.OGL.Basic Effect.Basic Lighting.jex")));
        makeFile(project + QStringLiteral("/scenes/tex/wood.mox"), "a texture");
        Use(dialogtest::Written(folder, 1, 0, {"Teapot"}));
        host->settings->kivDirectory = folder.toStdString();
        ASSERT_TRUE(QDir::setCurrent(folder));
        auto d = Open();
        W<QRadioButton>(d, c.radio)->click();
        ChooseLibraryRow(d, "Basic Effect", "Basic Texturing");
        W<QLineEdit>(d, c.field)->setText(QString::fromUtf8(c.typed));
        // The first object takes the material, so the reopened scene can show at the end that the
        // assignment was saved too.
        W<QComboBox>(d, "cmbMesh")->setCurrentIndex(1);
        ASSERT_EQ(Ok(d), QStringList{});
        const bool effect = QByteArray(c.radio) != "rdoNoEffect";
        const std::string used =
            effect ? scene->GetMaterialEffectFileName(0) : scene->GetMaterialTextureFileName(0);
        const std::string file = (folder + "/scene.kiv").toStdString();
        ASSERT_TRUE(QDir::setCurrent(back.path)) << "the save does not depend on the current folder";
        scene->SaveKiv(file);

        // The plain reader shows the name exactly as it is stored in the file, before a CScene
        // turns it into a path.
        CMOXTModelKIV model;
        ASSERT_EQ(model.ReadFromFile(file.c_str()), 0);
        ASSERT_EQ(model.numMaterials, 1u);
        const SKIVMaterial& m = model.materials[0];
        // An effect's name is stored in the material itself, a texture's in the texture list,
        // which the material reaches through its diffuse index.
        EXPECT_STREQ(effect ? m.effectFile : model.textures[m.diffuseTexture].name, c.saved);

        // A second scene object loads the saved file, so nothing held in memory by the first can
        // hide a wrong name.
        CScene reopened(file);
        reopened.Load();
        const std::string path =
            effect ? reopened.GetMaterialEffectFileName(0) : reopened.GetMaterialTextureFileName(0);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path))) << path;
        // Canonical paths are compared because the same file may be spelled with or without "..".
        // This first check ties the opened path to the saved name, the next one to the file used
        // before saving.
        EXPECT_EQ(QFileInfo(QString::fromStdString(path)).canonicalFilePath(),
                  QFileInfo(folder + QLatin1Char('/') + QString::fromUtf8(c.saved)).canonicalFilePath());
        // A relative path is completed with the scene's folder here; an absolute one passes
        // through unchanged.
        EXPECT_EQ(QFileInfo(QString::fromStdString(path)).canonicalFilePath(),
                  QFileInfo(QDir(folder).absoluteFilePath(QString::fromStdString(used))).canonicalFilePath());
        EXPECT_EQ(reopened.GetObjectMaterial(0), 0);
    }
}

// A texture typed for No Effect File is the file its name leads to from the open scene's folder
// when OK is pressed, whatever folder is current then (for a built-in scene, whose folder is the
// current one, that one): the material draws with that file whatever folder is current when the
// effects load, the scene is saved naming it from its folder, and the scene opened again uses
// it. A name no file on disk has stays as typed, as registered textures are found by it.
TEST_F(AddMaterial, ATypedTextureIsOneFileDrawnSavedAndReopened)
{
    // The values serve as positions in the folders array below, so both have to keep the same
    // order.
    enum EAt
    {
        eScenes,    // the scene's folder
        eElsewhere, // another folder holding a file of the same name
        eNowhere,   // a folder holding no texture
    };
    const struct
    {
        const char* what;
        bool builtIn;      // a built-in scene, whose folder is the current one
        const char* typed;
        // Two separate moments, since the name must be settled at OK: a later change of the
        // current folder may not lead the material to the other file of the same name.
        EAt atOk, atLoad;  // the folder current when OK is pressed and when the effects load
        // For the built-in scene this lies in elsewhere, the folder current at OK. Saved into
        // scenes, the same file is then named ../elsewhere/tex/wood.png.
        const char* file;  // the file the material uses, from the project's folder ("": as typed)
        const char* saved; // the name the scene saved in scenes/ holds
    } cases[] = {
        {"typed in the scene's folder, another current at the load", false, "tex/wood.png", eScenes,
         eElsewhere, "scenes/tex/wood.png", "tex/wood.png"},
        {"typed while another folder is current", false, "tex/wood.png", eElsewhere, eScenes,
         "scenes/tex/wood.png", "tex/wood.png"},
        {"typed through .. while another folder is current", false, "../scenes/tex/wood.png", eElsewhere,
         eElsewhere, "scenes/tex/wood.png", "tex/wood.png"},
        {"a name only the scene's folder has", false, "tex/only.png", eNowhere, eElsewhere,
         "scenes/tex/only.png", "tex/only.png"},
        {"a name no file on disk has", false, "tex/none.png", eElsewhere, eScenes, "", "tex/none.png"},
        {"a built-in scene, its effect's folder current at the load", true, "tex/wood.png", eElsewhere,
         eScenes, "elsewhere/tex/wood.png", "../elsewhere/tex/wood.png"},
    };
    const moxtest::CurrentFolderBack back;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString project = QStringLiteral("typedtexture/%1").arg(++n);
        const QString root = Dir(project);
        // nowhere holds no texture at all, so a name typed while it is current can be found
        // through the scene's folder alone.
        const QString folders[] = {Dir(project + "/scenes"), Dir(project + "/elsewhere"),
                                   Dir(project + "/nowhere")};
        makeFile(project + "/scenes/tex/wood.png", "the scene's wood");
        makeFile(project + "/elsewhere/tex/wood.png", "another wood");
        makeFile(project + "/scenes/tex/only.png", "the scene's only");
        // A decoy of the same name: a lookup from the folder current at the load would find this
        // file and no error would show.
        makeFile(project + "/elsewhere/tex/only.png", "another only");
        const QString scenes = folders[eScenes];
        if (c.builtIn)
            Use(dialogtest::BuiltIn("__teapot.kiv"));
        else
            Use(dialogtest::Written(scenes, 1, 0, {"Teapot"}));
        // A built-in scene's folder is the one current.
        host->settings->kivDirectory = (c.builtIn ? folders[c.atOk] : scenes).toStdString();
        ASSERT_TRUE(QDir::setCurrent(folders[c.atOk]));
        auto d = Open();
        W<QRadioButton>(d, "rdoNoEffect")->click();
        W<QLineEdit>(d, "txtFileTexture")->setText(QString::fromUtf8(c.typed));
        ASSERT_EQ(Ok(d), QStringList{});

        // The file the texture load opens, from the folder then current.
        ASSERT_TRUE(QDir::setCurrent(folders[c.atLoad]));
        // A built-in scene's folder follows the current one, so the setting moves along. The
        // texture must still be the file settled at OK.
        if (c.builtIn)
            host->settings->kivDirectory = folders[c.atLoad].toStdString();
        const QString loaded = QString::fromStdString(scene->GetMaterialTextureFile(0));
        const QString file = *c.file ? root + "/" + QString::fromUtf8(c.file) : QString::fromUtf8(c.typed);
        // The two outcomes need different checks: canonicalFilePath is empty for a file that does
        // not exist, so for such a name the text itself is compared.
        if (*c.file)
        {
            EXPECT_EQ(QFileInfo(loaded).canonicalFilePath(), QFileInfo(file).canonicalFilePath())
                << loaded.toStdString();
        }
        else
        {
            EXPECT_EQ(loaded, file);
        }

        // Saved into the scene's folder, and opened again from there.
        const std::string kiv = (scenes + "/scene.kiv").toStdString();
        // The save itself must not report an error; for the name without a file this means that
        // saving still goes through.
        ASSERT_EQ(scenefixture::ErrorOf([&] { scene->SaveKiv(kiv); }), "");
        CMOXTModelKIV model;
        ASSERT_EQ(model.ReadFromFile(kiv.c_str()), 0);
        ASSERT_EQ(model.numMaterials, 1u);
        // The index is checked first, as it is used to read the texture list on the next line.
        ASSERT_GE(model.materials[0].diffuseTexture, 0);
        EXPECT_STREQ(model.textures[model.materials[0].diffuseTexture].name, c.saved);
        // The reopened scene lies in scenes, so the setting has to name that folder, also in the
        // built-in case.
        host->settings->kivDirectory = scenes.toStdString();
        CScene reopened(kiv);
        reopened.Load();
        const QString used = QString::fromStdString(reopened.GetMaterialTextureFile(0));
        if (*c.file)
        {
            EXPECT_EQ(QFileInfo(used).canonicalFilePath(), QFileInfo(file).canonicalFilePath())
                << used.toStdString();
        }
        else
        {
            // The name must not lead to some other file by chance once the scene is opened again.
            EXPECT_FALSE(QFileInfo::exists(used)) << used.toStdString();
        }
    }
}

TEST_F(AddMaterial, MeshesAreFoundByNameAndNoneAssignsNothing)
{
    // Objects "None", "Twin", "Twin"; the list holds the entry "None" and then the three.
    const struct
    {
        const char* what;
        // The position in the mesh list, which is one more than the object's index: entry 1 is
        // object 0, the one that is really named "None".
        int entry;
        // -1 means no material. The new material has index 1, because the scene already holds one.
        std::vector<int> materials; // of the three objects afterwards
    } cases[] = {
        {"the entry None, though an object bears the name", 0, {-1, -1, -1}},
        {"the object named None", 1, {1, -1, -1}},
        {"the first of a duplicated name", 2, {-1, 1, -1}},
        {"the second of a duplicated name gives the first", 3, {-1, 1, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Use(dialogtest::Written(Dir("named"), 3, 1, {"None", "Twin", "Twin"}));
        // Clears the assignments the scene comes with, so a value other than -1 afterwards was set
        // by the dialog.
        for (int i = 0; i < 3; ++i)
            scene->SetObjectMaterial(i, -1);
        auto d = Open();
        W<QRadioButton>(d, "rdoNoEffect")->click();
        W<QComboBox>(d, "cmbMesh")->setCurrentIndex(c.entry);
        ASSERT_EQ(Ok(d), QStringList{});
        ASSERT_EQ(scene->NumberOfMaterials(), 2);
        std::vector<int> materials;
        for (int i = 0; i < 3; ++i)
            materials.push_back(scene->GetObjectMaterial(i));
        EXPECT_EQ(materials, c.materials);
    }
}

TEST_F(AddMaterial, AFailedAcceptReportsItAndLeavesTheSceneAsItWas)
{
    // Well formed, with a shader but no [EFFECT] block, so there is no effect for the material to
    // take.
    const QString noEffects =
        makeFile("effects/none.jex", "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
                                     "\tvoid main(){}\n\t[/GLSL_CODE]\n[/VERTEXSHADER]\n");
    // The section tag is not closed. The box is the same as for a file without effects or one that
    // is not there.
    const QString broken = makeFile("effects/broken.jex", "[EFFECT\n");
    // This folder is not created, and the last check of the test makes sure the dialog has not
    // created it either.
    const QString nowhere = home() + QStringLiteral("/no/such/folder");
    const struct
    {
        const char* what;
        const char* radio;
        QString path;
        QString box;
    } cases[] = {
        {"existing file without effects", "rdoUseExisting", noEffects,
         "Error|Failed to get effects for " + noEffects},
        {"existing file that does not parse", "rdoUseExisting", broken,
         "Error|Failed to get effects for " + broken},
        {"existing file that is not there", "rdoUseExisting", nowhere + "/x.jex",
         "Error|Failed to get effects for " + nowhere + "/x.jex"},
        {"empty effect into a missing folder", "rdoCreateEmpty", nowhere + "/x",
         "Error|Error writing to file: " + nowhere + "/x.jex\n" + NoSuchFile()},
        {"library copy into a missing folder", "rdoFromLibrary", nowhere + "/y.jex",
         "Error|Error writing to file: " + nowhere + "/y.jex\n" + NoSuchFile()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto d = Open();
        W<QRadioButton>(d, c.radio)->click();
        // The same path goes into the three effect fields, so a case needs nothing but its radio
        // button to choose which one is read.
        for (const char* field : {"txtFileExisting", "txtFileEmpty", "txtFileWorking"})
            W<QLineEdit>(d, field)->setText(c.path);
        // The library source also needs a row, or the box about the missing selection would be
        // added to the one expected.
        ChooseLibraryRow(d, "Basic Effect", "Basic Lighting");
        EXPECT_EQ(Ok(d), QStringList{c.box});
        EXPECT_TRUE(d->isVisible());
        // The cases share one scene. This works because each must leave it without materials and
        // unmodified, which is checked here every time.
        EXPECT_EQ(scene->NumberOfMaterials(), 0);
        EXPECT_FALSE(scene->GetModified());
        // The host must not have been told of a change, not even of one taken back.
        EXPECT_TRUE(host->updates.empty());
    }
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

namespace
{
// Every name in the folder, hidden ones (temporary files) included.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The question names the file that would be replaced: through a link, the file it leads to.
QString ReplaceFile(const QString& path, const QString& replaced = QString())
{
    // Without a link the two paths are equal, or the second is not given, and the shorter question
    // is used.
    if (!replaced.isEmpty() && replaced != path)
        return "Replace File|" + path + "\nleads to\n" + replaced +
               "\nwhich already exists.\n\nDo you want to replace it?";
    return "Replace File|" + path + "\nalready exists.\n\nDo you want to replace it?";
}

QString ReplaceTextures(const QString& path)
{
    return "Replace Textures|These textures already exist:\n\n" + path +
           "\n\nDo you want to replace them with the library's? No keeps your files, and the effect uses "
           "them.";
}

// The effect that OpenFor selects. SetUp requires that it names exactly one texture, which keeps
// the expected questions and folder listings short.
const char c_library[] = "libfx.OGL.Basic Effect.Basic Texturing.jex";
} // namespace

// Adds the case where files already lie at the paths to be written. PutMine lays the user's files,
// OpenFor fills in the dialog, and OkAnswering presses OK and answers the boxes in order.
class AddMaterialOverFiles : public AddMaterial
{
protected:
    void SetUp() override
    {
        AddMaterial::SetUp();
        library = Registered(c_library);
        // A fatal failure in the helper would return from the helper alone. The macro ends SetUp
        // too, so the texture is not looked up under a name that was not found.
        ASSERT_NO_FATAL_FAILURE(dialogtest::TheOneTextureOf(library, textureName));
        texture = Registered(textureName);
    }

    // Clicks OK while the boxes that come are answered in turn with the given buttons; returns
    // "title|text" of each box.
    static QStringList OkAnswering(const std::unique_ptr<AddMaterialDialog>& d,
                                   const std::vector<QMessageBox::StandardButton>& answers)
    {
        // Shared with the actions below, which keep a copy of the pointer, so the list lives as
        // long as any of them can still write to it.
        auto texts = std::make_shared<QStringList>();
        std::vector<std::function<void(QWidget*)>> actions;
        for (const QMessageBox::StandardButton answer : answers)
            actions.push_back(
                [texts, answer](QWidget* w)
                {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (!box)
                    {
                        texts->append(QStringLiteral("<not a box>"));
                        return;
                    }
                    texts->append(box->windowTitle() + QLatin1Char('|') + box->text());
                    // If the box lacks the wanted button, this is noted in its text and the first
                    // button is pressed. The box then closes and the comparison in the test fails,
                    // instead of the test waiting forever.
                    if (QAbstractButton* button = box->button(answer))
                        button->click();
                    else
                    {
                        texts->last() += QStringLiteral(" <without the button answered>");
                        box->buttons().first()->click();
                    }
                });
        // Has to come before the click: a modal box keeps the click from returning until it is
        // answered.
        whenModals(actions);
        W<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        // Answers that were not used are dropped, so they cannot be given to a box of a later
        // step.
        stopModalWatchers();
        return *texts;
    }

    // The dialog with a source, its file field and, for the library, the row of c_library.
    std::unique_ptr<AddMaterialDialog> OpenFor(const char* radio, const QString& path)
    {
        auto d = Open();
        W<QRadioButton>(d, radio)->click();
        // Both file fields are filled, so the radio button alone decides which path is used.
        W<QLineEdit>(d, "txtFileEmpty")->setText(path);
        W<QLineEdit>(d, "txtFileWorking")->setText(path);
        ChooseLibraryRow(d, "Basic Effect", "Basic Texturing");
        return d;
    }

    // The paths of the effect file "working.jex" in the folder and of the texture it names, the
    // user's own files put there first where asked.
    std::pair<QString, QString> PutMine(const QString& folder, bool effectThere, const QByteArray& mine,
                                        bool textureThere, const QByteArray& myTexture)
    {
        const QString effectPath = folder + "/working.jex";
        const QString texturePath = folder + "/" + textureName;
        // makeFile takes a path relative to home, so home and the slash after it are cut off. With
        // home "/tmp/h" of 6 characters, mid(7) turns "/tmp/h/over/0/working.jex" into
        // "over/0/working.jex".
        if (effectThere)
            makeFile(effectPath.mid(home().size() + 1), mine);
        if (textureThere)
            makeFile(texturePath.mid(home().size() + 1), myTexture);
        // Both paths come back even for files that were not put there, since the tests also check
        // what is written to them.
        return {effectPath, texturePath};
    }

    // The registered bytes of c_library and of the texture it names, which is what a replaced file
    // has to hold afterwards.
    QByteArray library, texture;
    QString textureName;
};

TEST_F(AddMaterialOverFiles, AFileAlreadyThereIsReplacedOnlyWhenTheUserSaysSo)
{
    const QByteArray mine = "my own effect\n", myTexture = "my own texture\n";
    using B = QMessageBox::StandardButton;
    // What a file holds after OK. The values are positions in the arrays holds and textureHolds
    // below, so the order matters.
    enum EHolds
    {
        eNothing,
        eMine,
        eNew
    };
    const struct
    {
        const char* what;
        const char* radio;
        bool effectThere, textureThere;
        // The answers in the order of the boxes: first the effect file if it exists, then the
        // texture if it exists.
        std::vector<B> answers;
        bool added;
        // With the answers Yes and Cancel the effect file still holds the user's text. The
        // questions therefore have to be finished before the first file is written.
        EHolds effect, texture;
    } cases[] = {
        {"library: keep the effect file", "rdoFromLibrary", true, true, {B::No}, false, eMine, eMine},
        {"library: replace the effect file, keep the texture",
         "rdoFromLibrary",
         true,
         true,
         {B::Yes, B::No},
         true,
         eNew,
         eMine},
        {"library: replace both", "rdoFromLibrary", true, true, {B::Yes, B::Yes}, true, eNew, eNew},
        {"library: replace the effect file, then cancel",
         "rdoFromLibrary",
         true,
         true,
         {B::Yes, B::Cancel},
         false,
         eMine,
         eMine},
        {"library: only the texture there, keep it",
         "rdoFromLibrary",
         false,
         true,
         {B::No},
         true,
         eNew,
         eMine},
        {"library: only the texture there, cancel",
         "rdoFromLibrary",
         false,
         true,
         {B::Cancel},
         false,
         eNothing,
         eMine},
        {"library: only the effect file there, replace it",
         "rdoFromLibrary",
         true,
         false,
         {B::Yes},
         true,
         eNew,
         eNew},
        {"empty effect: keep the file", "rdoCreateEmpty", true, false, {B::No}, false, eMine, eNothing},
    };
    int k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Use(dialogtest::BuiltIn("__teapot.kiv"));
        const QString folder = Dir(QStringLiteral("over/%1").arg(k++));
        const auto [effectPath, texturePath] =
            PutMine(folder, c.effectThere, mine, c.textureThere, myTexture);
        const bool fromLibrary = QByteArray(c.radio) == "rdoFromLibrary";

        auto d = OpenFor(c.radio, folder + "/working");
        QStringList expected;
        if (c.effectThere)
            expected << ReplaceFile(effectPath);
        // The texture question follows only for a library effect, and not once the effect file was
        // refused. With both files there, No gives one box and Yes gives two; with the texture
        // alone there, its question is the only one.
        if (c.textureThere && fromLibrary && (!c.effectThere || c.answers[0] == B::Yes))
            expected << ReplaceTextures(texturePath);
        EXPECT_EQ(OkAnswering(d, c.answers), expected);

        // The dialog closes exactly when the material was added. A refusal keeps it open so that
        // another name can be typed.
        EXPECT_EQ(d->isVisible(), !c.added);
        EXPECT_EQ(scene->NumberOfMaterials(), c.added ? 1 : 0);
        EXPECT_EQ(scene->GetModified(), c.added);
        if (c.added)
        {
            EXPECT_EQ(scene->GetMaterialEffectFileName(0), effectPath.toStdString());
        }
        const QByteArray newEffect = fromLibrary ? library : QByteArray(c_skeleton);
        // The first entry is what ReadFile gives for a file that is not there, so a missing file
        // is compared in the same way as the others.
        const QByteArray holds[] = {QByteArray("<unreadable>"), mine, newEffect};
        EXPECT_TRUE(ReadFile(effectPath) == holds[c.effect]) << ReadFile(effectPath).left(40).toStdString();
        const QByteArray textureHolds[] = {QByteArray("<unreadable>"), myTexture, texture};
        EXPECT_TRUE(ReadFile(texturePath) == textureHolds[c.texture]);
        // Builds the complete listing of the folder from the expected outcome, so a leftover file
        // under whatever name makes the comparison fail.
        QStringList names;
        if (c.effect != eNothing)
            names << "working.jex";
        if (c.texture != eNothing)
            names << textureName;
        names.sort();
        EXPECT_EQ(Names(folder), names) << "no temporary file is left";
    }
}

TEST_F(AddMaterialOverFiles, AWriteThatFailsIsReportedAndTheUsersFilesKeptByteForByte)
{
    const QByteArray mine = "my own effect, longer than the room that the disk has left\n";
    const QByteArray myTexture = "my own texture\n";
    // The third case allows the library's size plus 100 bytes per file: the effect file fits and
    // the texture must not. This only works while the texture is larger than that.
    ASSERT_GT(texture.size(), library.size() + 100);
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    using B = QMessageBox::StandardButton;
    const struct
    {
        const char* what;
        const char* radio;
        bool effectThere, textureThere;
        // A limit on the size of a file takes the place of a full disk, which is why the expected
        // reason is the text for EFBIG. 64 bytes are too few even for the 235 of the empty effect.
        rlim_t room; // 0: no limit
        // The file named in the error: "texture" stands for the texture's path, anything else for
        // the effect file.
        const char* failing;
        QString reason;
    } cases[] = {
        {"a full disk while the working file is replaced", "rdoFromLibrary", true, false, 64, "working.jex",
         tooLarge},
        {"a full disk while an effect file is replaced by an empty one", "rdoCreateEmpty", true, false, 64,
         "working.jex", tooLarge},
        {"a full disk while a texture is replaced", "rdoFromLibrary", false, true,
         rlim_t(library.size() + 100), "texture", tooLarge},
        {"a folder that is a file", "rdoFromLibrary", false, false, 0, "working.jex",
         QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {"the folder deleted after it was chosen", "rdoFromLibrary", false, false, 0, "working.jex",
         QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    int k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Use(dialogtest::BuiltIn("__teapot.kiv"));
        QString folder = Dir(QStringLiteral("failing/%1").arg(k++));
        // Keeps the real folder. When folder is turned into the path of a file below, nothing
        // could be listed in it, so the listings are taken here.
        const QString outside = folder;
        if (QByteArray(c.what) == "a folder that is a file")
            folder = makeFile(folder.mid(home().size() + 1) + "/afile", "a file, not a folder");
        // Where both flags are false this writes nothing and just gives the paths.
        const auto [effectPath, texturePath] =
            PutMine(folder, c.effectThere, mine, c.textureThere, myTexture);
        const QStringList before = Names(outside);

        auto d = OpenFor(c.radio, folder + "/working");
        // Removed after the path was typed, so the dialog meets the missing folder when it writes.
        // The listings before and after are then both empty.
        if (QByteArray(c.what) == "the folder deleted after it was chosen")
            QDir(folder).removeRecursively();
        std::vector<B> answers;
        // No case has both files there, so at most one question comes, answered with Yes. The Ok
        // after it closes the error box.
        if (c.effectThere || c.textureThere)
            answers.push_back(B::Yes);
        answers.push_back(B::Ok);
        QStringList boxes;
        {
            // The limit ends with this block, so the files that the test itself writes for the
            // next case are not held to it.
            std::unique_ptr<moxtest::FileSizeLimit> limit;
            if (c.room)
            {
                limit = std::make_unique<moxtest::FileSizeLimit>(c.room);
                // If the limit were not in force, the write would succeed and the case would test
                // nothing.
                ASSERT_TRUE(limit->Held());
            }
            boxes = OkAnswering(d, answers);
        }
        const QString failing = QByteArray(c.failing) == "texture" ? texturePath : effectPath;
        ASSERT_FALSE(boxes.isEmpty());
        // The error is the last box; a question about replacing may have come before it.
        EXPECT_EQ(boxes.last(), "Error|Error writing to file: " + failing + "\n" + c.reason);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(scene->NumberOfMaterials(), 0);
        EXPECT_FALSE(scene->GetModified());
        EXPECT_TRUE(host->updates.empty());

        if (c.effectThere)
        {
            // The old content has to survive a write that broke off, so the new bytes may not go
            // straight into the user's file.
            EXPECT_TRUE(ReadFile(effectPath) == mine) << "the user's effect file is kept byte for byte";
        }
        if (c.textureThere)
        {
            EXPECT_TRUE(ReadFile(texturePath) == myTexture) << "the user's texture is kept byte for byte";
            // The working file written before the failure is whole.
            EXPECT_TRUE(ReadFile(effectPath) == library);
        }
        QStringList after = before;
        // The effect file is written before the texture. When the texture fails, a complete new
        // working.jex stays behind and is the one name added.
        if (c.textureThere)
            after << "working.jex";
        after.sort();
        EXPECT_EQ(Names(outside), after) << "nothing else, no temporary file";
    }
    // The case with index 3 used this file as if it were a folder; it must still be the same file.
    EXPECT_EQ(ReadFile(home() + "/failing/3/afile"), QByteArray("a file, not a folder"));
}

// The effect file Add Material writes over the user's file when told to replace it: the file a
// link leads to is written and the link stays; a file its owner made read-only is refused, said,
// and kept, and the material is not added. Run without the power that lets root write any file.
TEST_F(AddMaterialOverFiles, AReplacedFileIsWrittenWhereTheLinksLeadAndAReadOnlyOneRefused)
{
    using B = QMessageBox::StandardButton;
    int k = 0;
    // The cases are shared ones, and each says how the named path is linked to the file and
    // whether that file is read-only.
    for (const moxtest::SaveRuleCase& c : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(c.what);
        Use(dialogtest::BuiltIn("__teapot.kiv"));
        const std::string root = QFile::encodeName(Dir(QStringLiteral("rules/%1").arg(k++))).toStdString();
        // named is the path typed into the dialog, file the place in another folder that a link
        // may lead to.
        const std::string named = root + "/project/working.jex";
        const std::string file = root + "/shared/working.jex";
        moxtest::LaySaveRuleCase(c, named, file, "my own effect\n");
        // Taken once the case is laid out and before the dialog writes, to be compared with the
        // tree afterwards.
        const auto before = moxtest::SaveRuleTree(root);
        const QString path = QFile::decodeName(named.c_str());

        // Cuts the 4 characters of ".jex", which the dialog adds again: the user types
        // .../project/working and the question names working.jex.
        auto d = OpenFor("rdoCreateEmpty", path.left(path.size() - 4));
        QStringList boxes;
        {
            // Holds for the click alone. Without Held the read-only cases would prove nothing,
            // since root could write the file regardless.
            moxtest::SaveRuleSaver scope(c);
            ASSERT_TRUE(scope.Held());
            // A read-only file brings two boxes, the question and then the error, so it needs a
            // second answer.
            boxes = OkAnswering(d, c.readOnly ? std::vector<B>{B::Yes, B::Ok} : std::vector<B>{B::Yes});
        }
        ASSERT_FALSE(boxes.isEmpty());
        // The file behind the links for this case. The question must name it, so that the user
        // knows which file is about to be replaced.
        const std::string written = moxtest::SaveRuleFile(c, named, file);
        EXPECT_EQ(boxes.first(), ReplaceFile(path, QFile::decodeName(written.c_str())));
        // A single box is the question alone and means the save went through; a second box is the
        // error.
        const bool saved = boxes.size() == 1;
        moxtest::ExpectSaveRules(c, root, before, written, saved, boxes.last().toStdString());
        EXPECT_EQ(scene->NumberOfMaterials(), saved ? 1 : 0);
        // After a refusal the dialog stays open, as with the other failed writes.
        EXPECT_EQ(d->isVisible(), !saved);
        if (c.readOnly)
        {
            // The error names the path as it was typed, while the question also named the file the
            // link leads to.
            EXPECT_TRUE(boxes.last().startsWith("Error|Error writing to file: " + path + "\n"))
                << boxes.last().toStdString();
        }
        else
        {
            // Read at the end of the links, so a link that was replaced by a new file does not
            // pass for a correct save.
            EXPECT_TRUE(ReadFile(QFile::decodeName(written.c_str())) == QByteArray(c_skeleton));
        }
    }
}
