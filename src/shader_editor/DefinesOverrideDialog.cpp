/*
 * Shows a define model as a two-column table and carries the edits back to it. Construction builds
 * the form, connects the slots, hands the names found in the shader text to the model and adds a
 * row for each entry. Presses, double clicks and moves of the current cell change a value cell's
 * state, and ProcessChange then redraws it and flags the model as changed. The destructor refills
 * the model from the rows before it calls the panel, so a model or panel that was passed in must
 * outlive the dialog.
 */
#include "shader_editor/DefinesOverrideDialog.h"

#include "shader_editor/ShaderEditComponentStrings.h"
#include "shader_editor/ShaderEditPanel.h"
#include "ui_DefinesOverrideDialog.h"

#include <QMessageBox>
#include <QSet>

namespace
{
const QColor c_grey(Qt::gray);
const QColor c_black(Qt::black);
} // namespace

CDefinesOverrideDialog::CIDefineOverrideItem::CIDefineOverrideItem(const QString& text,
                                                                   CDefinesOverrideDialogData* data,
                                                                   bool valueCell, bool nameMutable)
    : QTableWidgetItem(text), m_data(data), m_valueCell(valueCell), m_nameMutable(nameMutable)
{
    // A value cell draws itself at once in its initial Off state, so the text passed in is
    // replaced by FALSE; a stored value has to be set after construction.
    if (m_valueCell)
    {
        ProcessChange();
        return;
    }
    if (m_nameMutable)
    {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        return;
    }
    QFont font = this->font();
    font.setBold(true);
    font.setItalic(true);
    setFont(font);
    setForeground(c_grey);
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

CDefinesOverrideDialog::CIDefineOverrideItem::~CIDefineOverrideItem() = default;

void CDefinesOverrideDialog::CIDefineOverrideItem::ProcessChange()
{
    if (m_valueCell)
    {
        QFont font = this->font();
        // Off and On overwrite the cell's text, while Custom keeps it. None of the three sets
        // ItemIsSelectable, so value cells stay out of the table's selection, and only Custom
        // allows typing.
        switch (m_defineType)
        {
        case DefineState_Off:
            setText(QStringLiteral("FALSE"));
            setForeground(c_grey);
            font.setItalic(true);
            font.setBold(false);
            setFont(font);
            setFlags(Qt::ItemIsEnabled);
            break;
        case DefineState_On:
            setText(QStringLiteral("TRUE"));
            setForeground(c_black);
            font.setItalic(false);
            font.setBold(true);
            setFont(font);
            setFlags(Qt::ItemIsEnabled);
            break;
        case DefineState_Custom:
            setForeground(c_black);
            font.setItalic(false);
            font.setBold(false);
            setFont(font);
            setFlags(Qt::ItemIsEditable | Qt::ItemIsEnabled);
            break;
        }
        setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // Each call counts as a change, including those made while the table is being filled.
    if (m_data)
        m_data->m_changed = true;
}

void CDefinesOverrideDialog::CIDefineOverrideItem::toggleBool()
{
    m_defineType = m_defineType == DefineState_On ? DefineState_Off : DefineState_On;
}

void CDefinesOverrideDialog::CIDefineOverrideItem::setDefineType(DefineState state)
{
    m_defineType = state;
}

void CDefinesOverrideDialog::CIDefineOverrideItem::Clear()
{
    m_defineType = DefineState_Off;
}

void CDefinesOverrideDialog::CIDefineOverrideItem::setItemClick()
{
    // The first press only arms the cell, so merely moving to it alters nothing. Starting from
    // FALSE, press 1 arms, press 2 gives TRUE and disarms, press 3 arms and press 4 gives FALSE.
    if (!m_clickArmed)
    {
        m_clickArmed = true;
        return;
    }
    // toggleBool would turn Custom into On, so a custom value is kept out of it.
    if (m_defineType != DefineState_Custom)
        toggleBool();
    ProcessChange();
    m_clickArmed = false;
}

void CDefinesOverrideDialog::CIDefineOverrideItem::PromoteToCustom()
{
    // Clears the TRUE or FALSE caption so that it does not become the custom value; a cell that is
    // already custom keeps its text.
    if (m_defineType != DefineState_Custom)
        setText(QString());
    m_defineType = DefineState_Custom;
    ProcessChange();
    // Arming first makes setItemClick run to its end, where the cell is left disarmed. The state
    // is Custom by now, so nothing toggles.
    m_clickArmed = true;
    setItemClick();
}

void CDefinesOverrideDialog::CIDefineOverrideItem::setDefineNameMutable(bool nameMutable)
{
    m_nameMutable = nameMutable;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (nameMutable)
        flags |= Qt::ItemIsEditable;
    setFlags(flags);
}

CDefinesOverrideDialog::CDefinesOverrideDialog(QWidget* parent, std::string text, CShaderEditPanel* panel,
                                               CDefinesOverrideDialogData* data)
    : QDialog(parent), m_text(std::move(text)), m_data(data), m_panel(panel)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui = new Ui_DefinesOverrideDialog;
    m_ui->setupUi(this);
    // Must be set before the next two calls, which both work through m_table.
    m_table = m_ui->defineValueTable;
    ConnectUI();
    PopulateUI();
}

CDefinesOverrideDialog::~CDefinesOverrideDialog()
{
    if (m_data)
    {
        // Emptied first so that rows removed from the table do not live on in the model.
        m_data->m_defines.clear();
        for (int row = 0; row < m_table->rowCount(); ++row)
        {
            CIDefineOverrideItem* name = NameCell(row);
            CIDefineOverrideItem* value = ValueCell(row);
            if (!name || !value)
                continue;
            m_data->setKey(name->text().toUtf8().toStdString(), value->m_defineType,
                           value->text().toUtf8().toStdString(), name->m_nameMutable);
        }
    }
    // Comes after the write-back, so that the model already holds the edited defines when the
    // recompile is requested.
    if (m_panel)
        m_panel->requestRecompile();
    // Frees only the struct of pointers. The widgets are children of the dialog and go with its
    // base class, which is why m_table was still usable above.
    delete m_ui;
}

void CDefinesOverrideDialog::CreateUI()
{
    // The constructor builds the form itself.
}

void CDefinesOverrideDialog::ConnectUI()
{
    connect(m_table, &QTableWidget::itemPressed, this, &CDefinesOverrideDialog::onClicked);
    connect(m_table, &QTableWidget::currentItemChanged, this, &CDefinesOverrideDialog::onItemChanged);
    connect(m_table, &QTableWidget::itemDoubleClicked, this, &CDefinesOverrideDialog::onDoubleClicked);
    connect(m_ui->addBtn, &QPushButton::clicked, this, &CDefinesOverrideDialog::onRowAdd);
    connect(m_ui->clearBtn, &QPushButton::clicked, this, &CDefinesOverrideDialog::onClearCell);
}

void CDefinesOverrideDialog::PopulateUI()
{
    if (!m_data)
        return;
    // The names go to the model before its entries are read, so the rows show what it holds after
    // that step.
    m_data->postProcessData(CIDefinesExtraction::ProcessText(m_text));
    for (const auto& entry : m_data->getDefines())
    {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        auto* name = new CIDefineOverrideItem(QString::fromUtf8(entry.first.c_str()), m_data, false,
                                              entry.second.m_nameMutable);
        auto* value = new CIDefineOverrideItem(QString(), m_data, true, false);
        // Text and state are both set before ProcessChange, which decides whether the text stays:
        // a stored "3" is shown as 3 when Custom, but as TRUE when On.
        value->setText(QString::fromUtf8(entry.second.m_value.c_str()));
        value->setDefineType(entry.second.m_state);
        value->ProcessChange();
        // The table takes ownership of both items from here on.
        m_table->setItem(row, 0, name);
        m_table->setItem(row, 1, value);
    }
}

CDefinesOverrideDialog::CIDefineOverrideItem* CDefinesOverrideDialog::ValueCell(int row) const
{
    // The result is null for an absent cell as well as for an item of another class, so callers
    // test it.
    return dynamic_cast<CIDefineOverrideItem*>(m_table->item(row, 1));
}

CDefinesOverrideDialog::CIDefineOverrideItem* CDefinesOverrideDialog::NameCell(int row) const
{
    return dynamic_cast<CIDefineOverrideItem*>(m_table->item(row, 0));
}

void CDefinesOverrideDialog::onRetranslate()
{
    setWindowTitle(CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eDefinesOverride));
    emit Retranslate();
}

void CDefinesOverrideDialog::onClicked(QTableWidgetItem* item)
{
    auto* cell = dynamic_cast<CIDefineOverrideItem*>(item);
    if (!cell || !cell->m_valueCell)
        return;
    // Selecting the row's name leaves the current cell alone, so the press
    // count of the value cell survives.
    m_table->clearSelection();
    // The selected name marks the row that the clear button will act on, since the value cell
    // itself cannot be selected.
    if (QTableWidgetItem* name = m_table->item(cell->row(), 0))
        name->setSelected(true);
    cell->setItemClick();
}

void CDefinesOverrideDialog::onDoubleClicked(QTableWidgetItem* item)
{
    auto* cell = dynamic_cast<CIDefineOverrideItem*>(item);
    if (!cell || !cell->m_valueCell)
        return;
    cell->PromoteToCustom();
}

void CDefinesOverrideDialog::onItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous)
{
    Q_UNUSED(current);
    auto* cell = dynamic_cast<CIDefineOverrideItem*>(previous);
    if (!cell)
        return;
    // Leaving a cell forgets its first press, so coming back takes a new arming press before it
    // switches.
    cell->m_clickArmed = false;
    // A custom value left empty falls back to Off and shows FALSE.
    if (cell->m_valueCell && cell->m_defineType == DefineState_Custom && cell->text().isEmpty())
    {
        cell->Clear();
        cell->ProcessChange();
    }
}

void CDefinesOverrideDialog::ResetRow(int row)
{
    if (CIDefineOverrideItem* value = ValueCell(row))
    {
        // The state changes first because ProcessChange draws from it; any custom text is then
        // replaced by FALSE, and the name stays.
        value->Clear();
        value->ProcessChange();
    }
}

void CDefinesOverrideDialog::onClearCell()
{
    // Only name cells can be selected, so each selected item stands for one row.
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty())
    {
        QMessageBox box(
            QMessageBox::Warning, CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eWarning),
            CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eResetAllValuesQuestion),
            QMessageBox::Ok | QMessageBox::Cancel, this);
        // Pressing Enter straight away cancels, so a full reset takes a deliberate choice.
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok)
            return;
        for (int row = 0; row < m_table->rowCount(); ++row)
            ResetRow(row);
        return;
    }
    if (selected.size() == 1)
    {
        const int row = selected.first()->row();
        CIDefineOverrideItem* name = NameCell(row);
        CIDefineOverrideItem* value = ValueCell(row);
        // A row with an editable name is removed once its value is Off or On. A Custom value is
        // only reset the first time, so clearing that row again removes it.
        if (name && value && name->m_nameMutable && value->m_defineType != DefineState_Custom)
            m_table->removeRow(row);
        else
            ResetRow(row);
        return;
    }
    QSet<int> rows;
    for (QTableWidgetItem* item : selected)
        rows.insert(item->row());
    // The order in which the set yields rows does not matter, because ResetRow removes none and
    // the indices stay valid.
    for (const int row : rows)
        ResetRow(row);
}

void CDefinesOverrideDialog::onRowAdd()
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto* value = new CIDefineOverrideItem(QString(), m_data, true, false);
    auto* name = new CIDefineOverrideItem(
        CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eNEWDEFINE), m_data, false, true);
    m_table->setItem(row, 0, name);
    m_table->setItem(row, 1, value);
    // With the new row selected, the clear button would remove it at once: its name is mutable and
    // its value starts as Off.
    m_table->selectRow(row);
}
