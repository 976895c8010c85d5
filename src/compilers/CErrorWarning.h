#pragma once

#include <QString>

/// Structured diagnostic; kept for the result layout, filled by nothing yet.
struct CErrorWarning
{
    qint32 number = 0;
    QString message;
    qint64 extra = 0;
};
