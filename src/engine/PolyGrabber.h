#pragma once

#include "toolkit/MOXTModelKIVRecords.h"
#include "toolkit/MOXTVector.h"

#include <cstdint>
#include <vector>

class CScene;

/**
 * One walk over the triangles of one object of a scene, in the object's own space:
 * positions unpacked, skinned meshes posed at the frame current when the walker was made.
 * An object without mesh or without positions has no triangles. Use once.
 */
class PolyGrabber
{
public:
    PolyGrabber(CScene* scene, int object);
    ~PolyGrabber();
    PolyGrabber(const PolyGrabber&) = delete;
    PolyGrabber& operator=(const PolyGrabber&) = delete;

    /** The next triangle's corners (w 1); false once every triangle was returned. */
    bool NextPoly(MOXTVec4 corners[3]);

    /** Whether each corner depends on its vertex alone (the mesh is not skinned), so a walk
     *  may take the next triangle's vertices and compute each vertex's corner once. */
    bool CornersFollowVertices() const { return m_Mesh.boneIndices.numComponents == 0; }
    /** The next triangle's vertex numbers; false once every triangle was returned. Advances
     *  the walk as NextPoly does. */
    bool NextTriangle(uint32_t vertices[3]);
    /** The corner of a vertex of a mesh that is not skinned, as NextPoly gives it. */
    MOXTVec4 Corner(uint32_t vertex) const;

private:
    bool ReadTriangle(uint32_t vertices[3]);
    void ReadBones(const uint32_t vertices[3]);
    void GetAllPalleteMatricies();
    const uint8_t* ChannelElement(const CKIVData& channel, uint32_t vertex) const;

    CScene* m_pScene;
    int m_nObject;
    SKIVMesh m_Mesh;
    bool m_bHasMesh;
    const uint8_t* m_pVertices;
    uint64_t m_nStripBase; ///< first index (indexed) or vertex (non-indexed) of the current strip
    uint32_t m_nStrip;
    uint32_t m_nTriangle;  ///< inside the list, or inside the current strip
    uint32_t m_nReturned;  ///< triangles returned so far: the triangle's number in the mesh
    bool m_bPaletteValid;
    std::vector<MOXTMat4> m_Palette;
    MOXTMat4 m_World;
    MOXTMat4 m_InverseWorld;
    uint32_t m_nBatch;
    uint32_t m_nPaletteBatch;
    float m_Weights[3][4];
    uint32_t m_Bones[3][4];
};
