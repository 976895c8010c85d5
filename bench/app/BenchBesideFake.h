#pragma once

// What the window benchmarks that run beside the compilers' recording fake share: the run of
// the benchmark program again from a folder where the fake takes the selected compiler's name
// (the program looks for its compilers beside itself), the compiler's time limit, and the
// KIV explorer's material rows.

#include "CompilerBesideProgram.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <unistd.h>

namespace benchbeside
{

/// The compiler's time limit, MOX_BENCH_LIMIT_MS (4,000 by default).
inline int LimitMs()
{
    const int limit = qEnvironmentVariableIntValue("MOX_BENCH_LIMIT_MS");
    return limit > 0 ? limit : 4000;
}

/// Makes the KIV explorer's row of the material the current one; false without one.
inline bool SelectMaterialRow(QWidget& window, unsigned material)
{
    const QDockWidget* dock = window.findChild<QDockWidget*>(QStringLiteral("KIV ExplorerDockWidget"));
    QTreeWidget* tree = dock ? dock->findChild<QTreeWidget*>() : nullptr;
    if (!tree)
        return false;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->type() == 1002 && (*it)->data(0, Qt::UserRole).toUInt() == material)
        {
            tree->setCurrentItem(*it);
            return true;
        }
    return false;
}

/// Runs this program again from a new folder (under the temporary folder, named after
/// prefix) where the fake (its path) takes the selected compiler's name; returns (true) only
/// in that run, which finds the folder in the variable besideVar. False, with the reason on
/// stderr, when the folder could not be made.
inline bool RunBesideTheFake(char** argv, const char* besideVar, const QString& prefix, const QString& fake)
{
    if (!qEnvironmentVariableIsEmpty(besideVar))
        return true;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    folder.setAutoRemove(false);
    const QString program = folder.filePath(QFileInfo(self).fileName());
    if (!folder.isValid() || !besideprogram::PlaceProgram(self, folder.path(), QFileInfo(self).fileName()) ||
        !besideprogram::PlaceProgram(fake, folder.path(), QString::fromLatin1(besideprogram::c_selectedCompiler)))
    {
        std::fprintf(stderr, "the benchmark could not be placed beside the compiler\n");
        return false;
    }
    qputenv(besideVar, QFile::encodeName(folder.path()));
    execv(QFile::encodeName(program).constData(), argv);
    std::perror("execv");
    return false;
}

/// In the run beside the fake: removes the folder it was started from, which holds only the
/// placed programs.
inline void RemoveFolderBesideTheFake(const char* besideVar)
{
    QDir(QString::fromLocal8Bit(qgetenv(besideVar))).removeRecursively();
}

} // namespace benchbeside
