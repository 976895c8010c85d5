#pragma once

#include <QList>
#include <QString>

class ICompilerConfiguration;

namespace CompilerWisdom
{

/// The compiler configurations the application offers, in fixed order:
/// "Talvora Mk1", "Talvora Mk1b", "Talvora Tarsk". Built before the program's
/// entry runs and released at exit. Never compile with an entry itself: take a
/// copy with getInstance() and hand that to the compile pipeline.
const QList<const ICompilerConfiguration*>& availableCompilers();

/// The compiler path the editor's compiles send as "customPath" for a saved
/// choice of the list above: the entry's own executable (quoted) for an index
/// in the list, customPath for the index just past it ("Custom Compiler"), and
/// nothing for any other index, whose compiles run the fallback entry's own.
QString chosenCompilerPath(int storedIndex, const QString& customPath);

} // namespace CompilerWisdom
