// Counting for the objects that go with their last reference: the Direct3D object, its devices and D3DX
// buffers. A Release past zero changes nothing.
#pragma once

#include "platform/d3d8/D3D8.h"

template <class Interface> class CRefCounted : public Interface
{
  public:
    ULONG AddRef() override
    {
        return ++m_nRefs;
    }
    ULONG Release() override
    {
        if (m_nRefs == 0)
            return 0;
        ULONG left = --m_nRefs;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    CRefCounted() = default;
    virtual ~CRefCounted() = default;

    ULONG m_nRefs = 1;
};
