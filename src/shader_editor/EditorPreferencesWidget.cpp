#include "shader_editor/EditorPreferencesWidget.h"

#include "gui_common/ColourSelectButton.h"
#include "gui_common/NumberFields.h"
#include "shader_editor/ShaderEditComponentStrings.h"
#include "shader_editor/ShaderEditController.h"
#include "ui_EditorSettingsWidget.h"

#include <QIntValidator>

namespace
{
// The controller's bits of the fields the page shows.
constexpr uint c_treatTabAsSpace = 0x1;
constexpr uint c_performCursorMatch = 0x4;
constexpr uint c_cursorMatchColour = 0x8;
constexpr uint c_highlightFindResults = 0x10;
constexpr uint c_findResultColour = 0x20;
constexpr uint c_tabSize = 0x80;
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

    auto* tabSize = new QIntValidator(0, 99, this);
    tabSize->setLocale(NumberFields::FieldLocale());
    m_pUi->TabSize->setValidator(tabSize);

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

uint CEditorPreferencesWidget::EditedFields(Settings::SEditor* edited) const
{
    *edited = m_settings;
    edited->TreatTabAsSpace = m_pUi->TabAsSpaceCheckbox->checkState() == Qt::Checked;
    edited->PerformCursorMatch = m_pUi->CursorMatchCheckbox->checkState() == Qt::Checked;
    edited->CursorMatchColour =
        findChild<ColourSelectButton*>(QString::fromLatin1(c_cursorMatchButton))->GetColour();
    edited->HighlightFindResults = m_pUi->FindResultCheckbox->checkState() == Qt::Checked;
    edited->FindResultColour =
        findChild<ColourSelectButton*>(QString::fromLatin1(c_findResultButton))->GetColour();
    // An emptied field keeps the tab size; the validator lets nothing else but numbers through.
    const QString tabSize = m_pUi->TabSize->text();
    if (!tabSize.isEmpty())
        edited->TabSize = tabSize.toInt();

    // Colours are compared as the store keeps them, so a colour chosen again as it was, or
    // told apart only by how it was made, is no change.
    uint fields = 0;
    if (edited->TreatTabAsSpace != m_settings.TreatTabAsSpace)
        fields |= c_treatTabAsSpace;
    if (edited->PerformCursorMatch != m_settings.PerformCursorMatch)
        fields |= c_performCursorMatch;
    if (edited->CursorMatchColour.rgb() != m_settings.CursorMatchColour.rgb())
        fields |= c_cursorMatchColour;
    if (edited->HighlightFindResults != m_settings.HighlightFindResults)
        fields |= c_highlightFindResults;
    if (edited->FindResultColour.rgb() != m_settings.FindResultColour.rgb())
        fields |= c_findResultColour;
    if (edited->TabSize != m_settings.TabSize)
        fields |= c_tabSize;
    return fields;
}

void CEditorPreferencesWidget::OnSave()
{
    // Only what the user changed is written: an untouched field keeps its bytes in the store
    // (and its value, should something else have changed it since the page was loaded), and
    // an OK without a change writes nothing and announces nothing.
    Settings::SEditor edited;
    const uint fields = EditedFields(&edited);
    if (fields == 0)
        return;
    // The page keeps comparing with what it showed: an OK again after a save that did not
    // reach the disk writes the same fields again.
    CShaderEditController::GetController()->SetEditorSettings(edited, fields);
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
