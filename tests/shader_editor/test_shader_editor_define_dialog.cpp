// The define-override dialog: rows from a scan of the text, the press and
// double-click logic of value cells, adding and clearing rows, and the table
// written back into the model, with one recompile, when the dialog goes.
#include "WidgetEnvironment.h"
#include "shader_editor/DefinesOverrideDialog.h"
#include "shader_editor/ShaderEditPanel.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

#include <memory>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_define_dialog"));

using Item = CDefinesOverrideDialog::CIDefineOverrideItem;

// Gives exactly two names, X and Y: the word "defined" is no name, and the rest of a directive is
// cut at its first slash, so "note" does not count either.
const char c_text[] = "#ifdef X\nfloat a;\n#endif\n#if defined(Y) // note\n#endif\n";

class DefineDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        m_panel = std::make_unique<CShaderEditPanel>(nullptr, QString());
        m_panel->SetContent(c_text);
        // The dialog edits the panel's own model, as the panel's compiles read it.
        m_dialog = std::make_unique<CDefinesOverrideDialog>(nullptr, std::string(c_text), m_panel.get(),
                                                            &m_panel->m_defineOverrides);
        // The table is found by its object name, so renaming the widget breaks every test here. A
        // failed assertion in SetUp keeps GoogleTest from running the test body, which uses the
        // pointer unchecked.
        m_table = m_dialog->findChild<QTableWidget*>(QStringLiteral("defineValueTable"));
        ASSERT_NE(m_table, nullptr);
    }
    // Returns null for a cell that has no item or an item of another class. Callers dereference
    // the result at once, so ask only for value and name cells of existing rows.
    Item* Cell(int row, int column) const { return dynamic_cast<Item*>(m_table->item(row, column)); }
    // Emits the table's signal directly instead of sending a mouse event. The current cell
    // therefore does not move, and tests that need a cell to be left call onItemChanged
    // themselves.
    void Press(int row) { emit m_table->itemPressed(m_table->item(row, 1)); }
    // Answers the next message box with the given button.
    static void AnswerBox(QMessageBox::StandardButton button, int* boxes)
    {
        // Must be called before the code that opens the box. A modal box blocks its caller in a
        // nested event loop, and the zero timer fires inside that loop. The counter has to live
        // until then.
        QTimer::singleShot(0,
                           [button, boxes]()
                           {
                               for (QWidget* widget : QApplication::topLevelWidgets())
                                   if (auto* box = qobject_cast<QMessageBox*>(widget);
                                       box && box->isVisible())
                                   {
                                       // Counting the boxes lets a test tell a box that was
                                       // answered from one that never appeared.
                                       ++*boxes;
                                       box->button(button)->click();
                                   }
                           });
    }

    // The order matters: members are destroyed in reverse, so the dialog goes before the panel
    // whose model it writes to in its destructor.
    std::unique_ptr<CShaderEditPanel> m_panel;
    std::unique_ptr<CDefinesOverrideDialog> m_dialog;
    // Belongs to the dialog and dangles once m_dialog is reset.
    QTableWidget* m_table = nullptr;
};

TEST_F(DefineDialog, ScannedNamesShowAsGreyRowsSwitchedOff)
{
    ASSERT_EQ(m_table->rowCount(), 2);
    EXPECT_EQ(m_table->item(0, 0)->text(), QStringLiteral("X"));
    EXPECT_EQ(m_table->item(1, 0)->text(), QStringLiteral("Y"));
    for (int row = 0; row < 2; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(row, 1)->text(), QStringLiteral("FALSE"));
        EXPECT_TRUE(Cell(row, 1)->font().italic());
        EXPECT_EQ(Cell(row, 1)->foreground().color(), QColor(Qt::gray));
        // Value cells cannot be selected, so the selection that onClearCell looks at is made of
        // name cells.
        EXPECT_FALSE(Cell(row, 1)->flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(Cell(row, 0)->font().bold());
        EXPECT_FALSE(Cell(row, 0)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("New File"));
    EXPECT_EQ(m_dialog->size(), QSize(382, 312));

    m_dialog->show();
    QApplication::processEvents();
    const QImage image = m_dialog->grab().toImage();
    if (!qgetenv("MOX_SAVE_GRABS").isEmpty())
        image.save(QDir::temp().filePath(QStringLiteral("define_dialog.png")));
    EXPECT_FALSE(image.isNull());
}

// The first press on a value arms it, and the second switches it and disarms it again. Four
// presses from FALSE thus read FALSE, TRUE, TRUE, FALSE.
TEST_F(DefineDialog, EverySecondPressSwitchesAValue)
{
    Press(0);
    EXPECT_EQ(Cell(0, 1)->text(), QStringLiteral("FALSE"));
    EXPECT_TRUE(m_table->item(0, 0)->isSelected()) << "a press selects the row's name";
    Press(0);
    EXPECT_EQ(Cell(0, 1)->text(), QStringLiteral("TRUE"));
    EXPECT_TRUE(Cell(0, 1)->font().bold());
    EXPECT_EQ(Cell(0, 1)->foreground().color(), QColor(Qt::black));
    Press(0);
    EXPECT_EQ(Cell(0, 1)->text(), QStringLiteral("TRUE"));
    Press(0);
    EXPECT_EQ(Cell(0, 1)->text(), QStringLiteral("FALSE"));

    // Moving to another cell disarms the one left.
    Press(0);
    // The arguments are the cell entered and the cell left. Without the disarming, the next press
    // would be the second of a pair and turn the value to TRUE.
    m_dialog->onItemChanged(m_table->item(1, 1), m_table->item(0, 1));
    Press(0);
    EXPECT_EQ(Cell(0, 1)->text(), QStringLiteral("FALSE"));
    // The value in this row is armed at this point, so a press on the name that was wrongly
    // handled would switch it on.
    emit m_table->itemPressed(m_table->item(0, 0)); // name cells are ignored
    EXPECT_EQ(Cell(0, 1)->m_defineType, DefineState_Off);
}

TEST_F(DefineDialog, DoubleClickMakesACustomValueThatFallsBackWhenLeftEmpty)
{
    // The value is switched on first, so the later FALSE shows that an empty custom value falls
    // back to off and not to the state it had before.
    Press(1);
    Press(1);
    ASSERT_EQ(Cell(1, 1)->text(), QStringLiteral("TRUE"));
    emit m_table->itemDoubleClicked(m_table->item(1, 1));
    EXPECT_EQ(Cell(1, 1)->m_defineType, DefineState_Custom);
    EXPECT_TRUE(Cell(1, 1)->text().isEmpty());
    EXPECT_TRUE(Cell(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(Cell(1, 1)->m_clickArmed);
    m_dialog->onItemChanged(m_table->item(0, 1), m_table->item(1, 1));
    EXPECT_EQ(Cell(1, 1)->text(), QStringLiteral("FALSE"));
    EXPECT_EQ(Cell(1, 1)->m_defineType, DefineState_Off);

    // A custom value that was typed stays, and presses do not switch it.
    emit m_table->itemDoubleClicked(m_table->item(1, 1));
    Cell(1, 1)->setText(QStringLiteral("4"));
    Press(1);
    Press(1);
    m_dialog->onItemChanged(m_table->item(0, 1), m_table->item(1, 1));
    EXPECT_EQ(Cell(1, 1)->text(), QStringLiteral("4"));
    EXPECT_EQ(Cell(1, 1)->m_defineType, DefineState_Custom);
}

TEST_F(DefineDialog, AddAndClearRows)
{
    m_dialog->onRowAdd();
    ASSERT_EQ(m_table->rowCount(), 3);
    EXPECT_EQ(m_table->item(2, 0)->text(), QStringLiteral("NEWDEFINE"));
    EXPECT_EQ(m_table->item(2, 1)->text(), QStringLiteral("FALSE"));
    // The new row's name is left selected, which is why the onClearCell below acts on this row
    // without any further selection.
    EXPECT_TRUE(m_table->item(2, 0)->isSelected());
    EXPECT_TRUE(m_table->item(2, 0)->flags() & Qt::ItemIsEditable);

    // One user-added row's name selected: the row goes.
    m_dialog->onClearCell();
    EXPECT_EQ(m_table->rowCount(), 2);

    // A scanned row's name selected: only its value is reset.
    Press(0);
    Press(0);
    ASSERT_EQ(Cell(0, 1)->text(), QStringLiteral("TRUE"));
    m_dialog->onClearCell();
    EXPECT_EQ(m_table->rowCount(), 2);
    EXPECT_EQ(Cell(0, 1)->text(), QStringLiteral("FALSE"));
}

TEST_F(DefineDialog, ClearWithNothingSelectedAsksFirst)
{
    Press(0);
    Press(0);
    Press(1);
    Press(1);
    // The presses above left a name selected, and with a selection the clear would not take the
    // path that asks.
    m_table->clearSelection();
    int boxes = 0;
    AnswerBox(QMessageBox::Cancel, &boxes);
    m_dialog->onClearCell();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Cell(0, 1)->text(), QStringLiteral("TRUE"));
    EXPECT_EQ(Cell(1, 1)->text(), QStringLiteral("TRUE"));

    AnswerBox(QMessageBox::Ok, &boxes);
    m_dialog->onClearCell();
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(Cell(0, 1)->text(), QStringLiteral("FALSE"));
    EXPECT_EQ(Cell(1, 1)->text(), QStringLiteral("FALSE"));
}

TEST_F(DefineDialog, DestroyingTheDialogWritesTheTableBackAndRecompilesOnce)
{
    // Set directly so that the panel may compile; otherwise the count of compiles below would have
    // nothing to show.
    m_panel->m_bCompileEnabled = true;
    QStringList compiled;
    QObject::connect(m_panel.get(), &CShaderEditPanel::sig_compileContents,
                     [&](uint, QString text, QString, ESyntaxMode::Type) { compiled << text; });
    Press(0);
    Press(0); // X on
    emit m_table->itemDoubleClicked(m_table->item(1, 1));
    Cell(1, 1)->setText(QStringLiteral("2")); // Y custom 2
    m_dialog->onRowAdd();
    m_table->item(2, 0)->setText(QStringLiteral("MINE"));
    m_dialog->close();
    EXPECT_TRUE(compiled.isEmpty()) << "closing only hides the dialog";
    m_dialog.reset();
    // The model lives in the panel, so this reference stays valid although the dialog is gone.
    CDefinesOverrideDialogData& data = m_panel->m_defineOverrides;

    // Asserted before the lookups because operator[] would add a missing name with a default
    // entry.
    ASSERT_EQ(data.m_defines.size(), 3u);
    EXPECT_EQ(data.m_defines["X"].m_state, DefineState_On);
    EXPECT_EQ(data.m_defines["Y"].m_state, DefineState_Custom);
    EXPECT_EQ(data.m_defines["Y"].m_value, "2");
    EXPECT_EQ(data.m_defines["MINE"].m_state, DefineState_Off);
    EXPECT_TRUE(data.m_defines["MINE"].m_nameMutable);
    EXPECT_FALSE(data.m_defines["X"].m_nameMutable);
    ASSERT_EQ(compiled.size(), 1);
    // Overrides go in after the first line, the plain ones before those with a value. MINE is off
    // and writes nothing.
    EXPECT_TRUE(compiled[0].startsWith(QStringLiteral("#ifdef X\n#define X\n#define Y 2\n")))
        << compiled[0].toStdString();

    // A new dialog shows the stored states again, the user's name included.
    CDefinesOverrideDialog again(nullptr, std::string(c_text), nullptr, &data);
    QTableWidget* table = again.findChild<QTableWidget*>(QStringLiteral("defineValueTable"));
    ASSERT_EQ(table->rowCount(), 3);
    // Rows now follow the order of the names, MINE, X, Y, although MINE was added last.
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("MINE"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("TRUE"));
    EXPECT_EQ(table->item(2, 1)->text(), QStringLiteral("2"));
}
} // namespace
