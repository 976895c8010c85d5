// The preferences dialog writes only what the user changed: OK without an edit, or after edits
// taken back, leaves the settings file as it was (bytes, inode and modification time, or still
// no file), on a fresh HOME and on a file whose every key holds a value of the user's own; one
// changed field changes its own key alone; every way of cancelling writes nothing.
#include "CancelWays.h"
#include "GuiFixture.h"
#include "StoreFileState.h"
#include "support/scene_fixture.h"

#include "dialogs/PreferencesDialog.h"
#include "gui_common/ColourSelectButton.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderHighlightController.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFontComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

namespace
{
const char c_store[] = "PreferencesUntouchedTest";

CShaderEditController* Editor()
{
    CShaderEditController::SetAppName(c_store);
    return CShaderEditController::GetController();
}

CShaderHighlightController* Highlight()
{
    CShaderEditController::SetAppName(c_store);
    return CShaderHighlightController::GetController();
}

/** The settings file to start from. */
enum class EStore
{
    Fresh,    // the controllers hold the defaults, the file taken away as while the program runs
    EveryKey, // every key the dialog shows holds a value of the user's, one of them as typed by hand
};

std::string Text(const QString& s)
{
    return s.toStdString();
}

std::string Text(QStringList keys)
{
    keys.sort();
    return keys.join(QLatin1Char(' ')).toStdString();
}

const char* NameOf(EStore s)
{
    return s == EStore::Fresh ? "fresh HOME" : "every key set";
}
} // namespace

class PreferencesUntouchedTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        host = std::make_unique<scenefixture::FakeHost>();
        dialog = std::make_unique<CPreferencesDialog>();
    }
    void TearDown() override
    {
        dialog.reset();
        host.reset();
        GuiFixture::TearDown();
    }

    QString StoreFile() const
    {
        return home() + "/.moxconfig/Corvanta Technologies/com.talvora." + c_store + ".plist";
    }

    /** Puts the controllers and the file into the state `kind` names. */
    void Prepare(EStore kind)
    {
        const bool own = kind == EStore::EveryKey;
        Settings::SEditor editor;
        editor.TreatTabAsSpace = own;
        editor.PerformCursorMatch = !own;
        editor.HighlightFindResults = !own;
        editor.CloseTabsMiddleMouse = !own;
        editor.ShowWhitespace = own;
        editor.TabSize = own ? 7 : 4;
        editor.CursorMatchColour = own ? QColor(1, 2, 3) : QColor(196, 255, 255);
        editor.FindResultColour = own ? QColor(4, 5, 6) : QColor(255, 255, 128);
        editor.EnableOutputWordWrap = own;
        Editor()->SetEditorSettings(editor, 0x3FF);
        Settings::SCompiler compiler = Editor()->CompilerSettings();
        compiler.CompilerSelection = own ? 3 : 2;
        compiler.GLSLES = own ? "/opt/hand/cc -O2" : "";
        compiler.OutputFontSize = own ? 15 : 12;
        compiler.ShouldFormat = !own;
        Editor()->SetCompilerSettings(compiler, 0x2 | 0x40 | 0x80 | 0x100);
        // The application's settings read the choice from the editor's.
        host->settings->compilerIndex = compiler.CompilerSelection;

        SyntaxRulesTable rules;
        Highlight()->getDefaultRulesTable(&rules);
        int n = 0;
        for (auto mode = rules.cbegin(); mode != rules.cend(); ++mode)
            for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule, ++n)
            {
                QTextCharFormat format = rule.value().format;
                if (own)
                {
                    format.setForeground(QBrush(QColor(n, 10, 20), Qt::SolidPattern));
                    format.setBackground(QBrush(QColor(230, n, 240), Qt::SolidPattern));
                    format.setFontWeight(75);
                    format.setFontUnderline(true);
                }
                Highlight()->setRuleFormat(mode.key(), rule.key(), format);
            }
        QFont font = Highlight()->DefaultFont();
        if (own)
        {
            font.setFamily(QStringLiteral("Hand Set Mono"));
            font.setPointSize(13);
        }
        Highlight()->OnSetFont(font);
        Highlight()->savePreferences();

        if (own)
        {
            // As a person edits the file: a comment, and a number written with its sign.
            QFile file(StoreFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray bytes = file.readAll();
            file.close();
            // A store that already holds the hand's spelling keeps it: writing the value it reads
            // as is no change, so the file may still be the one an earlier case edited.
            const int key = bytes.indexOf("<key>TabSize</key>");
            ASSERT_GE(key, 0) << bytes.toStdString();
            const int value = bytes.indexOf("<integer>7</integer>", key);
            if (value > key)
                bytes.insert(value + int(sizeof("<integer>") - 1), '+');
            ASSERT_GT(bytes.indexOf("<integer>+7</integer>", key), key) << bytes.toStdString();
            if (!bytes.contains("<!-- kept by hand -->"))
                bytes.replace("<plist", "<!-- kept by hand -->\n<plist");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        else
        {
            // The file goes as a folder removed while the program runs: the process still knows
            // what it held, and a save writes that again beside its change. A save of what the
            // store already holds writes nothing, so an earlier case may have left no file.
            if (QFile::exists(StoreFile()))
            {
                removed = dialogtest::FileState(StoreFile()).bytes;
                ASSERT_TRUE(QFile::remove(StoreFile()));
            }
        }
    }

    /** Everything the dialog may change, as text. */
    QString WholeState() const
    {
        QString s;
        const Settings::SEditor& e = Editor()->EditorSettings();
        s += QString("editor %1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                 .arg(e.TreatTabAsSpace)
                 .arg(e.PerformCursorMatch)
                 .arg(e.HighlightFindResults)
                 .arg(e.CloseTabsMiddleMouse)
                 .arg(e.ShowWhitespace)
                 .arg(e.TabSize)
                 .arg(e.CursorMatchColour.name())
                 .arg(e.FindResultColour.name())
                 .arg(e.EnableOutputWordWrap);
        const Settings::SCompiler& c = Editor()->CompilerSettings();
        s += QString("compiler %1 %2 %3 %4\n")
                 .arg(c.CompilerSelection)
                 .arg(QString::fromStdString(c.GLSLES))
                 .arg(c.OutputFontSize)
                 .arg(c.ShouldFormat);
        s += QString("font %1 %2\n").arg(Highlight()->Font().family()).arg(Highlight()->Font().pointSize());
        const SyntaxRulesTable& table = Highlight()->getSyntaxRulesTable();
        for (auto mode = table.cbegin(); mode != table.cend(); ++mode)
            for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule)
            {
                const QTextCharFormat& f = rule.value().format;
                s += QString("%1 %2 %3 %4 %5 %6\n")
                         .arg(ESyntaxMode::names[mode.key()])
                         .arg(rule.key())
                         .arg(f.foreground().color().name(QColor::HexArgb))
                         .arg(f.background().color().name(QColor::HexArgb))
                         .arg(f.fontWeight())
                         .arg(f.fontUnderline());
            }
        const scenefixture::FakeSettings& a = *host->settings;
        s += QString("application %1 %2 %3 %4 %5 %6 %7 %8\n")
                 .arg(QString::fromStdString(a.texToolPath))
                 .arg(a.overrideKivFps)
                 .arg(a.animationInterval)
                 .arg(a.gridColourA)
                 .arg(a.gridColourB)
                 .arg(a.drawLightsAndCameras)
                 .arg(a.api)
                 .arg(a.compilerIndex);
        return s;
    }

    template <class T> T* W(const char* name) const
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Ok() { W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click(); }

    /** From the state `kind` names, `rounds` times: the dialog shown and `use` run, which ends
     *  the showing; each time the dialog is gone and the store file and the whole state are as
     *  they were before. */
    void ExpectWritesNothing(EStore kind, const std::function<void()>& use, int rounds = 1)
    {
        Prepare(kind);
        const dialogtest::SFileState file = dialogtest::AgedFileState(StoreFile());
        const QString state = WholeState();
        for (int round = 0; round < rounds; ++round)
        {
            dialog->show();
            use();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialogtest::FileState(StoreFile()), file);
            EXPECT_EQ(Text(WholeState()), Text(state));
        }
    }
    void SelectRule(const char* mode, const char* rule) const
    {
        auto* tree = W<QTreeWidget>("elementsTree");
        const QList<QTreeWidgetItem*> modes = tree->findItems(QString::fromLatin1(mode), Qt::MatchExactly);
        ASSERT_EQ(modes.size(), 1) << mode;
        for (int i = 0; i < modes[0]->childCount(); ++i)
            if (modes[0]->child(i)->text(0) == QLatin1String(rule))
                tree->setCurrentItem(modes[0]->child(i));
        ASSERT_EQ(tree->currentItem()->text(0), QLatin1String(rule));
    }
    /** An installed family other than the one the family list shows. */
    QString OtherFamily() const
    {
        const QString shown = W<QFontComboBox>("fontFaceComboBox")->currentFont().family();
        for (const QString& family : QFontDatabase().families())
            if (family != shown && W<QFontComboBox>("fontFaceComboBox")->findText(family) >= 0)
                return family;
        ADD_FAILURE() << "no second font family";
        return shown;
    }
    void TickBold()
    {
        SelectRule("GLSL", "Keywords");
        W<QCheckBox>("boldCheckbox")->click();
    }

    std::unique_ptr<scenefixture::FakeHost> host;
    std::unique_ptr<CPreferencesDialog> dialog;
    /** What the file held when Prepare took it away. */
    QByteArray removed;

    /** The keys the store holds for the process before a case's edit, with or without a file. */
    QMap<QString, QString> StoredBefore(EStore kind) const
    {
        return dialogtest::StoredKeys(kind == EStore::Fresh ? removed : dialogtest::FileState(StoreFile()).bytes);
    }
};

TEST_F(PreferencesUntouchedTest, OkWithoutAnEditWritesNothing)
{
    for (EStore kind : {EStore::Fresh, EStore::EveryKey})
    {
        SCOPED_TRACE(NameOf(kind));
        // Every page shown, as a person looks through them before OK.
        ExpectWritesNothing(
            kind,
            [this]
            {
                SelectRule("HLSL", "Types");
                Ok();
            },
            2);
    }
}

// An edit taken back before OK is no edit.
TEST_F(PreferencesUntouchedTest, EditsTakenBackWriteNothing)
{
    struct Case
    {
        const char* what;
        std::function<void()> editAndTakeBack;
        bool freshOnly; // needs the defaults shown
    };
    const Case cases[] = {
        {"tab size",
         [this]
         {
             auto* field = W<QLineEdit>("TabSize");
             const QString shown = field->text();
             field->setText("19");
             field->setText("0" + shown);
         },
         false},
        {"tabs as spaces, twice",
         [this]
         {
             W<QCheckBox>("TabAsSpaceCheckbox")->click();
             W<QCheckBox>("TabAsSpaceCheckbox")->click();
         },
         false},
        {"cursor match colour",
         [this]
         {
             auto* button = W<ColourSelectButton>("CursorMatchColButton");
             const QColor shown = button->GetColour();
             button->SetColour(QColor(90, 91, 92));
             button->SetColour(shown);
         },
         false},
        {"close tabs with the middle button, twice",
         [this]
         {
             W<QCheckBox>("closeTabsWithMiddleMouse")->click();
             W<QCheckBox>("closeTabsWithMiddleMouse")->click();
         },
         false},
        {"compiler entry",
         [this]
         {
             auto* combo = W<QComboBox>("compilerCombo");
             const int shown = combo->currentIndex();
             const QString path = W<QLineEdit>("compilerPath")->text();
             combo->setCurrentIndex(shown == 0 ? 1 : 0);
             combo->setCurrentIndex(shown);
             W<QLineEdit>("compilerPath")->setText(path);
         },
         false},
        {"compiler entry looked away from and back, the path not typed again",
         [this]
         {
             auto* combo = W<QComboBox>("compilerCombo");
             const int shown = combo->currentIndex();
             const QString path = W<QLineEdit>("compilerPath")->text();
             combo->setCurrentIndex(shown == 0 ? 1 : 0);
             combo->setCurrentIndex(shown);
             EXPECT_EQ(Text(W<QLineEdit>("compilerPath")->text()), Text(path));
         },
         false},
        {"bold, twice",
         [this]
         {
             TickBold();
             W<QCheckBox>("boldCheckbox")->click();
         },
         false},
        {"font size",
         [this]
         {
             auto* size = W<QComboBox>("fontSizeComboBox");
             const QString shown = size->currentText();
             size->setCurrentText("21");
             size->setCurrentText(shown);
         },
         false},
        {"font family",
         [this]
         {
             auto* face = W<QFontComboBox>("fontFaceComboBox");
             const QFont shown = face->currentFont();
             face->setCurrentFont(QFont(OtherFamily()));
             face->setCurrentFont(shown);
         },
         false},
        {"defaults of an element at its defaults",
         [this]
         {
             SelectRule("GLSL", "Types");
             W<QPushButton>("defaultsButton")->click();
         },
         true},
        {"default font while the default font is in use",
         [this] { W<QPushButton>("pushButton_defaultFont")->click(); }, true},
    };
    for (EStore kind : {EStore::Fresh, EStore::EveryKey})
        for (const Case& c : cases)
        {
            if (c.freshOnly && kind != EStore::Fresh)
                continue;
            SCOPED_TRACE(NameOf(kind));
            SCOPED_TRACE(c.what);
            ExpectWritesNothing(kind,
                                [&]
                                {
                                    c.editAndTakeBack();
                                    Ok();
                                });
        }
}

// One field changed: its key alone changes in the file (or is the file's one key on a fresh
// HOME), every other key keeps its value as written.
TEST_F(PreferencesUntouchedTest, OneChangedFieldWritesItsKeyAlone)
{
    struct Case
    {
        const char* what;
        std::function<void()> edit;
        QStringList keys;
    };
    const Case cases[] = {
        {"tab size", [this] { W<QLineEdit>("TabSize")->setText("11"); }, {"Editor/TabSize"}},
        {"tabs as spaces",
         [this] { W<QCheckBox>("TabAsSpaceCheckbox")->click(); },
         {"Editor/TreatTabAsSpace"}},
        {"cursor matching",
         [this] { W<QCheckBox>("CursorMatchCheckbox")->click(); },
         {"Editor/PerformCursorMatch"}},
        {"find result colour",
         [this] { W<ColourSelectButton>("FindResultColButton")->SetColour(QColor(90, 91, 92)); },
         {"Editor/FindResultColour"}},
        {"close tabs with the middle button",
         [this] { W<QCheckBox>("closeTabsWithMiddleMouse")->click(); },
         {"Editor/CloseTabsMiddleMouse"}},
        {"custom compiler path",
         [this]
         {
             W<QComboBox>("compilerCombo")->setCurrentIndex(3);
             W<QComboBox>("compilerCombo")->setCurrentIndex(3);
             // A program that starts, so that OK asks nothing.
             W<QLineEdit>("compilerPath")->setText(QCoreApplication::applicationFilePath());
         },
         {}}, // filled in below: the entry too where it was not the custom one
        // A listed entry runs its own program: the custom path stays for the custom entry.
        {"listed compiler entry",
         [this] { W<QComboBox>("compilerCombo")->setCurrentIndex(0); },
         {"Compiler/CompilerSelection"}},
        {"bold", [this] { TickBold(); }, {"Colours/GLSLKeywords/Bold"}},
        {"underline",
         [this]
         {
             SelectRule("JEX2", "Tags");
             W<QCheckBox>("underlineCheckbox")->click();
         },
         {"Colours/JEX2Tags/Underline"}},
        {"font size",
         [this] { W<QComboBox>("fontSizeComboBox")->setCurrentText("21"); },
         {"Editor/FontSize"}},
        {"font family",
         [this] { W<QFontComboBox>("fontFaceComboBox")->setCurrentFont(QFont(OtherFamily())); },
         {"Editor/FontFace"}},
    };
    for (EStore kind : {EStore::Fresh, EStore::EveryKey})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(NameOf(kind));
            SCOPED_TRACE(c.what);
            Prepare(kind);
            const QString before = WholeState();
            const QMap<QString, QString> stored = StoredBefore(kind);
            QStringList expected = c.keys;
            if (expected.isEmpty())
            {
                expected << "Compiler/GLSLES";
                if (kind == EStore::Fresh)
                    expected << "Compiler/CompilerSelection";
            }
            dialog->show();
            c.edit();
            Ok();
            EXPECT_FALSE(dialog->isVisible());
            const QMap<QString, QString> now =
                dialogtest::StoredKeys(dialogtest::FileState(StoreFile()).bytes);
            EXPECT_EQ(Text(dialogtest::ChangedKeys(stored, now)), Text(expected));
            EXPECT_NE(Text(WholeState()), Text(before));
            if (kind == EStore::EveryKey)
            {
                // The number written by hand is still as it was written.
                EXPECT_EQ(Text(now.value("Editor/TabSize")),
                          c.keys == QStringList("Editor/TabSize") ? "integer:11" : "integer:+7");
            }
        }
}

TEST_F(PreferencesUntouchedTest, EveryWayOfCancellingWritesNothing)
{
    for (EStore kind : {EStore::Fresh, EStore::EveryKey})
        for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        {
            SCOPED_TRACE(NameOf(kind));
            SCOPED_TRACE(way.what);
            ExpectWritesNothing(kind,
                                [&]
                                {
                                    W<QLineEdit>("TabSize")->setText("11");
                                    W<QCheckBox>("closeTabsWithMiddleMouse")->click();
                                    W<QComboBox>("compilerCombo")->setCurrentIndex(0);
                                    TickBold();
                                    W<QComboBox>("fontSizeComboBox")->setCurrentText("21");
                                    way.cancel(*dialog);
                                });
        }
}

// Every control of every page changed in one showing: each change is written and in use, the
// editor settings, compiler choice, colours and font as well as the application's settings.
TEST_F(PreferencesUntouchedTest, EveryControlChangedAtOnceIsWrittenAndInUse)
{
    for (EStore kind : {EStore::Fresh, EStore::EveryKey})
    {
        SCOPED_TRACE(NameOf(kind));
        Prepare(kind);
        const QMap<QString, QString> stored = StoredBefore(kind);
        dialog->show();
        W<QLineEdit>("TabSize")->setText("11");
        W<QCheckBox>("TabAsSpaceCheckbox")->click();
        W<QCheckBox>("CursorMatchCheckbox")->click();
        W<QCheckBox>("FindResultCheckbox")->click();
        W<ColourSelectButton>("CursorMatchColButton")->SetColour(QColor(70, 71, 72));
        W<ColourSelectButton>("FindResultColButton")->SetColour(QColor(90, 91, 92));
        W<QCheckBox>("closeTabsWithMiddleMouse")->click();
        W<QComboBox>("compilerCombo")->setCurrentIndex(kind == EStore::Fresh ? 3 : 0);
        W<QComboBox>("compilerCombo")->setCurrentIndex(3);
        W<QLineEdit>("compilerPath")->setText(QCoreApplication::applicationFilePath());
        W<QLineEdit>("pathToLumaforge")->setText("/opt/lumaforge/gui");
        W<QCheckBox>("overrideKIVCheckbox")->click();
        W<QCheckBox>("drawLightsAndCamsCheckbox")->click();
        W<ColourSelectButton>("GridAColour")->SetColour(QColor(1, 2, 3));
        W<ColourSelectButton>("GridBColour")->SetColour(QColor(4, 5, 6));
        TickBold();
        SelectRule("JEX2", "Tags");
        W<QCheckBox>("underlineCheckbox")->click();
        W<QComboBox>("fontSizeComboBox")->setCurrentText("21");
        const QString family = OtherFamily();
        W<QFontComboBox>("fontFaceComboBox")->setCurrentFont(QFont(family));
        Ok();
        EXPECT_FALSE(dialog->isVisible());

        QStringList expected = {"Editor/TabSize",
                                "Editor/TreatTabAsSpace",
                                "Editor/PerformCursorMatch",
                                "Editor/HighlightFindResults",
                                "Editor/CursorMatchColour",
                                "Editor/FindResultColour",
                                "Editor/CloseTabsMiddleMouse",
                                "Compiler/GLSLES",
                                "Colours/GLSLKeywords/Bold",
                                "Colours/JEX2Tags/Underline",
                                "Editor/FontSize",
                                "Editor/FontFace"};
        if (kind == EStore::Fresh)
            expected << "Compiler/CompilerSelection";
        const QMap<QString, QString> now = dialogtest::StoredKeys(dialogtest::FileState(StoreFile()).bytes);
        EXPECT_EQ(Text(dialogtest::ChangedKeys(stored, now)), Text(expected));

        const Settings::SEditor& e = Editor()->EditorSettings();
        EXPECT_EQ(e.TabSize, 11);
        EXPECT_EQ(e.TreatTabAsSpace, kind == EStore::Fresh);
        EXPECT_EQ(e.CursorMatchColour.rgb(), QColor(70, 71, 72).rgb());
        EXPECT_EQ(e.FindResultColour.rgb(), QColor(90, 91, 92).rgb());
        EXPECT_EQ(e.CloseTabsMiddleMouse, kind == EStore::EveryKey);
        EXPECT_EQ(Editor()->CompilerSettings().CompilerSelection, 3);
        EXPECT_EQ(Editor()->m_compilerPath, QCoreApplication::applicationFilePath());
        EXPECT_EQ(Highlight()->Font().pointSize(), 21);
        EXPECT_EQ(Highlight()->Font().family(), family);
        const scenefixture::FakeSettings& a = *host->settings;
        EXPECT_EQ(a.texToolPath, "/opt/lumaforge/gui");
        EXPECT_EQ(a.gridColourA, 0xFF010203u);
        EXPECT_EQ(a.gridColourB, 0xFF040506u);
        EXPECT_EQ(a.compilerIndex, 3);
    }
}
