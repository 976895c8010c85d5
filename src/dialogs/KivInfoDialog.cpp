/*
 * Fills a dialog with facts about the scene and turns clicks in its table into selections.
 * CreateUI puts the texts made by the KivInfoText functions into the table, the resource list and
 * the labels, and ConnectUI then wires the signals. PopulateMeshTable leaves each object's index
 * in the first cell of its row, and SelectRowObject reads it back from there when a cell is
 * clicked.
 */
#include "dialogs/KivInfoDialog.h"

#include "dialogs/KivInfoText.h"
#include "ui_KivInfoDialog.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "gui_common/NoPictureIcon.h"

#include <QtGui/QIcon>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHeaderView>

namespace
{

QString FromScene(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// Writes at column and then advances it, so repeated calls fill a row from left to right. The
// model takes ownership of the item.
void AppendItem(QStandardItemModel* model, int& column, int row, const QString& text, unsigned userData)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setData(userData, Qt::UserRole);
    model->setItem(row, column, item);
    ++column;
}
} // namespace

KivInfoDialog::KivInfoDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_KivInfoDialog>()),
      m_model(std::make_unique<QStandardItemModel>())
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CreateUI();
    ConnectUI();
}

// The model is a member and is destroyed before the base class deletes the child widgets, so
// without this the view would outlive a model it still uses.
KivInfoDialog::~KivInfoDialog()
{
    // The view lets go of the model before the model goes.
    ui->tableViewSummary->setModel(nullptr);
}

CScene* KivInfoDialog::GetScene() const
{
    return IEngineHost::Get().GetScene();
}

std::shared_ptr<IEngineSettings> KivInfoDialog::GetKalmirData() const
{
    return IEngineHost::Get().GetEngineSettings();
}

void KivInfoDialog::CreateUI()
{
    // Creates the widgets, so it must come before any other use of ui.
    ui->setupUi(this);
    ui->tableViewSummary->setModel(m_model.get());
    ui->tableViewSummary->verticalHeader()->hide();
    PopulateMeshTable();
    PopulateResouces();
    // Set after the table is filled, because the mode belongs to an existing column and
    // PopulateMeshTable clears the model first.
    ui->tableViewSummary->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    const CScene* scene = GetScene();
    // Without a scene the table has headers but no rows, the resource group is hidden and the
    // labels keep the form's own texts.
    if (!scene)
        return;
    ui->txtHistory->setPlainText(FromScene(scene->GetKivExporterHistory()));
    const SKivInfoSummary s = BuildKivInfoSummary(*scene);
    ui->lblMeshes->setText(FromScene(s.meshes));
    ui->lblInstMeshes->setText(FromScene(s.instancedMeshes));
    ui->lblCameras->setText(FromScene(s.cameras));
    ui->lblLights->setText(FromScene(s.lights));
    ui->lblHelperNodes->setText(FromScene(s.helperNodes));
    ui->lblTotalNodes->setText(FromScene(s.totalNodes));
    ui->lblMaterialUsingEffectFiles->setText(FromScene(s.materialsUsingEffectFiles));
    ui->lblTotalMaterials->setText(FromScene(s.totalMaterials));
    ui->lblObjectsWithoutMaterials->setText(FromScene(s.objectsWithoutMaterials));
    ui->lblFrames->setText(FromScene(s.frames));
    ui->lblAnimatedCameras->setText(FromScene(s.animatedCameras));
    ui->lblAnimatedLights->setText(FromScene(s.animatedLights));
    ui->lblTotalVerts->setText(FromScene(s.totalVertices));
    ui->lblTotalFaces->setText(FromScene(s.totalFaces));
    ui->lblCoordSystem->setText(FromScene(s.coordSystem));
    if (!s.interleaved.empty())
        ui->lblInterleaved->setText(FromScene(s.interleaved));
}

void KivInfoDialog::ConnectUI()
{
    // Whichever button is pressed closes the dialog, as there is nothing here to accept.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &QDialog::reject);
    connect(ui->tableViewSummary, &QAbstractItemView::clicked, this, &KivInfoDialog::OnClickedTableItem);
    connect(ui->tableViewSummary, &QAbstractItemView::doubleClicked, this,
            &KivInfoDialog::OnDoubleClickedTableItem);
}

void KivInfoDialog::PopulateMeshTable()
{
    // Clearing drops the columns and headers along with the rows, so both are set again below.
    m_model->clear();
    const auto& headers = KivInfoHeaders();
    m_model->setColumnCount(c_kivInfoColumns);
    for (int c = 0; c < c_kivInfoColumns; ++c)
        m_model->setHorizontalHeaderItem(c, new QStandardItem(QString::fromLatin1(headers[size_t(c)])));

    if (const CScene* scene = GetScene())
    {
        for (int o = 0; o < scene->NumberOfObjects(); ++o)
        {
            const auto cells = KivInfoRow(scene->GetObjectName(o), scene->GetObjectMeshRaw(o));
            m_model->insertRow(o);
            int column = 0;
            // Only the first cell carries the object's index; the others hold 0, which would read
            // as object 0 if used for a lookup.
            AppendItem(m_model.get(), column, o, FromScene(cells[0]), unsigned(o));
            for (size_t c = 1; c < cells.size(); ++c)
                AppendItem(m_model.get(), column, o, FromScene(cells[c]), 0);
        }
    }
    ui->tableViewSummary->resizeRowsToContents();
    ui->tableViewSummary->resizeColumnsToContents();
}

void KivInfoDialog::PopulateResouces()
{
    const CScene* scene = GetScene();
    // A scene without materials hides the whole group, even if textures are loaded.
    if (!scene || scene->NumberOfMaterials() == 0)
    {
        ui->grpResources->hide();
        return;
    }
    const QIcon icon = NoPictureIcon();
    for (const QString& entry : BuildKivInfoResources(*scene, IEngineHost::Get()))
        ui->listViewResources->addItem(new QListWidgetItem(icon, entry));
}

bool KivInfoDialog::SelectRowObject(const QModelIndex& idx)
{
    // Every cell of a row stands for the row's object, whichever column was clicked.
    const QStandardItem* node = idx.isValid() ? m_model->item(idx.row(), 0) : nullptr;
    // A click on row 3, column 5 reads cell (3, 0) and gets object 3. An invalid index or an empty
    // cell gives an invalid variant and selects nothing.
    const QVariant object = node ? node->data(Qt::UserRole) : QVariant();
    if (!object.isValid())
        return false;
    IEngineHost::Get().SelectNode(object.toInt());
    return true;
}

void KivInfoDialog::OnClickedTableItem(QModelIndex idx)
{
    SelectRowObject(idx);
}

void KivInfoDialog::OnDoubleClickedTableItem(QModelIndex idx)
{
    // Zooming works on the current selection, so it must follow SelectNode; when the row names no
    // object, the view is not moved to whatever was selected before.
    if (SelectRowObject(idx))
        IEngineHost::Get().ZoomSelected();
}
