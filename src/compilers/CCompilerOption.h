#pragma once

#include <QString>
#include <QStringList>

/// Descriptor of one option a compile request may carry for a configuration.
struct CCompilerOption
{
    enum Kind : qint32
    {
        Switch = 0,
        Text = 2,
        Path = 3
    };

    qint32 kind = Switch;
    QString label; ///< display text, e.g. "Enable profiling"
    QString key;   ///< key in CompileInputData::options, e.g. "profile"
    QStringList choices;
};
