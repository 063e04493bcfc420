// A recorded state block: the states set between BeginStateBlock and EndStateBlock, with their values.
#pragma once

#include "platform/d3d8/DeviceState.h"

#include <cstdint>
#include <utility>
#include <vector>

class CStateBlock
{
  public:
    CStateBlock() = default;
    ~CStateBlock();
    CStateBlock(const CStateBlock&) = delete;
    CStateBlock& operator=(const CStateBlock&) = delete;

    // Each Record keeps the latest value for its state; textures, buffers are held with a device reference.
    void RecordRenderState(DWORD state, DWORD value);
    void RecordStageState(DWORD stage, DWORD type, DWORD value);
    void RecordTexture(DWORD stage, CSoftTexture* texture);
    void RecordTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& m);
    void RecordViewport(const D3DVIEWPORT8& viewport);
    void RecordMaterial(const D3DMATERIAL8& material);
    void RecordLight(DWORD index, const D3DLIGHT8& light);
    void RecordLightEnable(DWORD index, bool enable);
    void RecordStream(CSoftVertexBuffer* buffer, UINT stride);
    void RecordIndices(CSoftIndexBuffer* buffer, UINT baseVertex);
    void RecordVertexShader(DWORD fvf);
    void RecordPixelShader(DWORD handle);

    // Replaces every recorded value with the device's current one.
    void Capture(const SDeviceState& state);
    // Drops the references the block holds.
    void ReleaseReferences();
    // Starts loading the recorded lists into the cache.
    void Prefetch() const;

    struct SStageEntry
    {
        DWORD stage, type, value;
    };
    struct STransformEntry
    {
        D3DTRANSFORMSTATETYPE type;
        D3DMATRIX matrix;
    };

    std::vector<std::pair<DWORD, DWORD>> renderStates;
    std::vector<SStageEntry> stageStates;
    std::vector<std::pair<DWORD, CSoftTexture*>> textures;
    std::vector<STransformEntry> transforms;
    bool hasViewport = false;
    D3DVIEWPORT8 viewport{};
    bool hasMaterial = false;
    D3DMATERIAL8 material{};
    std::vector<std::pair<DWORD, D3DLIGHT8>> lights;
    std::vector<std::pair<DWORD, bool>> lightEnables;
    bool hasStream = false;
    CSoftVertexBuffer* stream = nullptr;
    UINT stride = 0;
    bool hasIndices = false;
    CSoftIndexBuffer* indices = nullptr;
    UINT baseVertex = 0;
    bool hasVertexShader = false;
    DWORD vertexShader = 0;
    bool hasPixelShader = false;
    DWORD pixelShader = 0;
};

// Starts loading every cache line of size bytes at data.
inline void PrefetchBytes(const void* data, size_t size)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    for (uintptr_t line = start & ~uintptr_t(63); line < start + size; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// Replaces a held resource: the new one gains a device reference before the old one loses its own.
template <class T> void ReplaceInside(T** slot, T* value)
{
    if (*slot == value)
        return;
    if (value)
        value->AddRefInside();
    T* old = *slot;
    *slot = value;
    if (old)
        old->ReleaseInside();
}
