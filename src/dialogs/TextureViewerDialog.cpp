/*
 * Wraps the texture viewer in a dialog with refresh and save actions and a zoom combo box. The
 * constructor builds the widgets first and connects them afterwards. Zoom runs both ways between
 * viewer and combo box, while the viewer's size signal sets the window title. Saving asks for a
 * file name, limited to formats that can be written, and passes it to the viewer, whose error text
 * is shown if the write fails.
 */
#include "dialogs/TextureViewerDialog.h"

#include "dialogs/TextureViewer.h"
#include "gui_common/WholeFileWrite.h"
#include "ui_TextureViewerDialog.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

namespace
{
const struct
{
    const char* suffix;
    const char* label;
} c_imageTypes[] = {{"bmp", "Bitmap files"}, {"gif", "GIF files"},  {"tga", "TARGA files"},
                    {"pcx", "PCX files"},    {"jpg", "JPEG files"}, {"png", "PNG files"}};

// The file types of the save dialog: only those an image writer of this build can write (GIF,
// TGA and PCX are often read-only).
QString WritableImageFilter()
{
    // With only bmp and png writable the result is "Supported Formats (*.bmp *.png);;Bitmap files
    // (*.bmp);;PNG files (*.png)". The file dialog splits the filters at the double semicolons.
    QStringList suffixes;
    for (const auto& type : c_imageTypes)
        suffixes << QString::fromLatin1(type.suffix);
    const QStringList writable = WholeFileWrite::WritableImageFormats(suffixes);
    QStringList patterns, filters;
    for (const auto& type : c_imageTypes)
    {
        if (!writable.contains(QLatin1String(type.suffix)))
            continue;
        const QString pattern = QStringLiteral("*.") + QLatin1String(type.suffix);
        patterns << pattern;
        filters << QLatin1String(type.label) + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    // Put in front only after the loop, when all the writable patterns are known; as the first
    // filter it is the one the dialog starts with.
    filters.prepend(QStringLiteral("Supported Formats (") + patterns.join(QLatin1Char(' ')) +
                    QLatin1Char(')'));
    return filters.join(QStringLiteral(";;"));
}
} // namespace

TextureViewerDialog::TextureViewerDialog(const CTexture* texture, QGLWidget* shareWidget, QWidget* parent)
    : QDialog(parent), ui(new Ui_TextureViewer)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CreateUI(texture, shareWidget);
    // Connected last, because filling the combo box can change its current index, which would
    // otherwise call OnZoom and repaint during construction.
    ConnectUI();
}

TextureViewerDialog::~TextureViewerDialog()
{
    // Frees only the form's structure of pointers; the widgets, the viewer among them, belong to
    // the dialog and go with its base class.
    delete ui;
}

CMOXTString TextureViewerDialog::TextureName() const
{
    return m_viewer->TextureName();
}

void TextureViewerDialog::CreateUI(const CTexture* texture, QGLWidget* shareWidget)
{
    ui->setupUi(this);
    ui->verticalLayout->setAlignment(Qt::AlignTop);
    ui->saveButton->setDefaultAction(ui->actionSave_Texture);
    // Taking the action's text replaces a button's shortcut by the text's mnemonic (none), so
    // the form's Ctrl+S is given back afterwards.
    const QKeySequence refreshKey = ui->refreshButton->shortcut();
    ui->refreshButton->setDefaultAction(ui->actionRefresh);
    ui->refreshButton->setShortcut(refreshKey);
    // The viewer keeps only the texture's name: the texture may be released at any reload.
    m_viewer = new CTextureViewer(texture, shareWidget, this);
    ui->verticalLayout->addWidget(m_viewer);
    const CMOXTArray<QString>& levels = m_viewer->ZoomLevels();
    // The position in the list is the viewer's zoom index, passed unconverted in both directions,
    // so the labels must be added in the viewer's order.
    for (unsigned i = 0; i < levels.GetSize(); ++i)
        ui->zoomCombobox->addItem(levels[i]);
}

void TextureViewerDialog::ConnectUI()
{
    // A wheel step from 100% to 150% sets the combo box to 1, whose change calls OnZoom(1), which
    // centres the image. It ends there, as OnZoom emits nothing. At either end of the range the
    // index stays the same and the combo box does not call back.
    connect(m_viewer, &CTextureViewer::ZoomLevelChanged, ui->zoomCombobox, &QComboBox::setCurrentIndex);
    connect(m_viewer, &CTextureViewer::TextureSizeChanged, this, &TextureViewerDialog::OnTextureSizeChanged);
    connect(ui->actionRefresh, &QAction::triggered, m_viewer, &CTextureViewer::OnRefresh);
    connect(ui->zoomCombobox, QOverload<int>::of(&QComboBox::currentIndexChanged), m_viewer,
            &CTextureViewer::OnZoom);
    connect(ui->actionSave_Texture, &QAction::triggered, this, &TextureViewerDialog::OnSaveTexture);
}

void TextureViewerDialog::OnRefresh()
{
    m_viewer->OnRefresh();
}

// Runs from inside the viewer's paint, at the first sight of the texture and again when its size
// changes; a texture 256 by 128 ends the title with "(256x128)".
void TextureViewerDialog::OnTextureSizeChanged(int w, int h)
{
    const CMOXTString name = m_viewer->TextureName();
    // One pass, so a file name holding "%2" stays as it is.
    setWindowTitle(QStringLiteral("Texture Viewer - %1 (%2x%3)")
                       .arg(QString::fromUtf8(name.c_str() ? name.c_str() : ""), QString::number(w),
                            QString::number(h)));
}

void TextureViewerDialog::OnSaveTexture()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save Texture As"), QString(),
                                                      WritableImageFilter());
    // An empty name means the user cancelled, so nothing is written or reported.
    if (file.isEmpty())
        return;
    QString error;
    if (m_viewer->SaveTextureAs(file, error))
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Texture Not Saved"),
                    QStringLiteral("The texture could not be saved as:\n\n") + file, QMessageBox::Ok, this);
    box.setInformativeText(error);
    box.exec();
}
