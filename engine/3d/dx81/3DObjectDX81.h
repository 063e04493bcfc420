// The Direct3D 8.1 layer of a mesh: the vertices in a system-memory vertex buffer, the render states
// recorded once into a state block, and the draw operations. The four leaf classes fix the vertex format;
// this layer reads and writes their vertices through the attribute offsets each leaf gives it.
#pragma once

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObjectPrivate.h"
#include "platform/d3d8/D3D8.h"

#include <cstddef>
#include <cstdint>

struct SPrimitiveGroup;

// A leaf's vertex format: its number, FVF code, stride and the byte offset of each attribute it has
// (-1 for one it lacks).
struct SVertexLayoutDX81
{
    uint32_t m_dwFormat;
    DWORD m_dwFVF;
    uint32_t m_dwStride;
    int8_t m_nPosition, m_nNormal, m_nDiffuse, m_nSpecular, m_nUV, m_nUV2;
};

// Render flags this renderer acts on, beyond those of EObjectRenderFlags.
enum EObjectRenderFlagsDX81 : uint32_t
{
    RENDER_LIGHTS = 0x1,            // lights 0 and 1 follow their light records
    RENDER_LIGHTING = 0x2,          // lighting, when the shared lighting switch is on
    RENDER_FOG = 0x4,               // fog, when fog is in use
    RENDER_ALPHA = 0x8,             // alpha test and blending, when the shared alpha switch is on
    RENDER_SPECULAR = 0x10,         // specular highlights, when the shared specular switch is on
    RENDER_MATERIAL = 0x20,         // the group's material, colours from the vertices
    RENDER_STATE_BLOCK = 0x400,     // the recorded state block is applied before drawing
    RENDER_ALPHA_RECORDED = 0x2000, // alpha test and source-alpha blending in the state block
    RENDER_WIREFRAME = 0x4000,
    RENDER_DEPTH_TEST = 0x8000,
    RENDER_DEPTH_WRITE = 0x10000,
};

class C3DObjectDX81 : public C3DObjectPrivate
{
  public:
    ~C3DObjectDX81() override;

    // The base Reset; the vertex buffer usage becomes write-only and dynamic.
    RESULT Reset() override;
    // Releases the vertex buffer and the state block, then the base release.
    RESULT Release() override;
    void Render() override;
    void RenderGroup(uint32_t group) override;
    void DrawGroups() override;
    void DrawGroup(uint32_t group) override;
    void RenderGroupTextured(uint32_t group) override;
    // Draws primitiveCount primitives from startVertex with the current stream, transform and shaders.
    void DrawRange(uint32_t ignored, uint32_t startVertex, uint32_t primitiveCount, int32_t primitiveType,
                   int32_t cullMode) override;
    // The vertex buffer interface and the leaf's stride.
    void* GetVertexData(uint8_t* stride) override;
    // The base Create, then a vertex buffer of vertexCount vertices of the leaf's format.
    RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount) override;
    // Locks the indices and the whole vertex buffer; locks nest.
    RESULT Lock() override;
    // Computes requested normals and re-records the states when asked, then unlocks vertices and indices.
    RESULT Unlock(uint8_t rerecord) override;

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

    // Records the object's render states into its state block (made on first use, captured again after).
    RESULT RecordStates() override;
    // Applies the state block, then the colour word as texture factor.
    void ApplyStates() override;
    // Records the state block again after a device reset.
    RESULT RestoreDeviceObjects() override;
    // Deletes the state block before a device reset (the buffers are in system memory and stay).
    RESULT ReleaseDeviceObjects() override;

    DWORD GetStateBlock() const
    {
        return m_dwStateBlock;
    }
    IDirect3DVertexBuffer8* GetVertexBuffer() const
    {
        return m_pVertexBuffer;
    }
    DWORD GetFVF() const
    {
        return m_Layout.m_dwFVF;
    }
    uint32_t GetVertexFormat() const
    {
        return m_Layout.m_dwFormat;
    }
    // Point objects (creation flag 0x8) draw their groups as point lists of the object's point size.
    bool IsPointObject() const
    {
        return (m_dwFlags & OBJECT_FORMAT_3) != 0;
    }

  protected:
    C3DObjectDX81(SSharedInfos* sharedInfos, const SVertexLayoutDX81& layout);

  private:
    enum class EGroupDraw
    {
        Render,   // states, material, textures, cull mode, indices, draw
        Prepare,  // states, material, textures, indices
        DrawOnly, // indices, draw
    };
    IDirect3DDevice8* Device() const;
    // The locked vertex i, null when the vertices are not locked or i is out of range.
    uint8_t* VertexAt(uint32_t i) const
    {
        return m_pVertices && i < m_dwVertexCount ? m_pVertices + size_t(i) * m_Layout.m_dwStride : nullptr;
    }
    void Put(uint32_t i, int8_t offset, const void* value, size_t size);
    bool Get(uint32_t i, int8_t offset, void* value, size_t size) const;
    // The render states set before the groups draw (Render, RenderGroup, RenderGroupTextured).
    void PrepareStates(IDirect3DDevice8* device, bool depthTest);
    // The camera, world transform, stream, vertex format and fixed-function pixel pipeline.
    void BindGeometry(IDirect3DDevice8* device);
    void DrawSlot(IDirect3DDevice8* device, uint32_t slot, EGroupDraw mode, bool cull);
    void DrawRecordPrimitives(IDirect3DDevice8* device, const SPrimitiveGroup& g);
    void ReleaseVertexBuffer();
    void DeleteStateBlock();

    const SVertexLayoutDX81 m_Layout;
    IDirect3DVertexBuffer8* m_pVertexBuffer = nullptr;
    DWORD m_dwUsage = 0;
    uint8_t* m_pVertices = nullptr; // the locked vertices, null while unlocked
    uint32_t m_dwLockDepth = 0;     // nested Lock calls not yet unlocked
    DWORD m_dwStateBlock = 0;
};
