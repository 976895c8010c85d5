/*
 * Shows the profile rows of compiled shaders in a dock, one shader at a time. A finished compile
 * is stored under its shader name and gets a selector entry; a change of the selector's index then
 * rebuilds the form from the stored rows. This works the same while the selector is hidden.
 */
#include "shader_editor/ShaderEditProfileOutput.h"

#include "compilers/CompileOutput.h"
#include "ui_ProfileWindow.h"

#include <QCloseEvent>
#include <QLabel>

CShaderEditProfileOutput::CShaderEditProfileOutput(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("ShaderEditProfileOutput"));
    m_ui = new Ui_ProfileWindow;
    m_ui->setupUi(this);
    m_ui->ShaderSelectorComboBox->hide();
    m_ui->ShaderSelectorLabel->hide();
    setAutoFillBackground(true);
    clearProfiling();
    connect(m_ui->ShaderSelectorComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CShaderEditProfileOutput::slt_shaderSelectComboBoxIndexChanged);
}

CShaderEditProfileOutput::~CShaderEditProfileOutput()
{
    // Frees only the struct of pointers; the widgets it names are children of the dock.
    delete m_ui;
}

void CShaderEditProfileOutput::ClearRows()
{
    // Rows are removed whole, so the layout keeps no empty rows behind.
    while (m_ui->profilingLayout->rowCount() > 0)
        m_ui->profilingLayout->removeRow(0);
}

void CShaderEditProfileOutput::clearProfiling()
{
    ClearRows();
    m_profiles.clear();
    m_ui->ShaderSelectorComboBox->clear();
}

void CShaderEditProfileOutput::storeFinishedCompile(const CompileOutput& output)
{
    // Must precede addItem: the first entry in an empty selector moves the index from -1 to 0, and
    // the slot looks these rows up at once.
    m_profiles.insert(output.shaderName, output.profileRows);
    m_ui->ShaderSelectorComboBox->addItem(output.shaderName);
}

void CShaderEditProfileOutput::slt_shaderSelectComboBoxIndexChanged(int index)
{
    ClearRows();
    // Emptying the selector gives index -1, which leaves the form blank.
    if (index < 0)
        return;
    const QList<QPair<QString, QString>> rows =
        m_profiles.value(m_ui->ShaderSelectorComboBox->itemText(index));
    for (const QPair<QString, QString>& row : rows)
        m_ui->profilingLayout->addRow(row.first, new QLabel(row.second));
}

void CShaderEditProfileOutput::showJexShaderSelection(bool show)
{
    m_ui->ShaderSelectorComboBox->setVisible(show);
    m_ui->ShaderSelectorLabel->setVisible(show);
}

void CShaderEditProfileOutput::closeEvent(QCloseEvent* event)
{
    emit closed();
    QDockWidget::closeEvent(event);
}
