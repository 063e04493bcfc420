// Shadow volumes built on the processor from the silhouette edges of meshes, seen from the first light of
// the shared light table; the renderers draw them with the stencil buffer (Render). One item per shadowed
// mesh. Made through C3DEngine::CreateStencilShadow, deleted through C3DEngine::DeleteStencilShadow.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
class C3DObject;

struct SShadowItem
{
    C3DObject* m_pObject; // the mesh casting the shadow; null = free item
    float* m_pMatrix;     // the mesh's world matrix used while building
    float m_vBoxMin[3];   // every volume point is clamped into the box
    float m_vBoxMax[3];
    float* m_pSideVertices; // triangles of the volume's sides, 3 floats per position
    uint32_t m_dwCapacity;  // positions each array holds: the mesh's vertex count x 200
    uint32_t m_dwSideCount; // positions written
    float* m_pCapVertices;  // triangles of the two caps
    uint32_t m_dwCapCount;
};

class C3DStencilShadow : public CEngineObject
{
  public:
    explicit C3DStencilShadow(SSharedInfos* sharedInfos);
    C3DStencilShadow(const C3DStencilShadow&) = delete;
    C3DStencilShadow& operator=(const C3DStencilShadow&) = delete;

    // Frees the items and their arrays.
    ~C3DStencilShadow() override;
    // Makes itemCount free items and stores the shadow colour; eOUT_OF_MEMORY when the items cannot be made.
    virtual RESULT Init(uint32_t itemCount, uint32_t shadowColor);
    // Frees every item's arrays; the items stay.
    virtual RESULT Release();
    // Binds a mesh, its world matrix and its clamping box to item i and sizes the item's arrays;
    // eOUT_OF_MEMORY (item left empty) when they cannot be made, eFAILED for an item out of range.
    virtual RESULT SetItem(uint32_t i, C3DObject* object, float* matrix, const float* boxMin, const float* boxMax);
    // Rebuilds item i's volume from the mesh's triangle-list and fan groups; stops appending when the
    // arrays are full.
    virtual RESULT Build(uint32_t i);
    // Draws item i's volume into the stencil buffer and darkens the shadowed pixels; nothing in the base.
    virtual void Render(uint32_t i);

    uint32_t GetItemCount() const
    {
        return m_dwItemCount;
    }
    const SShadowItem* GetItem(uint32_t i) const
    {
        return i < m_dwItemCount ? &m_pItems[i] : nullptr;
    }
    uint32_t GetShadowColor() const
    {
        return m_dwShadowColor;
    }

  protected:
    void FreeItemArrays(SShadowItem& item);

    SSharedInfos* m_pSharedInfos;
    uint32_t m_dwShadowColor = 0;
    float m_matWorld[16];         // the world transform the volumes are drawn with: identity
    uint8_t m_bShowConstruct = 0; // STENCIL_SHADOW SHOW_CONSTRUCT: also draw the volumes in wireframe
    SShadowItem* m_pItems = nullptr;
    uint32_t m_dwItemCount = 0;
};
