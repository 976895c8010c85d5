/*
 * Computes squared eye distances afresh from world bounding boxes at each comparison, so a sort
 * puts farther objects first.
 */
#include "engine/CSortObjects.h"

#include "engine/CScene.h"
#include "engine/KIVUtils.h"

float CSortObjects::DistanceSquared(int object) const
{
    MOXTBOUNDINGBOX_TAG world;
    KIVUtils::BoundingBoxTransform(world, m_scene->GetObjectBoundingBox(object),
                                   m_scene->GetObjectWorldMatrix(object));
    const MOXTVec3 centre = KIVUtils::BoundingBoxCentre(world);
    // Without a camera, distances are measured from a default-constructed MOXTVec3.
    const MOXTVec3 eye = m_camera ? m_camera->position : MOXTVec3();
    const float dx = centre.x - eye.x;
    const float dy = centre.y - eye.y;
    const float dz = centre.z - eye.z;
    return dx * dx + dy * dy + dz * dz;
}

bool CSortObjects::operator()(int a, int b) const
{
    // Squares order like the distances themselves, so no root is needed.
    return DistanceSquared(a) > DistanceSquared(b);
}
