// The engine's small scene graph for interface screens: nodes with a local matrix, a world matrix composed
// from their parents, an ARGB colour, a visibility flag, a hit rectangle around their world position and
// a list of children. Containers are made and deleted only through the renderer (C3DEngine), which keeps
// every container, children included, in its container list.
//
// Owners change local matrices, call Update on the top node (it recomputes every visible node's world
// matrix), then Render it. Invisible children are neither updated nor drawn nor hit.
#pragma once

#include "engine/3d/3DTransform.h"
#include "engine/core/List.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

class C3DContainer : public C3DTransform
{
  public:
    // flags: the caller's id in the low 24 bits, the kind in the top byte; boundary: this node starts a new
    // owner scope.
    C3DContainer(SSharedInfos* sharedInfos, uint32_t flags, uint8_t boundary);
    C3DContainer(const C3DContainer&) = delete;
    C3DContainer& operator=(const C3DContainer&) = delete;

    // World matrix = local matrix; each visible child updates with it.
    virtual void Update();
    // Draws this node (object and callback containers), then each visible child; value is handed on.
    virtual void Render(uintptr_t value);
    // As Render, with matrix instead of the world matrices for this node and every child.
    virtual void RenderWithMatrix(const float* matrix);
    // True when point lies strictly inside the extents around the world position.
    virtual bool HitTest(const float* point);
    // The kind byte in place: flags & 0xFF000000.
    virtual uint32_t GetKind();
    // The caller's id: flags & 0x00FFFFFF.
    virtual uint32_t GetId();
    // The world position (3 floats).
    virtual void GetPosition(float* out);
    virtual float* GetWorldMatrix();
    // Replaces the alpha byte, then gives every visible child that colour where it is still plain white.
    virtual void SetAlpha(uint32_t alpha);
    // Replaces the colour (when onlyMatching, only where it equals match), then the same on visible children.
    virtual void SetColor(uint32_t color, uint8_t onlyMatching, uint32_t match);
    virtual uint32_t GetAlpha();
    virtual uint32_t GetColor();
    // Left, top, right and bottom distances of the hit rectangle from the world position.
    virtual void GetExtents(float* out);
    virtual void SetExtents(float left, float top, float right, float bottom);
    virtual RESULT ClearExtents();
    // Sets this node and, recursively, every child.
    virtual void SetVisible(uint8_t visible);
    virtual uint8_t IsVisible();
    // Appends a child (not itself), gives it this node's root and owner scope and the visibility.
    virtual RESULT AddChild(C3DContainer* child, uint8_t visible);
    // Unlinks a child, making it its own root and owner.
    virtual RESULT RemoveChild(C3DContainer* child);
    // The first node with the id, each child's subtree searched before the child, this node last.
    virtual C3DContainer* FindById(uint32_t id);
    // The topmost hit: visible children from the last, each subtree before its node, this node last.
    virtual C3DContainer* HitTestDeep(const float* point);
    // This node's rectangle widened by the world positions of the visible children of the kind.
    virtual void GetChildrenBounds(float* out, uint32_t kind);
    // World matrix = local matrix x the parent's world matrix; each visible child follows.
    virtual void UpdateWithParent(const float* parentWorld);
    // Sets the root here and in every child.
    virtual void SetRoot(C3DContainer* root);
    // Sets the owner here and in every child.
    virtual void SetOwner(C3DContainer* owner);
    // Attach count: how many times the node is a child; +1, -1 and read.
    virtual uint32_t IncAttach();
    virtual uint32_t DecAttach();
    virtual uint32_t GetAttachCount();
    virtual uint8_t IsBoundary();
    // Boundary nodes attached below this owner: +1, -1 and read.
    virtual uint32_t IncBoundaryCount();
    virtual uint32_t DecBoundaryCount();
    virtual uint32_t GetBoundaryCount();
    // Passed on to the owner unless this node is a boundary or its own owner.
    virtual void NotifyOwner();

    // The children, in insertion order (the renderer walks them when it deletes a subtree).
    CList& GetChildren()
    {
        return m_listChildren;
    }
    C3DContainer* GetRoot() const
    {
        return m_pRoot;
    }
    C3DContainer* GetOwner() const
    {
        return m_pOwner;
    }

  protected:
    // What this node itself draws; nothing for a plain container.
    virtual void RenderSelf(const float* matrix, bool givenMatrix);

    uint32_t m_dwFlags;
    uint8_t m_bBoundary;
    uint32_t m_dwBoundaryCount = 0;
    uint32_t m_dwAttachCount = 0;
    C3DContainer* m_pRoot;
    C3DContainer* m_pOwner;
    float m_vWorldPosition[3] = {0, 0, 0};
    float m_matWorld[16];
    uint32_t m_dwColor = 0xFFFFFFFF;
    float m_fExtents[4] = {0, 0, 0, 0}; // left, top, right, bottom
    uint8_t m_bVisible = 1;
    CList m_listChildren;
};
