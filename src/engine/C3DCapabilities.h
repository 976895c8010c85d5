#pragma once

/** Limits of the graphics API that the renderer draws with. */
class C3DCapabilities
{
public:
    virtual ~C3DCapabilities() = default;

    /** Vertex and fragment shaders can be used. */
    virtual bool CanRenderShaders() const = 0;
    virtual int MaxTextureSize() const = 0;
    virtual int MaxVertexAttribs() const = 0;
    virtual int MaxVertexUniformComponents() const = 0;
    virtual int MaxFragmentUniformComponents() const = 0;
    virtual int MaxVaryingComponents() const = 0;
    virtual int MaxVertexTextureImageUnits() const = 0;
    virtual int MaxTextureImageUnits() const = 0;
    virtual bool CanMultisample() const = 0;
    virtual float GetRendererVersion() const = 0;

    /** A new null object (shaders, no limits, no multisampling, version 0); owned by the caller. */
    static C3DCapabilities* Null();
};

/** Capabilities without a graphics API behind them. */
class CNull3DCapabilities : public C3DCapabilities
{
public:
    bool CanRenderShaders() const override { return true; }
    int MaxTextureSize() const override { return c_noLimit; }
    int MaxVertexAttribs() const override { return c_noLimit; }
    int MaxVertexUniformComponents() const override { return c_noLimit; }
    int MaxFragmentUniformComponents() const override { return c_noLimit; }
    int MaxVaryingComponents() const override { return c_noLimit; }
    int MaxVertexTextureImageUnits() const override { return c_noLimit; }
    int MaxTextureImageUnits() const override { return c_noLimit; }
    bool CanMultisample() const override { return false; }
    float GetRendererVersion() const override { return 0.0f; }

    static constexpr int c_noLimit = 2147483647;
};
