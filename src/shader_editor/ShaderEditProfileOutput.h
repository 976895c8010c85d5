#pragma once

#include <QDockWidget>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

struct CompileOutput;
class Ui_ProfileWindow;

/** A dock that keeps the profile rows of each compiled shader and shows the
 * one chosen in its shader selector. */
class CShaderEditProfileOutput : public QDockWidget
{
    Q_OBJECT

public:
    explicit CShaderEditProfileOutput(QWidget* parent);
    ~CShaderEditProfileOutput() override;

    /** Keeps the shader's rows and lists its name in the selector. */
    void storeFinishedCompile(const CompileOutput& output);
    /** Empties the rows, the stored profiles and the selector. */
    void clearProfiling();
    void showJexShaderSelection(bool show);

signals:
    void closed();

public slots:
    void slt_shaderSelectComboBoxIndexChanged(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ClearRows();

    Ui_ProfileWindow* m_ui = nullptr;
    QHash<QString, QList<QPair<QString, QString>>> m_profiles;
};
