#include "engine/3d/3DObjectIndex.h"

#include <new>

C3DObjectIndex::C3DObjectIndex(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

C3DObjectIndex::~C3DObjectIndex()
{
    delete[] m_pGroups;
}

RESULT C3DObjectIndex::Init()
{
    return eOK;
}

RESULT C3DObjectIndex::Release()
{
    delete[] m_pGroups;
    m_pGroups = nullptr;
    return eOK;
}

void* C3DObjectIndex::GetIndexData(uint8_t* elementSize)
{
    if (elementSize)
        *elementSize = 0;
    return nullptr;
}

void C3DObjectIndex::SelectGroup(const SPrimitiveGroup*)
{
}

RESULT C3DObjectIndex::Create(uint32_t groupCount, uint32_t indexCount)
{
    delete[] m_pGroups;
    m_pGroups = nullptr;
    m_dwGroupCount = 0;
    m_dwIndexCount = indexCount;
    if (groupCount)
    {
        m_pGroups = new (std::nothrow) SPrimitiveGroup[groupCount]();
        if (!m_pGroups)
            return eFAILED;
    }
    m_dwGroupCount = groupCount;
    return eOK;
}

RESULT C3DObjectIndex::Lock()
{
    return eOK;
}

void C3DObjectIndex::SetIndex(uint32_t, uint32_t)
{
}

uint32_t C3DObjectIndex::GetIndex(uint32_t)
{
    return 0xFFFFFFFFu;
}

RESULT C3DObjectIndex::Unlock()
{
    return eOK;
}

SPrimitiveGroup* C3DObjectIndex::GetGroup(uint32_t g)
{
    // Group numbers may come from level data; one outside the table names no record.
    return g < m_dwGroupCount ? &m_pGroups[g] : nullptr;
}

void C3DObjectIndex::GetGroupFields(uint32_t g, int32_t* baseVertex, int32_t* vertexCount, int32_t* startIndex,
                                    int32_t* indexCount, int32_t* primitiveCount, int32_t* primitiveType,
                                    int32_t* cullMode, int32_t* drawId)
{
    const SPrimitiveGroup* r = GetGroup(g);
    if (!r)
        return;
    if (baseVertex)
        *baseVertex = r->m_nBaseVertex;
    if (vertexCount)
        *vertexCount = r->m_nVertexCount;
    if (startIndex)
        *startIndex = r->m_nStartIndex;
    if (indexCount)
        *indexCount = r->m_nIndexCount;
    if (primitiveCount)
        *primitiveCount = r->m_nPrimitiveCount;
    if (primitiveType)
        *primitiveType = r->m_nPrimitiveType;
    if (cullMode)
        *cullMode = r->m_nCullMode;
    if (drawId)
        *drawId = r->m_nDrawId;
}

RESULT C3DObjectIndex::RestoreDeviceObjects()
{
    return eOK;
}

RESULT C3DObjectIndex::ReleaseDeviceObjects()
{
    return eOK;
}

void C3DObjectIndex::SetPrimitiveGroup(uint32_t g, int32_t baseVertex, int32_t vertexCount, int32_t startIndex,
                                       int32_t indexCount, int32_t primitiveCount, int32_t primitiveType,
                                       int32_t cullMode, int32_t drawId)
{
    SPrimitiveGroup* r = GetGroup(g);
    if (!r)
        return;
    r->m_nDrawId = drawId == -1 ? int32_t(g) : drawId;
    r->m_nBaseVertex = baseVertex;
    r->m_nVertexCount = vertexCount;
    r->m_nStartIndex = startIndex;
    r->m_nIndexCount = indexCount;
    r->m_nPrimitiveCount = primitiveCount;
    r->m_nPrimitiveType = primitiveType;
    r->m_nCullMode = cullMode;
}

uint32_t C3DObjectIndex::FillIndices()
{
    for (uint32_t i = 0; i < m_dwIndexCount; ++i)
        SetIndex(i, i);
    return m_dwIndexCount;
}

uint32_t C3DObjectIndex::FillIndexRange(uint32_t first, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k)
        SetIndex(first + k, k);
    return first + count;
}

const SPrimitiveGroup* C3DObjectIndex::GetDrawGroup(uint32_t g) const
{
    if (g >= m_dwGroupCount)
        return nullptr;
    const int32_t id = m_pGroups[g].m_nDrawId;
    if (id < 0 || uint32_t(id) >= m_dwGroupCount)
        return nullptr;
    return &m_pGroups[id];
}
