// Where Add Material's library effect puts what it writes, and what it says of it: a working file
// typed as a link to another folder's file gets the library's textures in the folder the effect
// reads its names from (the file's), and only the files there are asked about and written over;
// the files beside the link are never touched. A library effect whose textures cannot be read
// says so only of a copy that was written, once, and nothing after a question refused or a
// Cancel.
#include "support/AddMaterialFixture.h"
#include "support/CancelWays.h"

#include "../engine/support/RecordingOutput.h"

#include "dialogs/AddMaterialDialog.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

#include <memory>
#include <vector>

using dialogtest::ReadFile;
using dialogtest::Registered;

namespace
{
const char c_unparsable[] = "[EFFECT\n\tNAME Half\n";
const bool c_registered = (CMOXTMemoryFileSystem::RegisterMemoryFile("libfx.OGL.Broken.Unparsable.jex", c_unparsable,
                                                                    sizeof c_unparsable - 1, false),
                           true);

// The host with a task list that says a file's rows anew, as the window's does.
class GroupingHost : public dialogtest::DialogHost
{
public:
    COutputController* GetOutputController() override { return &rows; }
    CRecordingOutput rows;
};

using B = QMessageBox::StandardButton;
} // namespace

class AddMaterialLibraryWrites : public dialogtest::AddMaterialFixture<GroupingHost>
{
protected:
    void SetUp() override
    {
        AddMaterialFixture::SetUp();
        ASSERT_TRUE(c_registered);
    }

    // The dialog shown with the library source, the row category/label and the working file.
    std::unique_ptr<AddMaterialDialog> OpenFor(const QString& category, const QString& label,
                                               const QString& working)
    {
        auto d = std::make_unique<AddMaterialDialog>();
        d->show();
        d->findChild<QRadioButton*>("rdoFromLibrary")->click();
        QTreeWidget* tree = d->findChild<QTreeWidget*>("treeLibrary");
        const auto found = tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
        for (QTreeWidgetItem* row : found)
            if (row->parent() && row->parent()->text(0) == category)
                tree->setCurrentItem(row);
        EXPECT_NE(tree->currentItem(), nullptr) << label.toStdString();
        d->findChild<QLineEdit*>("txtFileWorking")->setText(working);
        return d;
    }

    // Clicks OK while the boxes that come are answered in turn; "title|text" of each box. A box
    // beyond the answers given is recorded too and escaped, so a fault never hangs the test.
    static QStringList OkAnswering(AddMaterialDialog& d, std::vector<B> answers)
    {
        auto texts = std::make_shared<QStringList>();
        std::vector<std::function<void(QWidget*)>> actions;
        answers.insert(answers.end(), 2, B::NoButton);
        for (const B answer : answers)
            actions.push_back(
                [texts, answer](QWidget* w)
                {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (!box)
                    {
                        texts->append(QStringLiteral("<not a box>"));
                        w->close();
                        return;
                    }
                    texts->append(box->windowTitle() + QLatin1Char('|') + box->text());
                    if (QAbstractButton* button = answer == B::NoButton ? box->escapeButton() : box->button(answer))
                        button->click();
                    else
                        box->reject();
                });
        whenModals(actions);
        d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        stopModalWatchers();
        return *texts;
    }

    size_t ErrorRows() const
    {
        size_t n = 0;
        for (const CRecordingOutput::SItem& row : host->rows.items)
            n += row.type == TaskListType::eError;
        return n;
    }
};

// project/working.jex is a link to ../shared/working.jex. Both folders may hold a file of the
// texture's name: the one in shared/ is the effect's, asked about and replaced or kept as the
// user says; the one in project/ is never asked about nor written.
TEST_F(AddMaterialLibraryWrites, ATextureOfAnEffectWrittenThroughALinkLandsWhereTheEffectReadsIt)
{
    const QByteArray library = Registered("libfx.OGL.Basic Effect.Basic Texturing.jex");
    QString textureName;
    ASSERT_NO_FATAL_FAILURE(dialogtest::TheOneTextureOf(library, textureName));
    const QByteArray texture = Registered(textureName);
    const QByteArray mineEffect = "the shared effect\n", mineShared = "the shared texture\n",
                     beside = "an unrelated file beside the link\n";

    const struct
    {
        const char* what;
        bool sharedTexture;  // shared/ holds a texture of the name before
        bool besideTexture;  // project/ holds one
        std::vector<B> answers;
        bool asksTextures;   // "Replace Textures" comes, naming shared/'s file alone
        bool added;
        QByteArray effectAfter, sharedAfter; // shared/'s effect and texture afterwards
    } cases[] = {
        {"both there, Yes, Yes", true, true, {B::Yes, B::Yes}, true, true, library, texture},
        {"both there, Yes, No", true, true, {B::Yes, B::No}, true, true, library, mineShared},
        {"both there, Yes, Cancel", true, true, {B::Yes, B::Cancel}, true, false, mineEffect, mineShared},
        {"both there, No", true, true, {B::No}, false, false, mineEffect, mineShared},
        {"only beside the link, Yes", false, true, {B::Yes}, false, true, library, texture},
        {"in neither, Yes", false, false, {B::Yes}, false, true, library, texture},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString root = home() + QStringLiteral("/case%1").arg(++n);
        const QString project = root + "/project", shared = root + "/shared";
        ASSERT_TRUE(QDir().mkpath(project) && QDir().mkpath(shared));
        makeFile(shared.mid(home().size() + 1) + "/working.jex", mineEffect);
        ASSERT_TRUE(QFile::link("../shared/working.jex", project + "/working.jex"));
        if (c.sharedTexture)
            makeFile(shared.mid(home().size() + 1) + "/" + textureName, mineShared);
        if (c.besideTexture)
            makeFile(project.mid(home().size() + 1) + "/" + textureName, beside);
        const int materials = scene->NumberOfMaterials();

        auto d = OpenFor("Basic Effect", "Basic Texturing", project + "/working");
        d->findChild<QCheckBox*>("chkCreateTextures")->setChecked(true);
        // The question names the file the link leads to, which is the one replaced.
        QStringList expected{"Replace File|" + project + "/working.jex\nleads to\n" + shared +
                             "/working.jex\nwhich already exists.\n\nDo you want to replace it?"};
        if (c.asksTextures)
            expected << "Replace Textures|These textures already exist:\n\n" + shared + "/" + textureName +
                            "\n\nDo you want to replace them with the library's? No keeps your files, and the "
                            "effect uses them.";
        EXPECT_EQ(OkAnswering(*d, c.answers), expected);

        EXPECT_EQ(d->isVisible(), !c.added);
        EXPECT_EQ(scene->NumberOfMaterials(), materials + (c.added ? 1 : 0));
        EXPECT_TRUE(QFileInfo(project + "/working.jex").isSymLink()) << "the link stays a link";
        EXPECT_EQ(ReadFile(shared + "/working.jex"), c.effectAfter);
        if (c.sharedTexture || c.added)
            EXPECT_EQ(ReadFile(shared + "/" + textureName), c.sharedAfter);
        else
            EXPECT_FALSE(QFileInfo::exists(shared + "/" + textureName));
        // Beside the link: what was there, untouched, and nothing new.
        QStringList besideFiles{"working.jex"};
        if (c.besideTexture)
        {
            EXPECT_EQ(ReadFile(project + "/" + textureName), beside);
            besideFiles.prepend(textureName);
            besideFiles.sort();
        }
        EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name), besideFiles);
        d->reject();
    }
}

// An effect of the library whose textures cannot be read: a question refused writes nothing and
// says nothing, and a Cancel after it leaves no row; a copy written is said once as its file's
// row, however often OK is pressed.
TEST_F(AddMaterialLibraryWrites, AnUnreadableLibraryEffectIsSaidOnlyOfACopyWritten)
{
    const QString folder = home() + "/work";
    const QString working = folder + "/working.jex";
    for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
    {
        SCOPED_TRACE(way.what);
        host->rows.items.clear();
        makeFile("work/working.jex", "mine\n");
        auto d = OpenFor("Broken", "Unparsable", folder + "/working");
        d->findChild<QCheckBox*>("chkCreateTextures")->setChecked(true);
        const QStringList boxes = OkAnswering(*d, {B::No});
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("Replace File|")) << boxes[0].toStdString();
        EXPECT_EQ(ReadFile(working), "mine\n");
        EXPECT_EQ(ErrorRows(), 0u) << "a refusal says nothing";
        way.cancel(*d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(ErrorRows(), 0u) << "nor does the Cancel after it";
        EXPECT_EQ(scene->NumberOfMaterials(), 0);
    }

    // Written twice: one row, of the file.
    host->rows.items.clear();
    auto d = OpenFor("Broken", "Unparsable", folder + "/working");
    d->findChild<QCheckBox*>("chkCreateTextures")->setChecked(true);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const QStringList boxes = OkAnswering(*d, {B::Yes, B::Ok});
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1], "Error|Failed to get effects for " + working);
        EXPECT_EQ(ReadFile(working), QByteArray(c_unparsable));
        ASSERT_EQ(ErrorRows(), 1u) << "attempt " << attempt;
        EXPECT_EQ(host->rows.items[0].file, working.toStdString());
    }
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(scene->NumberOfMaterials(), 0);
}

// A working file typed as a link whose file is not there yet: nothing is asked, the effect is
// made where the link leads and its textures beside it, the link stays a link, and nothing is
// written beside the link. A link to a link leads the same way.
TEST_F(AddMaterialLibraryWrites, AnEffectMadeThroughALinkToNoFileYetGetsItsTexturesBesideTheFileMade)
{
    const QByteArray library = Registered("libfx.OGL.Basic Effect.Basic Texturing.jex");
    QString textureName;
    ASSERT_NO_FATAL_FAILURE(dialogtest::TheOneTextureOf(library, textureName));
    const struct
    {
        const char* what;
        std::vector<std::pair<QString, QString>> links; // made in order: link (from the case's folder), its text
    } cases[] = {
        {"one link", {{"project/working.jex", "../shared/working.jex"}}},
        {"a link to a link in a third folder",
         {{"middle/working.jex", "../shared/working.jex"}, {"project/working.jex", "../middle/working.jex"}}},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString root = home() + QStringLiteral("/dangling%1").arg(++n);
        for (const char* folder : {"/project", "/shared", "/middle"})
            ASSERT_TRUE(QDir().mkpath(root + folder));
        for (const auto& link : c.links)
            ASSERT_TRUE(QFile::link(link.second, root + "/" + link.first));
        const int materials = scene->NumberOfMaterials();

        auto d = OpenFor("Basic Effect", "Basic Texturing", root + "/project/working");
        d->findChild<QCheckBox*>("chkCreateTextures")->setChecked(true);
        EXPECT_EQ(OkAnswering(*d, {}), QStringList()) << "nothing there is written over";
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(scene->NumberOfMaterials(), materials + 1);
        EXPECT_TRUE(QFileInfo(root + "/project/working.jex").isSymLink());
        EXPECT_EQ(ReadFile(root + "/shared/working.jex"), library);
        EXPECT_EQ(ReadFile(root + "/shared/" + textureName), Registered(textureName));
        EXPECT_EQ(QDir(root + "/project").entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
                  QStringList{"working.jex"});
        EXPECT_FALSE(QFileInfo::exists(root + "/middle/" + textureName));
    }
}
