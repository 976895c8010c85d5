#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <deque>
#include <string>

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
    std::string bookmarkKey(const std::string& path) const;
    void writeList(const std::deque<std::string>& list);
    /** Saves the store; a failure is reported through saveFailed. */
    void save();

    unsigned int m_maxFiles;
    MOXPreferences* m_prefs;
    std::string m_keyPrefix;
    std::string m_listKey;
    unsigned int m_flags;
    bool m_failureReported = false;
};
