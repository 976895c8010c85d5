/*
 * Keeps the default tables of the exporter options and the operations on whole sets: reset,
 * compare and copy. ConfigDefault fills the member arrays from the tables by index, so the rows
 * must stand in the order of the enums in the header. Reset and copy both end in
 * EnforceAllowedAxes, whereas the single-option setters store what they are given. Compare and
 * copy pass over the keys, because every set takes them from these same tables.
 */
#include "engine/COptionsData.h"

namespace
{

// One table row. Reset copies the three text pointers, not the characters, so they must point to
// storage that outlives every option set, as string literals do.
template <typename T> struct SDefault
{
    const char* key;
    const char* oldKey;
    const char* path;
    T value;
};

// Row i belongs to the EBools value i. Swapping two rows still compiles but gives each option the
// other's key and default, and a forgotten row leaves a null key at the end of the table.
const SDefault<bool> c_boolDefaults[COptionsData::eNumBools] = {
    {"bFlipTextureV", nullptr, "/FlipTextureV", false},
    {"bIndexed", nullptr, "/Indexed", true},
    {"bInterleaved", nullptr, "/Interleaved", true},
    {"bSortVertices", "bSortVtx", "/SortVertices", false},
    {"bTangentSpace", nullptr, "/TangentSpace", false},
    {"bExportAnimations", "exportControllers", "/ExportAnimations", false},
    {"bIndexAnimations", nullptr, "/IndexAnimations", false},
    {"bExportGeometry", "exportGeom", "/ExportGeometry", true},
    {"bExportMatrices", "exportMatrices", "/ExportMatrices", false},
    {"bExportMappingChannels", "exportMappingChannel", "/ExportMappingChannels", true},
    {"bExportMaterials", "exportMaterials", "/ExportMaterials", true},
    {"bExportSkin", "exportSkin", "/ExportSkin", false},
    {"bInvertTransparency", "m_bInvertTransparency", "/InvertTransparency", false},
    {"bExportModelSpace", "exportObjectSpace", "/ExportModelSpace", true},
    {"bMerge", nullptr, "/Merge", false},
    {"bUseCustomOptSettings", nullptr, "/UseCustomOptSettings", false},
    {"bExportUserData", nullptr, "/ExportUserData", false},
    {"bUnpackMatrix", nullptr, "/UnpackMatrix", false},
    {"bExportBoneGeometry", "exportBoneGeometry", "/ExportBoneGeometry", false},
    {"bAlignData", nullptr, "/AlignData", false},
    {"bDisplayInKalmir", "m_bDisplayInKalmir", "/DisplayInKalmir", false},
    {"bUsePostExportCL", nullptr, "/UsePostExportCL", false},
    {"bExportVisible", nullptr, "/ExportVisible", false},
    {"bExportAdjacencyList", nullptr, "/ExportAdjacencyList", false},
    {"bExportBoneBatching", nullptr, "/ExportBoneBatching", true},
    {"bExportTextures", nullptr, "/ExportTextures", false},
    {"bSaveTextures", nullptr, "/SaveTextures", false},
    {"bTextureMipmap", nullptr, "/TextureMipmap", true},
    {"bTextureMergeAlpha", nullptr, "/TextureMergeAlpha", true},
};

const SDefault<float> c_floatDefaults[COptionsData::eNumFloats] = {
    {"fTangentSpaceVtxSplit", nullptr, "/fTangentSpaceVtxSplit", 0.0f},
};

// Export format, coordinate system, texture format, triangle sort, primitive type.
const SDefault<int32_t> c_enumDefaults[5] = {
    {"eExpFormat", nullptr, "/ExportFormat", 0},      {"cS", nullptr, "/CS", 2},
    {"eTextureFormat", nullptr, "/TextureFormat", 1}, {"eTriSort", nullptr, "/TriangleSort", 0},
    {"ePrimType", nullptr, "/PrimitiveType", 0},
};

// The values are plain character pointers, which Reset assigns to std::string members.
const SDefault<const char*> c_stringDefaults[COptionsData::eNumStrings] = {
    {"sClPostTarget", nullptr, "/ClPostTarget", ""},
    {"sClPostArgs", nullptr, "/ClPostArgs", ""},
    {"sClPostCWD", nullptr, "/ClPostCWD", ""},
    {"sPathToKalmir", nullptr, "/PathToKalmir", ""},
    {"sMergeSrc", "m_sMergeSrc", "/MergeSrc", ""},
    {"sScriptFile", "m_sScriptFile", "/UNDEFINED/ScriptFile", ""},
};

const SDefault<uint32_t> c_uintDefaults[COptionsData::eNumInts] = {
    {"uiStaticFrame", "staticFrame", "/StaticFrame", 0}, {"uiBoneLimit", "dwBoneLimit", "/BoneLimit", 9},
    {"uiPadDataTo", nullptr, "/PadDataTo", 4},           {"uiTSUseUVW", nullptr, "/TSUseUVW", 0},
    {"uiTextureSize", nullptr, "/TextureSize", 0},
};

struct SVectorDefault
{
    const char* key;
    const char* path;
    CVectorOpt value;
};

// Bits 0 to 3 of these words enable the output components, as EnforceAllowedAxes reads them:
// 0x124087 ends in 7 and enables three, 0x12480F ends in F and enables all four, 0x120083 ends in
// 3 and enables two.
const uint32_t c_geometryEnable = 0x124087;
const uint32_t c_colourEnable = 0x12480F;
const uint32_t c_uvwEnable = 0x120083;

// Rows follow EVectorFormats, and KeepsExporterFlag relies on those positions too. Colour and UVW1
// to UVW7 start with export off.
const SVectorDefault c_vectorDefaults[COptionsData::eNumVectorFormats] = {
    {"sVcOptPos", "/Position", {true, EMOXTDataTypeFloat, c_geometryEnable}},
    {"sVcOptNor", "/Normal", {true, EMOXTDataTypeFloat, c_geometryEnable}},
    {"sVcOptTan", "/Tangent", {true, EMOXTDataTypeFloat, c_geometryEnable}},
    {"sVcOptBin", "/Binormal", {true, EMOXTDataTypeFloat, c_geometryEnable}},
    {"sVcOptCol", "/Colour", {false, EMOXTDataTypeARGB, c_colourEnable}},
    {"sVcOptBoneInd", "/BoneIndices", {true, EMOXTDataTypeUnsignedByte, c_colourEnable}},
    {"sVcOptBoneWt", "/BoneWeights", {true, EMOXTDataTypeFloat, c_colourEnable}},
    {"psVcOptUVW[0]", "/UVW0", {true, EMOXTDataTypeFloat, c_uvwEnable}},
    {"psVcOptUVW[1]", "/UVW1", {false, EMOXTDataTypeFloat, c_uvwEnable}},
    {"psVcOptUVW[2]", "/UVW2", {false, EMOXTDataTypeFloat, c_uvwEnable}},
    {"psVcOptUVW[3]", "/UVW3", {false, EMOXTDataTypeFloat, c_uvwEnable}},
    {"psVcOptUVW[4]", "/UVW4", {false, EMOXTDataTypeFloat, c_uvwEnable}},
    {"psVcOptUVW[5]", "/UVW5", {false, EMOXTDataTypeFloat, c_uvwEnable}},
    {"psVcOptUVW[6]", "/UVW6", {false, EMOXTDataTypeFloat, c_uvwEnable}},
    {"psVcOptUVW[7]", "/UVW7", {false, EMOXTDataTypeFloat, c_uvwEnable}},
};

// Both arrays share N, so a table and a member array of different lengths do not compile. T and D
// are separate because the record and row types differ, and for texts their value types as well.
template <typename T, typename D, size_t N> void Reset(T (&records)[N], const D (&defaults)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        records[i].key = defaults[i].key;
        records[i].oldKey = defaults[i].oldKey;
        records[i].path = defaults[i].path;
        records[i].value = defaults[i].value;
    }
}

/// Colour, bone indices and bone weights do not keep the exporter flag.
bool KeepsExporterFlag(int format)
{
    return format != COptionsData::eColour && format != COptionsData::eBoneIndices &&
           format != COptionsData::eBoneWeights;
}

} // namespace

COptionsData::COptionsData()
{
    for (SOption<std::string>& s : m_strings)
        s.value.clear();
    for (CVectorOpt& v : m_vectors)
        v = {false, EMOXTDataTypeFloat, 0x87};
    // A virtual call from a constructor would not reach an override in a derived class, so the
    // call names this version. A derived class has to initialise its own members itself, as
    // COptions does.
    COptionsData::ConfigDefault();
}

COptionsData::~COptionsData() = default;

void COptionsData::ConfigDefault()
{
    // The keys are set here along with the values. As the constructor comes through here, each set
    // has its keys before anything is assigned to it.
    Reset(m_bools, c_boolDefaults);
    Reset(m_floats, c_floatDefaults);
    // c_numEnums is protected and cannot be used by the table at namespace scope, which spells out
    // 5; the shared length in Reset stops the build if the two part.
    Reset(m_enums, c_enumDefaults);
    Reset(m_strings, c_stringDefaults);
    Reset(m_uints, c_uintDefaults);
    for (int i = 0; i < eNumVectorFormats; ++i)
    {
        m_vectorNames[i] = {c_vectorDefaults[i].key, c_vectorDefaults[i].path};
        m_vectors[i] = c_vectorDefaults[i].value;
    }
    // The table words are not filtered beforehand, so a default read back from a set can differ
    // from its row.
    EnforceAllowedAxes();
}

void COptionsData::EnforceAllowedAxes()
{
    for (int i = 0; i < eNumVectorFormats; ++i)
    {
        uint32_t& e = m_vectors[i].nEnable;
        // Clearing comes before the axis test below, so a component whose axis bits were all
        // removed counts as having none and gets its own axis.
        e &= ~CVectorOpt::c_neverKept;
        if (!KeepsExporterFlag(i))
            e &= ~CVectorOpt::c_exporterFlag;
        for (int c = 0; c < 4; ++c)
        {
            // Each component has a four-bit field with one bit per source axis. If component 1 is
            // enabled and its field is empty, the field becomes 2, its own axis; component 3 would
            // get 8. A field that already names an axis is kept, and so is the field of a disabled
            // component.
            uint32_t axisField = 0xFu << CVectorOpt::c_axisShift[c];
            if ((e & (1u << c)) && !(e & axisField))
                e |= (1u << c) << CVectorOpt::c_axisShift[c];
        }
    }
}

bool COptionsData::operator==(const COptionsData& o) const
{
    for (int i = 0; i < eNumBools; ++i)
        if (m_bools[i].value != o.m_bools[i].value)
            return false;
    // With == a NaN equals nothing, so a set holding one differs even from itself, while 0.0 and
    // -0.0 count as equal.
    for (int i = 0; i < eNumFloats; ++i)
        if (!(m_floats[i].value == o.m_floats[i].value))
            return false;
    for (int i = 0; i < c_numEnums; ++i)
        if (m_enums[i].value != o.m_enums[i].value)
            return false;
    for (int i = 0; i < eNumStrings; ++i)
        if (m_strings[i].value != o.m_strings[i].value)
            return false;
    for (int i = 0; i < eNumInts; ++i)
        if (m_uints[i].value != o.m_uints[i].value)
            return false;
    for (int i = 0; i < eNumVectorFormats; ++i)
        if (m_vectors[i] != o.m_vectors[i])
            return false;
    return true;
}

COptionsData& COptionsData::operator=(const COptionsData& o)
{
    for (int i = 0; i < eNumBools; ++i)
        m_bools[i].value = o.m_bools[i].value;
    for (int i = 0; i < eNumFloats; ++i)
        m_floats[i].value = o.m_floats[i].value;
    for (int i = 0; i < c_numEnums; ++i)
        m_enums[i].value = o.m_enums[i].value;
    for (int i = 0; i < eNumStrings; ++i)
        m_strings[i].value = o.m_strings[i].value;
    for (int i = 0; i < eNumInts; ++i)
        m_uints[i].value = o.m_uints[i].value;
    for (int i = 0; i < eNumVectorFormats; ++i)
        m_vectors[i] = o.m_vectors[i];
    // SetOption can leave bits in the source that are not allowed, or a component without an axis.
    // The copy is corrected and the source is not, so the two can compare unequal right after the
    // assignment.
    EnforceAllowedAxes();
    return *this;
}
