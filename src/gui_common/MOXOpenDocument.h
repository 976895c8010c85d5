#pragma once

#include <QtCore/QString>
#include <string>

class MOXPreferences;
class QWidget;

/** Folder of the running application bundle (see MOXApplicationBundlePath). */
void OpenDocsRunnablePath(QString& out);

/**
 * Opens a documentation file with the desktop's document opener. The
 * constructor does all the work: it tries the path remembered under
 * "OpenDocs/<key>", the bundle's resource folder and `folder`, and then asks
 * the user to locate the file, remembering a located file that opened. When
 * the file is found but the opener itself cannot be started, it says so,
 * naming the opener and the file, instead of asking for a file it has.
 *
 * A started opener is watched without waiting for it: when it ends in failure
 * (an exit status other than 0, or killed), a box over the parent names the
 * opener, its last words (a bounded tail of its output) and the file. One that
 * keeps running is neither waited for nor stopped, and outlives this object.
 */
class MOXOpenDocument
{
public:
    MOXOpenDocument(QWidget* parent, MOXPreferences& prefs, const std::string& fileName,
                    const std::string& folder, const std::string& key);

    /**
     * Starts the opener on `path` (an existing file), passing the path as one
     * argument that no shell interprets, and returns without waiting for it.
     * True when the opener was started (its failure later is said in a box of
     * its own); false for a missing file, and for an existing one whose opener
     * could not be started (openerFailed() then tells).
     */
    bool openDocs(const std::string& path);
    /** Whether the last openDocs found its file but could not start the opener. */
    bool openerFailed() const { return m_openerFailed; }

    /**
     * How many openers started here are still watched: their end has not yet
     * been seen (a failure is said as it is seen).
     */
    static int runningOpeners();

    /** The first readable file in `folder` matching `nameFilter`, by name ignoring case. */
    bool tryOpen(std::string& found, const std::string& folder, const std::string& nameFilter);

private:
    /** Tells the user that the opener could not be started for `path`. */
    void ReportOpenerFailure(const std::string& path);

    QWidget* m_parent;
    MOXPreferences& m_prefs;
    bool m_openerFailed = false;
};
