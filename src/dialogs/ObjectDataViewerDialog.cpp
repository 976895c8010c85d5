/*
 * Shows the texts made by BuildObjectDataTexts in a dialog, one label and one text box per pane.
 * The constructor does all the work: it creates the widgets, looks up the object in the host's
 * scene, builds the texts and copies them into the widgets. No scene pointer is kept afterwards.
 */
#include "dialogs/ObjectDataViewerDialog.h"

#include "dialogs/ObjectDataText.h"
#include "ui_ObjectDataViewerDialog.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"

#include <QtGui/QFont>

namespace
{
// Passes the length explicitly, so the conversion does not stop at a zero byte inside the text.
QString FromScene(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// The panes align columns with blanks, which needs a font whose characters are equally wide.
QFont ViewerFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setItalic(false);
    font.setPixelSize(12);
    return font;
}
} // namespace

ObjectDataViewerDialog::ObjectDataViewerDialog(int object, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_ObjectDataViewerDialog>()), m_object(object)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Must run before the SetPane calls, which use the labels and text boxes that setupUi creates.
    CreateUI();

    const CScene* scene = IEngineHost::Get().GetScene();
    // Without a scene or with an index out of range, the lookups are skipped and null pointers go
    // on, which gives empty panes and a title without an object name.
    const bool valid = scene && object >= 0 && object < scene->NumberOfObjects();
    const SObjectDataTexts texts =
        BuildObjectDataTexts(valid ? scene->GetObjectName(object) : std::string(),
                             valid ? scene->GetObjectMeshRaw(object) : nullptr,
                             valid ? scene->GetObjectNode(unsigned(object)) : nullptr);
    setWindowTitle(FromScene(texts.windowTitle));

    const QFont font = ViewerFont();
    SetPane(ui->lblVertices, ui->txtVertices, font, texts.vertices);
    SetPane(ui->lblNormals, ui->txtNormals, font, texts.normals);
    SetPane(ui->lblVertexColours, ui->txtVertexColours, font, texts.vertexColours);
    SetPane(ui->lblTangents, ui->txtTangents, font, texts.tangents);
    SetPane(ui->lblBinormals, ui->txtBinormals, font, texts.binormals);
    SetPane(ui->lblBoneIndices, ui->txtBoneIndices, font, texts.boneIndices);
    SetPane(ui->lblBoneWeights, ui->txtBoneWeights, font, texts.boneWeights);
    SetPane(ui->lblIndices, ui->txtIndices, font, texts.indices);
    SetPane(ui->lblBoneBatchIndices, ui->txtBoneBatchIndices, font, texts.boneBatchIndices);
    SetPane(ui->lblBoneBatchNumIndices, ui->txtBoneBatchNumIndices, font, texts.boneBatchNumIndices);
    SetPane(ui->lblTriOffset, ui->txtTriOffset, font, texts.triangleOffsets);
    SetPane(ui->lblStripLengths, ui->txtStripLengths, font, texts.stripLengths);
    SetPane(ui->lblUVs, ui->txtUVs, font, texts.uvs);
    SetPane(ui->lblDataLength, ui->txtUserData, font, texts.userData);
}

// Defined here, where Ui_ObjectDataViewerDialog is a complete type; the header only declares it,
// and unique_ptr needs the full type to delete it.
ObjectDataViewerDialog::~ObjectDataViewerDialog() = default;

void ObjectDataViewerDialog::CreateUI()
{
    ui->setupUi(this);
}

void ObjectDataViewerDialog::ConnectUI() {}

void ObjectDataViewerDialog::SetPane(QLabel* label, QPlainTextEdit* text, const QFont& font,
                                     const SObjectDataPane& pane)
{
    label->setText(FromScene(pane.title));
    // Latin-1 turns each byte into one character, so the cell widths counted in bytes hold on
    // screen.
    text->setPlainText(QString::fromLatin1(pane.text.data(), int(pane.text.size())));
    text->setFont(font);
}
