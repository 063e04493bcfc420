#include "tests/support/ScreenQuad.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/core/ResultCodes.h"

C3DObject* MakeScreenQuad(C3DEngine* renderer, uint32_t renderFlags, float x, float y, float w, float h,
                          uint32_t diffuse, float z)
{
    C3DObject* quad = renderer->CreateObject(0x10, renderFlags);
    if (!quad)
        return nullptr;
    if (Failed(quad->Create(1, 4, 6)))
    {
        renderer->DeleteObject(quad);
        return nullptr;
    }
    quad->Lock();
    quad->SetVertex(0, x, y, z, diffuse, 0.0f, 0.0f, 0, 0, 0, 0);
    quad->SetVertex(1, x + w, y, z, diffuse, 1.0f, 0.0f, 0, 0, 0, 0);
    quad->SetVertex(2, x, y + h, z, diffuse, 0.0f, 1.0f, 0, 0, 0, 0);
    quad->SetVertex(3, x + w, y + h, z, diffuse, 1.0f, 1.0f, 0, 0, 0, 0);
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    for (uint32_t i = 0; i < 6; ++i)
        quad->SetIndex(i, indices[i]);
    quad->SetPrimitiveGroup(0, 0, 4, 0, 6, 2, 1, 0, -1);
    quad->Unlock(1);
    return quad;
}
