#pragma once

#include "toolkit/MOXTKernelPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <deque>
#include <map>
#include <string>
#include <vector>

class MOXPreferences;
class QMenu;

/** Dynamic property of a menu action that names a recent file (its full path). */
extern const char* const g_recentFileProperty;

/** A path shortened for menu texts: paths of 46 characters or more lose their middle. */
QString trimPath(QString path);

/**
 * The recently used files of one list, newest first, kept in a preferences
 * store under "<prefix>/Recent files" (each file's optional bookmark under
 * "<prefix>/<FNV-1 of the path>"), shown as numbered actions in menus.
 * Every operation reads the list from the store and writes it back.
 *
 * One file is one entry, listed by the name it was added by last; the other
 * names it was added by (a link to it, the file behind a link) are kept with
 * it under "<prefix>/Recent file names" (each entry with others: its listed
 * path, their number, then the names, newest first), and what each name of such
 * an entry led to when it joined it under "<prefix>/Recent file targets" (each
 * such entry: its listed path, the number of names told, then for each the name,
 * the file as the kernel resolved it, its device and its inode). A name is the
 * entry's only while it leads to that file: by the same resolved name (the file
 * replaced by a save that renamed over it) or the same device and inode (a hard
 * link, a folder renamed); a name stored without what it led to is taken as it
 * is. With eExistingFilesOnly an entry whose listed name no longer leads to its
 * file is listed by the newest of its other names that still does, and goes
 * only when none does.
 */
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    enum EFlags
    {
        /** Only files that exist are listed: tested when adding and when a menu is refreshed. */
        eExistingFilesOnly = 2
    };

    RecentFiles(MOXPreferences& prefs, const unsigned int& flags, const std::string& prefix,
                const unsigned int& maxFiles);
    ~RecentFiles() override;

    void setFlags(const unsigned int& flags);
    unsigned int getFlags() const;
    void setMaxFileNo(const unsigned int& n);
    /** Appends the stored list to `out`; returns the store's result. */
    int getFiles(std::deque<std::string>& out);

    /** Appends the list's separator, its actions and "Clear recent files" to the menu. */
    void addToMenu(QMenu* menu);
    /** Makes the menu's recent-file actions match the stored list. */
    void updateRecentFiles(QMenu* menu);

public slots:
    void refresh();
    void clear();
    void addFile(QString newFile, QByteArray data = QByteArray());
    void removeFile(int index);

signals:
    void triggered(QString path, QByteArray data = QByteArray());
    /** The list could not be stored: a sentence naming the store file and the system's
     *  reason. Said once for a run of failed saves; a save that works again re-arms it. */
    void saveFailed(QString message);

protected slots:
    void fileSelected();

private:
    /** A name of an entry and the file it led to when it joined the entry (ledTo.found false
     *  where that is not known: stored so by an older run, or leading nowhere then). */
    struct SName
    {
        std::string name;
        SMOXTFileIdentity ledTo;
    };
    /** Each listed path's names: the listed one first, then its others, newest first. */
    using Names = std::map<std::string, std::vector<SName>>;

    std::string bookmarkKey(const std::string& path) const;
    /** The names of the entries of list as stored (an entry without others: its own alone). */
    Names readNames(const std::deque<std::string>& list);
    /** Lists each entry by its newest name that leads to its file, drops one that has none and
     *  one that lists the file of an entry above it (its names go to that entry); stores the
     *  list when it changed. */
    void keepExistingFiles(std::deque<std::string>& list);
    /** Stores the list and the names of its entries (the others dropped), then saves. */
    void writeList(const std::deque<std::string>& list, const Names& names);
    /** Saves the store; a failure is reported through saveFailed. */
    void save();

    unsigned int m_maxFiles;
    MOXPreferences* m_prefs;
    std::string m_keyPrefix;
    std::string m_listKey;
    std::string m_namesKey;
    std::string m_targetsKey;
    unsigned int m_flags;
    bool m_failureReported = false;
};
