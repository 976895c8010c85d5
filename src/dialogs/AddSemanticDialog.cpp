/*
 * Lets the user pick a data type and type a name, then registers the pair as a user semantic on
 * one material's effect. The constructor builds the form and connects its signals; from then on
 * the edit handler keeps the name upper-case and OK runs a chain of checks. Each failed check
 * shows a message and returns with the dialog still open, so the dialog closes as accepted only
 * after the engine host has taken the semantic.
 */
#include "dialogs/AddSemanticDialog.h"

#include "ui_AddSemanticDialog.h"

#include "engine/CEffectManager.h"
#include "engine/IEngineHost.h"
#include "engine/KalmirUtils.h"
#include "engine/SGenericUniformDesc.h"
#include "gui_common/NoPictureIcon.h"
#include "toolkit/MOXTString.h"

#include <QtGui/QIcon>
#include <QtWidgets/QMessageBox>

// The text does double duty: it is shown in the combo box and later passed back as the key for the
// value description, so rewording an entry also changes that lookup.
const char* const c_ppszVariableNames[c_uiNumVariableNames] = {
    "2x2 Matrix (Float)",
    "3x3 Matrix (Float)",
    "4x4 Matrix (Float)",
    "Vec2 (Float)",
    "Vec3 (Float)",
    "Vec4 (Float)",
    "Vec2 (Integer)",
    "Vec3 (Integer)",
    "Vec4 (Integer)",
    "Vec2 (Boolean)",
    "Vec3 (Boolean)",
    "Vec4 (Boolean)",
    "Float",
    "Boolean",
    "Integer",
    "RGB",
    "RGBA",
};

AddSemanticDialog::AddSemanticDialog(unsigned material, QWidget* parent)
    : QDialog(parent), ui(new Ui_AddSemantic), m_material(material)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The widgets exist only once setupUi has run, so this must come before ConnectUI.
    CreateUI();
    ConnectUI();
}

AddSemanticDialog::~AddSemanticDialog()
{
    // Frees only the form's struct of pointers; the widgets are children of the dialog and go with
    // it.
    delete ui;
}

void AddSemanticDialog::CreateUI()
{
    ui->setupUi(this);
    // The entries keep an icon's room without a picture, as the uniform rows of the trees do.
    for (const char* label : c_ppszVariableNames)
        ui->dataTypeCombobox->addItem(NoPictureIcon(), QString::fromLatin1(label), QVariant());
    ui->semanticNameText->setFocus();
}

void AddSemanticDialog::ConnectUI()
{
    // OK checks before it closes: the form leaves accepted() to OnAccept alone.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &AddSemanticDialog::OnAccept);
    connect(ui->semanticNameText, &QLineEdit::textEdited, this, &AddSemanticDialog::OnSemanticNameEdited);
}

void AddSemanticDialog::OnSemanticNameEdited(const QString& text)
{
    // textEdited fires for typing but not for setText, so this write does not call the slot again.
    // Typing "tint" ends as "TINT".
    ui->semanticNameText->setText(text.toUpper());
}

void AddSemanticDialog::Refuse(const QString& title, const QString& text)
{
    QMessageBox::critical(this, title, text, QMessageBox::Ok);
}

void AddSemanticDialog::OnAccept()
{
    const QString name = ui->semanticNameText->text();
    // The effect would take a blank name as any other and refuse only the second one.
    if (name.trimmed().isEmpty())
    {
        Refuse(QStringLiteral("Cannot Add Semantic"),
               QStringLiteral("The semantic has no name.\nType a name for it, then press OK."));
        return;
    }
    const QByteArray utf8 = name.toUtf8();
    // The length is in UTF-8 bytes, not characters: "É" is one character but two bytes.
    const CMOXTString semantic(utf8.constData(), size_t(utf8.size()));

    IEngineHost& host = IEngineHost::Get();
    CEffectManager* effects = host.GetEffectManager();
    if (!effects)
    {
        Refuse(
            QStringLiteral("Cannot Add Semantic"),
            QStringLiteral("No effects are loaded for the scene.\nThe semantic %1 was not added.").arg(name));
        return;
    }
    if (effects->DoesUniformSemanticExist(m_material, semantic))
    {
        Refuse(QStringLiteral("Semantic Already Exists"),
               QStringLiteral("The semantic %1 already exists!\nSemantic names must be unique.").arg(name));
        return;
    }

    const QByteArray label = ui->dataTypeCombobox->currentText().toUtf8();
    SGenericUniformDesc description;
    KalmirUtils::GenerateDataDescFromName(CMOXTString(label.constData(), size_t(label.size())), description);
    // A result of 0 means refusal.
    if (host.AddUserSemantic(m_material, utf8.constData(), description) == 0)
    {
        Refuse(QStringLiteral("Cannot Add Semantic"),
               QStringLiteral("The effect of this material did not accept the semantic %1.\nThe semantic was "
                              "not added.")
                   .arg(name));
        return;
    }
    accept();
}
