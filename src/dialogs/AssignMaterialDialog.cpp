#include "dialogs/AssignMaterialDialog.h"

#include "ui_AssignMaterialDialog.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"

namespace
{
QString FromScene(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}
} // namespace

AssignMaterialDialog::AssignMaterialDialog(int objectIndex, QWidget* parent)
    : QDialog(parent), ui(new Ui_AssignMaterial), m_objectIndex(objectIndex)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CreateUI();
    // After the form's own accepted-to-accept connection: the dialog closes, then the choice
    // is applied before the modal run returns.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &AssignMaterialDialog::OnAccept);
}

AssignMaterialDialog::~AssignMaterialDialog()
{
    delete ui;
}

CScene* AssignMaterialDialog::GetScene() const
{
    return IEngineHost::Get().GetScene();
}

void AssignMaterialDialog::CreateUI()
{
    ui->setupUi(this);
    const CScene* scene = GetScene();
    for (int i = 0; i < scene->NumberOfObjects(); ++i)
        ui->meshComboBox->addItem(FromScene(scene->GetObjectName(i)));
    if (m_objectIndex >= 0)
        ui->meshComboBox->setCurrentIndex(m_objectIndex < ui->meshComboBox->count() ? m_objectIndex : -1);

    for (int i = 0; i < scene->NumberOfMaterials(); ++i)
        ui->materialComboBox->addItem(FromScene(scene->GetMaterialName(i)));
    if (m_objectIndex >= 0)
        ShowMaterialOf(ui->meshComboBox->currentIndex());
    // The material shown is the one OK gives: another mesh chosen shows its own, so OK
    // without a choice of material changes nothing.
    connect(ui->meshComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AssignMaterialDialog::ShowMaterialOf);
}

void AssignMaterialDialog::ShowMaterialOf(int object)
{
    const CScene* scene = GetScene();
    const int material =
        object >= 0 && object < scene->NumberOfObjects() ? scene->GetObjectMaterial(object) : -1;
    ui->materialComboBox->setCurrentIndex(material < ui->materialComboBox->count() ? material : -1);
}

void AssignMaterialDialog::ConnectUI()
{
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &AssignMaterialDialog::OnAccept);
}

void AssignMaterialDialog::OnAccept()
{
    // The lists hold the objects and materials in scene order, so an entry's index is the
    // scene's: names may repeat and would give another object or material of the same name.
    CScene* scene = GetScene();
    const int object = ui->meshComboBox->currentIndex();
    const int material = ui->materialComboBox->currentIndex();
    if (!scene || object < 0 || material < 0 || object >= scene->NumberOfObjects() ||
        material >= scene->NumberOfMaterials())
        return;
    // The object's own material chosen again is no change.
    if (scene->GetObjectMaterial(object) == material)
        return;
    scene->SetObjectMaterial(object, material);
}
