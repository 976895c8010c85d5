#pragma once

#include <QObject>
#include <QTextCursor>

class QTextDocument;

/**
 * How often the characters of a document changed: typing, a paste, a replacement, undo and
 * redo, a text read in whole. A change of formats alone (the highlighter colouring it again, a
 * new font or zoom) is none, though it moves QTextDocument::revision() and is reported by
 * contentsChange, with as many characters removed as added, as a replacement of the same length
 * is. Cheap whatever the text's length: nothing of the text is kept or read. Told apart by a
 * cursor kept at the document's end, which every insertion or removal of characters moves and
 * no format change does.
 */
class CTextChanges : public QObject
{
    Q_OBJECT

public:
    /** The counter of document, made as its child at the first call. */
    static CTextChanges& Of(QTextDocument& document);

    /** Grows with every change of the characters; equal means the same characters. */
    quint64 Count() const { return m_count; }

private:
    explicit CTextChanges(QTextDocument& document);

    QTextCursor m_end;
    quint64 m_count = 0;
};
