#pragma once

// The window walk's model of the editor's commands that edit as one step: Comment Selection and
// Uncomment Selection over whole lines, and Replace All; where a caret the document holds goes
// through each; and the count of the roads the walk took.

#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace walkedits
{
// Where the caret and the selection's anchor stand, as plain numbers.
struct SPlace
{
    int caret = 0;
    int anchor = 0;
    bool operator==(const SPlace& other) const { return caret == other.caret && anchor == other.anchor; }
};

// A text edited by a command: the new text and, for each place in the old text, where a cursor
// there ends up (text put in at a cursor's place pushes it on; text taken away around it leaves
// it at the start of what went).
struct SEdited
{
    QString text;
    std::vector<std::pair<int, int>> inserted; // position in the old text, length
    std::vector<std::pair<int, int>> removed;  // position in the old text, length

    int Moved(int at) const
    {
        int shift = 0;
        for (const auto& [position, length] : inserted)
            if (position <= at)
                shift += length;
        for (const auto& [position, length] : removed)
        {
            if (at >= position + length)
                shift -= length;
            else if (at > position)
                shift -= at - position;
        }
        return at + shift;
    }
    SPlace Moved(SPlace place) const { return {Moved(place.caret), Moved(place.anchor)}; }
};

// The starts of the lines a selection from `start` to `end` (start < end, over more than one
// line) covers: each line from the one holding `start` whose start lies before `end`.
inline std::vector<int> CoveredLineStarts(const QString& text, int start, int end)
{
    std::vector<int> starts;
    // (lastIndexOf from -1 would search from the text's end.)
    int line = start == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), start - 1) + 1;
    while (line < end || starts.empty())
    {
        starts.push_back(line);
        const int next = text.indexOf(QLatin1Char('\n'), line);
        if (next < 0)
            break;
        line = next + 1;
    }
    return starts;
}

// Comment Selection over several lines: "//" before each line covered.
inline SEdited CommentLines(const QString& text, int start, int end)
{
    SEdited edited;
    edited.text = text;
    const std::vector<int> starts = CoveredLineStarts(text, start, end);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
    {
        edited.text.insert(*it, QStringLiteral("//"));
        edited.inserted.push_back({*it, 2});
    }
    return edited;
}

// Uncomment Selection over several lines: each line covered whose text begins with "//" loses
// those two characters, and no other.
inline SEdited UncommentLines(const QString& text, int start, int end)
{
    SEdited edited;
    edited.text = text;
    const std::vector<int> starts = CoveredLineStarts(text, start, end);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        if (text.mid(*it, 2) == QLatin1String("//"))
        {
            edited.text.remove(*it, 2);
            edited.removed.push_back({*it, 2});
        }
    return edited;
}

inline bool WordLetter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Replace All of a plain text, first to last, each match not overlapping the one before; with
// Match whole word, a match with a letter, digit or '_' right before or after it is none.
inline SEdited ReplaceAll(const QString& text, const QString& what, const QString& with, bool matchCase, bool whole)
{
    SEdited edited;
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int from = 0;
    std::vector<int> matches;
    for (int at = text.indexOf(what, from, sensitivity); at >= 0; at = text.indexOf(what, from, sensitivity))
    {
        const bool bounded = !whole || ((at == 0 || !WordLetter(text[at - 1])) &&
                                        (at + what.size() >= text.size() || !WordLetter(text[at + what.size()])));
        if (bounded)
        {
            matches.push_back(at);
            from = at + what.size();
        }
        else
            from = at + 1;
    }
    edited.text = text;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
    {
        edited.text.replace(*it, what.size(), with);
        edited.removed.push_back({*it, what.size()});
        // Put in where the match began: a cursor at the match or in it goes past the new text.
        edited.inserted.push_back({*it, with.size()});
    }
    return edited;
}

// How many times the walk took each command by each of its roads.
class CRoads
{
public:
    void Took(const std::string& command, const std::string& road) { ++m_taken[command + ": " + road]; }
    void Print(const char* title) const
    {
        std::printf("%s\n", title);
        for (const auto& [road, times] : m_taken)
            std::printf("  %6d  %s\n", times, road.c_str());
        std::fflush(stdout);
    }

private:
    std::map<std::string, int> m_taken;
};
} // namespace walkedits
