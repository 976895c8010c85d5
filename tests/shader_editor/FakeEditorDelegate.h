#pragma once

#include "shader_editor/ShaderEditorDelegate.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// A delegate that answers from scripted values and records every call.
class CFakeEditorDelegate : public IShaderEditorDelegate
{
public:
    static constexpr int Save = 0x800;
    static constexpr int Discard = 0x800000;
    static constexpr int Cancel = 0x400000;

    QList<int> answers;         // close prompt answers, first first
    QList<bool> promptWritable; // the argument of every close prompt
    QStringList promptFiles;    // the file every close prompt names
    std::function<void()> whenAsked; // runs as each close prompt is asked, before it answers
    QString saveAsPath;         // empty: the save dialog is cancelled
    QStringList suggestedNames; // the suggestion of every save dialog
    QStringList openPaths;      // chosen in the open dialog
    bool openCancelled = false;
    QList<QPair<QString, QString>> ioErrors;

    int DoModifiedDocumentRequest(const QString& file, bool writable) override
    {
        promptWritable << writable;
        promptFiles << file;
        if (whenAsked)
            whenAsked();
        return answers.isEmpty() ? Cancel : answers.takeFirst();
    }
    int DoPrintDialog(QPrinter*, bool) override { return 0; }
    bool DoFileSaveAs(QString& path, const QString& suggested) override
    {
        suggestedNames << suggested;
        path = saveAsPath;
        return !path.isEmpty();
    }
    bool DoFileOpen(QStringList& paths) override
    {
        if (openCancelled)
            return false;
        paths << openPaths;
        return true;
    }
    void IOError(const QString& file, const QString& details) override { ioErrors.append({file, details}); }
};
