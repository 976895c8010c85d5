#pragma once

#include <QList>

class ICompilerConfiguration;

namespace CompilerWisdom
{

/// The compiler configurations the application offers, in fixed order:
/// "Talvora Mk1", "Talvora Mk1b", "Talvora Tarsk". Built before the program's
/// entry runs and released at exit. Never compile with an entry itself: take a
/// copy with getInstance() and hand that to the compile pipeline.
const QList<const ICompilerConfiguration*>& availableCompilers();

} // namespace CompilerWisdom
