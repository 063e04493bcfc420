#include "platform/d3d8/StateBlock.h"

namespace
{
template <class T> void PrefetchAll(const std::vector<T>& list)
{
    PrefetchBytes(list.data(), list.size() * sizeof(T));
}

template <class K, class V> void Upsert(std::vector<std::pair<K, V>>& list, K key, const V& value)
{
    for (auto& entry : list)
        if (entry.first == key)
        {
            entry.second = value;
            return;
        }
    list.emplace_back(key, value);
}
} // namespace

CStateBlock::~CStateBlock()
{
    ReleaseReferences();
}

void CStateBlock::RecordRenderState(DWORD state, DWORD value)
{
    Upsert(renderStates, state, value);
}

void CStateBlock::RecordStageState(DWORD stage, DWORD type, DWORD value)
{
    for (auto& entry : stageStates)
        if (entry.stage == stage && entry.type == type)
        {
            entry.value = value;
            return;
        }
    stageStates.push_back({stage, type, value});
}

void CStateBlock::RecordTexture(DWORD stage, CSoftTexture* texture)
{
    for (auto& entry : textures)
        if (entry.first == stage)
        {
            ReplaceInside(&entry.second, texture);
            return;
        }
    textures.emplace_back(stage, nullptr);
    ReplaceInside(&textures.back().second, texture);
}

void CStateBlock::RecordTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& m)
{
    for (auto& entry : transforms)
        if (entry.type == type)
        {
            entry.matrix = m;
            return;
        }
    transforms.push_back({type, m});
}

void CStateBlock::RecordViewport(const D3DVIEWPORT8& v)
{
    hasViewport = true;
    viewport = v;
}

void CStateBlock::RecordMaterial(const D3DMATERIAL8& m)
{
    hasMaterial = true;
    material = m;
}

void CStateBlock::RecordLight(DWORD index, const D3DLIGHT8& light)
{
    Upsert(lights, index, light);
}

void CStateBlock::RecordLightEnable(DWORD index, bool enable)
{
    Upsert(lightEnables, index, enable);
}

void CStateBlock::RecordStream(CSoftVertexBuffer* buffer, UINT s)
{
    hasStream = true;
    ReplaceInside(&stream, buffer);
    stride = s;
}

void CStateBlock::RecordIndices(CSoftIndexBuffer* buffer, UINT base)
{
    hasIndices = true;
    ReplaceInside(&indices, buffer);
    baseVertex = base;
}

void CStateBlock::RecordVertexShader(DWORD fvf)
{
    hasVertexShader = true;
    vertexShader = fvf;
}

void CStateBlock::RecordPixelShader(DWORD handle)
{
    hasPixelShader = true;
    pixelShader = handle;
}

void CStateBlock::Capture(const SDeviceState& s)
{
    for (auto& entry : renderStates)
        entry.second = s.renderStates[entry.first];
    for (auto& entry : stageStates)
        entry.value = s.stageStates[entry.stage][entry.type];
    for (auto& entry : textures)
        ReplaceInside(&entry.second, s.textures[entry.first]);
    for (auto& entry : transforms)
        if (const D3DMATRIX* m = s.Transform(entry.type))
            entry.matrix = *m;
    if (hasViewport)
        viewport = s.viewport;
    if (hasMaterial)
        material = s.material;
    for (auto& entry : lights)
    {
        auto it = s.lights.find(entry.first);
        if (it != s.lights.end())
            entry.second = it->second.light;
    }
    for (auto& entry : lightEnables)
    {
        auto it = s.lights.find(entry.first);
        entry.second = it != s.lights.end() && it->second.enabled;
    }
    if (hasStream)
    {
        ReplaceInside(&stream, s.stream);
        stride = s.stride;
    }
    if (hasIndices)
    {
        ReplaceInside(&indices, s.indices);
        baseVertex = s.baseVertex;
    }
    if (hasVertexShader)
        vertexShader = s.fvf;
    if (hasPixelShader)
        pixelShader = s.pixelShader;
}

void CStateBlock::Prefetch() const
{
    PrefetchAll(renderStates);
    PrefetchAll(stageStates);
    PrefetchAll(textures);
    PrefetchAll(transforms);
    PrefetchAll(lights);
    PrefetchAll(lightEnables);
}

void CStateBlock::ReleaseReferences()
{
    for (auto& entry : textures)
        ReplaceInside<CSoftTexture>(&entry.second, nullptr);
    ReplaceInside<CSoftVertexBuffer>(&stream, nullptr);
    ReplaceInside<CSoftIndexBuffer>(&indices, nullptr);
}
