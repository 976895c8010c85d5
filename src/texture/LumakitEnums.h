#pragma once

#include <cstdint>

// Enumerations shared by the texture library, its readers, the transcoder and
// the codecs. They are plain (unscoped) 32-bit enumerations because their
// values are stored as-is in texture files and metadata blocks.

/// Enumerated pixel formats: the value carried by a 64-bit pixel type whose
/// upper 32 bits are zero. Values the list does not name have no properties.
enum LumakitPixelFormat : uint32_t
{
    LPF_RUVEV1_2bpp_RGB = 0,
    LPF_RUVEV1_2bpp_RGBA = 1,
    LPF_RUVEV1_4bpp_RGB = 2,
    LPF_RUVEV1_4bpp_RGBA = 3,
    LPF_RUVEV2_2bpp = 4,
    LPF_RUVEV2_4bpp = 5,
    LPF_ETC1 = 6,
    LPF_DXT1 = 7,
    LPF_BC1 = 7,
    LPF_DXT2 = 8,
    LPF_DXT3 = 9,
    LPF_BC2 = 9,
    LPF_DXT4 = 10,
    LPF_DXT5 = 11,
    LPF_BC3 = 11,
    LPF_BC4 = 12,
    LPF_BC5 = 13,
    LPF_BC6H = 14,
    LPF_BC7 = 15,
    LPF_UYVY = 16,
    LPF_YUY2 = 17,
    LPF_BW1bpp = 18,
    LPF_SharedExponentR9G9B9E5 = 19,
    LPF_RGBG8888 = 20,
    LPF_GRGB8888 = 21,
    LPF_ETC2_RGB = 22,
    LPF_ETC2_RGBA = 23,
    LPF_ETC2_RGB_A1 = 24,
    LPF_EAC_R11 = 25,
    LPF_EAC_RG11 = 26,
    LPF_ASTC_4x4 = 27,
    LPF_ASTC_5x4 = 28,
    LPF_ASTC_5x5 = 29,
    LPF_ASTC_6x5 = 30,
    LPF_ASTC_6x6 = 31,
    LPF_ASTC_8x5 = 32,
    LPF_ASTC_8x6 = 33,
    LPF_ASTC_8x8 = 34,
    LPF_ASTC_10x5 = 35,
    LPF_ASTC_10x6 = 36,
    LPF_ASTC_10x8 = 37,
    LPF_ASTC_10x10 = 38,
    LPF_ASTC_12x10 = 39,
    LPF_ASTC_12x12 = 40,
    LPF_ASTC_3x3x3 = 41,
    LPF_ASTC_4x3x3 = 42,
    LPF_ASTC_4x4x3 = 43,
    LPF_ASTC_4x4x4 = 44,
    LPF_ASTC_5x4x4 = 45,
    LPF_ASTC_5x5x4 = 46,
    LPF_ASTC_5x5x5 = 47,
    LPF_ASTC_6x5x5 = 48,
    LPF_ASTC_6x6x5 = 49,
    LPF_ASTC_6x6x6 = 50,
    LPF_BASISU_ETC1S = 51,
    LPF_BASISU_UASTC = 52,
    LPF_RGBM = 53,
    LPF_RGBD = 54,
    LPF_RUVEV1_HDR_6bpp = 55,
    LPF_RUVEV1_HDR_8bpp = 56,
    LPF_RUVEV2_HDR_6bpp = 57,
    LPF_RUVEV2_HDR_8bpp = 58,

    // Packed 4:4:4 YUV with alpha.
    LPF_YUVA444_16bitContainer_10bitHigh = 59,
    LPF_YUVA444_16bitContainer_10bitLow = 60,
    LPF_YUVA444_16bitContainer_12bitHigh = 61,
    LPF_YUVA444_16bitContainer_12bitLow = 62,
    LPF_YUVA444_1010102 = 63,
    LPF_YUVA444_16bit = 64,

    // Packed 4:2:2 YUV in 16-bit containers.
    LPF_YUYV_16bit = 65,
    LPF_UYVY_16bit = 66,
    LPF_YUYV_10bitHigh = 67,
    LPF_YUYV_10bitLow = 68,
    LPF_UYVY_10bitHigh = 69,
    LPF_UYVY_10bitLow = 70,
    LPF_YUYV_12bitHigh = 71,
    LPF_YUYV_12bitLow = 72,
    LPF_UYVY_12bitHigh = 73,
    LPF_UYVY_12bitLow = 74,

    // Three-plane YUV.
    LPF_YUV_3Plane_First = 270,
    LPF_YUV_3P_444_8bit = 270,
    LPF_YUV_3P_444_10bitHigh = 271,
    LPF_YUV_3P_444_10bitLow = 272,
    LPF_YUV_3P_444_12bitHigh = 273,
    LPF_YUV_3P_444_12bitLow = 274,
    LPF_YUV_3P_444_16bit = 275,
    LPF_YUV_3P_422_8bit = 276,
    LPF_YUV_3P_422_10bitHigh = 277,
    LPF_YUV_3P_422_10bitLow = 278,
    LPF_YUV_3P_422_12bitHigh = 279,
    LPF_YUV_3P_422_12bitLow = 280,
    LPF_YUV_3P_422_16bit = 281,
    LPF_YUV_3P_420_8bit = 282,
    LPF_YUV_3P_420_10bitHigh = 283,
    LPF_YUV_3P_420_10bitLow = 284,
    LPF_YUV_3P_420_12bitHigh = 285,
    LPF_YUV_3P_420_12bitLow = 286,
    LPF_YUV_3P_420_16bit = 287,
    LPF_YVU_3P_420_8bit = 288,
    LPF_YUV_3Plane_Last = 288,

    // Two-plane YUV.
    LPF_YUV_2Plane_First = 480,
    LPF_YUV_2P_422_8bit = 480,
    LPF_YUV_2P_422_10bitHigh = 481,
    LPF_YUV_2P_422_10bitLow = 482,
    LPF_YUV_2P_422_12bitHigh = 483,
    LPF_YUV_2P_422_12bitLow = 484,
    LPF_YUV_2P_422_16bit = 485,
    LPF_YUV_2P_420_8bit = 486,
    LPF_YUV_2P_420_10bitHigh = 487,
    LPF_YUV_2P_420_10bitLow = 488,
    LPF_YUV_2P_420_12bitHigh = 489,
    LPF_YUV_2P_420_12bitLow = 490,
    LPF_YUV_2P_420_16bit = 491,
    LPF_YUV_2P_444_8bit = 492,
    LPF_YVU_2P_444_8bit = 493,
    LPF_YUV_2P_444_10bit = 494,
    LPF_YVU_2P_444_10bit = 495,
    LPF_YUV_2P_444_16bit = 496,
    LPF_YVU_2P_444_16bit = 497,
    LPF_YVU_2P_422_8bit = 498,
    LPF_YVU_2P_422_10bit = 499,
    LPF_YVU_2P_422_16bit = 500,
    LPF_YVU_2P_420_8bit = 501,
    LPF_YVU_2P_420_10bit = 502,
    LPF_YVU_2P_420_16bit = 503,
    LPF_YUV_2Plane_Last = 503,

    // KVNIC framebuffer-compression formats: runs of three values with equal properties.
    LPF_KVNIC_First = 700,
    LPF_KVNIC_Last = 834,

    /// The format of a header that has none.
    LPF_NumCompressedPFs = 835,
    LPF_Unset = 835,
};

/// Data type of one channel.
enum LumakitVariableType : uint32_t
{
    LVT_UnsignedByteNorm = 0,
    LVT_SignedByteNorm = 1,
    LVT_UnsignedByte = 2,
    LVT_SignedByte = 3,
    LVT_UnsignedShortNorm = 4,
    LVT_SignedShortNorm = 5,
    LVT_UnsignedShort = 6,
    LVT_SignedShort = 7,
    LVT_UnsignedIntegerNorm = 8,
    LVT_SignedIntegerNorm = 9,
    LVT_UnsignedInteger = 10,
    LVT_SignedInteger = 11,
    LVT_SignedFloat = 12,
    LVT_Float = 12,
    LVT_UnsignedFloat = 13,
    LVT_NumVarTypes = 14,
    /// No type: what the legacy mapping gives for a legacy format it does not know.
    LVT_Invalid = 14,
};

/// Colour encoding of the data; 2 to 4 are the YUV colour spaces.
enum LumakitColourSpace : uint32_t
{
    LCS_lRGB = 0,
    LCS_sRGB = 1,
    LCS_BT601 = 2,
    LCS_BT709 = 3,
    LCS_BT2020 = 4,
    LCS_NumSpaces = 5,
};

/// Channel names, as coded by the channel letters of a pixel type.
enum LumakitChannelName : uint32_t
{
    LCN_NoChannel = 0,
    LCN_Red = 1,
    LCN_Green = 2,
    LCN_Blue = 3,
    LCN_Alpha = 4,
    LCN_Luminance = 5,
    LCN_Intensity = 6,
    LCN_Depth = 7,
    LCN_Stencil = 8,
    LCN_Unspecified = 9,
    LCN_NumChannels = 10,
};

/// Bit set of axis directions; a clear bit means right, down or in.
enum LumakitOrientation : uint32_t
{
    LO_Right = 0,
    LO_Down = 0,
    LO_In = 0,
    LO_Left = 1,
    LO_Up = 2,
    LO_Out = 4,
};

enum LumakitAxis : uint32_t
{
    LA_X = 0,
    LA_Y = 1,
    LA_Z = 2,
};

/// The legacy graphics interfaces a version 2 header can be written for.
enum LumakitLegacyApi : uint32_t
{
    LLA_OGLES = 1,
    LLA_OGLES2 = 2,
    LLA_D3DM = 3,
    LLA_OGL = 4,
    LLA_DX9 = 5,
    LLA_DX10 = 6,
    LLA_OGLES3 = 7,
};

/// Opaque values stored in the KVNIC parameters metadata block.
enum LumakitKVNICMode : uint32_t
{
    LKM_Default = 0,
};

/// Compressor quality; each codec reads it by its own rule (0 is the fastest).
enum LumakitCompressorQuality : uint32_t
{
    LCQ_Fastest = 0,
    LCQ_Fast = 1,
    LCQ_Normal = 2,
    LCQ_High = 3,
    LCQ_VeryHigh = 4,
    LCQ_Thorough = 5,
    LCQ_Best = 6,
};

/// Opaque memory layout value stored in the KVNIC parameters metadata block.
enum LumakitMemoryLayout : uint32_t
{
    LML_Linear = 0,
};

/// Filters of the image resizer.
enum LumakitResizeMode : uint32_t
{
    LRM_Nearest = 0,
    LRM_Linear = 1,
    LRM_Cubic = 2,
};
