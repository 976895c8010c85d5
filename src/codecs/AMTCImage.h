#pragma once

#include <cstdint>

/// Largest width and height of an AMTC working image (the size of its row table).
constexpr uint32_t AMTC_MAX_IMAGE_DIM = 16384;

/// The AMTC engine's working image: one allocation holding this record and its
/// pixels (4 bytes each: red, green, blue, alpha), released as a whole with
/// FreeImage.
struct AMTCImage
{
    uint32_t AllocWidth;  ///< max(width, 8)
    uint32_t AllocHeight; ///< max(height, 8)
    uint32_t Width;       ///< width in use
    uint32_t Height;      ///< height in use
    /// Row y points to the AllocWidth pixels of row y; null from AllocHeight on.
    unsigned char* Rows[AMTC_MAX_IMAGE_DIM];
};

/// Makes a working image of width x height pixels (not cleared). Prints
/// "Failed to allocate a W*H image" on standard error and returns null when
/// either size exceeds AMTC_MAX_IMAGE_DIM or memory runs out.
AMTCImage* NewImage(uint32_t width, uint32_t height);

/// Releases an image made by NewImage; null is ignored.
void FreeImage(AMTCImage* image);
