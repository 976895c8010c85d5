#pragma once

#include <QString>

namespace CompilerWisdom
{

/// Sets the folder in which compiles create their private working folders.
/// The editor's compiler settings hand their temporary-folder value here; it
/// may be set from any thread while compiles run.
void setTempDirectory(const QString& folder);

/// The folder set above, or the system temporary folder when none (or an
/// empty text) was set.
QString tempDirectory();

} // namespace CompilerWisdom
