// What the benchmarks over many open shader tabs share: the files the tabs open, and the count
// of editor panels not yet deleted (closed tabs are freed a while after they close).
#pragma once

#include "shader_editor/ShaderEditPanel.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

// Writes `count` files holding `text` into the folder, named by `name` with %1 the file's
// index; their paths, or none when a file could not be written whole.
inline QStringList WriteShaderFiles(const QTemporaryDir& folder, const QString& name, const QByteArray& text,
                                    int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
    {
        const QString path = folder.filePath(name.arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        paths << path;
    }
    return paths;
}

inline int PanelsAlive()
{
    int panels = 0;
    for (QWidget* widget : QApplication::allWidgets())
        panels += qobject_cast<CShaderEditPanel*>(widget) != nullptr;
    return panels;
}
