// The Direct3D 8.1 index storage of a mesh: the group table of the base and the indices in a system-memory
// index buffer. The 16-bit and 32-bit leaves differ only in their type, element size and index format.
#pragma once

#include "engine/3d/3DObjectIndex.h"
#include "platform/d3d8/D3D8.h"

#include <cstddef>
#include <cstdint>

class C3DObjectIndexDX81 : public C3DObjectIndex
{
  public:
    ~C3DObjectIndexDX81() override;

    // The index buffer's usage becomes dynamic.
    RESULT Init() override;
    // Frees the group table and releases the index buffer.
    RESULT Release() override;
    // The locked indices and their element size (null while unlocked).
    void* GetIndexData(uint8_t* elementSize) override;
    // Binds the index buffer with the group's base vertex for its indexed draw.
    void SelectGroup(const SPrimitiveGroup* group) override;
    // The group table, then an index buffer of indexCount elements.
    RESULT Create(uint32_t groupCount, uint32_t indexCount) override;
    // Locks the whole index buffer; locks nest.
    RESULT Lock() override;
    void SetIndex(uint32_t i, uint32_t value) override;
    // Index i, zero-extended; 0xFFFFFFFF while unlocked or out of range.
    uint32_t GetIndex(uint32_t i) override;
    RESULT Unlock() override;

    IDirect3DIndexBuffer8* GetIndexBuffer() const
    {
        return m_pIndexBuffer;
    }

  protected:
    C3DObjectIndexDX81(SSharedInfos* sharedInfos, uint32_t type, uint8_t elementSize, D3DFORMAT format);

  private:
    void ReleaseIndexBuffer();
    uint8_t* IndexAt(uint32_t i) const
    {
        return m_pLocked && i < m_dwIndexCount ? m_pLocked + size_t(i) * m_nElementSize : nullptr;
    }

    const uint8_t m_nElementSize;
    const D3DFORMAT m_nFormat;
    IDirect3DIndexBuffer8* m_pIndexBuffer = nullptr;
    DWORD m_dwUsage = 0;
    uint8_t* m_pLocked = nullptr;
    uint32_t m_dwLockDepth = 0;
};
