// OpenGL index storage: the group table with one display-list name per group record, and the indices in client
// memory, 16 or 32 bits each, drawn a group at a time with glDrawElements.
#pragma once

#include "engine/3d/3DObjectIndex.h"

#include <cstdint>

// The GL mode of a primitive code; false for a code outside 0..5.
bool PrimitiveModeOpenGL(int32_t primitiveType, uint32_t* mode);
// How many indices a group of primitiveCount primitives of that code draws (strip P + 2, list 3P, fan P + 2,
// line list 2P, line strip P + 1, points P); false for an unknown code or a negative count.
bool DrawElementsCount(int32_t primitiveType, int32_t primitiveCount, uint32_t* count);

class C3DObjectIndexOpenGL : public C3DObjectIndex
{
  public:
    explicit C3DObjectIndexOpenGL(SSharedInfos* sharedInfos);
    // Deletes the lists and frees the list table.
    ~C3DObjectIndexOpenGL() override;

    // The lists and their table go, then the group table.
    RESULT Release() override;
    // A zeroed list table of one entry per group, then the group table; eOUT_OF_MEMORY (stored) when the list
    // table cannot be made, eFAILED when the group table cannot.
    RESULT Create(uint32_t groupCount, uint32_t indexCount) override;
    // The draw of one group record: its indices with glDrawElements (the slot Direct3D uses to bind them).
    void SelectGroup(const SPrimitiveGroup* group) override;
    // Draws the record's indices from the index array; works locked or not. A record whose indices would
    // lie outside the array draws nothing.
    virtual void DrawElements(const SPrimitiveGroup* group) = 0;

    // The display list compiled for group record record, 0 when it has none.
    uint32_t GetList(uint32_t record) const
    {
        return m_pLists && record < m_dwGroupCount ? m_pLists[record] : 0;
    }
    // Records that lists base .. base + count - 1 belong to this object (they are deleted from that base).
    void SetListRange(uint32_t base, uint32_t count);
    // Names record record's list.
    void SetList(uint32_t record, uint32_t list);
    // Deletes the lists this object holds and clears every entry, so the groups draw from arrays.
    void DeleteLists();

  protected:
    uint32_t* m_pLists = nullptr; // one GL list name per group record, 0 = none
    uint32_t m_dwListBase = 0;    // the first of the lists this object holds, 0 when none
    uint32_t m_dwListCount = 0;
};

// The two leaves: T is the element type, type the index type (1 16-bit, 2 32-bit).
template <class T, uint32_t Type> class C3DObjectIndexOpenGLLeaf : public C3DObjectIndexOpenGL
{
  public:
    explicit C3DObjectIndexOpenGLLeaf(SSharedInfos* sharedInfos);
    ~C3DObjectIndexOpenGLLeaf() override;

    RESULT Release() override;
    void* GetIndexData(uint8_t* elementSize) override;
    void DrawElements(const SPrimitiveGroup* group) override;
    // The list and group tables, then a zeroed index array; eOUT_OF_MEMORY (stored) when it cannot be made.
    RESULT Create(uint32_t groupCount, uint32_t indexCount) override;
    // Between Lock and Unlock, SetIndex and GetIndex reach the indices (16-bit values are truncated on store);
    // outside, or past the index count, SetIndex does nothing and GetIndex gives 0xFFFFFFFF.
    RESULT Lock() override;
    void SetIndex(uint32_t i, uint32_t value) override;
    uint32_t GetIndex(uint32_t i) override;
    RESULT Unlock() override;

  private:
    T* m_pIndices = nullptr; // index count elements, owned
    T* m_pCurrent = nullptr; // the index array between Lock and Unlock
};

class C3DObjectIndex16OpenGL final : public C3DObjectIndexOpenGLLeaf<uint16_t, 1>
{
  public:
    using C3DObjectIndexOpenGLLeaf::C3DObjectIndexOpenGLLeaf;
};

class C3DObjectIndex32OpenGL final : public C3DObjectIndexOpenGLLeaf<uint32_t, 2>
{
  public:
    using C3DObjectIndexOpenGLLeaf::C3DObjectIndexOpenGLLeaf;
};
