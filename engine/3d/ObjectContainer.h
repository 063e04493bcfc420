// A container that draws an attached mesh (the whole object, or one primitive group with a given texture)
// with its world matrix and colour. The object and texture belong to the caller.
#pragma once

#include "engine/3d/Container.h"

class C3DObject;
class C3DTexture;

class C3DObjectContainer : public C3DContainer
{
  public:
    C3DObjectContainer(SSharedInfos* sharedInfos, uint32_t flags, uint8_t boundary);

    // The mesh drawn; it must be set before the container is rendered.
    virtual void SetObject(C3DObject* object);
    // The texture set on stage 0 before drawing; null keeps the object's own.
    virtual void SetTexture(C3DTexture* texture);
    // The group drawn, -1 for the whole object.
    virtual void SetGroup(int32_t group);
    virtual C3DObject* GetObject();
    virtual C3DTexture* GetTexture();
    virtual int32_t GetGroup();

  protected:
    void RenderSelf(const float* matrix, bool givenMatrix) override;

    C3DObject* m_pObject = nullptr;
    C3DTexture* m_pTexture = nullptr;
    int32_t m_nGroup = -1;
};
