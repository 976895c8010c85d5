#pragma once

namespace moxtexture
{

class CMOXTexture;

/// The reader of .basis files: fills texture from the length bytes of a whole
/// file and says whether it did; on false the texture must be left as it was.
/// The codec library, which the texture library does not link, installs it.
using BasisFileReader = bool (*)(CMOXTexture& texture, const unsigned char* data, unsigned long length);

/// Installs the reader that the file constructor uses for ".basis" files.
void SetBasisFileReader(BasisFileReader reader);
/// The installed reader, or null: ".basis" files then give the empty texture.
BasisFileReader GetBasisFileReader();

} // namespace moxtexture
