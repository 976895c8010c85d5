#include "dialogs/PreferencesDialog.h"

#include "ui_PreferencesDialog.h"

#include "compilers/AvailableCompilers.h"
#include "compilers/ICompilerConfiguration.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "gui_common/ColourSelectButton.h"
#include "gui_common/NumberFields.h"
#include "shader_editor/EditorColoursPreferencesWidget.h"
#include "shader_editor/EditorPreferencesWidget.h"
#include "shader_editor/ShaderEditController.h"

#include <QtCore/QDir>
#include <QtGui/QShowEvent>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>

#include <algorithm>

namespace
{
// The entry shown when the stored choice names none, and the one selected at first.
constexpr int c_defaultCompilerEntry = 2;
const char c_defaultCompilerName[] = "Talvora Tarsk";
constexpr int c_smallestRate = 1;
constexpr int c_largestRate = 100;
} // namespace

CPreferencesDialog::CPreferencesDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_PreferencesDialog>())
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CreateUI();
    ConnectUI();
    LoadSettings();
    setWindowTitle(QStringLiteral("Preferences"));
}

CPreferencesDialog::~CPreferencesDialog() = default;

ColourSelectButton* CPreferencesDialog::CreateColourButton(const char* name)
{
    auto* button = new ColourSelectButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(30, 24);
    return button;
}

void CPreferencesDialog::CreateUI()
{
    ui->setupUi(this);
    NumberFields::ApplyAll(this);
    m_editorSettings = new CEditorPreferencesWidget(this);
    m_editorColours = new CEditorColoursPreferencesWidget(this);
    (new QHBoxLayout(ui->tabEditorCols))->addWidget(m_editorColours);
    (new QHBoxLayout(ui->tabEditorSettings))->addWidget(m_editorSettings);

    // The form connects OK to accept() and Cancel to reject(), which save and drop the pages.

    m_backgroundColour = CreateColourButton("BackgroundColour");
    m_gridColourA = CreateColourButton("GridAColour");
    m_gridColourB = CreateColourButton("GridBColour");
    ui->viewportFormLayout->setWidget(0, QFormLayout::FieldRole, m_backgroundColour);
    ui->viewportFormLayout->setWidget(1, QFormLayout::FieldRole, m_gridColourA);
    ui->viewportFormLayout->setWidget(2, QFormLayout::FieldRole, m_gridColourB);

    ui->animationFPSSlider->setRange(c_smallestRate, c_largestRate);
    ui->animationFPSSpinbox->setRange(c_smallestRate, c_largestRate);
    ui->animationFPSSlider->setEnabled(false);
    ui->animationFPSSpinbox->setEnabled(false);

    ui->compilerCombo->clear();
    for (const ICompilerConfiguration* configuration : CompilerWisdom::availableCompilers())
        ui->compilerCombo->addItem(configuration->getName());
    ui->compilerCombo->addItem(QStringLiteral("Custom Compiler"));

    ui->compilerPath->setEnabled(false);
    ui->browseCompilerPathBtn->setEnabled(false);
    ui->compilerPath->setPlaceholderText(QStringLiteral("/path/to/compiler"));
    const int first = ui->compilerCombo->findText(QString::fromLatin1(c_defaultCompilerName));
    if (first >= 0)
        ui->compilerCombo->setCurrentIndex(first);
}

void CPreferencesDialog::ConnectUI()
{
    using Self = CPreferencesDialog;
    connect(this, &Self::CloseWithMiddleMouseChanged, ui->closeTabsWithMiddleMouse, &QCheckBox::setChecked);
    connect(ui->animationFPSSlider, &QSlider::sliderMoved, ui->animationFPSSpinbox, &QSpinBox::setValue);
    connect(ui->animationFPSSpinbox, QOverload<int>::of(&QSpinBox::valueChanged), ui->animationFPSSlider,
            &QSlider::setValue);
    connect(ui->browseLumaforge, &QPushButton::clicked, this, &Self::OnBrowseLumaforge);
    connect(ui->browseCompilerPathBtn, &QPushButton::clicked, this, &Self::slt_browseCompilerPath);
    connect(ui->compilerCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Self::onCompilerComboIndexChanged);
    connect(ui->compilerPath, &QLineEdit::textChanged, this, &Self::slt_compilerPathChanged);
    connect(ui->overrideKIVCheckbox, &QCheckBox::toggled, this, &Self::OnOverrideKIVFPS);
}

void CPreferencesDialog::showEvent(QShowEvent* event)
{
    // Settings may have changed since the last showing (other commands, another page); OK
    // must write back what the user sees now, never values kept from an earlier showing. A
    // window shown again by the system (restored from the dock) keeps the user's edits.
    if (!event->spontaneous())
    {
        LoadSettings();
        m_editorSettings->LoadSettings();
        m_editorColours->onReject();
    }
    QDialog::showEvent(event);
}

void CPreferencesDialog::LoadSettings()
{
    CShaderEditController* editor = CShaderEditController::GetController();
    const Settings::SCompiler compiler(editor->CompilerSettings());
    const Settings::SEditor& editorSettings = editor->EditorSettings();

    // An edited store may hold any number; one that names no entry shows the default.
    const int stored = compiler.CompilerSelection;
    const bool named = stored >= 0 && stored < ui->compilerCombo->count();
    const int entry = named ? stored : c_defaultCompilerEntry;
    ui->compilerCombo->setCurrentIndex(entry);
    m_shownCompilerEntry = entry;
    m_shown.compilerPath = compiler.GLSLES;
    // A listed entry runs the program beside this MOXKalmir, whatever path a program in another
    // folder saved with it; the custom entry runs the path saved.
    const QList<const ICompilerConfiguration*>& configurations = CompilerWisdom::availableCompilers();
    m_customPath = QString::fromUtf8(compiler.GLSLES.c_str());
    m_pathEntry = entry;
    ui->compilerPath->setText(entry < configurations.size() ? configurations.at(entry)->getExecutablePath()
                                                            : m_customPath);
    emit CloseWithMiddleMouseChanged(editorSettings.CloseTabsMiddleMouse);
    m_shown.closeTabsMiddleMouse = ui->closeTabsWithMiddleMouse->isChecked();

    const std::shared_ptr<IEngineSettings> settings = IEngineHost::Get().GetEngineSettings();
    if (settings)
    {
        ui->pathToLumaforge->setText(QString::fromUtf8(settings->GetPathTexToolGUI().c_str()));
        const unsigned rate = std::min(settings->GetAnimationInterval(), unsigned(c_largestRate));
        ui->animationFPSSpinbox->setValue(int(rate));
        ui->overrideKIVCheckbox->setChecked(settings->OverideKivFPS());
        ui->drawLightsAndCamsCheckbox->setChecked(settings->GetDrawLightsAndCameras());
    }

    m_backgroundScene = IEngineHost::Get().GetScene();
    m_backgroundColour->setEnabled(m_backgroundScene != nullptr);
    // Without a scene no background is held: the swatch is as empty as before the first scene,
    // not the colour of a scene closed since. A new scene takes its own from its file.
    m_loadedBackground =
        m_backgroundScene ? SwatchColour(m_backgroundScene->GetBackgroundColour()) : QColor(Qt::transparent);
    m_backgroundColour->SetColour(m_loadedBackground);

    if (settings)
    {
        m_gridColourA->SetColour(QColor::fromRgba(settings->GetGridColourA()));
        m_gridColourB->SetColour(QColor::fromRgba(settings->GetGridColourB()));
        LoadApiType(settings->GetAPIType());
    }
    m_shown.fromSettings = settings != nullptr;
    m_shown.texToolPath = ui->pathToLumaforge->text();
    m_shown.animationRate = ui->animationFPSSpinbox->value();
    m_shown.overrideKivFps = ui->overrideKIVCheckbox->isChecked();
    m_shown.drawLightsAndCameras = ui->drawLightsAndCamsCheckbox->isChecked();
    m_shown.gridColourA = m_gridColourA->GetColour();
    m_shown.gridColourB = m_gridColourB->GetColour();
}

void CPreferencesDialog::LoadApiType(EAPIType type)
{
    const std::pair<QRadioButton*, EAPIType> buttons[] = {
        {ui->radiobtnOGLES3, OGLES3}, {ui->radiobtnOGL, OGL}, {ui->radiobtnOGLES2, OGLES2}};
    // Exclusive buttons refuse to be all cleared; a type without a button must check none.
    for (const auto& b : buttons)
        b.first->setAutoExclusive(false);
    for (const auto& b : buttons)
        b.first->setChecked(b.second == type);
    for (const auto& b : buttons)
        b.first->setAutoExclusive(true);
}

bool CPreferencesDialog::CheckedApiType(EAPIType* type) const
{
    if (ui->radiobtnOGLES2->isChecked())
        *type = OGLES2;
    else if (ui->radiobtnOGL->isChecked())
        *type = OGL;
    else if (ui->radiobtnOGLES3->isChecked())
        *type = OGLES3;
    else
        return false;
    return true;
}

void CPreferencesDialog::onCompilerComboIndexChanged(int index)
{
    const QList<const ICompilerConfiguration*>& configurations = CompilerWisdom::availableCompilers();
    if (index < 0)
        return;
    const bool custom = index >= configurations.size();
    // A look at a listed entry does not cost the custom path: choosing "Custom Compiler" again
    // gives back the path it held, so that a choice taken back leaves the path as it was.
    if (m_pathEntry >= configurations.size())
        m_customPath = ui->compilerPath->text();
    m_pathEntry = index;
    ui->compilerPath->setText(custom ? m_customPath : configurations.at(index)->getExecutablePath());
    ui->compilerPath->setEnabled(custom);
    ui->browseCompilerPathBtn->setEnabled(custom);
}

void CPreferencesDialog::slt_compilerPathChanged(QString)
{
    // A path being typed is not yet chosen: the editor's compiles take it with OK (OnSave), so
    // that Cancel leaves them on the compiler saved.
}

void CPreferencesDialog::OnOverrideKIVFPS(bool on)
{
    ui->animationFPSSlider->setEnabled(on);
    ui->animationFPSSpinbox->setEnabled(on);
}

void CPreferencesDialog::OnBrowseLumaforge()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Path to Lumaforge"), QString(),
                                                      QStringLiteral("*"));
    // A cancelled choice keeps the path the field held.
    if (!path.isEmpty())
        ui->pathToLumaforge->setText(QDir::toNativeSeparators(path));
}

void CPreferencesDialog::slt_browseCompilerPath()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select Shader Compiler Executable"));
    if (!path.isEmpty())
        ui->compilerPath->setText(QDir::toNativeSeparators(path));
}
