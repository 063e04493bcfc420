#include "engine/3d/Container.h"

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

#include <cstring>

namespace
{
C3DContainer* Child(uintptr_t v)
{
    return reinterpret_cast<C3DContainer*>(v);
}
} // namespace

C3DContainer::C3DContainer(SSharedInfos* sharedInfos, uint32_t flags, uint8_t boundary)
    : C3DTransform(sharedInfos), m_dwFlags(flags), m_bBoundary(boundary), m_pRoot(this), m_pOwner(this)
{
    m_pSharedInfos->m_p3DMath->MatrixIdentity(m_matWorld);
}

void C3DContainer::Update()
{
    std::memcpy(m_matWorld, m_pMatrix, sizeof(m_matWorld));
    m_pSharedInfos->m_p3DMath->MatrixGetTranslation(m_vWorldPosition, m_matWorld);
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        if (Child(v)->IsVisible())
            Child(v)->UpdateWithParent(m_matWorld);
}

void C3DContainer::UpdateWithParent(const float* parentWorld)
{
    m_pSharedInfos->m_p3DMath->MatrixMultiply(m_matWorld, m_pMatrix, parentWorld);
    m_pSharedInfos->m_p3DMath->MatrixGetTranslation(m_vWorldPosition, m_matWorld);
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        if (Child(v)->IsVisible())
            Child(v)->UpdateWithParent(m_matWorld);
}

void C3DContainer::RenderSelf(const float*, bool)
{
}

void C3DContainer::Render(uintptr_t value)
{
    RenderSelf(m_matWorld, false);
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        if (Child(v)->IsVisible())
            Child(v)->Render(value);
}

void C3DContainer::RenderWithMatrix(const float* matrix)
{
    RenderSelf(matrix, true);
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        if (Child(v)->IsVisible())
            Child(v)->RenderWithMatrix(matrix);
}

bool C3DContainer::HitTest(const float* point)
{
    const float x = m_vWorldPosition[0], y = m_vWorldPosition[1];
    return x - m_fExtents[0] < point[0] && point[0] < x + m_fExtents[2] && y - m_fExtents[1] < point[1] &&
           point[1] < y + m_fExtents[3];
}

uint32_t C3DContainer::GetKind()
{
    return m_dwFlags & 0xFF000000u;
}

uint32_t C3DContainer::GetId()
{
    return m_dwFlags & 0x00FFFFFFu;
}

void C3DContainer::GetPosition(float* out)
{
    std::memcpy(out, m_vWorldPosition, sizeof(m_vWorldPosition));
}

float* C3DContainer::GetWorldMatrix()
{
    return m_matWorld;
}

void C3DContainer::SetAlpha(uint32_t alpha)
{
    m_dwColor = (alpha << 24) | (m_dwColor & 0x00FFFFFFu);
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        if (Child(v)->IsVisible())
            Child(v)->SetColor(m_dwColor, 1, 0xFFFFFFFFu);
}

void C3DContainer::SetColor(uint32_t color, uint8_t onlyMatching, uint32_t match)
{
    if (!onlyMatching || m_dwColor == match)
        m_dwColor = color;
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        if (Child(v)->IsVisible())
            Child(v)->SetColor(color, onlyMatching, match);
}

uint32_t C3DContainer::GetAlpha()
{
    return m_dwColor >> 24;
}

uint32_t C3DContainer::GetColor()
{
    return m_dwColor;
}

void C3DContainer::GetExtents(float* out)
{
    std::memcpy(out, m_fExtents, sizeof(m_fExtents));
}

void C3DContainer::SetExtents(float left, float top, float right, float bottom)
{
    m_fExtents[0] = left;
    m_fExtents[1] = top;
    m_fExtents[2] = right;
    m_fExtents[3] = bottom;
}

RESULT C3DContainer::ClearExtents()
{
    SetExtents(0.0f, 0.0f, 0.0f, 0.0f);
    return eOK;
}

void C3DContainer::SetVisible(uint8_t visible)
{
    m_bVisible = visible;
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        Child(v)->SetVisible(visible);
}

uint8_t C3DContainer::IsVisible()
{
    return m_bVisible;
}

RESULT C3DContainer::AddChild(C3DContainer* child, uint8_t visible)
{
    if (!child || child == this)
        return eFAILED;
    if (Failed(m_listChildren.AddTail(reinterpret_cast<uintptr_t>(child))))
        return eFAILED;
    child->SetRoot(m_pRoot);
    if (child->IsBoundary())
        m_pOwner->IncBoundaryCount();
    else
        child->SetOwner(m_pOwner);
    child->SetVisible(visible);
    child->IncAttach();
    return eOK;
}

RESULT C3DContainer::RemoveChild(C3DContainer* child)
{
    if (!child || child == this)
        return eFAILED;
    if (m_listChildren.Remove(reinterpret_cast<uintptr_t>(child)) != eOK)
        return eFAILED;
    child->SetRoot(child);
    if (child->IsBoundary())
        m_pOwner->DecBoundaryCount();
    else
        child->SetOwner(child);
    child->DecAttach();
    return eOK;
}

C3DContainer* C3DContainer::FindById(uint32_t id)
{
    id &= 0x00FFFFFFu;
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
    {
        if (C3DContainer* found = Child(v)->FindById(id))
            return found;
        if (Child(v)->GetId() == id)
            return Child(v);
    }
    return GetId() == id ? this : nullptr;
}

C3DContainer* C3DContainer::HitTestDeep(const float* point)
{
    for (uintptr_t v = m_listChildren.GetLast(); v; v = m_listChildren.GetPrev())
    {
        C3DContainer* child = Child(v);
        if (!child->IsVisible())
            continue;
        if (C3DContainer* found = child->HitTestDeep(point))
            return found;
        if (child->HitTest(point))
            return child;
    }
    return HitTest(point) ? this : nullptr;
}

void C3DContainer::GetChildrenBounds(float* out, uint32_t kind)
{
    float minX = m_vWorldPosition[0] + m_fExtents[2], minY = m_vWorldPosition[1] + m_fExtents[3];
    float maxX = m_vWorldPosition[0] - m_fExtents[0], maxY = m_vWorldPosition[1] - m_fExtents[1];
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
    {
        C3DContainer* child = Child(v);
        if (!child->IsVisible() || child->GetKind() != kind)
            continue;
        float p[3];
        child->GetPosition(p);
        if (minX > p[0])
            minX = p[0];
        else if (maxX < p[0])
            maxX = p[0];
        if (minY > p[1])
            minY = p[1];
        else if (maxY < p[1])
            maxY = p[1];
    }
    out[0] = minX;
    out[1] = minY;
    out[2] = maxX;
    out[3] = maxY;
}

void C3DContainer::SetRoot(C3DContainer* root)
{
    m_pRoot = root;
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        Child(v)->SetRoot(root);
}

void C3DContainer::SetOwner(C3DContainer* owner)
{
    m_pOwner = owner;
    for (uintptr_t v = m_listChildren.GetFirst(); v; v = m_listChildren.GetNext())
        Child(v)->SetOwner(owner);
}

uint32_t C3DContainer::IncAttach()
{
    return ++m_dwAttachCount;
}

uint32_t C3DContainer::DecAttach()
{
    // Never below zero: a node that is nobody's child stays at 0.
    if (m_dwAttachCount)
        --m_dwAttachCount;
    return m_dwAttachCount;
}

uint32_t C3DContainer::GetAttachCount()
{
    return m_dwAttachCount;
}

uint8_t C3DContainer::IsBoundary()
{
    return m_bBoundary;
}

uint32_t C3DContainer::IncBoundaryCount()
{
    return ++m_dwBoundaryCount;
}

uint32_t C3DContainer::DecBoundaryCount()
{
    if (m_dwBoundaryCount)
        --m_dwBoundaryCount;
    return m_dwBoundaryCount;
}

uint32_t C3DContainer::GetBoundaryCount()
{
    return m_dwBoundaryCount;
}

void C3DContainer::NotifyOwner()
{
    if (!m_bBoundary && m_pOwner != this)
        m_pOwner->NotifyOwner();
}
