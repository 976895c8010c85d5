// Uncomment Selection by its rule, on plain text, for the walks' models.
#pragma once

#include <QString>

#include <utility>

namespace WalkRules
{
// Moves a place of the text as the text control moves a cursor when `removed` characters at start
// give way to `added` ones.
inline void MoveWith(int& at, int start, int removed, int added)
{
    if (at >= start + removed)
        at -= removed;
    else if (at > start)
        at = start;
    if (at >= start && added > 0)
        at += added;
}

// The text with start-end uncommented. Within a line: a selection that begins with /* and ends
// with */ (four characters at least), or one that /* and */ stand right around, loses the two
// marks. Over several lines: each line from the selection's first on whose text begins with //
// loses those two characters, up to the line the selection ends in (not one it ends at the start
// of). sel (anchor, caret) moves with the marks taken out.
inline QString Uncommented(const QString& before, int start, int end, std::pair<int, int>& sel)
{
    QString text = before;
    auto lineStart = [&text](int at) { return at <= 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1; };
    auto remove = [&](int at)
    {
        text.remove(at, 2);
        MoveWith(sel.first, at, 2, 0);
        MoveWith(sel.second, at, 2, 0);
    };
    auto pair = [&text](int at, const char* mark) { return at >= 0 && text.mid(at, 2) == QLatin1String(mark); };
    if (lineStart(start) == lineStart(end))
    {
        if (pair(start, "/*") && pair(end - 2, "*/") && end - start >= 4)
        {
            remove(start);
            remove(end - 4);
        }
        else if (pair(start - 2, "/*") && pair(end, "*/"))
        {
            remove(start - 2);
            remove(end - 2);
        }
        return text;
    }
    for (int at = lineStart(start); at < end;)
    {
        if (pair(at, "//"))
        {
            remove(at);
            end -= 2;
        }
        const int next = text.indexOf(QLatin1Char('\n'), at);
        if (next < 0)
            break;
        at = next + 1;
    }
    return text;
}
} // namespace WalkRules
