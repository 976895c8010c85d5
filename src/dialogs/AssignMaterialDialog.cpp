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
    {
        const int material =
            m_objectIndex < scene->NumberOfObjects() ? scene->GetObjectMaterial(m_objectIndex) : -1;
        ui->materialComboBox->setCurrentIndex(material < ui->materialComboBox->count() ? material : -1);
    }
}

void AssignMaterialDialog::ConnectUI()
{
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &AssignMaterialDialog::OnAccept);
}

void AssignMaterialDialog::OnAccept()
{
    CScene* scene = GetScene();
    if (!scene || ui->meshComboBox->currentIndex() < 0 || ui->materialComboBox->currentIndex() < 0)
        return;
    const std::string meshName = ui->meshComboBox->currentText().toUtf8().toStdString();
    const std::string materialName = ui->materialComboBox->currentText().toUtf8().toStdString();
    int object = -1;
    for (int i = 0; i < scene->NumberOfObjects() && object < 0; ++i)
        if (scene->GetObjectName(i) == meshName)
            object = i;
    int material = -1;
    for (int i = 0; i < scene->NumberOfMaterials() && material < 0; ++i)
        if (scene->GetMaterialName(i) == materialName)
            material = i;
    // A name that matches nothing would point past the scene's tables.
    if (object < 0 || material < 0)
        return;
    scene->SetObjectMaterial(object, material);
}
