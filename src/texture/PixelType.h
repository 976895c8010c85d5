#pragma once

#include "texture/LumakitEnums.h"

#include <cstdint>

namespace moxtexture
{

/// Maps a channel letter ("r", "g", "b", "a", "l", "i", "d", "s", "x") to its
/// channel name; any other character gives LCN_NoChannel.
LumakitChannelName charToChannelName(char letter);

/// The 64-bit pixel layout of a texture. Bytes 0-3 hold one channel letter per
/// position in storage order and bytes 4-7 the bit count of each position.
/// When bytes 4-7 are all zero the value is an enumerated format instead:
/// bytes 0-3 then hold a LumakitPixelFormat number.
class PixelType
{
public:
    PixelType() = default;
    PixelType(uint64_t value) : PixelTypeID(value) {}
    PixelType(LumakitPixelFormat format) : PixelTypeID(format) {}
    /// A letter format; unused positions take the letter 0 and 0 bits.
    PixelType(char c1, char c2, char c3, char c4, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4);

    /// Channel letter of position 0..3.
    char getChannelLetter(unsigned int position) const;
    /// Bit count of position 0..3.
    uint8_t getChannelBits(unsigned int position) const;
    /// The enumerated format number (meaningful when isCompressed()).
    uint32_t getLowBits() const { return static_cast<uint32_t>(PixelTypeID); }

    /// True for an enumerated format, whether or not its data are block-compressed.
    bool isCompressed() const { return (PixelTypeID >> 32) == 0; }
    unsigned int getNumChannels() const;
    /// Sum of the bit counts of the positions that hold a letter; 0 for enumerated formats.
    unsigned int getPixelTypeSize() const;
    unsigned int getBitsPerPixel() const;
    /// The block size every MIP level is enlarged to; 1, 1, 1 for letter formats.
    void getFormatMinDims(unsigned int& width, unsigned int& height, unsigned int& depth) const;
    /// True when some channel cannot be addressed as a whole value of the given type.
    bool hasPackedChannelData(LumakitVariableType type) const;
    bool hasAlpha() const;
    /// Fills order[0..LCN_NumChannels-1] with the position of each named channel
    /// (0xFFFFFFFF when absent). Returns false, touching nothing, for enumerated formats.
    bool getChannelOrder(uint32_t order[LCN_NumChannels]) const;
    unsigned int numPlanes() const;
    bool formatIsPlanar() const { return numPlanes() > 1; }

    bool operator==(const PixelType& other) const { return PixelTypeID == other.PixelTypeID; }
    bool operator!=(const PixelType& other) const { return PixelTypeID != other.PixelTypeID; }

    uint64_t PixelTypeID = 0;
};

/// Properties of LumakitVariableType values.
namespace channel_type
{
bool isSigned(LumakitVariableType type);
bool isFloatingPoint(LumakitVariableType type);
/// Width in bits: 8, 16 or 32; 0 for a value above 13.
unsigned int GetTypeSize(LumakitVariableType type);
} // namespace channel_type

} // namespace moxtexture
