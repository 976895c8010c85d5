/*
 * Sets up the dialog that adds a material: it proposes a name, lists the scene's objects and the
 * library effects that suit the current API, and lets the user pick one of four effect sources.
 * The checked source decides which fields are enabled, and the browse buttons only fill in text
 * fields. Library rows carry an index into m_library, which is how the accepting code gets from a
 * tree row back to the full memory-file name. The constructor needs an open scene, and it fills
 * the widgets before it connects their signals.
 */
#include "dialogs/AddMaterialDialog.h"

#include "ui_AddMaterialDialog.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QTreeWidgetItem>

#include <utility>

namespace
{
// Indexed by the numeric value of the API type, so the order here must follow that enumeration,
// and the bound of 5 in ApiName must grow with the table.
const char* const c_apiNames[] = {"OGLES3", "OGLES2", "OGLES1", "OGL", "DX9", "DX10"};

const char* const c_effectFilter = "Talvora Effect files (*.jex)";
const char* const c_textureFilter =
    "Supported Formats (*.mox *.bmp *.gif *.tga *.pcx *.jpg *.png);;Talvora Texture files (*.mox);;Bitmap "
    "files (*.bmp);;GIF files (*.gif);;TARGA files (*.tga);;PCX files (*.pcx);;JPEG files (*.jpg);;PNG "
    "files (*.png)";

/** The settings' API name, as the settings store it (OGLES2 for a type outside the table and
 *  without settings). */
QString ApiName(const std::shared_ptr<IEngineSettings>& settings)
{
    const int type = settings ? int(settings->GetAPIType()) : int(OGLES2);
    return QString::fromLatin1(type >= 0 && type <= 5 ? c_apiNames[type] : "OGLES2");
}
} // namespace

QString APIToEffectType(const QString& apiName)
{
    // The four OpenGL names share one family of library effects, while each DirectX version has
    // its own.
    if (apiName == QLatin1String("OGLES3") || apiName == QLatin1String("OGLES2") ||
        apiName == QLatin1String("OGLES1") || apiName == QLatin1String("OGL"))
        return QStringLiteral("OGL");
    if (apiName == QLatin1String("DX9") || apiName == QLatin1String("DX10"))
        return apiName;
    return QString();
}

QString NewMaterialName(const CScene& scene)
{
    quint32 largest = 0;
    for (int i = 0; i < scene.NumberOfMaterials(); ++i)
    {
        // The search finds "newmaterial" anywhere in the name, but the number is read from
        // position 11, right after the word only when the name starts with it. "NewMaterial7"
        // counts as 7; "MyNewMaterial7" leaves "al7" and counts as 0. With no matching name at all
        // the result is "NewMaterial1".
        const QString name = QString::fromUtf8(scene.GetMaterialName(i).c_str()).toLower();
        if (!name.contains(QLatin1String("newmaterial")))
            continue;
        // A text that is not a number reads as 0.
        const quint32 number = name.mid(11).toUInt(nullptr, 10);
        if (number > largest)
            largest = number;
    }
    // 64 bits: the largest 32-bit number is followed by its successor, not by 0.
    return QStringLiteral("NewMaterial") + QString::number(quint64(largest) + 1);
}

QString WithEffectExtension(const QString& path, const QString& extension)
{
    // The suffix is what follows the last dot, compared with case: with "jex", "a.jex" stays,
    // "a.fx" becomes "a.fx.jex" and "a.JEX" becomes "a.JEX.jex".
    if (QFileInfo(path).suffix() == extension)
        return path;
    return path + QLatin1Char('.') + extension;
}

AddMaterialDialog::AddMaterialDialog(QWidget* parent, SaveTabsFirst saveFirst)
    : QDialog(parent), ui(std::make_unique<Ui_AddMaterialDialog>()), m_saveTabsFirst(std::move(saveFirst))
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CreateUI();
    ConnectUI();
}

// Defined here because the header only declares Ui_AddMaterialDialog, and the unique_ptr needs the
// complete type to delete it.
AddMaterialDialog::~AddMaterialDialog() = default;

CScene* AddMaterialDialog::GetScene() const
{
    return IEngineHost::Get().GetScene();
}

std::shared_ptr<IEngineSettings> AddMaterialDialog::GetKalmirData() const
{
    return IEngineHost::Get().GetEngineSettings();
}

QString AddMaterialDialog::GetNewMaterialName() const
{
    // The scene is dereferenced without a check, which rests on the caller's promise that one is
    // open.
    return NewMaterialName(*GetScene());
}

void AddMaterialDialog::CreateUI()
{
    ui->setupUi(this);

    CScene* scene = GetScene();
    ui->txtName->setText(GetNewMaterialName());
    // Must stay the first entry: AddToScene takes index 0 as no object and looks up the name only
    // for higher indexes.
    ui->cmbMesh->addItem(QStringLiteral("None"));
    for (int i = 0; i < scene->NumberOfObjects(); ++i)
        ui->cmbMesh->addItem(QString::fromUtf8(scene->GetObjectName(i).c_str()));

    const std::shared_ptr<IEngineSettings> settings = GetKalmirData();
    // Without settings ApiName answers OGLES2, so the OpenGL effects are listed.
    FillLibrary(APIToEffectType(ApiName(settings)));

    if (settings && settings->GetAPIType() == OGLES1)
    {
        // Without effect files only the fourth source is offered.
        ui->rdoNoEffect->setChecked(true);
        // Called by hand because ConnectUI has not run yet, so checking the button above does not
        // reach the slot.
        onChangeEffectSource();
        ui->rdoUseExisting->setEnabled(false);
        ui->rdoCreateEmpty->setEnabled(false);
        ui->rdoFromLibrary->setEnabled(false);
    }
}

// Lists the memory files whose name contains "libfx" and, after its first dot, the type word. The
// text after the second dot is split at its next dot into category and label. For "OGL",
// "libfx.OGL.Metal.Chrome.jex" leaves "Metal.Chrome.jex", which gives category "Metal" and label
// "Chrome" once the extension is cut off.
void AddMaterialDialog::FillLibrary(const QString& typeWord)
{
    const QString extension = QLatin1Char('.') + QLatin1String(c_effectFileExtension);
    QString category;
    QTreeWidgetItem* parent = nullptr;
    for (int i = 0; i < CMOXTMemoryFileSystem::GetNumFiles(); ++i)
    {
        const char* raw = CMOXTMemoryFileSystem::GetFilename(i);
        // A null name becomes an empty one, which the next test skips.
        const QString name = QString::fromUtf8(raw ? raw : "");
        if (!name.contains(QLatin1String("libfx")))
            continue;
        const int first = name.indexOf(QLatin1Char('.'));
        const QString afterFirst = first >= 0 ? name.mid(first + 1) : QString();
        if (first < 0 || !afterFirst.contains(typeWord))
            continue;
        const int second = afterFirst.indexOf(QLatin1Char('.'));
        const QString rest = second >= 0 ? afterFirst.mid(second + 1) : QString();

        // Taken before the append, so it is the index the name is about to get in m_library.
        const int entry = m_library.size();
        m_library << name;

        const int dot = rest.indexOf(QLatin1Char('.'));
        const QString entryCategory = dot > 0 ? rest.left(dot) : QString();
        QString label = dot > 0 ? rest.mid(dot + 1) : rest;
        // Only the previous entry's category is compared, so files of one category must follow
        // each other to share a row; the order A, B, A makes two rows for A.
        if (entryCategory != category)
        {
            category = entryCategory;
            if (!category.isEmpty())
                parent = new QTreeWidgetItem(ui->treeLibrary, QStringList(category));
        }
        const int cut = label.indexOf(extension);
        if (cut >= 0)
            label.truncate(cut);
        // Until a first category row exists, entries are placed at the top level of the tree.
        QTreeWidgetItem* row = parent ? new QTreeWidgetItem(parent, QStringList(label))
                                      : new QTreeWidgetItem(ui->treeLibrary, QStringList(label));
        // Category rows get no such value, which lets CurrentLibraryEntry answer -1 for them.
        row->setData(0, Qt::UserRole, entry);
    }
}

void AddMaterialDialog::ConnectUI()
{
    // The signal comes from a button switched off as well as from one switched on, so one click
    // can run the slot twice. That does no harm, since the slot works everything out from the
    // current states.
    for (QRadioButton* source : {ui->rdoUseExisting, ui->rdoNoEffect, ui->rdoCreateEmpty, ui->rdoFromLibrary})
        connect(source, &QRadioButton::toggled, this, &AddMaterialDialog::onChangeEffectSource);
    connect(ui->btnBrowseExisting, &QPushButton::clicked, this, &AddMaterialDialog::onClickBrowseExisting);
    connect(ui->btnBrowseTextureFilename, &QPushButton::clicked, this,
            &AddMaterialDialog::onClickBrowseTextureFilename);
    connect(ui->btnBrowseEmpty, &QPushButton::clicked, this, &AddMaterialDialog::onClickBrowseEmpty);
    connect(ui->btnBrowseWorking, &QPushButton::clicked, this, &AddMaterialDialog::onClickBrowseWorking);
}

void AddMaterialDialog::onChangeEffectSource()
{
    // Fields of the other sources are disabled but keep their text, so switching back brings an
    // earlier entry into use again.
    const bool existing = ui->rdoUseExisting->isChecked();
    ui->txtFileExisting->setEnabled(existing);
    ui->btnBrowseExisting->setEnabled(existing);
    const bool none = ui->rdoNoEffect->isChecked();
    ui->txtFileTexture->setEnabled(none);
    ui->btnBrowseTextureFilename->setEnabled(none);
    const bool empty = ui->rdoCreateEmpty->isChecked();
    ui->txtFileEmpty->setEnabled(empty);
    ui->btnBrowseEmpty->setEnabled(empty);
    const bool library = ui->rdoFromLibrary->isChecked();
    ui->treeLibrary->setEnabled(library);
    ui->txtFileWorking->setEnabled(library);
    ui->btnBrowseWorking->setEnabled(library);
    ui->chkCreateTextures->setEnabled(library);
}

void AddMaterialDialog::onClickBrowseExisting()
{
    ui->txtFileExisting->setText(QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), QString(),
                                                              QString::fromLatin1(c_effectFilter)));
}

void AddMaterialDialog::onClickBrowseTextureFilename()
{
    ui->txtFileTexture->setText(QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), QString(),
                                                             QString::fromLatin1(c_textureFilter)));
}

// Nothing is written when a name is picked: the question about a file already there comes when
// the dialog is accepted, for a typed name too, and only once.
void AddMaterialDialog::onClickBrowseEmpty()
{
    ui->txtFileEmpty->setText(QFileDialog::getSaveFileName(this, QStringLiteral("Select File"), QString(),
                                                           QString::fromLatin1(c_effectFilter), nullptr,
                                                           QFileDialog::DontConfirmOverwrite));
}

void AddMaterialDialog::onClickBrowseWorking()
{
    // The extension need not be in the picked name: PrepareEffect adds it on accept, so "metal" is
    // written as "metal.jex".
    ui->txtFileWorking->setText(QFileDialog::getSaveFileName(this, QStringLiteral("Select File"), QString(),
                                                             QString::fromLatin1(c_effectFilter), nullptr,
                                                             QFileDialog::DontConfirmOverwrite));
}
