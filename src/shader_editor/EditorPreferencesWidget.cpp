#include "shader_editor/EditorPreferencesWidget.h"

#include "gui_common/ColourSelectButton.h"
#include "shader_editor/ShaderEditComponentStrings.h"
#include "shader_editor/ShaderEditController.h"
#include "ui_EditorSettingsWidget.h"

#include <QIntValidator>

namespace
{
// Every editor field but bit 0x2, which names none.
constexpr uint c_editorPageMask = 0x3FD;
const char c_cursorMatchButton[] = "CursorMatchColButton";
const char c_findResultButton[] = "FindResultColButton";
} // namespace

CEditorPreferencesWidget::CEditorPreferencesWidget(QWidget* parent) : QWidget(parent)
{
    CreateUI();
    LoadSettings();
}

CEditorPreferencesWidget::~CEditorPreferencesWidget()
{
    delete m_pUi;
}

ColourSelectButton* CEditorPreferencesWidget::CreateColourButton(const char* name)
{
    auto* button = new ColourSelectButton();
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(30, 24);
    return button;
}

void CEditorPreferencesWidget::CreateUI()
{
    m_pUi = new Ui_EditorSettingsWidget();
    m_pUi->setupUi(this);

    ColourSelectButton* cursorMatch = CreateColourButton(c_cursorMatchButton);
    ColourSelectButton* findResult = CreateColourButton(c_findResultButton);
    m_pUi->CursorMatchLayout->insertWidget(2, cursorMatch);
    m_pUi->FindResultLayout->insertWidget(2, findResult);

    m_pUi->TabSize->setValidator(new QIntValidator(0, 99, this));

    connect(this, &CEditorPreferencesWidget::CusorMatchColChanged, cursorMatch,
            &ColourSelectButton::SetColour);
    connect(this, &CEditorPreferencesWidget::FindResultColChanged, findResult,
            &ColourSelectButton::SetColour);
    connect(m_pUi->CursorMatchCheckbox, &QCheckBox::toggled, cursorMatch, &QWidget::setEnabled);
    connect(m_pUi->FindResultCheckbox, &QCheckBox::toggled, findResult, &QWidget::setEnabled);
}

void CEditorPreferencesWidget::LoadSettings()
{
    m_settings = CShaderEditController::GetController()->EditorSettings();
    emit TabSizeChanged(QString::number(m_settings.TabSize));
    emit TreatTabsAsSpacesChanged(m_settings.TreatTabAsSpace);
    emit MatchCursorChanged(m_settings.PerformCursorMatch);
    emit CusorMatchColChanged(m_settings.CursorMatchColour);
    emit HighlightFindResultsChanged(m_settings.HighlightFindResults);
    emit FindResultColChanged(m_settings.FindResultColour);
}

void CEditorPreferencesWidget::OnSave()
{
    m_settings.TreatTabAsSpace = m_pUi->TabAsSpaceCheckbox->checkState() == Qt::Checked;
    m_settings.PerformCursorMatch = m_pUi->CursorMatchCheckbox->checkState() == Qt::Checked;
    m_settings.CursorMatchColour =
        findChild<ColourSelectButton*>(QString::fromLatin1(c_cursorMatchButton))->GetColour();
    m_settings.HighlightFindResults = m_pUi->FindResultCheckbox->checkState() == Qt::Checked;
    m_settings.FindResultColour =
        findChild<ColourSelectButton*>(QString::fromLatin1(c_findResultButton))->GetColour();
    // An emptied field keeps the tab size; the validator lets nothing else but numbers through.
    const QString tabSize = m_pUi->TabSize->text();
    if (!tabSize.isEmpty())
        m_settings.TabSize = tabSize.toInt();

    CShaderEditController::GetController()->SetEditorSettings(m_settings, c_editorPageMask);
}

void CEditorPreferencesWidget::OnRetranslate()
{
    using S = CShaderEditComponentStrings;
    m_pUi->TabGroupbox->setTitle(S::QtText(S::eTab));
    m_pUi->CursorMatchGroupbox->setTitle(S::QtText(S::eCursorMatching));
    m_pUi->FindResultGroupbox->setTitle(S::QtText(S::eFindResults));
    m_pUi->TabAsSpaceCheckbox->setText(S::QtText(S::eTreatTabsAsSpaces));
    m_pUi->TabSizeLabel->setText(tr("Tab size:"));
    m_pUi->CursorMatchCheckbox->setText(S::QtText(S::eEnableCursorMatching));
    m_pUi->CursorMatchBGColourLabel->setText(S::QtText(S::eBackgroundColour));
    m_pUi->FindResultCheckbox->setText(S::QtText(S::eHighlightFindResults));
    m_pUi->FindResultBGColourLabel->setText(S::QtText(S::eBackgroundColour));
}
