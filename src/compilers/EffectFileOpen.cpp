// The effect reader reads its files through the toolkit's open, so an effect file a save in
// place left torn is read whole, as every other file the program reads.
#include "effectreader/RegularFileHook.h"
#include "toolkit/MOXTRegularFile.h"

namespace
{

const bool kInstalled = (mox::SetRegularFileOpener(&MOXTOpenRegularFile), true);

} // namespace

/// Named by the library's link options, so that every program that links it keeps this file and
/// with it the installation of the open.
extern "C" const int mox_compilers_effect_file_open = kInstalled ? 1 : 0;
