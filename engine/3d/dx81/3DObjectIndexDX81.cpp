#include "engine/3d/dx81/3DObjectIndexDX81.h"

#include "engine/3d/dx81/3DEngineDX81.h"

C3DObjectIndexDX81::C3DObjectIndexDX81(SSharedInfos* sharedInfos, uint32_t type, uint8_t elementSize, D3DFORMAT format)
    : C3DObjectIndex(sharedInfos), m_nElementSize(elementSize), m_nFormat(format)
{
    m_dwIndexType = type;
}

C3DObjectIndexDX81::~C3DObjectIndexDX81()
{
    ReleaseIndexBuffer();
}

void C3DObjectIndexDX81::ReleaseIndexBuffer()
{
    if (m_pIndexBuffer)
    {
        for (; m_dwLockDepth > 0; --m_dwLockDepth)
            m_pIndexBuffer->Unlock();
        m_pIndexBuffer->Release();
        m_pIndexBuffer = nullptr;
    }
    m_dwLockDepth = 0;
    m_pLocked = nullptr;
}

RESULT C3DObjectIndexDX81::Init()
{
    m_dwUsage = D3DUSAGE_DYNAMIC;
    return eOK;
}

RESULT C3DObjectIndexDX81::Release()
{
    const RESULT result = C3DObjectIndex::Release();
    ReleaseIndexBuffer();
    return result;
}

void* C3DObjectIndexDX81::GetIndexData(uint8_t* elementSize)
{
    if (elementSize)
        *elementSize = m_nElementSize;
    return m_pLocked;
}

void C3DObjectIndexDX81::SelectGroup(const SPrimitiveGroup* group)
{
    if (!group)
        return;
    if (IDirect3DDevice8* device = DeviceDX81(m_pSharedInfos))
        device->SetIndices(m_pIndexBuffer, UINT(group->m_nBaseVertex));
}

RESULT C3DObjectIndexDX81::Create(uint32_t groupCount, uint32_t indexCount)
{
    ReleaseIndexBuffer();
    if (Failed(C3DObjectIndex::Create(groupCount, indexCount)))
        return eFAILED;
    // Direct3D makes no empty buffer: a mesh without indices has none.
    if (indexCount == 0)
        return eOK;
    const uint64_t bytes = uint64_t(indexCount) * m_nElementSize;
    IDirect3DDevice8* device = DeviceDX81(m_pSharedInfos);
    if (!device || bytes > 0xFFFFFFFFu ||
        FAILED(device->CreateIndexBuffer(UINT(bytes), m_dwUsage, m_nFormat, D3DPOOL_SYSTEMMEM, &m_pIndexBuffer)))
    {
        m_pIndexBuffer = nullptr;
        m_dwIndexCount = 0; // nothing to index into
        return eFAILED;
    }
    return eOK;
}

RESULT C3DObjectIndexDX81::Lock()
{
    if (!m_pIndexBuffer)
        return eOK;
    BYTE* data = nullptr;
    if (FAILED(m_pIndexBuffer->Lock(0, 0, &data, 0)))
        return eFAILED;
    m_pLocked = data;
    ++m_dwLockDepth;
    return eOK;
}

RESULT C3DObjectIndexDX81::Unlock()
{
    if (!m_pIndexBuffer || m_dwLockDepth == 0)
        return eOK;
    m_pIndexBuffer->Unlock();
    if (--m_dwLockDepth == 0)
        m_pLocked = nullptr;
    return eOK;
}

void C3DObjectIndexDX81::SetIndex(uint32_t i, uint32_t value)
{
    StoreElement(IndexAt(i), m_nElementSize, value);
}

uint32_t C3DObjectIndexDX81::GetIndex(uint32_t i)
{
    return LoadElement(IndexAt(i), m_nElementSize);
}
