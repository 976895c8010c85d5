/*
 * One mutex guards the list that Add fills and Take empties by swapping, so Add can return true
 * again.
 */
#include "app/SaveNotes.h"

bool CSaveNotes::Add(const QString& note)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_notes.size() >= MaxKept)
        return false;
    m_notes.append(note);
    return m_notes.size() == 1;
}

QStringList CSaveNotes::Take()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    QStringList taken;
    taken.swap(m_notes);
    return taken;
}
