#pragma once

#include <QImage>

#include <cstdint>
#include <string>

/**
 * Reads an ordinary image file (PNG, JPEG, BMP and the other formats Qt reads) as a load by name
 * does: the reader of the file's suffix first, then whichever reader knows the contents. The file
 * is read only when it is a regular file: a folder, pipe or device under the name is refused at
 * once, never waited on (toolkit/MOXTRegularFile.h), and so is a file larger than every texture
 * file may be (moxtexture::CMOXTexture::FileSizeLimit(), what Qt's readers take), before a byte of
 * it is read. False when there is no image; *error
 * (when given) is then 0 for bytes no reader took, or the reason MOXTReadRegularFile gives
 * (c_iMOXTFileTooLarge with the file's size in *size, when given).
 */
bool ReadImageFile(const std::string& path, QImage& image, int* error = nullptr, uint64_t* size = nullptr);
