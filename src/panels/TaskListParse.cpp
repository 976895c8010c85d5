#include "panels/TaskListParse.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{
const QRegularExpression& FirstNumber()
{
    static const QRegularExpression re(QStringLiteral("(\\d+).*"));
    return re;
}

// Value of the first run of digits in text; -1 when there is none or it does not fit an int.
int FirstNumberIn(const QString& text)
{
    const QRegularExpressionMatch m = FirstNumber().match(text);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int value = m.captured(1).toInt(&ok);
    return ok ? value : -1;
}

bool IsCompileBanner(const QString& line)
{
    return line.contains(QLatin1String("Vertex Shader compile error in file")) ||
           line.contains(QLatin1String("Fragment Shader compile error in file")) ||
           line.contains(QLatin1String("Compile failed."));
}

bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The text with every quoted run ('...' or "...") blanked: a quoted file name or the offending
// text a message quotes is not the message's own words. A quote inside a word ("can't") opens
// nothing, and a quote never closed blanks nothing.
QString WithoutQuotedRuns(QString text)
{
    for (int open = 0; open < text.size(); ++open)
    {
        const QChar quote = text[open];
        if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) ||
            (open > 0 && IsWordCharacter(text[open - 1])))
            continue;
        int close = open + 1;
        while (close < text.size() &&
               (text[close] != quote || (close + 1 < text.size() && IsWordCharacter(text[close + 1]))))
            ++close;
        if (close >= text.size())
            break;
        for (int i = open + 1; i < close; ++i)
            text[i] = QLatin1Char(' ');
        open = close;
    }
    return text;
}

// The line the message itself names ("on line 9", "at line 23"): "line" as a word and the number
// right after it, outside any quoted name or text; -1 when it names none. A file the effect parser
// could not open is named unquoted and is no line of it ("/data/line 3/big.jex"), nor is a
// refused file's size ("the file is 4.00 MiB").
// A quote inside a quoted name or text can end its run early ("'/data/artists' line 2/a.fsh'"), so
// the number that ends the message or its first clause ("on line 9", "on line 9: ...") is taken
// before one that only goes on ("line 2/a.fsh", "line 2 later").
int NamedLine(const QString& line)
{
    if (line.startsWith(QLatin1String("Unable to open file ")))
        return -1;
    static const QRegularExpression c_lineWord(QStringLiteral("\\bline\\s+(\\d+)(\\s*(?:[.:,;]|$))?"));
    int first = -1;
    QRegularExpressionMatchIterator lineWords = c_lineWord.globalMatch(WithoutQuotedRuns(line));
    while (lineWords.hasNext())
    {
        const QRegularExpressionMatch lineWord = lineWords.next();
        const int n = FirstNumberIn(lineWord.captured(1));
        if (lineWord.capturedLength(2) > 0 || lineWord.capturedEnd(1) == line.size())
            return n;
        if (first < 0)
            first = n;
    }
    return first;
}

TaskListItem ParseJEXLine(QString line, const QString& file)
{
    TaskListItem item;
    item.sourceText = line;
    item.filePath = file;

    const int named = NamedLine(line);
    if (named > 0)
        item.lineNumber = named;

    auto takeNumberAfter = [&](int skip) {
        const int n = FirstNumberIn(line.mid(skip));
        if (n > 0)
            item.lineNumber = n;
        return n;
    };
    if (line.startsWith(QLatin1String("ERROR: 0:")))
        takeNumberAfter(9);
    else if (line.startsWith(QLatin1String("WARNING: 0:")))
        takeNumberAfter(11);
    else if (line.startsWith(QLatin1Char('(')))
    {
        const int n = takeNumberAfter(1);
        const QString prefix = QLatin1Char('(') + QString::number(n) + QLatin1String(") : ");
        if (line.startsWith(prefix))
            line.remove(0, prefix.size());
    }

    struct SKindPrefix
    {
        const char* text;
        TaskListType::EType kind;
    };
    static const SKindPrefix c_prefixes[] = {
        {"WARNING: ", TaskListType::eWarning},
        {"ERROR: ", TaskListType::eError},
        {"error ", TaskListType::eError},
        {"warning ", TaskListType::eWarning},
    };
    item.description = line;
    item.kind = TaskListType::eError;
    for (const SKindPrefix& p : c_prefixes)
    {
        const QLatin1String prefix(p.text);
        if (line.startsWith(prefix))
        {
            item.description = line.mid(prefix.size());
            item.kind = p.kind;
            break;
        }
    }
    return item;
}

TaskListItem ParseMSFXLine(const QString& line, const QString& file)
{
    TaskListItem item;
    item.sourceText = line;
    item.filePath = file;
    item.kind = TaskListType::eError;

    if (!line.contains(file))
    {
        if (line.contains(QLatin1String("warning ")))
        {
            item.description = line.mid(8);
            item.kind = TaskListType::eWarning;
        }
        else if (line.contains(QLatin1String("error ")))
            item.description = line.mid(6);
        else
            item.description = line;
        return item;
    }

    const QString d = line.mid(file.size());
    item.description = d;
    if (!d.startsWith(QLatin1Char('(')))
        return item;

    static const QRegularExpression c_lineRef(QStringLiteral("\\((\\d+)\\): .*"));
    int n = -1;
    const QRegularExpressionMatch m = c_lineRef.match(d);
    if (m.hasMatch())
    {
        bool ok = false;
        n = m.captured(1).toInt(&ok);
        if (!ok)
            n = -1;
    }
    const QString rest = d.mid(1 + QString::number(n).size());
    if (rest.contains(QLatin1String("): ")))
    {
        item.description = rest.mid(3);
        item.lineNumber = n;
        if (item.description.contains(QLatin1String("error ")))
            item.description = item.description.mid(6);
        return item;
    }
    const int error = rest.indexOf(QLatin1String("error "));
    if (error > 0)
    {
        item.description = rest.mid(error + 6);
        item.lineNumber = n;
    }
    return item;
}
} // namespace

namespace TaskListParse
{
QStringList SplitLines(const QString& log)
{
    QStringList lines;
    for (const QStringRef& run : log.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append(run.trimmed().toString());
    return lines;
}

QVector<TaskListItem> ParseJEXLog(const QString& log, const QString& file)
{
    QVector<TaskListItem> items;
    for (const QString& line : SplitLines(log))
    {
        if (line.isEmpty() || IsCompileBanner(line))
            continue;
        items.append(ParseJEXLine(line, file));
    }
    return items;
}

QVector<TaskListItem> ParseMSFXLog(const QString& log, const QString& file)
{
    QVector<TaskListItem> items;
    for (const QString& line : SplitLines(log))
        items.append(ParseMSFXLine(line, file));
    return items;
}
} // namespace TaskListParse

QString ReduceLength(const QString& path)
{
    const QString sep = QDir::separator();
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    const QFileInfo info(path);
    const QString name = info.baseName() + QLatin1Char('.') + info.suffix();
    const QString folder = QDir::toNativeSeparators(info.path());

    const int first = folder.indexOf(sep);
    const int second = first >= 0 ? folder.indexOf(sep, first + 1) : -1;
    const int third = second >= 0 ? folder.indexOf(sep, second + 1) : -1;
    QString result;
    if (third > 0)
        result = root + QLatin1String("...") + folder.mid(third) + sep + name;
    else
        result = root + QLatin1String("...") + sep + name;

    if (result.size() >= path.size())
        result = QLatin1String("...") + sep + name;
    if (result.size() >= path.size())
        result = QLatin1String("...") + info.suffix();
    return result;
}
