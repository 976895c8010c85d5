// What a menu shows of its entries: the text an action's text becomes, and the lines a menu
// paints.
#pragma once

#include "PaintedText.h"

#include <QMenu>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

/// The text a menu shows for an action's text: "&&" as "&", a lone "&" (marking the entry's key)
/// dropped.
inline QString MenuShownText(const QString& text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i)
    {
        if (text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        shown += text[i];
    }
    return shown;
}

/// The text menu paints, line by line from the top: the runs of one line (a key's mark splits
/// an entry into runs) joined from the left.
inline QStringList MenuPaintedLines(QMenu& menu)
{
    menu.ensurePolished();
    menu.adjustSize();
    std::vector<SPaintedRun> runs = CPaintedTextRecorder::Render(&menu);
    std::stable_sort(runs.begin(), runs.end(),
                     [](const SPaintedRun& a, const SPaintedRun& b)
                     { return a.box.center().y() < b.box.center().y(); });
    QStringList lines;
    std::vector<SPaintedRun> line;
    const auto flush = [&]
    {
        std::sort(line.begin(), line.end(),
                  [](const SPaintedRun& a, const SPaintedRun& b) { return a.box.left() < b.box.left(); });
        QString text;
        for (const SPaintedRun& run : line)
            text += run.text;
        if (!line.empty())
            lines << text;
        line.clear();
    };
    for (const SPaintedRun& run : runs)
    {
        if (!line.empty() && run.box.top() >= line.front().box.bottom())
            flush();
        line.push_back(run);
    }
    flush();
    return lines;
}
