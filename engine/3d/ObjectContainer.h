// A container that draws an attached drawable (a mesh: the whole object, or one primitive group with a given
// texture; or anything else that draws itself, such as a dialog frame) with its world matrix and colour. The
// drawable and texture belong to the caller.
#pragma once

#include "engine/3d/Container.h"

class C3DDrawable;
class C3DTexture;

class C3DObjectContainer : public C3DContainer
{
  public:
    C3DObjectContainer(SSharedInfos* sharedInfos, uint32_t flags, uint8_t boundary);

    // What is drawn; it must be set before the container is rendered.
    virtual void SetObject(C3DDrawable* object);
    // The texture set on stage 0 before drawing; null keeps the object's own.
    virtual void SetTexture(C3DTexture* texture);
    // The group drawn, -1 for the whole object.
    virtual void SetGroup(int32_t group);
    virtual C3DDrawable* GetObject();
    virtual C3DTexture* GetTexture();
    virtual int32_t GetGroup();

  protected:
    void RenderSelf(const float* matrix, bool givenMatrix) override;

    C3DDrawable* m_pObject = nullptr;
    C3DTexture* m_pTexture = nullptr;
    int32_t m_nGroup = -1;
};
