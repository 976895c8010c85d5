/*
 * Rewrites vertex channels element by element, decoding each into a float 4-vector and encoding it
 * again in the wanted type or component order. Conversion and selection validate first, build a
 * new block where the layout needs one, and update the channel's fields last, so a refusal or
 * failed allocation leaves the channel as it was. Position packing first scales the floats in
 * place and stores the inverse mapping in the mesh, then hands the channel to the general
 * conversion. Channel blocks are released with free, so they must come from the malloc family.
 */
#include "toolkit/MOXTMeshDataConvert.h"

#include "toolkit/MOXTGeometry.h"
#include "toolkit/MOXTMeshDataCheck.h"
#include "toolkit/MOXTVertexData.h"

#include <climits>
#include <cstdlib>

using namespace moxtmesh;

namespace
{

// One unit of these types carries several values, so a converted channel needs a single component.
bool IsPackedType(EMOXTDataType t)
{
    switch (t)
    {
    case EMOXTDataTypeRGBA:
    case EMOXTDataTypeARGB:
    case EMOXTDataTypeD3DCOLOR:
    case EMOXTDataTypeUBYTE4:
    case EMOXTDataTypeDEC3N:
    case EMOXTDataTypeABGR:
        return true;
    default:
        return false;
    }
}

bool KnownType(EMOXTDataType t)
{
    // This relies on Float and ABGR being the lowest and highest enumerators; a type added outside
    // them would be refused.
    return t >= EMOXTDataTypeFloat && t <= EMOXTDataTypeABGR;
}

// Returns a reference, so callers can assign through it; an index other than 0, 1 or 2 selects w.
float& Component(MOXTVECTOR4f& v, int k)
{
    return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w;
}

// Target range [lo, hi] of a packing type.
bool PackRange(EMOXTDataType t, float& lo, float& hi)
{
    // The 32-bit integer types stop at 2^30, which a float represents exactly. Signed ranges are
    // symmetric, so Byte uses -127 and not -128. Float has no range and returns false, leaving lo
    // and hi unset.
    switch (t)
    {
    case EMOXTDataTypeInt:
        lo = -1073741824.0f;
        hi = 1073741824.0f;
        return true;
    case EMOXTDataTypeUnsignedShort:
        lo = 0.0f;
        hi = 65535.0f;
        return true;
    case EMOXTDataTypeRGBA:
    case EMOXTDataTypeARGB:
    case EMOXTDataTypeD3DCOLOR:
    case EMOXTDataTypeABGR:
    case EMOXTDataTypeUnsignedByteNorm:
    case EMOXTDataTypeUnsignedShortNorm:
        lo = 0.0f;
        hi = 1.0f;
        return true;
    case EMOXTDataTypeUBYTE4:
    case EMOXTDataTypeUnsignedByte:
        lo = 0.0f;
        hi = 255.0f;
        return true;
    case EMOXTDataTypeDEC3N:
    case EMOXTDataTypeShortNorm:
    case EMOXTDataTypeByteNorm:
        lo = -1.0f;
        hi = 1.0f;
        return true;
    case EMOXTDataTypeFixed16_16:
    case EMOXTDataTypeShort:
        lo = -32767.0f;
        hi = 32767.0f;
        return true;
    case EMOXTDataTypeByte:
        lo = -127.0f;
        hi = 127.0f;
        return true;
    case EMOXTDataTypeUnsignedInt:
        lo = 0.0f;
        hi = 1073741824.0f;
        return true;
    default:
        return false;
    }
}

// Decodable element: a known type, one float 4-vector wide, inside its stride.
bool Convertible(const CKIVData& c)
{
    return c.data && FitsVector(c) && c.stride >= ElementBytes(c);
}

} // namespace

void MOXTModelKIVDataConvert(CKIVData& channel, unsigned int count, EMOXTDataType newType)
{
    if (!channel.data || channel.dataType == newType || !KnownType(newType) || !Convertible(channel))
        return;

    const uint32_t oldComponents = channel.numComponents;
    // Values are preserved, not components: one RGBA unit becomes four Float components, while a
    // packed target gets one component however many values the source held.
    const uint32_t newComponents = IsPackedType(newType) ? 1u : static_cast<uint32_t>(ElementValues(channel));
    const uint32_t newStride = newComponents * MOXTModelKIVDataTypeSize(newType);
    // The writer is given a number of values, so a packed component counts as several.
    const int writeCount = static_cast<int>(newComponents * MOXTModelKIVDataTypeComponentCount(newType));
    const uint8_t* src = static_cast<const uint8_t*>(channel.data);
    uint8_t* dst = static_cast<uint8_t*>(channel.data);
    // Equal strides allow reuse of the block, since each element is fully read into v before its
    // own bytes are overwritten. Comparing with the channel's stride rather than its element size
    // means padding is dropped through a new block.
    const bool inPlace = newStride == channel.stride;
    if (!inPlace)
    {
        const size_t bytes = static_cast<size_t>(count) * newStride;
        // Asking for at least one byte makes a null result mean failure, even for a count of 0.
        dst = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
        if (!dst)
            return;
    }
    for (size_t e = 0; e < count; ++e)
    {
        MOXTVECTOR4f v;
        MOXTVertexRead(&v, src + e * channel.stride, channel.dataType, static_cast<int>(oldComponents));
        MOXTVertexWrite(dst + e * newStride, newType, writeCount, &v);
    }
    if (!inPlace)
    {
        // The old block is the source of the loop, so it can be freed only now.
        std::free(channel.data);
        channel.data = dst;
    }
    // The loop reads the old type and stride from the channel, so these fields must change after
    // it.
    channel.dataType = newType;
    channel.numComponents = newComponents;
    channel.stride = newStride;
}

unsigned int MOXTModelKIVScaleAndConvertVtxData(SKIVMesh& mesh, EMOXTDataType newType)
{
    if (mesh.numVertices == 0)
    {
        MOXTMATRIXf identity;
        MOXTMatrixIdentityF(identity);
        for (int i = 0; i < 16; ++i)
            mesh.unpackMatrix[i] = identity.f[i];
        return 0;
    }
    // Everything is checked before the unpack matrix changes: a refused mesh keeps
    // the matrix its positions need.
    float lo, hi;
    CKIVData& v = mesh.vertex;
    if (mesh.interleaved || v.dataType != EMOXTDataTypeFloat || newType == EMOXTDataTypeFloat ||
        !PackRange(newType, lo, hi))
        return 1;
    // Together with Convertible this admits 3 or 4 floats. The INT_MAX limits protect the casts to
    // int in the bounding box call.
    if (v.numComponents < 3 || !Convertible(v) || mesh.numVertices > static_cast<uint32_t>(INT_MAX) ||
        v.stride > static_cast<uint32_t>(INT_MAX))
        return 1;

    MOXTBOUNDINGBOX_TAG box;
    MOXTBoundingBoxComputeInterleaved(&box, static_cast<const unsigned char*>(v.data),
                                      static_cast<int>(mesh.numVertices), 0, static_cast<int>(v.stride));
    // Corner 0 supplies the minimum and corner 7 the maximum on all three axes.
    const MOXTVECTOR3f& bmin = box.Point[0];
    const MOXTVECTOR3f& bmax = box.Point[7];
    const float mins[3] = {bmin.x, bmin.y, bmin.z};
    const float extents[3] = {bmax.x - bmin.x, bmax.y - bmin.y, bmax.z - bmin.z};

    // An axis on which every position is equal packs to lo and unpacks by a zero scale
    // to the box minimum.
    float scale[3], unscale[3];
    for (int a = 0; a < 3; ++a)
    {
        const bool flat = !(extents[a] != 0.0f);
        // Positions from 5 to 15 packed to 0..255 get a scale of 25.5: 7 becomes (7 - 5) x 25.5 =
        // 51, and unpacking gives 51 / 25.5 + 5 = 7.
        scale[a] = flat ? 0.0f : (hi - lo) / extents[a];
        unscale[a] = flat ? 0.0f : 1.0f / scale[a];
    }

    MOXTMATRIXf toZero, unscaling, toMin, unpack;
    MOXTMatrixTranslationF(toZero, -lo, -lo, -lo);
    MOXTMatrixScalingF(unscaling, unscale[0], unscale[1], unscale[2]);
    MOXTMatrixTranslationF(toMin, mins[0], mins[1], mins[2]);
    // Unpacking undoes the packing in reverse order: subtract lo, divide by the scale, then add
    // the minimum. Swapping the products would scale or shift by the wrong amounts.
    MOXTMatrixMultiplyF(unpack, toZero, unscaling);
    MOXTMatrixMultiplyF(unpack, unpack, toMin);
    for (int i = 0; i < 16; ++i)
        mesh.unpackMatrix[i] = unpack.f[i];

    uint8_t* data = static_cast<uint8_t*>(v.data);
    const int count = static_cast<int>(v.numComponents);
    for (size_t e = 0; e < mesh.numVertices; ++e)
    {
        MOXTVECTOR4f p;
        MOXTVertexRead(&p, data + e * v.stride, EMOXTDataTypeFloat, count);
        // The scaled value is still stored as Float; the change of type happens in the conversion
        // after the loop.
        for (int a = 0; a < 3; ++a)
            Component(p, a) = (Component(p, a) - mins[a]) * scale[a] + lo;
        // A fourth component, when present, is replaced by 1, so the translation in the unpack
        // matrix applies in full.
        p.w = 1.0f;
        MOXTVertexWrite(data + e * v.stride, EMOXTDataTypeFloat, count, &p);
    }
    // This may free the block that data points to, so data must not be used afterwards.
    MOXTModelKIVDataConvert(v, mesh.numVertices, newType);
    return 0;
}

void MOXTModelKIVDataShred(CKIVData& channel, unsigned int count, const int* codes)
{
    // A null list changes nothing, unlike a list that starts with 0, which releases the data.
    if (!codes || !channel.data || !Convertible(channel))
        return;

    int select[4];
    bool negate[4];
    uint32_t numCodes = 0;
    // The whole list is decoded before the channel is touched, so a bad code late in it does no
    // harm. A fifth entry is never read, so four codes need no closing 0.
    for (; numCodes < 4 && codes[numCodes] != 0; ++numCodes)
    {
        const int code = codes[numCodes];
        const long letter = code < 0 ? -static_cast<long>(code) : code;
        if (letter == 'x' || letter == 'y' || letter == 'z')
            select[numCodes] = static_cast<int>(letter - 'x');
        else if (letter == 'w')
            select[numCodes] = 3;
        else
            return;
        negate[numCodes] = code < 0;
    }

    // Four codes on a two-component channel keep the first two; three codes on a four-component
    // one keep three.
    const uint32_t newComponents = numCodes < channel.numComponents ? numCodes : channel.numComponents;
    const uint32_t newStride = newComponents * MOXTModelKIVDataTypeSize(channel.dataType);
    // Reached when the list is empty. The data type is kept, and zero components mark the channel
    // as absent.
    if (newStride == 0)
    {
        std::free(channel.data);
        channel.data = nullptr;
        channel.numComponents = 0;
        channel.stride = 0;
        return;
    }

    const size_t bytes = static_cast<size_t>(count) * newStride;
    uint8_t* dst = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!dst)
        return;
    const uint8_t* src = static_cast<const uint8_t*>(channel.data);
    const int writeCount =
        static_cast<int>(newComponents * MOXTModelKIVDataTypeComponentCount(channel.dataType));
    for (size_t e = 0; e < count; ++e)
    {
        MOXTVECTOR4f in, out = {0.0f, 0.0f, 0.0f, 0.0f};
        MOXTVertexRead(&in, src + e * channel.stride, channel.dataType,
                       static_cast<int>(channel.numComponents));
        for (uint32_t k = 0; k < newComponents; ++k)
        {
            // Codes -'z', 'x' turn (1, 2, 3) into (-3, 1). Reading from in and writing to out lets
            // a letter repeat or components swap.
            const float value = Component(in, select[k]);
            Component(out, static_cast<int>(k)) = negate[k] ? -value : value;
        }
        MOXTVertexWrite(dst + e * newStride, channel.dataType, writeCount, &out);
    }
    std::free(channel.data);
    channel.data = dst;
    channel.numComponents = newComponents;
    channel.stride = newStride;
}
