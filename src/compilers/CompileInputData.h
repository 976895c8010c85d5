#pragma once

#include "compilers/CompilerWisdom.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>

/// One compile request: a single shader, or a whole effect file to be split.
struct CompileInputData
{
    qint64 id = 0;  ///< request identifier, carried unchanged into every result
    QString source; ///< shader text, or the whole effect for kinds 10 and 11
    CompilerWisdom::ShaderStage kind = CompilerWisdom::PlainText;
    QString directory;                ///< folder of the file the text came from (may be empty)
    QHash<QString, QVariant> options; ///< named option values for the configuration
};

Q_DECLARE_METATYPE(CompileInputData)
