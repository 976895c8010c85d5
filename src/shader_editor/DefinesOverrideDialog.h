#pragma once

#include "shader_editor/DefinesExtraction.h"
#include "shader_editor/DefinesOverrideDialogData.h"

#include <QDialog>
#include <QTableWidgetItem>

#include <string>

class CShaderEditPanel;
class QTableWidget;
class Ui_DefinesOverrideDialog;

/**
 * Edits one panel's define overrides: every name the shader text tests, each
 * off, on or with a value, and names the user adds. The table is written back
 * into the model, and the panel asked to recompile, when the dialog is
 * destroyed; closing the window only hides it.
 */
class CDefinesOverrideDialog : public QDialog
{
    Q_OBJECT

public:
    using CIDefinesExtraction = ::CIDefinesExtraction;

    /** One cell of the table: a name cell (column 0) or a value cell (column 1). */
    class CIDefineOverrideItem : public QTableWidgetItem
    {
    public:
        CIDefineOverrideItem(const QString& text, CDefinesOverrideDialogData* data, bool valueCell,
                             bool nameMutable);
        ~CIDefineOverrideItem() override;

        /** Applies the look of the current state and marks the model changed. */
        void ProcessChange();
        /** State 1 becomes 0, any other state 1. */
        void toggleBool();
        void setDefineType(DefineState state);
        /** State 0. */
        void Clear();
        /** The press logic: an armed cell switches (unless custom) and disarms;
         * an unarmed one only arms. */
        void setItemClick();
        /** Makes a value cell custom and editable. */
        void PromoteToCustom();
        void setDefineNameMutable(bool nameMutable);

        CDefinesOverrideDialogData* m_data;
        DefineState m_defineType = DefineState_Off;
        bool m_valueCell;
        bool m_nameMutable;
        bool m_clickArmed = false;
    };

    CDefinesOverrideDialog(QWidget* parent, std::string text, CShaderEditPanel* panel,
                           CDefinesOverrideDialogData* data);
    ~CDefinesOverrideDialog() override;

    void CreateUI();
    void ConnectUI();
    void PopulateUI();

signals:
    void Retranslate();

public slots:
    void onRetranslate();
    void onClicked(QTableWidgetItem* item);
    void onDoubleClicked(QTableWidgetItem* item);
    void onItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void onClearCell();
    void onRowAdd();

private:
    CIDefineOverrideItem* ValueCell(int row) const;
    CIDefineOverrideItem* NameCell(int row) const;
    void ResetRow(int row);

    std::string m_text;
    CDefinesOverrideDialogData* m_data;
    QTableWidget* m_table = nullptr;
    Ui_DefinesOverrideDialog* m_ui = nullptr;
    CShaderEditPanel* m_panel;
};
