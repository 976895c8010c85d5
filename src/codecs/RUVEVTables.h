#pragma once

namespace moxtexture
{

/// Weights (in eighths of the way from colour A to B) of the 2-bit modulation
/// values in modulation mode 0 and, at 4 bpp, in mode 1 (where 2 marks a
/// punch-through pixel).
inline constexpr unsigned char RepVals0[4] = {0, 3, 5, 8};
inline constexpr unsigned char RepVals1[4] = {0, 4, 4, 8};

/// Second generation, 4 bpp, hard transition: the palette entry of a pixel by
/// its offset [dy][dx] from P's centre and its 2-bit value: 0 P.A, 1 P.B,
/// 2 S.A, 3 S.B, 4 Q.A, 5 Q.B, 6 R.A, 7 R.B. [0][0] is P's centre, which
/// blends instead.
inline constexpr unsigned char LocalPaletteMap[4][4][4] = {
    {{0, 1, 0, 1}, {0, 1, 4, 5}, {0, 1, 4, 5}, {0, 1, 4, 5}},
    {{0, 1, 6, 7}, {0, 1, 4, 7}, {0, 1, 4, 5}, {2, 1, 4, 5}},
    {{0, 1, 6, 7}, {0, 1, 6, 7}, {0, 3, 6, 5}, {2, 3, 4, 5}},
    {{0, 1, 6, 7}, {0, 3, 6, 7}, {2, 3, 6, 7}, {2, 3, 6, 5}},
};

} // namespace moxtexture
