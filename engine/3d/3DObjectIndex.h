// The primitive-group table and index store of one mesh. The renderer makes one per C3DObject
// (C3DEngine::CreateObjectIndex); its layers add the device index storage and the indexed draw of a group.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>
#include <cstring>

struct SSharedInfos;

// Primitive codes (a group's primitive type).
enum EPrimitiveType : int32_t
{
    PRIMITIVE_TRIANGLE_STRIP = 0,
    PRIMITIVE_TRIANGLE_LIST = 1,
    PRIMITIVE_TRIANGLE_FAN = 2,
    PRIMITIVE_LINE_LIST = 3,
    PRIMITIVE_LINE_STRIP = 4,
    PRIMITIVE_POINT_LIST = 5,
};

// Cull codes: which faces are not drawn.
enum ECullMode : int32_t
{
    CULL_NONE = 0,
    CULL_CCW = 1,
    CULL_CW = 2,
    CULL_CCW_ALT = 3, // the same as 1
};

// Index types.
enum EIndexType : uint32_t
{
    INDEX_16 = 1,
    INDEX_32 = 2,
};

// One primitive group (32 bytes, also the on-disk layout of .3dx files). Drawing, measuring or hit-testing
// group g uses the fields of record g's draw id.
struct SPrimitiveGroup
{
    int32_t m_nDrawId;      // the record whose fields are used when this group is drawn
    int32_t m_nBaseVertex;  // added to every index of the group
    int32_t m_nVertexCount; // vertices the group's indices span
    int32_t m_nStartIndex;  // position of the group's first index
    int32_t m_nIndexCount;
    int32_t m_nPrimitiveCount; // primitives drawn
    int32_t m_nPrimitiveType;  // EPrimitiveType
    int32_t m_nCullMode;       // ECullMode
};
static_assert(sizeof(SPrimitiveGroup) == 32, "the group record is 32 bytes");

class C3DObjectIndex : public CEngineObject
{
  public:
    explicit C3DObjectIndex(SSharedInfos* sharedInfos);
    C3DObjectIndex(const C3DObjectIndex&) = delete;
    C3DObjectIndex& operator=(const C3DObjectIndex&) = delete;

    // Frees the group table.
    ~C3DObjectIndex() override;
    // Prepares the object after the renderer stored its type; eOK in the base.
    virtual RESULT Init();
    // Frees the group table (and, in the renderers, the index storage).
    virtual RESULT Release();
    // The index storage and its element size (2 or 4); 0 and null in the base.
    virtual void* GetIndexData(uint8_t* elementSize);
    // Binds the indices for one group's draw (Direct3D), or draws the group's elements (OpenGL).
    virtual void SelectGroup(const SPrimitiveGroup* group);
    // Sizes the table (zeroed records) and the index storage; eFAILED when an allocation fails.
    virtual RESULT Create(uint32_t groupCount, uint32_t indexCount);
    // Opens the indices for writing.
    virtual RESULT Lock();
    // Writes index i.
    virtual void SetIndex(uint32_t i, uint32_t value);
    // Reads index i; 0xFFFFFFFF in the base.
    virtual uint32_t GetIndex(uint32_t i);
    // Closes the indices.
    virtual RESULT Unlock();
    // Record g of the table.
    virtual SPrimitiveGroup* GetGroup(uint32_t g);
    // Copies record g's fields into every output that is not null.
    virtual void GetGroupFields(uint32_t g, int32_t* baseVertex, int32_t* vertexCount, int32_t* startIndex,
                                int32_t* indexCount, int32_t* primitiveCount, int32_t* primitiveType, int32_t* cullMode,
                                int32_t* drawId);
    // Re-creates device storage after a device reset; eOK in the base.
    virtual RESULT RestoreDeviceObjects();
    // Frees device storage before a device reset; eOK in the base.
    virtual RESULT ReleaseDeviceObjects();

    // Writes record g; a draw id of -1 stores g itself.
    void SetPrimitiveGroup(uint32_t g, int32_t baseVertex, int32_t vertexCount, int32_t startIndex, int32_t indexCount,
                           int32_t primitiveCount, int32_t primitiveType, int32_t cullMode, int32_t drawId);
    // Index i = i for every index; returns the index count.
    uint32_t FillIndices();
    // Index first + k = k for k below count (indices local to a group's base vertex); returns first + count.
    uint32_t FillIndexRange(uint32_t first, uint32_t count);
    // The record a draw of group g uses: record g's draw id. Null when g or the draw id is out of range.
    const SPrimitiveGroup* GetDrawGroup(uint32_t g) const;

    uint32_t GetIndexType() const
    {
        return m_dwIndexType;
    }
    void SetIndexType(uint32_t type)
    {
        m_dwIndexType = type;
    }
    uint32_t GetGroupCount() const
    {
        return m_dwGroupCount;
    }
    uint32_t GetIndexCount() const
    {
        return m_dwIndexCount;
    }

  protected:
    // One element of a 16-bit (elementSize 2) or 32-bit index array: a write to no element is ignored, a
    // read of none gives 0xFFFFFFFF.
    static void StoreElement(uint8_t* element, uint8_t elementSize, uint32_t value)
    {
        if (!element)
            return;
        if (elementSize == 4)
            std::memcpy(element, &value, 4);
        else
        {
            const uint16_t v16 = uint16_t(value);
            std::memcpy(element, &v16, 2);
        }
    }
    static uint32_t LoadElement(const uint8_t* element, uint8_t elementSize)
    {
        if (!element)
            return 0xFFFFFFFFu;
        if (elementSize == 4)
        {
            uint32_t v;
            std::memcpy(&v, element, 4);
            return v;
        }
        uint16_t v16;
        std::memcpy(&v16, element, 2);
        return v16;
    }

    SSharedInfos* m_pSharedInfos;
    uint32_t m_dwIndexType = 0; // 1 16-bit, 2 32-bit; set by the renderer
    SPrimitiveGroup* m_pGroups = nullptr;
    uint32_t m_dwGroupCount = 0;
    uint32_t m_dwIndexCount = 0;
};
