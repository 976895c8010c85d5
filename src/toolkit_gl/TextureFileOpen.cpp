// The texture library reads its files through the toolkit's open, so a texture file a save in
// place left torn is read whole, as every other file the program reads.
#include "texture/RegularFileHook.h"
#include "toolkit/MOXTRegularFile.h"

namespace
{

const bool kInstalled = (moxtexture::SetRegularFileOpener(&MOXTOpenRegularFile), true);

} // namespace

/// Named by the library's link options, so that every program that links it keeps this file and
/// with it the installation of the open.
extern "C" const int mox_toolkit_gl_texture_file_open = kInstalled ? 1 : 0;
