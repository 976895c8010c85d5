#include "app/TextChanges.h"

#include <QTextDocument>

namespace
{
const char* const c_counterName = "moxTextChanges";
} // namespace

CTextChanges& CTextChanges::Of(QTextDocument& document)
{
    if (auto* counter = document.findChild<CTextChanges*>(QLatin1String(c_counterName), Qt::FindDirectChildrenOnly))
        return *counter;
    return *new CTextChanges(document);
}

CTextChanges::CTextChanges(QTextDocument& document) : QObject(&document), m_end(&document)
{
    setObjectName(QLatin1String(c_counterName));
    m_end.movePosition(QTextCursor::End);
    // A length that changed is a change of characters whatever else came with it.
    connect(&document, &QTextDocument::contentsChange, this,
            [this](int, int removed, int added)
            {
                if (removed != added)
                    ++m_count;
                // Text put back at the end cursor's own place (Undo of a selection made from the
                // end backwards and removed) leaves it where it stood: back at the end, a later
                // change of as many characters before it still moves it.
                if (!m_end.atEnd())
                    m_end.movePosition(QTextCursor::End);
            });
    // Only an insertion or removal of characters moves a cursor: one replaced by as many others
    // moves the end one away and back, a format change moves none.
    connect(&document, &QTextDocument::cursorPositionChanged, this, [this](const QTextCursor&) { ++m_count; });
}
