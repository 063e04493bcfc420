// 32-bit indices in a Direct3D index buffer (index type 2).
#pragma once

#include "engine/3d/dx81/3DObjectIndexDX81.h"

class C3DObjectIndex32DX81 : public C3DObjectIndexDX81
{
  public:
    explicit C3DObjectIndex32DX81(SSharedInfos* sharedInfos);
};
