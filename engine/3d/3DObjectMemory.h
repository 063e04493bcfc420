// Meshes and index storage in plain memory, with the byte layouts of the four vertex formats and no device:
// drawing records which group records were drawn with which stage-0 texture and colour. Tests of the
// object core, the scenes and the game logic build their meshes on them through a fake renderer.
#pragma once

#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DObjectPrivate.h"

#include <vector>

class C3DObjectIndexMemory : public C3DObjectIndex
{
  public:
    // type 1 keeps 16-bit indices, 2 keeps 32-bit ones.
    C3DObjectIndexMemory(SSharedInfos* sharedInfos, uint32_t type);
    ~C3DObjectIndexMemory() override;

    RESULT Release() override;
    void* GetIndexData(uint8_t* elementSize) override;
    RESULT Create(uint32_t groupCount, uint32_t indexCount) override;
    void SetIndex(uint32_t i, uint32_t value) override;
    uint32_t GetIndex(uint32_t i) override;

  private:
    uint8_t ElementSize() const
    {
        return m_dwIndexType == INDEX_32 ? 4 : 2;
    }
    uint8_t* IndexAt(uint32_t i) const
    {
        return m_pIndices && i < m_dwIndexCount ? m_pIndices + size_t(i) * ElementSize() : nullptr;
    }
    uint8_t* m_pIndices = nullptr;
};

// One draw the memory mesh was asked for: the group record drawn and what it was drawn with.
struct SMemoryDraw
{
    uint32_t m_dwRecord;     // the group record whose fields were drawn
    C3DTexture* m_pTexture0; // the slot-0 texture of that record
    uint32_t m_dwColor;
    const float* m_pMatrix; // the matrix in use
};

class C3DObjectMemory : public C3DObjectPrivate
{
  public:
    // format 1 to 4, as CreateObject's flags choose it.
    C3DObjectMemory(SSharedInfos* sharedInfos, uint32_t format);
    ~C3DObjectMemory() override;

    RESULT Release() override;
    void Render() override;
    void RenderGroup(uint32_t group) override;
    void ApplyCamera() override;
    void DrawGroups() override;
    void DrawGroup(uint32_t group) override;
    void* GetVertexData(uint8_t* stride) override;
    RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount) override;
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
    RESULT RecordStates() override;

    uint32_t GetFormat() const
    {
        return m_dwFormat;
    }
    // The draws since the last ClearDraws, in order.
    const std::vector<SMemoryDraw>& GetDraws() const
    {
        return m_Draws;
    }
    void ClearDraws()
    {
        m_Draws.clear();
    }
    // How many times the states were recorded (Unlock with re-record).
    uint32_t GetRecordCount() const
    {
        return m_dwRecordCount;
    }
    // How many times ApplyCamera chose the screen projection (format 4) or the perspective one.
    uint32_t GetScreenProjections() const
    {
        return m_dwScreenProjections;
    }
    uint32_t GetPerspectiveProjections() const
    {
        return m_dwPerspectiveProjections;
    }

  private:
    const SVertexLayout& Layout() const
    {
        return kVertexLayouts[m_dwFormat];
    }
    // The attribute at offset in vertex i, null when the format lacks it or i is out of range.
    uint8_t* At(uint32_t i, int8_t offset) const;
    void Put(uint32_t i, int8_t offset, const void* value, size_t size);
    void Get(uint32_t i, int8_t offset, void* value, size_t size) const;
    void Draw(uint32_t slot);

    uint32_t m_dwFormat;
    uint8_t* m_pVertices = nullptr;
    std::vector<SMemoryDraw> m_Draws;
    uint32_t m_dwRecordCount = 0;
    uint32_t m_dwScreenProjections = 0;
    uint32_t m_dwPerspectiveProjections = 0;
};
