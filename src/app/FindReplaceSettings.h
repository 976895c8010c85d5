#pragma once

namespace Settings
{
/** Geometry (pixels, -1: none stored) and the 9 option bits of the find-and-replace dialog. */
struct SFindReplace
{
    int XPos = -1;
    int YPos = -1;
    int Width = -1;
    int Height = -1;
    int Opts = 6;
};

/** Bits of the mask of CKalmirData::SetFindReplaceSettings: which fields to store. */
enum EFindReplaceField
{
    eFindReplaceXPos = 1,
    eFindReplaceYPos = 2,
    eFindReplaceWidth = 4,
    eFindReplaceHeight = 8,
    eFindReplaceOpts = 16,
    eFindReplaceAll = 31,
};
} // namespace Settings
