#pragma once

#include "shader_editor/FindReplaceDelegate.h"

#include <QDockWidget>
#include <QHash>
#include <QString>

struct CompileOutput;
class Ui_ASMWidget;

/**
 * A dock that keeps the disassembly of each compiled shader and shows the one
 * chosen in its shader selector; the find dialog can search it, but not
 * replace in it.
 */
class CShaderEditASMOutput : public QDockWidget, public IFindReplaceDelagte
{
    Q_OBJECT

public:
    explicit CShaderEditASMOutput(QWidget* parent);
    ~CShaderEditASMOutput() override;

    /** Keeps the shader's disassembly; a result without one closes the dock. */
    void storeFinishedCompile(const CompileOutput& output);
    /** Empties the selector and the view; the stored texts stay. */
    void clearDisassembly();
    void showJexShaderSelector(bool show);

    void SetExtraSelection(const QList<QTextEdit::ExtraSelection>& list) override;
    void ClearExtraSelection() override;
    QPlainTextEdit* RequestTarget() override;
    QTextCharFormat RequestResultFormat() override;
    QString InitialQuery() override;
    bool CanReplace() override;

signals:
    void closed();

public slots:
    void OnFontChanged(const QFont& Font);
    void slt_shaderSelectIndexChanged(int iIndex);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui_ASMWidget* m_ui = nullptr;
    QHash<QString, QString> m_disassemblies;
};
