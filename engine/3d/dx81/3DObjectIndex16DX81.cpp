#include "engine/3d/dx81/3DObjectIndex16DX81.h"

C3DObjectIndex16DX81::C3DObjectIndex16DX81(SSharedInfos* sharedInfos)
    : C3DObjectIndexDX81(sharedInfos, INDEX_16, 2, D3DFMT_INDEX16)
{
}
