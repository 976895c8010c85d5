#pragma once

#include "engine/CVectorOpt.h"

#include <cstdint>
#include <string>

class MOXPreferences;

/**
 * The option set a scene exporter records in a KIV file: 29 switches, one real,
 * five enumerations, six texts, five counts and fifteen vertex formats. Each option
 * has a key for the text form, an older key also accepted when reading, and a path
 * in the preferences store. The enumerations are the exporter's; only the
 * coordinate system (0, 1 or 2) is interpreted by the workbench.
 */
class COptionsData
{
public:
    enum EBools
    {
        eFlipTextureV,
        eIndexed,
        eInterleaved,
        eSortVertices,
        eTangentSpace,
        eExportAnimations,
        eIndexAnimations,
        eExportGeometry,
        eExportMatrices,
        eExportMappingChannels,
        eExportMaterials,
        eExportSkin,
        eInvertTransparency,
        eExportModelSpace,
        eMerge,
        eUseCustomOptSettings,
        eExportUserData,
        eUnpackMatrix,
        eExportBoneGeometry,
        eAlignData,
        eDisplayInKalmir,
        eUsePostExportCL,
        eExportVisible,
        eExportAdjacencyList,
        eExportBoneBatching,
        eExportTextures,
        eSaveTextures,
        eTextureMipmap,
        eTextureMergeAlpha,
        eNumBools
    };
    enum EFloats
    {
        eTangentSpaceVtxSplit,
        eNumFloats
    };
    /// The counts.
    enum EInts
    {
        eStaticFrame,
        eBoneLimit,
        ePadDataTo,
        eTSUseUVW,
        eTextureSize,
        eNumInts
    };
    enum EExportFormats
    {
        eExportFormat
    };
    enum ECoordSystems
    {
        eCoordSystem
    };
    enum ETextureOptions
    {
        eTextureFormat
    };
    enum ETriSortMethods
    {
        eTriSortMethod
    };
    enum EPrimTypes
    {
        ePrimType
    };
    enum EStrings
    {
        eClPostTarget,
        eClPostArgs,
        eClPostCWD,
        ePathToKalmir,
        eMergeSrc,
        eScriptFile,
        eNumStrings
    };
    enum EVectorFormats
    {
        ePosition,
        eNormal,
        eTangent,
        eBinormal,
        eColour,
        eBoneIndices,
        eBoneWeights,
        eUVW0,
        eUVW1,
        eUVW2,
        eUVW3,
        eUVW4,
        eUVW5,
        eUVW6,
        eUVW7,
        eNumVectorFormats
    };

    // Value types of the enumerations; their values belong to the exporter.
    enum EExportFormat : int32_t
    {
    };
    /// 0, 1 or 2; the scene model holds files of system 1 with inverted rotations.
    enum ECoordSystem : int32_t
    {
    };
    enum ETextureFormat : int32_t
    {
    };
    enum ETriSortMethod : int32_t
    {
    };
    enum EPrimType : int32_t
    {
    };

    COptionsData();
    COptionsData(const COptionsData& other) = default;

    /// Writes every option under prefix + its path, then saves the store; true.
    virtual bool Save(MOXPreferences& prefs, const std::string& prefix);
    /// Reads every option present under prefix + its path (absent ones keep their
    /// values), then keeps the vertex formats within their allowed bits; true.
    virtual bool Load(MOXPreferences& prefs, const std::string& prefix);
    virtual ~COptionsData();
    /// The text form: one "key=value" line per option, each ending in "\n".
    virtual std::string ToString() const;
    /**
     * Applies the "key=value" lines of a text (older keys accepted, unknown keys
     * and malformed lines skipped) and returns how many entries were applied. A
     * non-empty text always ends with the vertex formats kept within their allowed
     * bits and four switches forced (custom optimisation settings, visible-only and
     * adjacency list off, bone batching on).
     */
    virtual unsigned SetFromString(const std::string& text);
    /// Every option back to its default, then EnforceAllowedAxes.
    virtual void ConfigDefault();

    /// Clears the nEnable bits each vertex format may not keep and gives every
    /// enabled output component without a source axis its own axis.
    void EnforceAllowedAxes();

    /// Compares the values only (the real with ==), not the keys.
    bool operator==(const COptionsData& other) const;
    bool operator!=(const COptionsData& other) const { return !(*this == other); }
    /// Copies the values, not the keys, then EnforceAllowedAxes.
    COptionsData& operator=(const COptionsData& other);

    // Typed accessors; indices are not checked.
    void SetOption(EBools i, bool v) { m_bools[i].value = v; }
    bool GetOption(EBools i) const { return m_bools[i].value; }
    void SetOption(EFloats i, float v) { m_floats[i].value = v; }
    float GetOption(EFloats i) const { return m_floats[i].value; }
    void SetOption(EInts i, int v) { m_uints[i].value = static_cast<uint32_t>(v); }
    int GetOption(EInts i) const { return static_cast<int>(m_uints[i].value); }
    void SetOption(EExportFormats, EExportFormat v) { m_enums[c_enumExportFormat].value = v; }
    EExportFormat GetOption(EExportFormats) const
    {
        return static_cast<EExportFormat>(m_enums[c_enumExportFormat].value);
    }
    void SetOption(ECoordSystems, ECoordSystem v) { m_enums[c_enumCoordSystem].value = v; }
    ECoordSystem GetOption(ECoordSystems) const
    {
        return static_cast<ECoordSystem>(m_enums[c_enumCoordSystem].value);
    }
    void SetOption(ETextureOptions, ETextureFormat v) { m_enums[c_enumTextureFormat].value = v; }
    ETextureFormat GetOption(ETextureOptions) const
    {
        return static_cast<ETextureFormat>(m_enums[c_enumTextureFormat].value);
    }
    void SetOption(ETriSortMethods, ETriSortMethod v) { m_enums[c_enumTriSort].value = v; }
    ETriSortMethod GetOption(ETriSortMethods) const
    {
        return static_cast<ETriSortMethod>(m_enums[c_enumTriSort].value);
    }
    void SetOption(EPrimTypes, EPrimType v) { m_enums[c_enumPrimType].value = v; }
    EPrimType GetOption(EPrimTypes) const { return static_cast<EPrimType>(m_enums[c_enumPrimType].value); }
    void SetOption(EStrings i, std::string v) { m_strings[i].value = std::move(v); }
    std::string GetOption(EStrings i) const { return m_strings[i].value; }
    CVectorOpt GetOption(EVectorFormats i) const { return m_vectors[i]; }
    void SetOption(EVectorFormats i, CVectorOpt::EBools, bool v) { m_vectors[i].bExport = v; }
    bool GetOption(EVectorFormats i, CVectorOpt::EBools) const { return m_vectors[i].bExport; }
    void SetOption(EVectorFormats i, CVectorOpt::EDataTypes, EMOXTDataType v)
    {
        m_vectors[i].eType = static_cast<int32_t>(v);
    }
    EMOXTDataType GetOption(EVectorFormats i, CVectorOpt::EDataTypes) const
    {
        return static_cast<EMOXTDataType>(m_vectors[i].eType);
    }
    void SetOption(EVectorFormats i, CVectorOpt::EUnsignedInts, unsigned v) { m_vectors[i].nEnable = v; }
    unsigned GetOption(EVectorFormats i, CVectorOpt::EUnsignedInts) const { return m_vectors[i].nEnable; }

protected:
    template <typename T> struct SOption
    {
        const char* key;
        const char* oldKey; ///< also accepted when reading; null when none
        const char* path;   ///< below the prefix in the preferences store
        T value;
    };
    struct SVectorFormatName
    {
        const char* key; ///< prefix of the three field keys
        const char* path;
    };

    enum
    {
        c_enumExportFormat,
        c_enumCoordSystem,
        c_enumTextureFormat,
        c_enumTriSort,
        c_enumPrimType,
        c_numEnums
    };

    /// Applies one key=value entry; true when it named an option.
    bool ApplyEntry(const std::string& key, const std::string& value);

    SOption<bool> m_bools[eNumBools];
    SOption<float> m_floats[eNumFloats];
    SOption<int32_t> m_enums[c_numEnums];
    SOption<std::string> m_strings[eNumStrings];
    SOption<uint32_t> m_uints[eNumInts];
    SVectorFormatName m_vectorNames[eNumVectorFormats];
    CVectorOpt m_vectors[eNumVectorFormats];
};
