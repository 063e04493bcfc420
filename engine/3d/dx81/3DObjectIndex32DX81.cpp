#include "engine/3d/dx81/3DObjectIndex32DX81.h"

C3DObjectIndex32DX81::C3DObjectIndex32DX81(SSharedInfos* sharedInfos)
    : C3DObjectIndexDX81(sharedInfos, INDEX_32, 4, D3DFMT_INDEX32)
{
}
