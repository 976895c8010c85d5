/*
 * Sorts the program's arguments in one pass into screenshot request, start-up file and leftovers;
 * a later match overwrites an earlier one.
 */
#include "app/KalmirCommandLine.h"

#include <QFile>
#include <QFileInfo>

SKalmirCommandLine ParseKalmirCommandLine(const QStringList& arguments)
{
    static const QString c_screenshotOption = QStringLiteral("--screenshot=");
    SKalmirCommandLine result;
    for (int i = 1; i < arguments.size(); ++i)
    {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(c_screenshotOption, Qt::CaseSensitive))
        {
            result.screenshotFileName = argument.mid(c_screenshotOption.size());
            result.screenshot = true;
            continue;
        }
        // Only the part after the last dot counts: "a.kiv.bak" gives "bak" and is listed as
        // ignored.
        const QString suffix = QFileInfo(argument).suffix().toLower();
        if (QFile::exists(argument) && (suffix == QLatin1String("kiv") || suffix == QLatin1String("dae")))
            result.startupFile = argument;
        else
            result.ignored.append(argument);
    }
    return result;
}
