// A compiler's or the effect parser's log, whatever it holds, becomes task-list rows: one row per
// non-blank line of an effect-parser log (banners dropped) and per line of an HLSL-style log, each
// with a line that is positive or none (an HLSL-style "(0)" kept), and the source text of its own line.
#include "panels/TaskListParse.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

void CheckRows(const QVector<TaskListItem>& rows, const QString& file, int lowest)
{
    for (const TaskListItem& row : rows)
    {
        Check(row.lineNumber == -1 || row.lineNumber >= lowest);
        Check(row.filePath == file);
        Check(!row.sourceText.contains(QLatin1Char('\n')));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString log = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString file = QStringLiteral("shader.fx");
    const QVector<TaskListItem> jex = TaskListParse::ParseJEXLog(log, file);
    Check(jex.size() <= TaskListParse::SplitLines(log).size());
    CheckRows(jex, file, 1);
    // An HLSL-style log's "(0)" is kept as it stands.
    CheckRows(TaskListParse::ParseMSFXLog(log, file), file, 0);
    return 0;
}
