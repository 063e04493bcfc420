// OpenGL meshes: the vertices live in client memory in the byte layout of their format, each group draws from
// a display list compiled at Unlock or from client vertex arrays with glDrawElements, and the render flags go
// to GL as states directly. Callers see the same vertex values as on Direct3D: the array keeps the diffuse
// colour as the bytes red, green, blue, alpha and the coordinate v as 1 - v, and the accessors convert.
//
// One leaf class per vertex format fixes the layout and the per-vertex accessors; the four are one template.
#pragma once

#include "engine/3d/3DObjectPrivate.h"

#include <cstdint>

struct SGLFunctions;
struct SPrimitiveGroup;
class C3DObjectIndexOpenGL;

class C3DObjectOpenGL : public C3DObjectPrivate
{
  public:
    // Render flags as this renderer reads them.
    static constexpr uint32_t kLight0 = 0x1;          // GL_LIGHT0 (GL_LIGHT1 too when light 1 is enabled)
    static constexpr uint32_t kLighting = 0x2;        // GL_LIGHTING
    static constexpr uint32_t kFog = 0x4;             // GL_FOG when fog is in use
    static constexpr uint32_t kAlpha = 0x8;           // alpha test and source-alpha blending
    static constexpr uint32_t kColorMaterial = 0x20;  // GL_COLOR_MATERIAL
    static constexpr uint32_t kStates = 0x400;        // states applied before drawing, depth reset after
    static constexpr uint32_t kTexture0 = 0x800;      // the group's stage-0 texture
    static constexpr uint32_t kTexture01 = 0x1000;    // both stages; immediate coordinates to both units
    static constexpr uint32_t kWireframe = 0x4000;    // lines, no texture
    static constexpr uint32_t kDepthTest = 0x8000;    // depth test with GL_LESS
    static constexpr uint32_t kDepthWrite = 0x10000;  // with the shared depth-write switch
    static constexpr uint32_t kColorFactor = 0x20000; // the colour word replaces the vertex colours; no lists

    explicit C3DObjectOpenGL(SSharedInfos* sharedInfos);
    // Frees the vertex array.
    ~C3DObjectOpenGL() override;

    // The vertex array goes, then the object core's release.
    RESULT Release() override;
    // Every group: its cull state, its textures, then its list or arrays.
    void Render() override;
    // One group (a slot) drawn as Render draws it.
    void RenderGroup(uint32_t group) override;
    // The camera's perspective projection and the object's matrix on the model-view stack (pushed).
    void ApplyCamera() override;
    // Every group, or one, without states, cull mode or textures.
    void DrawGroups() override;
    void DrawGroup(uint32_t group) override;
    // Prepares one group's states, arrays and textures and leaves its matrix pushed; a following DrawRange draws
    // and EndGroupTextured closes.
    void RenderGroupTextured(uint32_t group) override;
    // Draws group record group (taken directly, not through a draw id); the other arguments are Direct3D's.
    void DrawRange(uint32_t group, uint32_t startVertex, uint32_t primitiveCount, int32_t primitiveType,
                   int32_t cullMode) override;
    // Resets the depth states under flag 0x400 and pops the matrix RenderGroupTextured pushed.
    void EndGroupTextured() override;
    // The object core's Create, then a zeroed vertex array; eOUT_OF_MEMORY (stored) when it cannot be made.
    RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount) override;
    // The object core's end of writes, then (with rebuild, and without render flag 0x20000) one display list
    // per group of vertex data only, then the indices are closed. eFAILED when a group names a record outside
    // the table (that group gets no list).
    RESULT Unlock(uint8_t rebuild) override;
    // Both set the render flags' states at once.
    RESULT RecordStates() override;
    void ApplyStates() override;
    // The arrays live in client memory and the context survives mode changes: nothing to do.
    RESULT RestoreDeviceObjects() override;
    RESULT ReleaseDeviceObjects() override;

    // glPopMatrix of the model-view stack.
    virtual void PopModelview();
    // Depth test GL_LESS with writes, single-colour lighting: the states after a flag-0x400 draw.
    virtual void ResetDepthStates();
    // One group between glBegin and glEnd, vertex by vertex (while the indices are locked).
    virtual void DrawGroupImmediate(const SPrimitiveGroup* group) = 0;
    // The client arrays from the group's base vertex on; here they are switched off, and each format switches
    // on those it has.
    virtual void SetVertexArray(uint32_t baseVertex);
    virtual void SetTexCoordArray(uint32_t baseVertex);
    virtual void SetNormalArray(uint32_t baseVertex);
    virtual void SetColorArray(uint32_t baseVertex);

  protected:
    const SGLFunctions& GL() const;
    C3DObjectIndexOpenGL* Index() const;
    // Both texture units (or the one) without a texture; unit 1 stays active.
    void DisableTextureUnits();
    // The record's textures by the render flags; true when one was applied.
    bool ApplyGroupTextures(uint32_t record);
    // GL culling by a group's cull code.
    void ApplyCullMode(int32_t cullMode);
    // Whether the arrays, offset to the record's base vertex, lie inside the vertex array.
    bool ArraysCover(const SPrimitiveGroup* group) const;
    // Draws one record: its display list, or its arrays and indices.
    void DrawRecordGeometry(uint32_t record, const SPrimitiveGroup* group);
    // The group of slot, with the number of the record it names; null for a slot outside the table.
    const SPrimitiveGroup* SlotRecord(uint32_t slot, uint32_t* record) const;
    RESULT CompileLists(C3DObjectIndexOpenGL* index);

    uint8_t* m_pVertices = nullptr; // vertex count x stride bytes, zeroed by Create
    uint8_t m_nStride = 0;          // set by the leaf
};

// A vertex format's leaf: Format 1 to 4 (the layouts of the Direct3D leaves).
template <uint32_t Format> class C3DObjectOpenGLFormat : public C3DObjectOpenGL
{
  public:
    explicit C3DObjectOpenGLFormat(SSharedInfos* sharedInfos);

    void ApplyCamera() override;
    void* GetVertexData(uint8_t* stride) override;
    // The accessors read and write the array in the stored encodings; a vertex number outside the array is
    // ignored (reads give zeros).
    void SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v, float nx, float ny,
                   float nz, uint32_t specular) override;
    void SetVertexPosition(uint32_t i, const float* position) override;
    void SetVertexUV(uint32_t i, const float* uv) override;
    void SetVertexUV2(uint32_t i, const float* uv) override;
    void SetVertexNormal(uint32_t i, const float* normal) override;
    void SetVertexColor(uint32_t i, uint32_t color) override;
    void SetVertexSpecular(uint32_t i, uint32_t color) override;
    float* GetVertexPosition(float* out, uint32_t i) override;
    float* GetVertexUV(float* out, uint32_t i) override;
    float* GetVertexUV2(float* out, uint32_t i) override;
    float* GetVertexNormal(float* out, uint32_t i) override;
    uint32_t GetVertexColor(uint32_t i) override;
    uint32_t GetVertexSpecular(uint32_t i) override;
    void DrawGroupImmediate(const SPrimitiveGroup* group) override;
    void SetVertexArray(uint32_t baseVertex) override;
    void SetTexCoordArray(uint32_t baseVertex) override;
    void SetNormalArray(uint32_t baseVertex) override;
    void SetColorArray(uint32_t baseVertex) override;

  private:
    uint8_t* Vertex(uint32_t i) const;
};

// Format 1: position, normal, diffuse, specular, one coordinate set (40 bytes).
class C3DObjectOpenGLLitTex final : public C3DObjectOpenGLFormat<1>
{
  public:
    using C3DObjectOpenGLFormat::C3DObjectOpenGLFormat;
};
// Format 2: as format 1 with a second coordinate set (48 bytes).
class C3DObjectOpenGLLitTex2 final : public C3DObjectOpenGLFormat<2>
{
  public:
    using C3DObjectOpenGLFormat::C3DObjectOpenGLFormat;
};
// Format 3: position and diffuse (16 bytes).
class C3DObjectOpenGLColor final : public C3DObjectOpenGLFormat<3>
{
  public:
    using C3DObjectOpenGLFormat::C3DObjectOpenGLFormat;
};
// Format 4: position, diffuse, one coordinate set (24 bytes); drawn through the screen projection.
class C3DObjectOpenGLColorTex final : public C3DObjectOpenGLFormat<4>
{
  public:
    using C3DObjectOpenGLFormat::C3DObjectOpenGLFormat;
};
