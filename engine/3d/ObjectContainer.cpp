/*
 * Keeps a drawable, a texture and a group number, and on each render hands the drawable this
 * container's colour, matrix and texture before asking it to draw.
 */
#include "engine/3d/ObjectContainer.h"

#include "engine/3d/3DDrawable.h"

C3DObjectContainer::C3DObjectContainer(SSharedInfos* sharedInfos, uint32_t flags, uint8_t boundary)
    : C3DContainer(sharedInfos, flags, boundary)
{
}

void C3DObjectContainer::SetObject(C3DDrawable* object)
{
    m_pObject = object;
}

void C3DObjectContainer::SetTexture(C3DTexture* texture)
{
    m_pTexture = texture;
}

void C3DObjectContainer::SetGroup(int32_t group)
{
    m_nGroup = group;
}

C3DDrawable* C3DObjectContainer::GetObject()
{
    return m_pObject;
}

C3DTexture* C3DObjectContainer::GetTexture()
{
    return m_pTexture;
}

int32_t C3DObjectContainer::GetGroup()
{
    return m_nGroup;
}

void C3DObjectContainer::RenderSelf(const float* matrix, bool)
{
    // Without a drawable the container silently draws nothing.
    if (!m_pObject)
        return;
    m_pObject->SetColor(m_dwColor);
    // The drawable only reads the matrix it is pointed at while drawing.
    m_pObject->SetMatrixPointer(const_cast<float*>(matrix));
    // -1 must be caught before the casts below, which would turn it into group 4294967295.
    if (m_nGroup == -1)
    {
        if (m_pTexture)
            m_pObject->SetTexture(m_pTexture, 0);
        m_pObject->Render();
    }
    else
    {
        // The texture is set for this group alone, and nothing here puts the earlier one back
        // after drawing.
        if (m_pTexture)
            m_pObject->SetGroupTexture(m_pTexture, uint32_t(m_nGroup), 0);
        m_pObject->RenderGroup(uint32_t(m_nGroup));
    }
}
