#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>

#include <bitset>

class QPlainTextEdit;

/** Options of one find or replace request; the bit values below. */
using FindOptFlags = std::bitset<9>;

/** The bit values of FindOptFlags, shared by every user of the set. */
enum EFindOption : unsigned long
{
    eFindForward = 1,
    eFindBackward = 2,
    eFindInSelection = 4,
    eFindMatchCase = 8,
    eFindWholeWord = 16,
    eFindWrapAround = 32,
    eFindTextual = 64,
    eFindRegularExpression = 128,
    eFindQuick = 256, ///< collect every match instead of moving to one
};

inline bool HasOption(const FindOptFlags& options, EFindOption option)
{
    return (options & FindOptFlags(option)).any();
}

/**
 * What the find and replace dialog searches in: the delegate hands it the
 * editor to search and shows the match highlights. It must outlive the dialog.
 */
class IFindReplaceDelagte
{
public:
    /** Shows these match highlights in the target editor. */
    virtual void SetExtraSelection(const QList<QTextEdit::ExtraSelection>& selections) = 0;
    virtual void ClearExtraSelection() = 0;
    /** The editor to search in, or null when there is none. */
    virtual QPlainTextEdit* RequestTarget() = 0;
    /** The character format of a match highlight. */
    virtual QTextCharFormat RequestResultFormat() = 0;
    /** Text to preset in the find field; empty for none. */
    virtual QString InitialQuery() = 0;
    /** Whether the replace buttons are enabled. */
    virtual bool CanReplace() = 0;
    /** Receives every text the dialog searches for. */
    virtual void ProcessText(const QString& text) { Q_UNUSED(text); }
    /** Shows these match highlights, made in target's document, in target: a search goes on in
     *  the editor it began in when another comes to the front. By default they are shown only
     *  while target is the one RequestTarget() gives. */
    virtual void SetExtraSelectionOf(QPlainTextEdit& target, const QList<QTextEdit::ExtraSelection>& selections)
    {
        if (RequestTarget() == &target)
            SetExtraSelection(selections);
    }
};

Q_DECLARE_METATYPE(FindOptFlags)
