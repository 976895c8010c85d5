/*
 * Draws with fixed-function GL state in place of a shader. InitNode sets the matrix, the light and
 * the state for the render mode, InitBoneBatch points the GL at a mesh's arrays, and Disable
 * undoes this after the draw. InitNode and Disable must come in pairs, because one pushes the
 * modelview matrix and the other pops it.
 */
#include "engine/COGLEffectDefault.h"

#include "engine/CScene.h"
#include "engine/OGLFixedFunction.h"
#include "engine/SMatrixData.h"

#include <GL/gl.h>

void COGLEffectDefault::InitNode(SMatrixData* data, ERenderMode mode, const CRenderPass&, unsigned)
{
    m_eRenderMode = mode;
    glMatrixMode(GL_MODELVIEW);
    // Popped in Disable; without that partner the matrix stack would grow with each node until it
    // overflows.
    glPushMatrix();
    glLoadIdentity();
    glMultMatrixf(data->worldView.f);

    MOXTVec4 light = OGLFixedFunction::LightPosition(*m_pScene, data->world);
    // A point or spot light stands at its position, whatever w the scene gives it.
    if (m_pScene->NumberOfLights() > 0 && m_pScene->GetLight(0).type != 1)
        light.w = 1.0f;
    const GLfloat position[4] = {light.x, light.y, light.z, light.w};
    // The GL transforms the position by the modelview matrix current at this call, so the matrix
    // has to be loaded before it.
    glLightfv(GL_LIGHT1, GL_POSITION, position);

    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);

    const auto lit = []
    {
        const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const GLfloat specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
        glEnable(GL_LIGHT1);
        glEnable(GL_LIGHTING);
    };
    switch (mode)
    {
    case eRenderEffects:
    case eRenderNoEffects:
        lit();
        break;
    case eRenderWireframe:
        lit();
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    case eRenderWireframeNoEffects:
        // Lighting stays off in this mode, so the plain colour is what shows.
        glColor3f(1.0f, 1.0f, 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    case eRenderDepthComplexity:
        // Each layer adds 0.15 to the pixel: three layers give 0.45, and seven reach full white.
        // The depth test is off so that hidden layers count too.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_DEPTH_TEST);
        glColor4f(0.15f, 0.15f, 0.15f, 0.9f);
        break;
    }
}

void COGLEffectDefault::InitBoneBatch(SMatrixData* data, unsigned batch)
{
    // The mesh the draw takes its indices from: the one in this effect's vertex layout.
    const SKIVMesh* mesh = GetMesh(data->objectIndex);
    if (mesh)
        OGLFixedFunction::SetClientArrays(*mesh, batch, false);
}

void COGLEffectDefault::InitPass(SMatrixData*) {}

void COGLEffectDefault::Disable()
{
    // Resets the state of every mode without asking which one was set; turning off what is already
    // off does no harm.
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT1);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

std::string COGLEffectDefault::GetDefaultShaderFileName()
{
    return std::string();
}

std::string COGLEffectDefault::AddTextureNameToShader(std::string, std::string)
{
    return std::string();
}

bool COGLEffectDefault::LoadEffect()
{
    return true;
}

bool COGLEffectDefault::LoadEffectDepthComplexity()
{
    return true;
}

bool COGLEffectDefault::LoadEffectWhite()
{
    return true;
}

void COGLEffectDefault::Destroy() {}
