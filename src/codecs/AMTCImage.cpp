/*
 * Builds and releases a working image as one heap block: the record with its row table comes first
 * and the pixels follow directly behind it.
 */
#include "codecs/AMTCImage.h"

#include "codecs/AMTCUtilities.h"

#include <cstdio>
#include <cstdlib>

AMTCImage* NewImage(uint32_t width, uint32_t height)
{
    void* block = nullptr;
    if (width <= AMTC_MAX_IMAGE_DIM && height <= AMTC_MAX_IMAGE_DIM)
    {
        // Only the allocation is padded; a 5 x 3 image gets 8 x 8 pixels (256 bytes) while Width
        // and Height stay 5 and 3.
        const uint32_t allocWidth = width < 8 ? 8 : width;
        const uint32_t allocHeight = height < 8 ? 8 : height;
        block = std::malloc(sizeof(AMTCImage) + size_t(allocWidth) * allocHeight * 4);
        if (block != nullptr)
        {
            AMTCImage* image = static_cast<AMTCImage*>(block);
            image->AllocWidth = allocWidth;
            image->AllocHeight = allocHeight;
            image->Width = width;
            image->Height = height;
            unsigned char* pixels = static_cast<unsigned char*>(block) + sizeof(AMTCImage);
            // malloc leaves the table undefined, so all of it is written.
            for (uint32_t y = 0; y < AMTC_MAX_IMAGE_DIM; ++y)
                image->Rows[y] = y < allocHeight ? pixels + size_t(y) * allocWidth * 4 : nullptr;
            return image;
        }
    }
    fprintf_flush(stderr, "Failed to allocate a %ld*%ld image\n", long(width), long(height));
    return nullptr;
}

void FreeImage(AMTCImage* image)
{
    std::free(image);
}
