#include "compilers/CJexFileResolver.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace
{

// The line as the effect parser sees it: carriage returns at both ends
// dropped, cut to its length limit and at "//", tabs as blanks, runs of
// blanks collapsed, trimmed.
QByteArray reducedLine(QByteArray line)
{
    while (line.startsWith('\r'))
        line.remove(0, 1);
    while (line.endsWith('\r'))
        line.chop(1);
    line.truncate(CJexFileResolver::c_maxLineLength);
    const int comment = line.indexOf("//");
    if (comment >= 0)
        line.truncate(comment);
    line.replace('\t', ' ');
    return line.simplified();
}

bool isShaderSection(const QByteArray& tag)
{
    return tag == "[VERTEXSHADER]" || tag == "[FRAGMENTSHADER]";
}

} // namespace

QByteArray CJexFileResolver::resolve(const QByteArray& text, const QString& directory)
{
    if (directory.isEmpty())
        return text;
    const QDir folder(directory);
    QList<QByteArray> lines = text.split('\n');

    QByteArray endTag;     // end tag of the section being read, empty outside sections
    bool inShader = false; // inside a vertex or fragment shader section
    bool inCode = false;   // inside its code block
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
        const QString name = QString::fromUtf8(reduced.mid(space + 1));
        if (!QDir::isRelativePath(name) || !QFileInfo(folder, name).isFile())
            continue;
        const QByteArray path = QDir::cleanPath(folder.absoluteFilePath(name)).toUtf8();
        const QByteArray rewritten = keyword + ' ' + path;
        // The parser would see a path with blank runs, tabs or "//" differently,
        // and cuts long lines; such entries stay as written.
        if (rewritten.size() > c_maxLineLength || path.contains("  ") || path.contains('\t') ||
            path.contains("//") || path.contains('\r'))
            continue;
        line = rewritten;
    }
    return lines.join('\n');
}
