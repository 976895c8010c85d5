/*
 * Supplies two known states for tests of the export options: a set with its values moved away from
 * the defaults, and the text expected for an untouched set. The first is written through
 * COptionsData's own setters, while the second is plain literal text that never consults
 * COptionsData, so a changed default shows up as a difference. VectorLines gives the vertex format
 * part of that text its three-line shape.
 */
#include "support/options_fixture.h"

namespace optionsfixture
{

void ChangeEverything(COptionsData& o)
{
    // Each switch is flipped relative to its present value, so the result depends on the set
    // passed in: start from a default set, as a second call would flip most switches back.
    for (int i = 0; i < COptionsData::eNumBools; ++i)
    {
        auto b = static_cast<COptionsData::EBools>(i);
        o.SetOption(b, !o.GetOption(b));
    }
    // These four have to come after the loop, which would otherwise leave them at the opposite of
    // whatever they held before.
    o.SetOption(COptionsData::eUseCustomOptSettings, false);
    o.SetOption(COptionsData::eExportVisible, false);
    o.SetOption(COptionsData::eExportAdjacencyList, false);
    o.SetOption(COptionsData::eExportBoneBatching, true);
    // 0.25 is exact in binary, so it can go through text and back without rounding.
    o.SetOption(COptionsData::eTangentSpaceVtxSplit, 0.25f);
    o.SetOption(COptionsData::eExportFormat, static_cast<COptionsData::EExportFormat>(3));
    o.SetOption(COptionsData::eCoordSystem, static_cast<COptionsData::ECoordSystem>(1));
    o.SetOption(COptionsData::eTextureFormat, static_cast<COptionsData::ETextureFormat>(-4));
    o.SetOption(COptionsData::eTriSortMethod, static_cast<COptionsData::ETriSortMethod>(2));
    o.SetOption(COptionsData::ePrimType, static_cast<COptionsData::EPrimType>(1));
    // Indexed by EStrings below, so there has to be an entry for each value under eNumStrings. The
    // entries hold spaces, dashes and, in the last one, an equals sign, which a reader of
    // key=value lines must keep as part of the value.
    const char* texts[] = {"/usr/bin/post", "-v --fast", "/tmp/work dir",
                           "/opt/kalmir",   "merge.kiv", "s=1.js"};
    for (int i = 0; i < COptionsData::eNumStrings; ++i)
        o.SetOption(static_cast<COptionsData::EStrings>(i), texts[i]);
    // The numbers run 100, 101, 102 and so on, so two options swapped by mistake do not compare
    // equal.
    for (int i = 0; i < COptionsData::eNumInts; ++i)
        o.SetOption(static_cast<COptionsData::EInts>(i), 100 + i);
    for (int i = 0; i < COptionsData::eNumVectorFormats; ++i)
    {
        auto f = static_cast<COptionsData::EVectorFormats>(i);
        o.SetOption(f, CVectorOpt::eExport, !o.GetOption(f, CVectorOpt::eExport));
        // Each format gets a type of its own, starting at 2 for the first, so a value stored under
        // the wrong format is noticed.
        o.SetOption(f, CVectorOpt::eDataType, static_cast<EMOXTDataType>(2 + i));
        // x and z enabled, x from y and z from w.
        o.SetOption(f, CVectorOpt::eEnable, 0x5u | (2u << 20) | (8u << 12));
    }
}

std::string VectorLines(const char* prefix, int bExport, int eType, unsigned nEnable)
{
    // For "sVcOptPos", 1, 1, 1196167 the result is sVcOptPos.bExport=1, sVcOptPos.eType=1 and
    // sVcOptPos.nEnable=1196167, each ended by a newline. The mask is written in decimal, not hex.
    std::string p(prefix);
    return p + ".bExport=" + std::to_string(bExport) + "\n" + p + ".eType=" + std::to_string(eType) + "\n" +
           p + ".nEnable=" + std::to_string(nEnable) + "\n";
}

std::string DefaultText()
{
    // Order matters as much as the values when the whole text is compared: the single options come
    // first and the vertex formats follow.
    std::string t = "bFlipTextureV=0\n"
                    "bIndexed=1\n"
                    "bInterleaved=1\n"
                    "bSortVertices=0\n"
                    "bTangentSpace=0\n"
                    "bExportAnimations=0\n"
                    "bIndexAnimations=0\n"
                    "bExportGeometry=1\n"
                    "bExportMatrices=0\n"
                    "bExportMappingChannels=1\n"
                    "bExportMaterials=1\n"
                    "bExportSkin=0\n"
                    "bInvertTransparency=0\n"
                    "bExportModelSpace=1\n"
                    "bMerge=0\n"
                    "bUseCustomOptSettings=0\n"
                    "bExportUserData=0\n"
                    "bUnpackMatrix=0\n"
                    "bExportBoneGeometry=0\n"
                    "bAlignData=0\n"
                    "bDisplayInKalmir=0\n"
                    "bUsePostExportCL=0\n"
                    "bExportVisible=0\n"
                    "bExportAdjacencyList=0\n"
                    "bExportBoneBatching=1\n"
                    "bExportTextures=0\n"
                    "bSaveTextures=0\n"
                    "bTextureMipmap=1\n"
                    "bTextureMergeAlpha=1\n"
                    "fTangentSpaceVtxSplit=0\n"
                    "eExpFormat=0\n"
                    "cS=2\n"
                    "eTriSort=0\n"
                    "ePrimType=0\n"
                    "sClPostTarget=\n"
                    "sClPostArgs=\n"
                    "sClPostCWD=\n"
                    "sPathToKalmir=\n"
                    "sMergeSrc=\n"
                    "sScriptFile=\n"
                    "uiStaticFrame=0\n"
                    "uiBoneLimit=9\n"
                    "uiPadDataTo=4\n"
                    "uiTSUseUVW=0\n"
                    "uiTextureSize=0\n"
                    "eTextureFormat=1\n";
    // In hex the masks are 0x124087 here, 0x12480F for colours and bones and 0x120083 for texture
    // coordinates. Their lowest digits 7, F and 3 switch on three, four and two components.
    t += VectorLines("sVcOptPos", 1, 1, 1196167);
    t += VectorLines("sVcOptNor", 1, 1, 1196167);
    t += VectorLines("sVcOptTan", 1, 1, 1196167);
    t += VectorLines("sVcOptBin", 1, 1, 1196167);
    t += VectorLines("sVcOptCol", 0, 5, 1198095);
    t += VectorLines("sVcOptBoneInd", 1, 10, 1198095);
    t += VectorLines("sVcOptBoneWt", 1, 1, 1198095);
    t += VectorLines("psVcOptUVW[0]", 1, 1, 1179779);
    // Only the first of the eight texture coordinate sets is exported by default; the other seven
    // differ from it just in bExport.
    for (int i = 1; i < 8; ++i)
        t += VectorLines(("psVcOptUVW[" + std::to_string(i) + "]").c_str(), 0, 1, 1179779);
    return t;
}

} // namespace optionsfixture
