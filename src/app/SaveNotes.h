#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

/**
 * The notes of files a clean-up put back after a save cut short (or could not), waiting for the
 * window: the clean-up may run on any thread and before the window exists, the window shows
 * them on the GUI thread once it can. Each note is taken once. At most MaxKept wait; later ones
 * are dropped until the window takes them.
 */
class CSaveNotes
{
public:
    static constexpr int MaxKept = 64;

    /** Keeps note; any thread. True when it is the first waiting: the window should be asked
     *  to take them (later ones ride on that request). */
    bool Add(const QString& note);
    /** Every waiting note, in their order, and none waits after. */
    QStringList Take();

private:
    std::mutex m_mutex;
    QStringList m_notes;
};
