#include "engine/3d/3DObjectMemory.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"

#include <cstring>
#include <new>

namespace
{
enum EAttribute
{
    ATTR_POSITION,
    ATTR_NORMAL,
    ATTR_DIFFUSE,
    ATTR_SPECULAR,
    ATTR_UV,
    ATTR_UV2,
    ATTR_COUNT
};

// Byte offsets per format (rows 1 to 4), -1 where the format has no such attribute.
constexpr int8_t kOffsets[5][ATTR_COUNT] = {
    {-1, -1, -1, -1, -1, -1}, {0, 12, 24, 28, 32, -1}, {0, 12, 24, 28, 32, 40},
    {0, -1, 12, -1, -1, -1},  {0, -1, 12, -1, 16, -1},
};
} // namespace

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
    if (i >= m_dwIndexCount)
        return;
    if (ElementSize() == 4)
        std::memcpy(m_pIndices + 4 * size_t(i), &value, 4);
    else
    {
        const uint16_t v16 = uint16_t(value);
        std::memcpy(m_pIndices + 2 * size_t(i), &v16, 2);
    }
}

uint32_t C3DObjectIndexMemory::GetIndex(uint32_t i)
{
    if (i >= m_dwIndexCount)
        return 0xFFFFFFFFu;
    if (ElementSize() == 4)
    {
        uint32_t v;
        std::memcpy(&v, m_pIndices + 4 * size_t(i), 4);
        return v;
    }
    uint16_t v16;
    std::memcpy(&v16, m_pIndices + 2 * size_t(i), 2);
    return v16;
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

int32_t C3DObjectMemory::Offset(uint32_t i, int attribute) const
{
    const int8_t o = kOffsets[m_dwFormat][attribute];
    if (o < 0 || !m_pVertices || i >= m_dwVertexCount)
        return -1;
    return int32_t(i * kVertexStride[m_dwFormat] + uint32_t(o));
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
        *stride = kVertexStride[m_dwFormat];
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
        m_pVertices = new (std::nothrow) uint8_t[size_t(vertexCount) * kVertexStride[m_dwFormat]]();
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
    const int32_t o = Offset(i, ATTR_POSITION);
    if (o >= 0)
        std::memcpy(m_pVertices + o, position, 12);
}

void C3DObjectMemory::SetVertexUV(uint32_t i, const float* uv)
{
    const int32_t o = Offset(i, ATTR_UV);
    if (o >= 0)
        std::memcpy(m_pVertices + o, uv, 8);
}

void C3DObjectMemory::SetVertexUV2(uint32_t i, const float* uv)
{
    const int32_t o = Offset(i, ATTR_UV2);
    if (o >= 0)
        std::memcpy(m_pVertices + o, uv, 8);
}

void C3DObjectMemory::SetVertexNormal(uint32_t i, const float* normal)
{
    const int32_t o = Offset(i, ATTR_NORMAL);
    if (o >= 0)
        std::memcpy(m_pVertices + o, normal, 12);
}

void C3DObjectMemory::SetVertexColor(uint32_t i, uint32_t color)
{
    const int32_t o = Offset(i, ATTR_DIFFUSE);
    if (o >= 0)
        std::memcpy(m_pVertices + o, &color, 4);
}

void C3DObjectMemory::SetVertexSpecular(uint32_t i, uint32_t color)
{
    const int32_t o = Offset(i, ATTR_SPECULAR);
    if (o >= 0)
        std::memcpy(m_pVertices + o, &color, 4);
}

void C3DObjectMemory::GetVertex(uint32_t i, float* position, uint32_t* diffuse, float* uv, float* normal,
                                uint32_t* specular)
{
    if (position)
        GetVertexPosition(position, i);
    if (diffuse)
        *diffuse = GetVertexColor(i);
    if (uv)
        GetVertexUV(uv, i);
    if (normal)
        GetVertexNormal(normal, i);
    if (specular)
        *specular = GetVertexSpecular(i);
}

float* C3DObjectMemory::GetVertexPosition(float* out, uint32_t i)
{
    const int32_t o = Offset(i, ATTR_POSITION);
    if (o >= 0)
        std::memcpy(out, m_pVertices + o, 12);
    else
        out[0] = out[1] = out[2] = 0.0f;
    return out;
}

float* C3DObjectMemory::GetVertexUV(float* out, uint32_t i)
{
    const int32_t o = Offset(i, ATTR_UV);
    if (o >= 0)
        std::memcpy(out, m_pVertices + o, 8);
    else
        out[0] = out[1] = 0.0f;
    return out;
}

float* C3DObjectMemory::GetVertexUV2(float* out, uint32_t i)
{
    const int32_t o = Offset(i, ATTR_UV2);
    if (o >= 0)
        std::memcpy(out, m_pVertices + o, 8);
    else
        out[0] = out[1] = 0.0f;
    return out;
}

float* C3DObjectMemory::GetVertexNormal(float* out, uint32_t i)
{
    const int32_t o = Offset(i, ATTR_NORMAL);
    if (o >= 0)
        std::memcpy(out, m_pVertices + o, 12);
    else
        out[0] = out[1] = out[2] = 0.0f;
    return out;
}

uint32_t C3DObjectMemory::GetVertexColor(uint32_t i)
{
    uint32_t c = 0;
    const int32_t o = Offset(i, ATTR_DIFFUSE);
    if (o >= 0)
        std::memcpy(&c, m_pVertices + o, 4);
    return c;
}

uint32_t C3DObjectMemory::GetVertexSpecular(uint32_t i)
{
    uint32_t c = 0;
    const int32_t o = Offset(i, ATTR_SPECULAR);
    if (o >= 0)
        std::memcpy(&c, m_pVertices + o, 4);
    return c;
}

RESULT C3DObjectMemory::RecordStates()
{
    ++m_dwRecordCount;
    return eOK;
}
