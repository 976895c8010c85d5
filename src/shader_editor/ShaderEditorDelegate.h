#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

/**
 * What the tabbed shader editor asks of its host for dialogs and messages.
 * The editor never owns or deletes its delegate. Button codes are the
 * standard message-box ones: 0x800 Save, 0x800000 Discard, 0x400000 Cancel.
 */
class IShaderEditorDelegate
{
public:
    /** Asks whether to save a modified document before it closes; file is what
     * the question names (the tab's file, or an untitled tab's title), writable
     * tells whether Save can be offered. The editor has made that tab current
     * before it asks. Returns the pressed button. */
    virtual int DoModifiedDocumentRequest(const QString& file, bool writable) = 0;
    /** Runs a print dialog; returns its result. */
    virtual int DoPrintDialog(QPrinter* printer, bool hasSelection) = 0;
    /** Asks for a file to save to; false when cancelled. */
    virtual bool DoFileSaveAs(QString& path, const QString& suggested) = 0;
    /** Asks for files to open, appending them to paths; false when cancelled. */
    virtual bool DoFileOpen(QStringList& paths) = 0;
    /** Reports a file that could not be read, with the system's reason when known. */
    virtual void IOError(const QString& file, const QString& details) = 0;
    /** Reports a save that failed, with the system's reason. By default it
     * goes to IOError. */
    virtual void SaveError(const QString& file, const QString& reason);
    /**
     * Asks before a save writes something the user may not want: over a file
     * changed outside the program, or in another encoding than the file's.
     * The question says which in plain words; the editor has made the tab it
     * is about current. Returns 0x800 (Save) to write;
     * any other button leaves the file as it is. By default a message box asks.
     */
    virtual int DoSaveQuestion(const QString& file, const QString& question);
    /**
     * Runs ask, a question of the editor's current tab about its file, where the user sees that
     * tab: the host brings the editor forward and uncovers it while ask runs, and leaves its
     * windows as they were afterwards. By default ask just runs. Returns what ask returned.
     */
    virtual int AskAboutTab(const std::function<int()>& ask);

protected:
    ~IShaderEditorDelegate() = default;
};
