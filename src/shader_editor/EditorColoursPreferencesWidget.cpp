/*
 * Lets the user edit the font and the syntax colours, with a live sample line, while holding the
 * edits back from the highlight controller. Control signals put edits into m_changedFormats and
 * m_selectedFont, and the sample is redrawn from these. m_shownFont and m_shownRules are the
 * snapshot that ChangedFields compares them with, so OnSave can pass on just the differences.
 * onReject takes a new snapshot and drops the pending formats. Most steps first ask
 * SelectedElement which rule the tree has current and do nothing without one.
 */
#include "shader_editor/EditorColoursPreferencesWidget.h"

#include "gui_common/ColourSelectButton.h"
#include "shader_editor/ShaderEditComponentStrings.h"
#include "shader_editor/ShaderHighlightController.h"
#include "ui_EditorColoursWidget.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidgetItem>

#include <algorithm>

namespace
{
constexpr int c_smallestFontSize = 6;
constexpr int c_largestFontSize = 24;
// Qt's own values for QFont::Bold and QFont::Normal on its 0 to 99 weight scale.
constexpr int c_boldWeight = 75;
constexpr int c_plainWeight = 50;
const char c_sampleLine[] = "vec4 sample = mix(a, b, 0.5);";
} // namespace

CEditorColoursPreferencesWidget::CEditorColoursPreferencesWidget(QWidget* parent) : QWidget(parent)
{
    // The order matters: ConnectUI needs the colour buttons CreateUI makes, and LoadSettings
    // relies on the connected selection signal to fill the controls for the first rule.
    CreateUI();
    ConnectUI();
    LoadSettings();
}

CEditorColoursPreferencesWidget::~CEditorColoursPreferencesWidget()
{
    // The generated Ui class is no QObject, so no parent deletes it; the widgets it points to
    // belong to this page.
    delete m_ui;
}

void CEditorColoursPreferencesWidget::CreateUI()
{
    m_ui = new Ui_EditorColoursWidget();
    m_ui->setupUi(this);

    // Filled before ConnectUI, so a current index that changes while sizes are added reaches no
    // slot.
    for (int size = c_smallestFontSize; size <= c_largestFontSize; ++size)
        m_ui->fontSizeComboBox->addItem(QString::number(size));

    const SyntaxRulesTable& table = CShaderHighlightController::GetController()->getSyntaxRulesTable();
    for (auto mode = table.cbegin(); mode != table.cend(); ++mode)
    {
        if (mode.value().isEmpty())
            continue;
        auto* modeItem = new QTreeWidgetItem(m_ui->elementsTree);
        modeItem->setText(0, QString::fromLatin1(ESyntaxMode::names[mode.key()]));
        // SelectedElement reads the mode back from this role, not from the row's title.
        modeItem->setData(0, Qt::UserRole, QVariant::fromValue(mode.key()));
        // Without Qt::ItemIsSelectable a mode row is a heading that cannot be selected.
        modeItem->setFlags(Qt::ItemIsEnabled);
        // The row's text is the rule's key in the table and is looked up as such later, so it must
        // stay untranslated.
        for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule)
            new QTreeWidgetItem(modeItem, QStringList(rule.key()));
    }
    m_ui->elementsTree->expandAll();

    m_foregroundButton = new ColourSelectButton(this);
    m_foregroundButton->setFixedSize(30, 24);
    m_backgroundButton = new ColourSelectButton(this);
    m_backgroundButton->setFixedSize(30, 24);
    m_ui->gridLayout->addWidget(m_foregroundButton, 0, 1);
    m_ui->gridLayout->addWidget(m_backgroundButton, 1, 1);

    QTextCursor cursor(m_ui->SampleText->document());
    QTextBlockFormat centred = cursor.blockFormat();
    centred.setAlignment(Qt::AlignCenter);
    cursor.setBlockFormat(centred);
    // The sample must stay a single block: redrawSampleText formats from the start to the end of
    // the first block only.
    cursor.insertText(QString::fromLatin1(c_sampleLine));
}

void CEditorColoursPreferencesWidget::ConnectUI()
{
    using Self = CEditorColoursPreferencesWidget;
    connect(m_ui->elementsTree, &QTreeWidget::itemSelectionChanged, this, &Self::slt_syntaxTreeItemChanged);
    // Unlike the checkboxes' clicked, these two signals also fire when ShowFont sets the controls,
    // so slt_fontOptionChanged runs in the middle of it. Callers of ShowFont therefore assign
    // m_selectedFont afterwards.
    connect(m_ui->fontFaceComboBox, &QFontComboBox::currentFontChanged, this, &Self::slt_fontOptionChanged);
    connect(m_ui->fontSizeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Self::slt_fontOptionChanged);
    connect(m_foregroundButton, &ColourSelectButton::UserColourChanged, this, &Self::OnOptionChanged);
    connect(m_backgroundButton, &ColourSelectButton::UserColourChanged, this, &Self::OnOptionChanged);
    // setChecked does not emit clicked, so ShowFormat can set the boxes without the format shown
    // being recorded as an edit.
    connect(m_ui->underlineCheckbox, &QCheckBox::clicked, this, &Self::OnOptionChanged);
    connect(m_ui->boldCheckbox, &QCheckBox::clicked, this, &Self::OnOptionChanged);
    connect(m_ui->defaultsButton, &QPushButton::clicked, this, &Self::slt_resetCurrentToDefault);
    connect(m_ui->pushButton_defaultFont, &QPushButton::clicked, this, &Self::slt_resetDefaultFont);
}

void CEditorColoursPreferencesWidget::LoadSettings()
{
    QTreeWidgetItem* firstMode = m_ui->elementsTree->topLevelItem(0);
    // Selecting a rule runs slt_syntaxTreeItemChanged, which fills the colour and style controls;
    // with no rule current the sample would stay unformatted.
    if (firstMode && firstMode->childCount() > 0)
        m_ui->elementsTree->setCurrentItem(firstMode->child(0));

    ShowStoredFont();
    redrawSampleText();
}

void CEditorColoursPreferencesWidget::ShowStoredFont()
{
    // What the page shows from here is what OnSave compares with, also after a save: an OK
    // again after a save that did not reach the disk writes the same changes again.
    m_shownFont = CShaderHighlightController::GetController()->Font();
    m_shownRules = CShaderHighlightController::GetController()->getSyntaxRulesTable();
    const QFont& font = m_shownFont;
    ShowFont(font);
    // The family list may not hold the stored family; the page keeps it rather than the
    // list's stand-in, so accepting without touching the font leaves the family as it was
    // and the size as shown.
    m_selectedFont = font;
    m_selectedFont.setPointSize(m_ui->fontSizeComboBox->currentText().toInt());
}

bool CEditorColoursPreferencesWidget::SelectedElement(SElement* element) const
{
    const QTreeWidgetItem* item = m_ui->elementsTree->currentItem();
    // A row without a parent is a mode heading; *element is then left untouched.
    if (!item || !item->parent())
        return false;
    element->mode = item->parent()->data(0, Qt::UserRole).value<ESyntaxMode::Type>();
    element->rule = item->text(0);
    return true;
}

QTextCharFormat CEditorColoursPreferencesWidget::ShownFormat(const SElement& element) const
{
    // Looked up with constFind rather than value(), so that a pending format that is empty is
    // still told apart from no pending format.
    const auto pendingMode = m_changedFormats.constFind(element.mode);
    if (pendingMode != m_changedFormats.cend())
    {
        const auto pending = pendingMode.value().constFind(element.rule);
        if (pending != pendingMode.value().cend())
            return pending.value();
    }
    return CShaderHighlightController::GetController()
        ->getSyntaxRulesTable()
        .value(element.mode)
        .value(element.rule)
        .format;
}

void CEditorColoursPreferencesWidget::ShowFormat(const QTextCharFormat& format)
{
    m_foregroundButton->SetColour(format.foreground().color());
    m_backgroundButton->SetColour(format.background().color());
    m_ui->underlineCheckbox->setChecked(format.font().underline());
    // Only the exact bold weight ticks the box: a weight of 63 shows as not bold. ChangedFields
    // tests the same way, so showing such a weight makes no change of it.
    m_ui->boldCheckbox->setChecked(format.font().weight() == c_boldWeight);
}

int CEditorColoursPreferencesWidget::ShownSize(const QFont& font)
{
    // For example 30 gives 24 and 12 stays 12; a font sized in pixels reports -1 and gives 6.
    return std::min(std::max(font.pointSize(), c_smallestFontSize), c_largestFontSize);
}

void CEditorColoursPreferencesWidget::ShowFont(const QFont& font)
{
    m_ui->fontFaceComboBox->setCurrentFont(font);
    // A family the list lacks shows as a stand-in: while the list still shows it, the family
    // is the one it stands in for, so that changing the size alone leaves the family alone.
    m_standIn = qMakePair(m_ui->fontFaceComboBox->currentFont().family(), font.family());
    // The limited size is sure to be in the list; setCurrentText on a list that is not editable
    // ignores a text it lacks.
    m_ui->fontSizeComboBox->setCurrentText(QString::number(ShownSize(font)));
}

void CEditorColoursPreferencesWidget::slt_syntaxTreeItemChanged()
{
    SElement element;
    if (!SelectedElement(&element))
        return;
    ShowFormat(ShownFormat(element));
    redrawSampleText();
}

void CEditorColoursPreferencesWidget::OnOptionChanged()
{
    SElement element;
    if (!SelectedElement(&element))
        return;
    // All four attributes are taken from the controls, whichever one was touched. ChangedFields
    // sorts out later which differ, so ticking bold and unticking it again leaves nothing to save.
    QTextCharFormat format;
    format.setBackground(QBrush(m_backgroundButton->GetColour(), Qt::SolidPattern));
    format.setForeground(QBrush(m_foregroundButton->GetColour(), Qt::SolidPattern));
    format.setUnderlineStyle(m_ui->underlineCheckbox->isChecked() ? QTextCharFormat::SingleUnderline
                                                                  : QTextCharFormat::NoUnderline);
    format.setFontWeight(m_ui->boldCheckbox->isChecked() ? c_boldWeight : c_plainWeight);
    m_changedFormats[element.mode][element.rule] = format;
    redrawSampleText();
}

void CEditorColoursPreferencesWidget::redrawSampleText()
{
    SElement element;
    if (!SelectedElement(&element))
        return;
    const QTextCharFormat shown = ShownFormat(element);
    QTextCharFormat format;
    // setFont writes the font's underline and weight too, so it has to come before the rule's own
    // attributes or it would overwrite them.
    format.setFont(m_selectedFont);
    format.setBackground(shown.background());
    format.setForeground(shown.foreground());
    format.setFontUnderline(shown.fontUnderline());
    // A rule without a weight is drawn plain, whatever weight m_selectedFont brought in.
    format.setFontWeight(shown.hasProperty(QTextFormat::FontWeight) ? shown.fontWeight() : c_plainWeight);

    QTextCursor cursor(m_ui->SampleText->document());
    cursor.movePosition(QTextCursor::Start);
    // The selection makes setCharFormat restyle the existing text; without one it would only
    // affect text inserted later. It replaces the old format, so nothing of the previous rule
    // lingers.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

void CEditorColoursPreferencesWidget::slt_fontOptionChanged()
{
    m_selectedFont = m_ui->fontFaceComboBox->currentFont();
    // If family A is missing and the list shows B in its place, m_standIn is (B, A) and B is
    // turned back into A here. For a family the list has, both halves are equal and nothing
    // changes.
    if (m_selectedFont.family() == m_standIn.first)
        m_selectedFont.setFamily(m_standIn.second);
    // toInt gives 0 for a text that is no number, and setPointSize needs a size above 0.
    const int size = m_ui->fontSizeComboBox->currentText().toInt();
    if (size > 0)
        m_selectedFont.setPointSize(size);
    redrawSampleText();
}

void CEditorColoursPreferencesWidget::slt_resetDefaultFont()
{
    const QFont font = CShaderHighlightController::GetController()->DefaultFont();
    ShowFont(font);
    // Assigned after ShowFont, whose signals have just rebuilt m_selectedFont from the controls;
    // this puts back the default font exactly, including what the two lists cannot show.
    m_selectedFont = font;
    redrawSampleText();
}

void CEditorColoursPreferencesWidget::slt_resetCurrentToDefault()
{
    SElement element;
    if (!SelectedElement(&element))
        return;
    SyntaxRulesTable defaults;
    CShaderHighlightController::GetController()->getDefaultRulesTable(&defaults);
    const QTextCharFormat format = defaults.value(element.mode).value(element.rule).format;
    ShowFormat(format);
    // The default is recorded as a pending edit like any other: it reaches the controller with
    // OnSave, and onReject drops it.
    m_changedFormats[element.mode][element.rule] = format;
    redrawSampleText();
}

SStoredColourFields CEditorColoursPreferencesWidget::ChangedFields(QFont* font) const
{
    const QFont& stored = m_shownFont;
    SStoredColourFields fields;
    // The size list cannot show every size: a stored size outside it that the user left as
    // shown is kept, not replaced by the size shown.
    fields.fontFace = m_selectedFont.family() != stored.family();
    // With 30 stored the list shows 24: a pending 24 counts as unchanged and 30 is handed back
    // below, while a pending 12 counts as a change.
    fields.fontSize = m_selectedFont.pointSize() != ShownSize(stored);
    *font = m_selectedFont;
    if (!fields.fontFace)
        font->setFamily(stored.family());
    // A stored font sized in pixels has a point size of -1, which setPointSize does not accept;
    // the size shown stays in *font.
    if (!fields.fontSize && stored.pointSize() > 0)
        font->setPointSize(stored.pointSize());

    // Each attribute is compared as the store keeps it.
    const SyntaxRulesTable& table = m_shownRules;
    for (auto mode = m_changedFormats.cbegin(); mode != m_changedFormats.cend(); ++mode)
    {
        for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule)
        {
            const QTextCharFormat& pending = rule.value();
            const QTextCharFormat current = table.value(mode.key()).value(rule.key()).format;
            unsigned which = 0;
            // rgba() reduces both colours to 8 bits a channel, so the same colour given once as
            // RGB and once as HSV is no difference.
            if (pending.foreground().color().rgba() != current.foreground().color().rgba())
                which |= SStoredColourFields::eForeground;
            if (pending.background().color().rgba() != current.background().color().rgba())
                which |= SStoredColourFields::eBackground;
            if ((pending.fontWeight() == c_boldWeight) != (current.fontWeight() == c_boldWeight))
                which |= SStoredColourFields::eBold;
            if (pending.fontUnderline() != current.fontUnderline())
                which |= SStoredColourFields::eUnderline;
            // Rules with no differing attribute get no entry, so a format set back to what was
            // shown is not handed over.
            if (which)
                fields.rules[mode.key()][rule.key()] = which;
        }
    }
    return fields;
}

void CEditorColoursPreferencesWidget::OnSave()
{
    // Only what the user changed is applied and written; an OK without a change touches
    // neither the editors nor the store.
    QFont font;
    const SStoredColourFields fields = ChangedFields(&font);
    if (fields.isEmpty())
        return;
    // fields tells which parts changed, not their values, so the font and formats go to the
    // controller before savePreferences is called.
    CShaderHighlightController* controller = CShaderHighlightController::GetController();
    if (fields.fontFace || fields.fontSize)
        controller->OnSetFont(font);
    for (auto mode = fields.rules.cbegin(); mode != fields.rules.cend(); ++mode)
        for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule)
            controller->setRuleFormat(mode.key(), rule.key(), m_changedFormats[mode.key()][rule.key()]);
    controller->savePreferences(fields);
}

void CEditorColoursPreferencesWidget::onReject()
{
    CShaderHighlightController* controller = CShaderHighlightController::GetController();
    ShowStoredFont();
    SElement element;
    // Read straight from the controller: ShownFormat would still return the pending format, which
    // is dropped only below.
    if (SelectedElement(&element))
        ShowFormat(controller->getSyntaxRulesTable().value(element.mode).value(element.rule).format);
    // Cleared before the redraw, since redrawSampleText goes through ShownFormat and would paint
    // the rejected format again.
    m_changedFormats.clear();
    redrawSampleText();
}

void CEditorColoursPreferencesWidget::OnRetranslate()
{
    using S = CShaderEditComponentStrings;
    // The tree is left out because its rule rows double as lookup keys.
    m_ui->fontFaceLabel->setText(S::QtText(S::eFontFace));
    m_ui->fontSizeLabel->setText(S::QtText(S::eFontSize));
    m_ui->foregroundColLabel->setText(S::QtText(S::eFontColour));
    m_ui->backgroundColLabel->setText(S::QtText(S::eBackgroundColour));
    m_ui->boldCheckbox->setText(S::QtText(S::eBold));
    m_ui->underlineCheckbox->setText(S::QtText(S::eUnderline));
    m_ui->sampleLabel->setText(S::QtText(S::eSample));
    m_ui->defaultsButton->setText(S::QtText(S::eDefaults));
}
