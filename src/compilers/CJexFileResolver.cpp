#include "compilers/CJexFileResolver.h"

#include "toolkit/MOXTKernelPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// The line as the effect parser sees it: carriage returns at both ends
// dropped, cut at "//", tabs as blanks, runs of blanks collapsed, trimmed.
QByteArray reducedLine(QByteArray line)
{
    while (line.startsWith('\r'))
        line.remove(0, 1);
    while (line.endsWith('\r'))
        line.chop(1);
    const int comment = line.indexOf("//");
    if (comment >= 0)
        line.truncate(comment);
    line.replace('\t', ' ');
    return line.simplified();
}

// Whether the parser reads `path` back unchanged from the end of a line.
bool lineCarries(const QByteArray& path)
{
    return !path.contains("  ") && !path.contains('\t') && !path.contains("//") && !path.contains('\r') &&
           !path.contains('\n') && !path.endsWith(' ');
}

// The folder made absolute against the current folder, ending in '/', never tidied as text
// (QDir's absolute paths are: ".." after a folder link would then name another folder).
QString kernelFolder(const QString& directory)
{
    QString folder = QDir::isRelativePath(directory)
                         ? QFile::decodeName(MOXTKernelPath(QFile::encodeName(directory).toStdString()).c_str())
                         : directory;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool isShaderSection(const QByteArray& tag)
{
    return tag == "[VERTEXSHADER]" || tag == "[FRAGMENTSHADER]";
}

} // namespace

CJexFileResolver::FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray CJexFileResolver::FolderHandle::open(const QString& directory)
{
    if (m_fd < 0)
        m_fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return QByteArray();
    // The kernel follows this link to the folder itself, whatever its name.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(m_fd);
    return QFileInfo(QString::fromLatin1(path)).isDir() ? path : QByteArray();
}

QByteArray CJexFileResolver::resolve(const QByteArray& text, const QString& directory, FolderHandle* handle)
{
    if (directory.isEmpty())
        return text;
    const QString base = kernelFolder(directory);
    QList<QByteArray> lines = text.split('\n');

    QByteArray endTag;     // end tag of the section being read, empty outside sections
    bool inShader = false; // inside a vertex or fragment shader section
    bool inCode = false;   // inside its code block
    QByteArray openFolder; // the folder reached through `handle`, once needed
    for (QByteArray& line : lines)
    {
        const QByteArray reduced = reducedLine(line);
        if (endTag.isEmpty())
        {
            if (reduced.startsWith('[') && reduced.endsWith(']') && reduced.size() > 2)
            {
                endTag = "[/" + reduced.mid(1);
                inShader = isShaderSection(reduced);
                inCode = false;
            }
            continue;
        }
        if (reduced == endTag)
        {
            endTag.clear();
            inShader = inCode = false;
            continue;
        }
        if (!inShader)
            continue;
        if (inCode)
        {
            inCode = reduced != "[/GLSL_CODE]";
            continue;
        }
        if (reduced == "[GLSL_CODE]")
        {
            inCode = true;
            continue;
        }
        const int space = reduced.indexOf(' ');
        const QByteArray keyword = reduced.left(space);
        if (space < 0 || (keyword != "FILE" && keyword != "BINARYFILE"))
            continue;
        const QByteArray nameBytes = reduced.mid(space + 1);
        const QString name = QString::fromUtf8(nameBytes);
        if (!QDir::isRelativePath(name))
            continue;
        // The name is kept as the kernel opens it from the effect's folder, as the effect's own
        // load does: "lib/../common" after a folder link "lib" is "common" beside the folder the
        // link leads to, which a text tidy would lose.
        const QString joined = base + name;
        if (!QFileInfo(joined).isFile())
            continue;
        QByteArray path = joined.toUtf8();
        // The parser would see a path with a line feed, blank runs, tabs or "//"
        // differently: such a folder is reached through the open handle, and
        // without one the entry stays as written.
        if (!lineCarries(path))
        {
            if (handle && openFolder.isEmpty())
                openFolder = handle->open(directory);
            if (openFolder.isEmpty())
                continue;
            path = openFolder + '/' + nameBytes;
        }
        line = keyword + ' ' + path;
    }
    return lines.join('\n');
}
