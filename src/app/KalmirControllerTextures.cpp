#include "app/KalmirController.h"

#include "app/CKalmirData.h"
#include "dialogs/TextureViewerDialog.h"
#include "engine/CTexture.h"
#include "engine/CTextureManager.h"
#include "gui_common/KernelPath.h"
#include "gui_common/MOXProgramFailure.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The texture tool (an external program started on a texture file) and the texture viewers
// (one dialog per texture file). Names and paths are UTF-8 throughout: a texture in a folder
// with any characters opens.

namespace
{
const char* const c_toolSuffix = "/../../Lumaforge/GUI/OSX_x86/LumaforgeGUI";
// Texture flag of a cube map, which the viewer cannot show.
constexpr uint32_t c_cubeMapFlag = 0x1000;
// The row's data: the texture's name as the texture manager knows it, and its file's path.
constexpr int c_nameRole = Qt::UserRole;
constexpr int c_pathRole = Qt::UserRole + 1;

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

QString Utf8(const CMOXTString& text)
{
    return QString::fromUtf8(text.c_str() ? text.c_str() : "");
}

CMOXTString Name(const QString& text)
{
    return CMOXTString(text.toUtf8().constData());
}

bool IsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The interpreter a script's first line names, if the file is a regular file that starts with
// "#!", read as the kernel reads it: up to the first blank, with only blanks and tabs dropped
// from the line's end, so a line ending in CR LF names an interpreter whose name ends in CR.
// Read without waiting, whatever now lies at the path.
QString Interpreter(const QString& tool)
{
    const int fd = ::open(QFile::encodeName(tool).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    char head[256];
    struct stat info = {};
    ssize_t n = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        n = ::read(fd, head, sizeof(head));
    ::close(fd);
    const QByteArray line = QByteArray(head, n > 0 ? static_cast<int>(n) : 0).split('\n').first();
    if (!line.startsWith("#!"))
        return QString();
    int begin = 2;
    while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t'))
        ++begin;
    int end = begin;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    return QFile::decodeName(line.mid(begin, end - begin));
}

// Why the tool could not start, in the user's terms: the kernel says "No such file or
// directory" for a script whose interpreter is missing, and "Permission denied" for one whose
// interpreter is a folder, while the tool itself is there and executable.
QString NotStartedReason(const QString& tool, const QString& systemSays)
{
    const QFileInfo file(tool);
    if (!file.exists())
        return QStringLiteral("It is not there.");
    if (!file.isExecutable())
        return QStringLiteral("It is not executable.");
    const QString interpreter = Interpreter(tool);
    if (!interpreter.isEmpty())
    {
        const QString names = QStringLiteral("The interpreter its first line names ");
        const QFileInfo program(interpreter);
        // A carriage return is not seen in the box: say it, with the name as the user wrote it.
        if (!program.exists() && interpreter.endsWith(QLatin1Char('\r')))
            return names + QStringLiteral("was not found: ") + interpreter.chopped(1) +
                   QStringLiteral(" followed by a carriage return (the script's lines end in CR LF).");
        if (!program.exists())
            return names + QStringLiteral("was not found: ") + interpreter;
        if (program.isDir())
            return names + QStringLiteral("is a folder: ") + interpreter;
        if (!program.isExecutable())
            return names + QStringLiteral("is not executable: ") + interpreter;
    }
    return QStringLiteral("The system said: ") + systemSays;
}

// Owns the process objects of the tools still watched. Nothing destroys it, so nothing destroys
// one of them while its tool runs: that would stop the tool and wait for it, at quit too.
QObject* ToolProcesses()
{
    static QObject* const owner = new QObject;
    return owner;
}

// Starts the tool on the texture and returns at once. The process object goes once the tool
// has ended or could not start; a failure of either kind is said over the window.
void StartTool(const QString& tool, const QString& texture, QWidget* window)
{
    const QPointer<QWidget> parent(window);
    auto* process = new QProcess(ToolProcesses());
    // The tool's output goes where the program's does.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [process, parent, tool, texture](int exitCode, QProcess::ExitStatus status)
                     {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         MOXShowProgramFailure(
                             MOXProgramFailureBox(parent, QStringLiteral("Texture Tool Failed"),
                                                  MOXEndedSentence(tool, exitCode, status) +
                                                      QStringLiteral("\nIt was started on the texture: ") +
                                                      texture + QStringLiteral("\n")));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, parent, tool, texture](QProcess::ProcessError error)
                     {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         MOXShowProgramFailure(MOXProgramFailureBox(
                             parent, QStringLiteral("Texture Tool Not Started"),
                             MOXNotStartedSentence(tool) + QLatin1Char('\n') +
                                 NotStartedReason(tool, process->errorString()) +
                                 QStringLiteral("\nThe texture was not opened: ") + texture +
                                 QStringLiteral("\nThe texture tool is set under Path to Lumaforge, in "
                                                "Tools > Preferences.\n")));
                     });
    process->start(tool, QStringList{texture}, QIODevice::ReadWrite);
}
} // namespace

void KalmirController::OpenInLumaforge(const QString& file)
{
    QString path = file;
    if (QFileInfo(path).isRelative())
        path = Utf8(m_data->GetKivDirectory()) + QDir::separator() + path;
    path = KernelPath(path);

    QString tool = Utf8(m_data->GetPathTexToolGUI());
    if (!IsFile(tool))
    {
        const QString candidate = GetStartupDirectory() + QLatin1String(c_toolSuffix);
        if (IsFile(candidate))
            tool = candidate;
        else
        {
            QMessageBox box(
                QMessageBox::Critical, QStringLiteral("Image viewer not found!"),
                QStringLiteral("Cannot find image viewer to display the texture.\n\nPlease select the "
                               "location of your image viewer, e.g. Lumaforge."),
                QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::NoButton);
            if (box.exec() != QMessageBox::Ok)
                return;
            // The dialog may change the process's folder, which relative scene paths rely on.
            const QString current = QDir::currentPath();
            tool = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Select location of Lumaforge"),
                                                current, QStringLiteral("Executable Files (*)"));
            QDir::setCurrent(current);
            if (tool.isEmpty())
                return;
        }
        m_data->SetPathTexToolGUI(tool.toUtf8().toStdString());
    }

    // The path is the tool's one argument; no shell reads it.
    StartTool(tool, path, m_pMainWindow);
}

int KalmirController::TextureToolsWatched()
{
    return ToolProcesses()->children().size();
}

void KalmirController::OnOpenLumaforge()
{
    const QTreeWidgetItem* item = m_pContainerTreePanel ? m_pContainerTreePanel->currentItem() : nullptr;
    if (item)
        OpenInLumaforge(item->data(0, c_pathRole).toString());
}

bool KalmirController::CheckLumaforge(const QTreeWidgetItem* item)
{
    if (!IsFile(Utf8(m_data->GetPathTexToolGUI())))
        return false;
    const std::shared_ptr<CTextureManager> textures = GetTextureManager();
    if (!textures || !item)
        return false;
    const CTexture* texture = textures->Find(Name(item->data(0, c_nameRole).toString()));
    return texture && !texture->IsRenderTexture();
}

bool KalmirController::CheckTexViewer(const QTreeWidgetItem* item)
{
    if (!item)
        return false;
    const std::shared_ptr<CTextureManager> textures = GetTextureManager();
    if (!textures)
        return false;
    const CTexture* texture = textures->Find(Name(item->data(0, c_nameRole).toString()));
    return texture && (texture->GetFlags() & c_cubeMapFlag) == 0;
}

void KalmirController::OnOpenTextureViewer()
{
    const QTreeWidgetItem* item = m_pContainerTreePanel ? m_pContainerTreePanel->currentItem() : nullptr;
    if (!item)
        return;
    const std::shared_ptr<CTextureManager> textures = GetTextureManager();
    // The row keeps the name the texture manager holds the texture by; its text may be shorter.
    OpenInTextureViewer(textures ? textures->Find(Name(item->data(0, c_nameRole).toString())) : nullptr);
}

void KalmirController::OpenInTextureViewer(const CTexture* texture)
{
    // The viewer draws the view's GL textures: without the view there is nothing to draw.
    if (!texture || !m_pScenePanel)
        return;
    const QString key = Utf8(texture->GetFilename());
    QPointer<TextureViewerDialog>& viewer = m_textureViewers[key];
    if (!viewer)
    {
        viewer = new TextureViewerDialog(texture, m_pScenePanel, m_pMainWindow);
        connect(viewer.data(), &QDialog::finished, this, &KalmirController::OnTextureViewerClosed);
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

void KalmirController::OnTextureViewerClosed()
{
    QObject* from = sender();
    if (!from || qstrcmp(from->metaObject()->className(), "TextureViewerDialog") != 0)
        return;
    auto* viewer = static_cast<TextureViewerDialog*>(from);
    const auto entry = m_textureViewers.find(Utf8(viewer->TextureName()));
    if (entry != m_textureViewers.end() && entry->second == viewer)
        m_textureViewers.erase(entry);
    // The next request for the texture makes a new viewer: a closed one would only pile up,
    // hidden, with its GL widget, until the window goes.
    viewer->deleteLater();
}

void KalmirController::DeleteTextureViewers()
{
    // Taken out of the table first: deleting a viewer may close it, which looks it up again.
    std::map<QString, QPointer<TextureViewerDialog>> viewers;
    viewers.swap(m_textureViewers);
    for (auto& [name, viewer] : viewers)
        delete viewer.data();
}

void KalmirController::RefreshTextureViewers()
{
    for (auto& [name, viewer] : m_textureViewers)
        if (viewer)
            viewer->OnRefresh();
}

TextureViewerDialog* KalmirController::TextureViewer(const QString& fileName) const
{
    const auto entry = m_textureViewers.find(fileName);
    return entry == m_textureViewers.end() ? nullptr : entry->second.data();
}
