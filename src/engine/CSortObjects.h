#pragma once

class CScene;
struct SCamera;

/**
 * Orders transparent objects far to near: a comes before b when the centre of a's world
 * bounding box is strictly farther from the camera's position. Equal distances keep no
 * defined order.
 */
class CSortObjects
{
public:
    CSortObjects(const CScene* scene, const SCamera* camera) : m_scene(scene), m_camera(camera) {}

    bool operator()(int a, int b) const;

    /** Squared distance of the object's world bounding-box centre from the camera. */
    float DistanceSquared(int object) const;

private:
    const CScene* m_scene;
    const SCamera* m_camera;
};
