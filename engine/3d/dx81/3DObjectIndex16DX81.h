// 16-bit indices in a Direct3D index buffer (index type 1).
#pragma once

#include "engine/3d/dx81/3DObjectIndexDX81.h"

class C3DObjectIndex16DX81 : public C3DObjectIndexDX81
{
  public:
    explicit C3DObjectIndex16DX81(SSharedInfos* sharedInfos);
};
