#include "engine/3d/3DObjectMemory.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"

#include <cstring>
#include <new>

C3DObjectIndexMemory::C3DObjectIndexMemory(SSharedInfos* sharedInfos, uint32_t type) : C3DObjectIndex(sharedInfos)
{
    m_dwIndexType = type;
}

C3DObjectIndexMemory::~C3DObjectIndexMemory()
{
    delete[] m_pIndices;
}

RESULT C3DObjectIndexMemory::Release()
{
    delete[] m_pIndices;
    m_pIndices = nullptr;
    return C3DObjectIndex::Release();
}

void* C3DObjectIndexMemory::GetIndexData(uint8_t* elementSize)
{
    if (elementSize)
        *elementSize = ElementSize();
    return m_pIndices;
}

RESULT C3DObjectIndexMemory::Create(uint32_t groupCount, uint32_t indexCount)
{
    delete[] m_pIndices;
    m_pIndices = nullptr;
    if (Failed(C3DObjectIndex::Create(groupCount, indexCount)))
        return eFAILED;
    if (indexCount)
    {
        m_pIndices = new (std::nothrow) uint8_t[size_t(indexCount) * ElementSize()]();
        if (!m_pIndices)
        {
            m_dwIndexCount = 0;
            return eFAILED;
        }
    }
    return eOK;
}

void C3DObjectIndexMemory::SetIndex(uint32_t i, uint32_t value)
{
    StoreElement(IndexAt(i), ElementSize(), value);
}

uint32_t C3DObjectIndexMemory::GetIndex(uint32_t i)
{
    return LoadElement(IndexAt(i), ElementSize());
}

C3DObjectMemory::C3DObjectMemory(SSharedInfos* sharedInfos, uint32_t format)
    : C3DObjectPrivate(sharedInfos), m_dwFormat(format >= 1 && format <= 4 ? format : 1)
{
}

C3DObjectMemory::~C3DObjectMemory()
{
    delete[] m_pVertices;
}

RESULT C3DObjectMemory::Release()
{
    delete[] m_pVertices;
    m_pVertices = nullptr;
    return C3DObject::Release();
}

uint8_t* C3DObjectMemory::At(uint32_t i, int8_t offset) const
{
    if (offset < 0 || !m_pVertices || i >= m_dwVertexCount)
        return nullptr;
    return m_pVertices + size_t(i) * Layout().m_nStride + uint32_t(offset);
}

void C3DObjectMemory::Put(uint32_t i, int8_t offset, const void* value, size_t size)
{
    if (uint8_t* p = At(i, offset))
        std::memcpy(p, value, size);
}

void C3DObjectMemory::Get(uint32_t i, int8_t offset, void* value, size_t size) const
{
    if (const uint8_t* p = At(i, offset))
        std::memcpy(value, p, size);
    else
        std::memset(value, 0, size); // an attribute the format lacks reads as zero
}

void C3DObjectMemory::Draw(uint32_t slot)
{
    const SPrimitiveGroup* g = DrawRecord(slot);
    if (!g)
        return;
    const uint32_t record = uint32_t(g - m_pIndexInUse->GetGroup(0));
    try
    {
        m_Draws.push_back({record, GetGroupTexture(record, 0), m_dwColor, m_pMatrix});
    }
    catch (const std::bad_alloc&)
    {
        // The log is for tests only; a draw that cannot be recorded is simply not recorded.
    }
}

void C3DObjectMemory::Render()
{
    ApplyCamera();
    for (uint32_t slot = 0; slot < m_dwGroupCount; ++slot)
        Draw(slot);
}

void C3DObjectMemory::RenderGroup(uint32_t group)
{
    ApplyCamera();
    Draw(group);
}

void C3DObjectMemory::ApplyCamera()
{
    C3DCamera* camera = m_p3DEngine ? m_p3DEngine->GetCamera() : nullptr;
    if (m_dwFormat == 4)
    {
        ++m_dwScreenProjections;
        if (camera)
            camera->ApplyView();
    }
    else
    {
        ++m_dwPerspectiveProjections;
        if (camera)
            camera->ApplyProjection();
    }
}

void C3DObjectMemory::DrawGroups()
{
    Render();
}

void C3DObjectMemory::DrawGroup(uint32_t group)
{
    RenderGroup(group);
}

void* C3DObjectMemory::GetVertexData(uint8_t* stride)
{
    if (stride)
        *stride = Layout().m_nStride;
    return m_pVertices;
}

RESULT C3DObjectMemory::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    if (Failed(C3DObject::Create(groupCount, vertexCount, indexCount)))
        return eFAILED;
    delete[] m_pVertices;
    m_pVertices = nullptr;
    if (vertexCount)
    {
        m_pVertices = new (std::nothrow) uint8_t[size_t(vertexCount) * Layout().m_nStride]();
        if (!m_pVertices)
            return eFAILED;
    }
    return eOK;
}

void C3DObjectMemory::SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                                float ny, float nz, uint32_t specular)
{
    const float p[3] = {x, y, z}, n[3] = {nx, ny, nz}, uv[2] = {u, v};
    SetVertexPosition(i, p);
    SetVertexNormal(i, n);
    SetVertexColor(i, diffuse);
    SetVertexSpecular(i, specular);
    SetVertexUV(i, uv);
    SetVertexUV2(i, uv); // format 2 writes both coordinate sets
}

void C3DObjectMemory::SetVertexPosition(uint32_t i, const float* position)
{
    Put(i, Layout().m_nPosition, position, 3 * sizeof(float));
}

void C3DObjectMemory::SetVertexUV(uint32_t i, const float* uv)
{
    Put(i, Layout().m_nUV, uv, 2 * sizeof(float));
}

void C3DObjectMemory::SetVertexUV2(uint32_t i, const float* uv)
{
    Put(i, Layout().m_nUV2, uv, 2 * sizeof(float));
}

void C3DObjectMemory::SetVertexNormal(uint32_t i, const float* normal)
{
    Put(i, Layout().m_nNormal, normal, 3 * sizeof(float));
}

void C3DObjectMemory::SetVertexColor(uint32_t i, uint32_t color)
{
    Put(i, Layout().m_nDiffuse, &color, sizeof color);
}

void C3DObjectMemory::SetVertexSpecular(uint32_t i, uint32_t color)
{
    Put(i, Layout().m_nSpecular, &color, sizeof color);
}

float* C3DObjectMemory::GetVertexPosition(float* out, uint32_t i)
{
    Get(i, Layout().m_nPosition, out, 3 * sizeof(float));
    return out;
}

float* C3DObjectMemory::GetVertexUV(float* out, uint32_t i)
{
    Get(i, Layout().m_nUV, out, 2 * sizeof(float));
    return out;
}

float* C3DObjectMemory::GetVertexUV2(float* out, uint32_t i)
{
    Get(i, Layout().m_nUV2, out, 2 * sizeof(float));
    return out;
}

float* C3DObjectMemory::GetVertexNormal(float* out, uint32_t i)
{
    Get(i, Layout().m_nNormal, out, 3 * sizeof(float));
    return out;
}

uint32_t C3DObjectMemory::GetVertexColor(uint32_t i)
{
    uint32_t color;
    Get(i, Layout().m_nDiffuse, &color, sizeof color);
    return color;
}

uint32_t C3DObjectMemory::GetVertexSpecular(uint32_t i)
{
    uint32_t color;
    Get(i, Layout().m_nSpecular, &color, sizeof color);
    return color;
}

RESULT C3DObjectMemory::RecordStates()
{
    ++m_dwRecordCount;
    return eOK;
}
