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

bool IsQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// A quote that may open a quoted run: not inside a word ("can't" opens nothing).
int FirstOpeningQuote(const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
        if (IsQuote(text[i]) && (i == 0 || !IsWordCharacter(text[i - 1])))
            return i;
    return -1;
}

// Where "line" and its number stand in a message, and how the message goes on after them.
struct SLineMention
{
    int number = -1;
    // Led by a word ("on line 9", "at line 23"), not by the quote that ends a name
    // ("artists' line 2"), and followed by the end of the message, of its sentence, or by ": "
    // and the text the message quotes after its line: the message's own mention.
    bool own = false;
    // Followed by ": " and more: what follows is the effect file's text, not the message's.
    bool textFollows = false;
};

const QRegularExpression& LineWord()
{
    static const QRegularExpression re(QStringLiteral("\\bline\\s+(\\d+)"));
    return re;
}

SLineMention MentionAt(const QString& text, const QRegularExpressionMatch& m)
{
    SLineMention mention;
    mention.number = FirstNumberIn(m.captured(1));
    int before = m.capturedStart() - 1;
    while (before >= 0 && text[before].isSpace())
        --before;
    const bool ledByQuote = before >= 0 && IsQuote(text[before]);
    int after = m.capturedEnd(1);
    while (after < text.size() && text[after].isSpace())
        ++after;
    // Only what the messages write after their line ends it: nothing, "." or ":" and a blank.
    // "line 2.0/", "line 2.fsh" or "line 3, old" go on as a name does.
    const bool atEnd = after == text.size();
    const bool mark = !atEnd && (text[after] == QLatin1Char('.') || text[after] == QLatin1Char(':')) &&
                      (after + 1 == text.size() || text[after + 1].isSpace());
    mention.own = !ledByQuote && (atEnd || mark);
    mention.textFollows = mention.own && mark && text[after] == QLatin1Char(':') && after + 1 < text.size();
    return mention;
}

// The first mention of a line in text, quoted runs blanked; number -1 when there is none.
SLineMention FirstMention(const QString& text)
{
    const QString blanked = WithoutQuotedRuns(text);
    const QRegularExpressionMatch m = LineWord().match(blanked);
    return m.hasMatch() ? MentionAt(blanked, m) : SLineMention();
}

// Whether a quoted run holds what can only be the message's own line with the text it quotes
// after it ("... in [TEXTURES] on line 3: TEX 'a' b line 2"): the run ends before it.
bool HoldsMessageLine(const QString& run)
{
    for (QRegularExpressionMatchIterator it = LineWord().globalMatch(run); it.hasNext();)
        if (MentionAt(run, it.next()).textFollows)
            return true;
    return false;
}

// The message's line read with the first quoted run closed at the latest quote that can close
// it: a name may hold quotes of its own ("Kids' line 2.0/blue.fsh"), and the message names its
// line after the name. -1 when no reading gives the message a line of its own. Only the last
// closing quotes are tried, so a line of many quotes costs a bounded number of passes.
int LineAfterQuotedName(const QString& line)
{
    const int open = FirstOpeningQuote(line);
    if (open < 0)
        return -1;
    // A shader file's name may hold anything, "on line 2: b" too ("a' on line 2: b/blue.fsh"),
    // while what the message says after it (the section, its line, the reason) holds no quote:
    // the name runs to the last quote that can close it.
    const bool nameRuns = line.startsWith(QLatin1String("Error loading file '"));
    constexpr int c_closesTried = 32;
    QVector<int> closes;
    for (int i = line.size() - 1; i > open && closes.size() < c_closesTried; --i)
        if (line[i] == line[open] && (i + 1 == line.size() || !IsWordCharacter(line[i + 1])))
            closes.append(i);
    for (const int close : closes)
    {
        const SLineMention first = FirstMention(line.mid(close + 1));
        if (first.own && first.number >= 0 &&
            (nameRuns || !HoldsMessageLine(line.mid(open + 1, close - open - 1))))
            return first.number;
    }
    return -1;
}

// The line the message itself names ("on line 9", "at line 23"): "line" as a word and the number
// right after it, after any quoted name or text; -1 when it names none. A file the effect parser
// could not open is named unquoted and is no line of it ("/data/line 3/big.jex"), nor is a
// refused file's size ("the file is 4.00 MiB").
int NamedLine(const QString& line)
{
    if (line.startsWith(QLatin1String("Unable to open file ")))
        return -1;
    const int afterName = LineAfterQuotedName(line);
    if (afterName >= 0)
        return afterName;
    // No reading of the quotes gives the message a line of its own: the first mention that
    // ends a clause, else the first at all, outside the runs as the quotes first close them.
    const QString blanked = WithoutQuotedRuns(line);
    int first = -1;
    for (QRegularExpressionMatchIterator it = LineWord().globalMatch(blanked); it.hasNext();)
    {
        const SLineMention mention = MentionAt(blanked, it.next());
        if (mention.own)
            return mention.number;
        if (first < 0)
            first = mention.number;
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
    // The file's whole name stays: a name cut at a dot ("main.night.fsh" as "main.fsh") would
    // name another file of the same folder.
    const QString name = info.fileName();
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
    // Nothing shorter keeps the whole name: this is the shortest form.
    if (result.size() >= path.size())
        result = path;
    return result;
}
