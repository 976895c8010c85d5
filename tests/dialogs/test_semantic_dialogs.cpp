// The semantic dialogs behind the fake engine host: the add semantic dialog's list, its
// upper-casing and what OK hands on or refuses; the value editor's layout for every data type
// and the components its editors write; the semantic list window.
#include "support/CancelWays.h"
#include "support/DialogHost.h"
#include "support/WholeScene.h"

#include "dialogs/AddSemanticDialog.h"
#include "dialogs/EditSemanticDialog.h"
#include "dialogs/SemanticInfoDialog.h"
#include "engine/CEffectManager.h"
#include "engine/CRenderPass.h"
#include "engine/KalmirUtils.h"
#include "engine/ProgramSemantics.h"
#include "engine/SGenericUniform.h"

#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <cstdint>
#include <cstring>

using dialogtest::Boxes;

namespace
{
using Desc = SGenericUniformDesc;

// The value editor tests take their descriptions from the label through this helper, so label and
// description cannot drift apart in their tables. GenerateDataDescFromName fills in `d` through
// its second argument.
Desc DescOf(const char* label)
{
    Desc d;
    KalmirUtils::GenerateDataDescFromName(CMOXTString(label), d);
    return d;
}

// Writes a description as kind/component type/rows x columns, so Desc{1, 1, 3, 1} gives "1/1/3x1".
// Comparing these texts makes a failed expectation show all four numbers at once.
std::string Text(const Desc& d)
{
    return std::to_string(d.kind) + "/" + std::to_string(d.componentType) + "/" + std::to_string(d.rows) +
           "x" + std::to_string(d.columns);
}

// One cell of the value editor's grid: its label and its editor.
struct Cell
{
    QString label;
    // Belongs to the dialog it was found in, so a Cell must not be used after that dialog is gone.
    QWidget* editor;
};

// The editor's cells by grid row, left to right.
std::vector<std::vector<Cell>> Grid(EditSemanticDialog& d)
{
    auto* group = d.findChild<QGroupBox*>();
    EXPECT_NE(group, nullptr);
    // The cast gives null for a layout of another kind; the loop condition then ends at once and
    // the result is empty.
    auto* grid = qobject_cast<QGridLayout*>(group->layout());
    std::vector<std::vector<Cell>> rows;
    for (int r = 0; grid && r < grid->rowCount(); ++r)
    {
        std::vector<Cell> row;
        // Labels sit in the even columns, each with its editor in the column to its right, so the
        // step is two. A row of three components fills six columns, visited at 0, 2 and 4.
        for (int c = 0; c < grid->columnCount(); c += 2)
        {
            QLayoutItem* label = grid->itemAtPosition(r, c);
            QLayoutItem* editor = grid->itemAtPosition(r, c + 1);
            // Short rows and unused positions have no item; a position counts as a cell when both
            // its label and its editor are there.
            if (!label || !editor)
                continue;
            row.push_back({qobject_cast<QLabel*>(label->widget())->text(), editor->widget()});
        }
        // Rows without a cell are dropped, so a grid known not to be empty has a valid grid[0][0],
        // which several tests read directly.
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

// Names the editor by its widget class, in the words the test tables use. The "?" matches no table
// entry, so an editor of an unexpected class fails the comparison instead of passing unnoticed.
QString Kind(QWidget* editor)
{
    if (qobject_cast<QDoubleSpinBox*>(editor))
        return "float";
    if (qobject_cast<QSpinBox*>(editor))
        return "int";
    if (qobject_cast<QComboBox*>(editor))
        return "bool";
    return "?";
}

// Returns the text as the user reads it rather than the number behind it: a float of 1 is "1.00",
// which makes the number of decimals part of what is checked.
QString Shown(QWidget* editor)
{
    if (auto* d = qobject_cast<QDoubleSpinBox*>(editor))
        return d->text();
    if (auto* i = qobject_cast<QSpinBox*>(editor))
        return i->text();
    if (auto* b = qobject_cast<QComboBox*>(editor))
        return b->currentText();
    return "?";
}
} // namespace

// Runs the dialogs against a fake host whose scene is the built-in teapot scene. The dialogs are
// handed no scene by the tests, yet what they write is looked for in this one. The host starts
// without an effect manager; a test that needs one calls WithEffectManager. The fixture owns scene
// and manager, while the host holds plain pointers to them.
class SemanticDialogs : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        host = std::make_unique<dialogtest::DialogHost>();
        scene = dialogtest::BuiltIn("__teapot.kiv");
        host->scene = scene.get();
    }
    // Takes things down in the reverse order of their dependence: the effect manager was built
    // from the scene and from the host's settings and output, so it goes first, and the host goes
    // last. The host's pointer is cleared before each object is destroyed, so the host is never
    // left pointing at something already deleted.
    void TearDown() override
    {
        host->effects = nullptr;
        effects.reset();
        host->scene = nullptr;
        scene.reset();
        host.reset();
        GuiFixture::TearDown();
    }
    // An effect manager with nothing loaded: every name is new to it.
    void WithEffectManager()
    {
        // The manager is given the address of the scene, of `passes` and of the host's output, so
        // all of these have to outlive it. When a manager from an earlier case exists, the
        // assignment destroys it; the looping tests set host->effects to null beforehand so that
        // the host does not hold the old one meanwhile.
        effects =
            std::make_unique<CEffectManager>(scene.get(), host->settings, &passes, &host->output, nullptr);
        host->effects = effects.get();
    }
    // Clicks OK and returns the message boxes that came up, which the tests spell as "title|text".
    // An empty list is what a test expects when OK goes through without a word.
    static QStringList Ok(QDialog& d)
    {
        return Boxes([&] { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
    }

    // Members are destroyed in reverse order of declaration, so effects, passes, scene and then
    // host go in the same safe order as in TearDown. Keep that order when adding a member.
    std::unique_ptr<dialogtest::DialogHost> host;
    std::unique_ptr<CScene> scene;
    // Stays empty in these tests; it is a member rather than a local because the effect manager
    // keeps being used after WithEffectManager has returned.
    std::vector<CRenderPass> passes;
    std::unique_ptr<CEffectManager> effects;
};

TEST_F(SemanticDialogs, AddSemanticListsTheSeventeenDataTypes)
{
    AddSemanticDialog d(2);
    EXPECT_EQ(d.objectName(), "AddSemantic");
    EXPECT_EQ(d.windowTitle(), "Add Semantic");
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* types = d.findChild<QComboBox*>("dataTypeCombobox");
    QStringList labels;
    for (int i = 0; i < types->count(); ++i)
    {
        labels << types->itemText(i);
        // The entries carry no data of their own, so the label is what identifies a data type.
        // Changing a label's wording therefore changes more than what is displayed.
        EXPECT_FALSE(types->itemData(i).isValid());
    }
    // The comparison covers the order of the entries as well as their wording.
    EXPECT_EQ(labels, (QStringList{"2x2 Matrix (Float)", "3x3 Matrix (Float)", "4x4 Matrix (Float)",
                                   "Vec2 (Float)", "Vec3 (Float)", "Vec4 (Float)", "Vec2 (Integer)",
                                   "Vec3 (Integer)", "Vec4 (Integer)", "Vec2 (Boolean)", "Vec3 (Boolean)",
                                   "Vec4 (Boolean)", "Float", "Boolean", "Integer", "RGB", "RGBA"}));
    EXPECT_EQ(d.findChild<QLabel*>("label")->text(), "Data Type");
    EXPECT_EQ(d.findChild<QLabel*>("label_2")->text(), "Semantic Name");
}

TEST_F(SemanticDialogs, TypedAndPastedNamesAreUpperCased)
{
    AddSemanticDialog d(0);
    d.show();
    auto* name = d.findChild<QLineEdit*>("semanticNameText");
    QTest::keyClicks(name, "myColour");
    EXPECT_EQ(name->text(), "MYCOLOUR");
    // The cursor has to stand behind the eighth character: if replacing the text by its upper-case
    // form left it elsewhere, the next typed letter would land in the wrong place.
    EXPECT_EQ(name->cursorPosition(), 8);

    name->clear();
    QApplication::clipboard()->setText(QStringLiteral("mixed_Case_\u00e4"));
    name->paste();
    EXPECT_EQ(name->text(), QStringLiteral("MIXED_CASE_\u00c4"));
    EXPECT_EQ(name->cursorPosition(), name->text().size());

    // Set by the program, a text is left as it is.
    name->setText("lower");
    EXPECT_EQ(name->text(), "lower");
}

TEST_F(SemanticDialogs, OkHandsTheNameAndDescriptionOnOrSaysWhyNot)
{
    const QString notLoaded = "Cannot Add Semantic|No effects are loaded for the scene.\nThe semantic "
                              "GR\u00dcN was not added.";
    const QString refused = "Cannot Add Semantic|The effect of this material did not accept the semantic "
                            "GR\u00dcN.\nThe semantic was not added.";
    const struct
    {
        const char* what;
        // Whether the host has an effect manager when OK is pressed.
        bool manager;
        // What the fake host returns when asked to add the semantic; 0 stands for a refusal. The
        // first case uses a number other than 0 although the host must not be asked, so its
        // message cannot come from a refusal.
        unsigned answer;
        QStringList boxes;
        // How many requests must have reached the host: none without an effect manager, one in the
        // other two cases, refused or not.
        size_t asked;
        bool accepted;
    } cases[] = {
        {"no effect manager", false, 73, {notLoaded}, 0, false},
        {"the effect refuses", true, 0, {refused}, 1, false},
        {"added", true, 74, {}, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The recorded requests and the effects pointer survive from one case to the next, so they
        // are reset before each dialog is built.
        host->added.clear();
        host->answer = c.answer;
        host->effects = nullptr;
        if (c.manager)
            WithEffectManager();
        AddSemanticDialog d(3);
        d.show();
        auto* name = d.findChild<QLineEdit*>("semanticNameText");
        QTest::keyClicks(name, "gr");
        QKeyEvent umlaut(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u00fc"));
        QApplication::sendEvent(name, &umlaut);
        QTest::keyClicks(name, "n");
        d.findChild<QComboBox*>("dataTypeCombobox")->setCurrentText("Vec3 (Integer)");
        EXPECT_EQ(Ok(d), c.boxes);
        // A refusal leaves the dialog open, so the user can correct the name or try again without
        // typing everything anew.
        EXPECT_EQ(d.isVisible(), !c.accepted);
        // A dialog that has not finished reports 0, which is also the number of QDialog::Rejected.
        // The visibility check before this one is what tells "still open" from "cancelled".
        EXPECT_EQ(d.result(), c.accepted ? int(QDialog::Accepted) : 0);
        ASSERT_EQ(host->added.size(), c.asked);
        if (c.asked)
        {
            // The material is the number given to the dialog's constructor, passed on unchanged.
            EXPECT_EQ(host->added[0].material, 3u);
            EXPECT_EQ(host->added[0].name, "GR\xC3\x9CN") << "UTF-8, not Latin-1";
            EXPECT_EQ(Text(host->added[0].description), Text(Desc{1, 1, 3, 1}));
        }
    }
}

// OK without a name says so, adds nothing, changes nothing in the scene and leaves the
// dialog open for a name, with or without effects loaded.
TEST_F(SemanticDialogs, OkWithoutANameSaysSoAndAddsNothing)
{
    const QString noName =
        "Cannot Add Semantic|The semantic has no name.\nType a name for it, then press OK.";
    const struct
    {
        const char* what;
        const char* typed;
        bool manager;
    } cases[] = {
        {"empty", "", true},
        {"blank", "   ", true},
        {"blank, no effect manager", " ", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host->added.clear();
        host->updates.clear();
        // Any answer but 0 means success, so if the dialog did ask the host despite the missing
        // name, it would close and the checks below would fail.
        host->answer = 75;
        host->effects = nullptr;
        if (c.manager)
            WithEffectManager();
        // Clears the modified flag before the snapshot, so that a set flag afterwards can come
        // only from what the dialog did.
        scene->RestoreModified(false);
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        AddSemanticDialog d(1);
        d.show();
        auto* name = d.findChild<QLineEdit*>("semanticNameText");
        QTest::keyClicks(name, c.typed);
        // Blanks stay in the field as typed; the name counts as missing without the text being
        // altered.
        EXPECT_EQ(name->text(), QString::fromLatin1(c.typed));
        // Pressing OK twice shows that the first refusal leaves the dialog in a state where the
        // second gives the same message and still keeps it open.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            SCOPED_TRACE(attempt);
            EXPECT_EQ(Ok(d), QStringList{noName});
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.result(), 0);
        }
        EXPECT_TRUE(host->added.empty());
        EXPECT_EQ(host->updates, std::vector<unsigned>{});
        EXPECT_FALSE(scene->GetModified());
        dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));

        // A name typed then is added as usual.
        if (c.manager)
        {
            // The letters go behind the blanks already in the field, and the blanks are handed on
            // too: three blanks and "tint" arrive as "   TINT". Blanks alone are refused, but
            // blanks around a name are not trimmed.
            QTest::keyClicks(name, "tint");
            EXPECT_EQ(Ok(d), QStringList{});
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
            ASSERT_EQ(host->added.size(), 1u);
            EXPECT_EQ(host->added[0].name, std::string(c.typed) + "TINT");
        }
    }
}

TEST_F(SemanticDialogs, EachDataTypeIsDescribedByItsRow)
{
    // In these rows the kind is 0 for single values, 1 for vectors, 2 for matrices and 4 for the
    // two colours; the component type is 0 for booleans, 1 for integers and 2 for floats. RGB and
    // Vec3 (Float) agree in everything but the kind: 4/2/3x1 against 1/2/3x1.
    const struct
    {
        const char* label;
        Desc desc;
    } rows[] = {
        {"2x2 Matrix (Float)", {2, 2, 2, 2}},
        {"3x3 Matrix (Float)", {2, 2, 3, 3}},
        {"4x4 Matrix (Float)", {2, 2, 4, 4}},
        {"Vec2 (Float)", {1, 2, 2, 1}},
        {"Vec3 (Float)", {1, 2, 3, 1}},
        {"Vec4 (Float)", {1, 2, 4, 1}},
        {"Vec2 (Integer)", {1, 1, 2, 1}},
        {"Vec3 (Integer)", {1, 1, 3, 1}},
        {"Vec4 (Integer)", {1, 1, 4, 1}},
        {"Vec2 (Boolean)", {1, 0, 2, 1}},
        {"Vec3 (Boolean)", {1, 0, 3, 1}},
        {"Vec4 (Boolean)", {1, 0, 4, 1}},
        {"Float", {0, 2, 1, 1}},
        {"Boolean", {0, 0, 1, 1}},
        {"Integer", {0, 1, 1, 1}},
        {"RGB", {4, 2, 3, 1}},
        {"RGBA", {4, 2, 4, 1}},
    };
    WithEffectManager();
    host->answer = 80;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.label);
        // Without this, added[0] would still be the request of the first row and the size check
        // would fail from the second row on.
        host->added.clear();
        AddSemanticDialog d(0);
        d.findChild<QComboBox*>("dataTypeCombobox")->setCurrentText(QString::fromLatin1(r.label));
        // Given in upper case because a text set by the program is not converted.
        d.findChild<QLineEdit*>("semanticNameText")->setText("NAME");
        EXPECT_EQ(Ok(d), QStringList{});
        ASSERT_EQ(host->added.size(), 1u);
        EXPECT_EQ(Text(host->added[0].description), Text(r.desc));
    }
}

TEST_F(SemanticDialogs, ValueEditorLaysOutEveryDataTypeAndWritesTheComponentItEdits)
{
    const struct
    {
        const char* label;
        std::vector<QString> grid; // each grid row: its labels
        QString editors;
        QString shown;  // the first editor's text
        QString edited; // the label of the editor changed
        // The index of the changed component in the stored value. Components run along the grid
        // rows, and a matrix label names the grid column first, then the grid row: "[1,2]: " in
        // the 3x3 matrix is row 2, column 1, so 2 * 3 + 1 = 7.
        unsigned component;
    } cases[] = {
        {"2x2 Matrix (Float)", {"[0,0]: [1,0]: ", "[0,1]: [1,1]: "}, "float", "1.00", "[0,1]: ", 2},
        {"3x3 Matrix (Float)",
         {"[0,0]: [1,0]: [2,0]: ", "[0,1]: [1,1]: [2,1]: ", "[0,2]: [1,2]: [2,2]: "},
         "float",
         "1.00",
         "[1,2]: ",
         7},
        {"4x4 Matrix (Float)",
         {"[0,0]: [1,0]: [2,0]: [3,0]: ", "[0,1]: [1,1]: [2,1]: [3,1]: ", "[0,2]: [1,2]: [2,2]: [3,2]: ",
          "[0,3]: [1,3]: [2,3]: [3,3]: "},
         "float",
         "1.00",
         "[3,3]: ",
         15},
        {"Vec2 (Float)", {"X: Y: "}, "float", "1.00", "Y: ", 1},
        {"Vec3 (Float)", {"X: Y: Z: "}, "float", "1.00", "Z: ", 2},
        {"Vec4 (Float)", {"X: Y: Z: W: "}, "float", "1.00", "W: ", 3},
        {"Vec2 (Integer)", {"X: Y: "}, "int", "1", "X: ", 0},
        {"Vec3 (Integer)", {"X: Y: Z: "}, "int", "1", "Y: ", 1},
        {"Vec4 (Integer)", {"X: Y: Z: W: "}, "int", "1", "W: ", 3},
        {"Vec2 (Boolean)", {"X: Y: "}, "bool", "true", "Y: ", 1},
        {"Vec3 (Boolean)", {"X: Y: Z: "}, "bool", "true", "Y: ", 1},
        {"Vec4 (Boolean)", {"X: Y: Z: W: "}, "bool", "true", "Z: ", 2},
        {"Float", {"Value: "}, "float", "1.00", "Value: ", 0},
        {"Boolean", {"Value: "}, "bool", "true", "Value: ", 0},
        {"Integer", {"Value: "}, "int", "1", "Value: ", 0},
        {"RGB", {"R: G: B: "}, "float", "1.00", "B: ", 2},
        {"RGBA", {"R: G: B: A: "}, "float", "1.00", "A: ", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Desc desc = DescOf(c.label);
        // Component i holds i + 1 (true for booleans at even i).
        SGenericUniform stored{};
        stored.desc = desc;
        // All 16 components are filled whatever the data type's size. The first one therefore
        // shows as "1.00", "1" or "true", and every component the test changes starts from a value
        // other than the new one.
        for (unsigned i = 0; i < 16; ++i)
        {
            if (desc.componentType == Desc::eFloat)
                stored.values[i].f = float(i + 1);
            else if (desc.componentType == Desc::eInt)
                stored.values[i].i = int32_t(i + 1);
            else
                stored.values[i].b = i % 2 == 0 ? 1 : 0;
        }
        // Starts each type with no value under this key, which both the check that building writes
        // nothing and the check after Cancel depend on.
        scene->DeleteClientData(1, 90);
        // The values to show come in through the constructor; the scene holds none for this key at
        // this point.
        EditSemanticDialog d(nullptr, 1, 90, "NAME", desc, stored.values);
        EXPECT_TRUE(d.windowTitle().isEmpty());
        EXPECT_EQ(d.findChild<QGroupBox*>()->title(), "Values");
        const auto grid = Grid(d);
        std::vector<QString> labels;
        QWidget* edited = nullptr;
        for (const auto& row : grid)
        {
            QString text;
            for (const Cell& cell : row)
            {
                text += cell.label;
                EXPECT_EQ(Kind(cell.editor), c.editors) << cell.label.toStdString();
                // Labels are unique within a grid, so this picks exactly one editor; a label
                // misspelt in the table leaves the pointer null and stops the test at the
                // assertion below.
                if (cell.label == c.edited)
                    edited = cell.editor;
            }
            labels.push_back(text);
        }
        EXPECT_EQ(labels, c.grid);
        ASSERT_FALSE(grid.empty());
        EXPECT_EQ(Shown(grid[0][0].editor), c.shown);
        EXPECT_EQ(scene->GetClientData(1, 90), nullptr) << "building writes nothing";

        ASSERT_NE(edited, nullptr);
        // The new values survive the editor exactly: -2.25 has two decimals and is exact as a
        // float, so the stored component can be compared with == below. For booleans the combo box
        // has two entries and the other one is chosen.
        if (auto* f = qobject_cast<QDoubleSpinBox*>(edited))
            f->setValue(-2.25);
        else if (auto* i = qobject_cast<QSpinBox*>(edited))
            i->setValue(-7);
        else if (auto* b = qobject_cast<QComboBox*>(edited))
            b->setCurrentIndex(1 - b->currentIndex());
        const SGenericUniform* written = scene->GetClientData(1, 90);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->valuePtr, nullptr);
        EXPECT_EQ(Text(written->desc), Text(desc));
        const unsigned n = desc.rows * desc.columns;
        for (unsigned i = 0; i < n; ++i)
        {
            // Editing one component writes the whole value, so the others are compared too, as raw
            // bits through `b` whatever their type; a float that had been rounded on the way would
            // show up here.
            if (i != c.component)
                EXPECT_EQ(written->values[i].b, stored.values[i].b) << "component " << i;
            else if (desc.componentType == Desc::eFloat)
                EXPECT_EQ(written->values[i].f, -2.25f);
            else if (desc.componentType == Desc::eInt)
                EXPECT_EQ(written->values[i].i, -7);
            else
                EXPECT_EQ(written->values[i].b, 1 - stored.values[i].b);
        }
        // The scene held no value when the editor opened: Cancel takes the written one away.
        d.reject();
        EXPECT_EQ(scene->GetClientData(1, 90), nullptr);
    }
}

namespace
{
// Every stored value of the scene, bit for bit (description, value pointer and all 16
// components, used or not), with the user semantics' names: what the value editor may write.
std::string StoredValues(const CScene& scene)
{
    std::string text;
    for (const auto& [key, value] : scene.GetClientDataMap())
    {
        // The key holds the material in its upper 16 bits and the semantic's index in the lower
        // 16: material 1 with index 90 is 65536 + 90 = 65626. The value pointer is written as a
        // number, so a changed address counts as a difference.
        text += std::to_string(key) + ": " + Text(value.desc) + " @" +
                std::to_string(reinterpret_cast<uintptr_t>(value.valuePtr)) + " =";
        // Reading each component as an integer keeps the comparison exact for floats, where
        // printing decimals could hide a small difference.
        for (const auto& component : value.values)
            text += " " + std::to_string(component.b);
        // Names are kept per material, apart from the values, so the one belonging to this key has
        // to be looked up by its index; a value without a name simply gets none in the text.
        const auto names = scene.GetUserSemantics(key >> 16);
        for (const auto& [index, name] : names)
            if (index == (key & 0xFFFFu))
                text += " " + name;
        text += "\n";
    }
    return text;
}

// A stored value of the data type whose components are no editor's exact value (floats with
// three decimals, integers beyond the first one hundred) and whose unused components hold a
// marker, under (1, 90); a neighbour under (1, 91) and another material's under (2, 90).
void StoreValues(CScene& scene, const Desc& desc)
{
    SGenericUniform value{};
    value.desc = desc;
    const unsigned n = desc.rows * desc.columns;
    for (unsigned i = 0; i < 16; ++i)
    {
        // For a Vec2 the marker fills components 2 to 15. An editor that cleared or rewrote the
        // whole array on cancelling would lose it.
        if (i >= n)
            value.values[i].b = 0xA5A5A5A5u;
        else if (desc.componentType == Desc::eFloat)
            value.values[i].f = 0.123f + float(i);
        else if (desc.componentType == Desc::eInt)
            value.values[i].i = 500 - 37 * int32_t(i);
        else
            value.values[i].b = i % 3 == 0 ? 1 : 0;
    }
    scene.SetClientData(1, 90, value);
    scene.SetUserSemanticName(1, 90, "EDITED");
    // The two other values differ from the edited one in the lowest bit of the first component, so
    // they cannot be mistaken for it. One shares its material and the other its index, which
    // catches a write that gets either half of the key wrong.
    SGenericUniform other = value;
    other.values[0].b ^= 1u;
    scene.SetClientData(1, 91, other);
    scene.SetUserSemanticName(1, 91, "NEIGHBOUR");
    scene.SetClientData(2, 90, other);
    scene.SetUserSemanticName(2, 90, "ELSEWHERE");
}

// How the value is changed while the editor is open.
enum class Edit
{
    none,          // opened and left alone
    every,         // every editor set to another value
    everyAndBack,  // every editor set to another value, then to the one it showed at opening
};

// Changes each editor by the edit; returns the components the editors then hold, each as the
// editor writes it (a float as its two-decimal value).
std::vector<uint32_t> EditEvery(EditSemanticDialog& d, Edit edit)
{
    std::vector<uint32_t> written;
    // The empty result tells the caller that there are no written components to compare.
    if (edit == Edit::none)
        return written;
    // Counts the editors from 1 along the grid rows, which is the order of the components, so
    // written[i] belongs to component i. It also gives every number box a different new value, so
    // swapped components are noticed.
    unsigned k = 0;
    for (const auto& row : Grid(d))
        for (const Cell& cell : row)
        {
            ++k;
            uint32_t bits = 0;
            if (auto* f = qobject_cast<QDoubleSpinBox*>(cell.editor))
            {
                // This is the rounded value in the box, not the stored one: 0.123 is shown as
                // 0.12. Setting it back therefore still leaves 0.12 in the scene, and cancelling
                // has real work to do even though the editor looks unchanged.
                const double shown = f->value();
                // Gives 101.5, 103, 104.5 and so on up to 124 for the sixteenth editor, well away
                // from the stored values, which stay below 16.
                f->setValue(100.0 + 1.5 * k);
                if (edit == Edit::everyAndBack)
                    f->setValue(shown);
                // Read back from the box and narrowed to float, because a component holds a float;
                // copying its bytes then gives the bits that are compared with `b`.
                const float value = float(f->value());
                std::memcpy(&bits, &value, sizeof bits);
            }
            else if (auto* i = qobject_cast<QSpinBox*>(cell.editor))
            {
                const int shown = i->value();
                // Gives -8, -9 and so on, while the stored integers are all positive, so the box
                // always changes.
                i->setValue(-7 - int(k));
                if (edit == Edit::everyAndBack)
                    i->setValue(shown);
                // The conversion wraps modulo 2 to the 32nd, so -8 becomes 0xFFFFFFF8, the same
                // bits as the signed component.
                bits = uint32_t(i->value());
            }
            else if (auto* b = qobject_cast<QComboBox*>(cell.editor))
            {
                const int shown = b->currentIndex();
                b->setCurrentIndex(1 - shown);
                if (edit == Edit::everyAndBack)
                    b->setCurrentIndex(shown);
                // The index doubles as the stored value: entry 0 is false and entry 1 is true.
                bits = uint32_t(b->currentIndex());
            }
            written.push_back(bits);
        }
    return written;
}

// The labels of the add dialog's list, each turned into a description by DescOf. A data type added
// to the list needs an entry here to be covered by the cancel and OK tests.
const char* const c_dataTypes[] = {
    "2x2 Matrix (Float)", "3x3 Matrix (Float)", "4x4 Matrix (Float)", "Vec2 (Float)", "Vec3 (Float)",
    "Vec4 (Float)",       "Vec2 (Integer)",     "Vec3 (Integer)",     "Vec4 (Integer)", "Vec2 (Boolean)",
    "Vec3 (Boolean)",     "Vec4 (Boolean)",     "Float",              "Boolean",        "Integer",
    "RGB",                "RGBA"};
} // namespace

// Every way of cancelling, after any edit of any data type, leaves every stored value and name
// as the editor found it, the scene unmodified and its saved form as it was; while open, each
// edit was in the scene at once.
TEST_F(SemanticDialogs, ValueEditorCancelledAnyWayPutsBackTheValueItOpenedWith)
{
    const struct
    {
        const char* what;
        Edit edit;
    } edits[] = {{"no edit", Edit::none}, {"every editor", Edit::every},
                 {"every editor and back", Edit::everyAndBack}};
    for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        for (const char* type : c_dataTypes)
            for (const auto& e : edits)
            {
                SCOPED_TRACE(std::string(type) + ", " + e.what + ", " + way.what);
                // The scene is shared by all combinations of cancel way, type and edit, so the
                // entry is removed and stored afresh each time; otherwise a failure in one
                // combination would carry over into the next.
                scene->DeleteClientData(1, 90);
                const Desc desc = DescOf(type);
                StoreValues(*scene, desc);
                // Cleared after the values are stored and before the snapshots, so that preparing
                // the scene cannot be taken for a change by the editor.
                scene->RestoreModified(false);
                const std::string stored = StoredValues(*scene);
                const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
                // A copy, not a reference: the editor writes into the scene's entry while it is
                // open, and the opening value has to stay as it was.
                const SGenericUniform opened = *scene->GetClientData(1, 90);
                {
                    // The inner block ends the dialog's life before the last checks, so a write
                    // made while it is being destroyed would be seen as well.
                    EditSemanticDialog d(nullptr, 1, 90, "EDITED", opened.desc, opened.values);
                    const std::vector<uint32_t> written = EditEvery(d, e.edit);
                    if (e.edit != Edit::none)
                    {
                        // Drawn live: the editors' values are in the scene while the editor is open.
                        const SGenericUniform* live = scene->GetClientData(1, 90);
                        ASSERT_NE(live, nullptr);
                        ASSERT_EQ(written.size(), size_t(desc.rows * desc.columns));
                        for (size_t i = 0; i < written.size(); ++i)
                            EXPECT_EQ(live->values[i].b, written[i]) << "component " << i;
                        // Asked for this edit alone: after an edit taken back, integers and
                        // booleans are again exactly what was stored, so a difference cannot be
                        // expected for every type.
                        if (e.edit == Edit::every)
                        {
                            EXPECT_NE(StoredValues(*scene), stored);
                        }
                    }
                    way.cancel(d);
                    EXPECT_EQ(d.result(), int(QDialog::Rejected));
                    EXPECT_FALSE(d.isVisible());
                    EXPECT_EQ(StoredValues(*scene), stored);
                }
                EXPECT_EQ(StoredValues(*scene), stored) << "nothing written as the editor goes";
                EXPECT_FALSE(scene->GetModified());
                dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
            }
}

// OK keeps every component the editors wrote and leaves every other stored value, the
// components past the value's size and the scene's modified flag as they were.
TEST_F(SemanticDialogs, ValueEditorOkKeepsWhatTheEditorsWrote)
{
    for (const char* type : c_dataTypes)
    {
        SCOPED_TRACE(type);
        scene->DeleteClientData(1, 90);
        const Desc desc = DescOf(type);
        StoreValues(*scene, desc);
        scene->RestoreModified(false);
        const SGenericUniform opened = *scene->GetClientData(1, 90);
        // Begins as the opening value and then takes over what each editor reported, so it
        // describes the value OK has to leave behind.
        SGenericUniform expected = opened;
        EditSemanticDialog d(nullptr, 1, 90, "EDITED", opened.desc, opened.values);
        const std::vector<uint32_t> written = EditEvery(d, Edit::every);
        ASSERT_EQ(written.size(), size_t(desc.rows * desc.columns));
        for (size_t i = 0; i < written.size(); ++i)
            expected.values[i].b = written[i];
        SGenericUniform keptOther = *scene->GetClientData(1, 91);
        d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        const SGenericUniform* kept = scene->GetClientData(1, 90);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(Text(kept->desc), Text(desc));
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(kept->values[i].b, expected.values[i].b) << "component " << i;
        EXPECT_EQ(std::memcmp(scene->GetClientData(1, 91)->values, keptOther.values, sizeof keptOther.values), 0);
        EXPECT_FALSE(scene->GetModified());
    }
}

// Digits typed into a spin box are written as they are typed; Escape pressed in that box, with
// the edit unfinished, puts the value back all the same.
TEST_F(SemanticDialogs, ValueEditorPutsBackAValueStillBeingTypedWhenEscapeIsPressed)
{
    // One type for each class of spin box, since both have to write while typing and to let Escape
    // through.
    for (const char* type : {"Float", "Vec3 (Integer)"})
    {
        SCOPED_TRACE(type);
        StoreValues(*scene, DescOf(type));
        const std::string stored = StoredValues(*scene);
        const SGenericUniform opened = *scene->GetClientData(1, 90);
        EditSemanticDialog d(nullptr, 1, 90, "EDITED", opened.desc, opened.values);
        // Cast to the common base of the integer and the float box, so the same steps serve both.
        auto* field = qobject_cast<QAbstractSpinBox*>(Grid(d)[0][0].editor);
        ASSERT_NE(field, nullptr);
        d.show();
        // A widget gets the keyboard focus only in the active window, so the dialog is activated
        // and waited for before the field is focused; otherwise the focus check below would fail.
        QApplication::setActiveWindow(&d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        // Selects the old text so that the digits replace it instead of being added to it.
        field->selectAll();
        QTest::keyClicks(field, "42");
        // Compared before Escape, because the final check would mean nothing if typing had never
        // reached the scene. 42 differs from both opening values, 0.123 and 500.
        ASSERT_EQ(scene->GetClientData(1, 90)->values[0].b == opened.values[0].b, false) << "written live";
        // Sent to the box and not to the dialog, as it happens with a user: the box must pass the
        // key on for the dialog to be cancelled.
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(d.result(), int(QDialog::Rejected));
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(StoredValues(*scene), stored);
    }
}

TEST_F(SemanticDialogs, ValueEditorShowsTwoDecimalsAndKeepsTheStoredValueUntilEdited)
{
    const float values[2] = {0.123f, 4.0f};
    EditSemanticDialog d(nullptr, 0, 75, "V", Desc{1, 2, 2, 1}, values);
    const auto grid = Grid(d);
    ASSERT_EQ(grid.size(), 1u);
    ASSERT_EQ(grid[0].size(), 2u);
    EXPECT_EQ(Shown(grid[0][0].editor), "0.12");
    // Changes the second component only. The whole value is then written, and the first must still
    // be 0.123 although its box shows 0.12: untouched components come from the opening values, not
    // from the boxes.
    qobject_cast<QDoubleSpinBox*>(grid[0][1].editor)->setValue(5.0);
    ASSERT_NE(scene->GetClientData(0, 75), nullptr);
    EXPECT_EQ(scene->GetClientData(0, 75)->values[0].f, 0.123f);
    EXPECT_EQ(scene->GetClientData(0, 75)->values[1].f, 5.0f);
    // Once its own box is edited, the first component does take the value in the box.
    qobject_cast<QDoubleSpinBox*>(grid[0][0].editor)->setValue(0.5);
    EXPECT_EQ(scene->GetClientData(0, 75)->values[0].f, 0.5f);

    const int32_t ints[2] = {500, -3};
    EditSemanticDialog i(nullptr, 0, 76, "I", Desc{1, 1, 2, 1}, ints);
    const auto intGrid = Grid(i);
    ASSERT_EQ(intGrid.size(), 1u);
    EXPECT_EQ(Shown(intGrid[0][0].editor), "500");
    EXPECT_EQ(Shown(intGrid[0][1].editor), "-3");
    auto* spin = qobject_cast<QSpinBox*>(intGrid[0][0].editor);
    // A QSpinBox starts with the range 0 to 99, in which 500 would be cut to 99 and -3 to 0 merely
    // by being shown; the wider range keeps such values intact.
    EXPECT_EQ(spin->minimum(), -1000000);
    EXPECT_EQ(spin->maximum(), 1000000);
}

TEST_F(SemanticDialogs, ValueEditorMakesNoEditorPastWhatAValueHolds)
{
    const uint32_t any = Desc::c_any;
    // A vector gets at most 4 editors and a matrix at most 16. The 5x5 matrix fills three rows of
    // five and gets one more in the fourth, "[0,3]: ", component 3 * 5 + 0 = 15. With any size the
    // first row is wider than 16, so all editors stand in it and the last is "[15,0]: ". An
    // unknown component type or a size with no rows gives none.
    const struct
    {
        const char* what;
        Desc desc;
        size_t editors;
        QString lastLabel;
        unsigned lastComponent;
    } cases[] = {
        {"six rows in one column", {1, 2, 6, 1}, 4, "W: ", 3},
        {"a 5x5 matrix", {2, 2, 5, 5}, 16, "[0,3]: ", 15},
        {"any size", {2, 2, any, any}, 16, "[15,0]: ", 15},
        {"an unknown component type", {1, 6, 4, 1}, 0, "", 0},
        {"the unset description", {6, 6, any, any}, 0, "", 0},
        {"no rows, very many columns", {2, 2, 0, 0xFFFFFFFFu}, 0, "", 0},
    };
    // Each component holds its own index, so the text in the last box tells which component it
    // shows: "15.00" for component 15.
    float values[16];
    for (unsigned i = 0; i < 16; ++i)
        values[i] = float(i);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene->DeleteClientData(0, 77);
        EditSemanticDialog d(nullptr, 0, 77, "X", c.desc, values);
        size_t editors = 0;
        QWidget* last = nullptr;
        QString lastLabel;
        for (const auto& row : Grid(d))
            for (const Cell& cell : row)
            {
                ++editors;
                last = cell.editor;
                lastLabel = cell.label;
            }
        EXPECT_EQ(editors, c.editors);
        // The cases that expect no editor are done here, as there is nothing to edit.
        if (!last)
            continue;
        EXPECT_EQ(lastLabel, c.lastLabel);
        EXPECT_EQ(Shown(last), QString::number(c.lastComponent) + ".00");
        // Every case that gets this far has float components, hence the cast. Writing through the
        // box shows that it is bound to the same component it displays.
        qobject_cast<QDoubleSpinBox*>(last)->setValue(99.0);
        ASSERT_NE(scene->GetClientData(0, 77), nullptr);
        EXPECT_EQ(scene->GetClientData(0, 77)->values[c.lastComponent].f, 99.0f);
    }
}

TEST_F(SemanticDialogs, SemanticListShowsTheKnownSemanticsInAFixedPitchFont)
{
    SemanticInfoDialog d;
    EXPECT_EQ(d.objectName(), "SemanticInfo");
    EXPECT_EQ(d.windowTitle(), "Talvora Effect File: Uniform Semantics");
    EXPECT_EQ(d.size(), QSize(800, 500));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* text = d.findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    // This is the family asked for, which a font reports even when the system uses another face in
    // its place; the widths measured below check the face really used.
    EXPECT_EQ(text->font().family(), "Courier");
    // Whatever face stands in for Courier, its columns line up: every glyph as wide as the others
    // (a font's own fixed-pitch flag is no guide; some fixed-pitch faces do not set it).
    const QFontMetrics metrics(text->font());
    for (const QChar c : QStringLiteral("W.4-"))
        EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('i'))) << QString(c).toStdString();
    const QStringList lines = text->toPlainText().split('\n');
    // Splitting keeps empty parts, so a line break at the end of the list would count as one more
    // line.
    ASSERT_EQ(lines.size(), 73);
    EXPECT_EQ(lines[0], "POSITION ............... vec4 - Position Attribute");
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8(GetSemanticsList().c_str()));

    d.show();
    // With MOX_GRAB_DIR set, a picture of the shown dialog is saved there for looking at; without
    // it nothing is written. It has no influence on whether the test passes.
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
        d.grab().save(grabs + "/semantic_info.png");
    auto* close = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
    ASSERT_NE(close, nullptr);
    // Close is the only button, as the window just shows text and has nothing to accept or to
    // cancel.
    EXPECT_EQ(d.findChild<QDialogButtonBox*>()->buttons().size(), 1);
    close->click();
    EXPECT_FALSE(d.isVisible());
}
