/*
 * Gives the full-screen components guarded reads of the game parameters and small writers for
 * screen-space geometry. The parameter helpers go through the shared infos and fall back to the
 * caller's default. On the drawing side the order is CreateLockedObject, then the vertex writers
 * and SetStripGroup while the object is locked, then the caller's own unlock, and
 * DeleteRendererObject at the end. The writers check no ranges, so the object has to be created
 * with room for every vertex and group they are given.
 */
#include "game/interface/ScreenQuads.h"

#include "base/FloatConv.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"

#include <initializer_list>

float GameParamFloat(const SSharedInfos* sharedInfos, const char16_t* section, const char16_t* key, float value)
{
    const CParam* param = sharedInfos ? sharedInfos->m_pGameParam : nullptr;
    return param ? param->GetFloat(section, key, value) : value;
}

int32_t GameParamInt(const SSharedInfos* sharedInfos, const char16_t* section, const char16_t* key, int32_t value)
{
    const CParam* param = sharedInfos ? sharedInfos->m_pGameParam : nullptr;
    return param ? param->GetInt(section, key, value) : value;
}

uint8_t GameParamBool(const SSharedInfos* sharedInfos, const char16_t* section, const char16_t* key, uint8_t value)
{
    const CParam* param = sharedInfos ? sharedInfos->m_pGameParam : nullptr;
    return param ? param->GetBool(section, key, value) : value;
}

uint32_t GameParamColor(const SSharedInfos* sharedInfos, const char16_t* section, const char16_t* const keys[4],
                        const int32_t values[4])
{
    // The first key ends in the top byte, since each turn shifts the earlier channels up by 8:
    // 255, 16, 32, 48 gives 0xFF102030. The mask turns 300 into 44 instead of clamping it.
    uint32_t color = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int32_t value = keys[i] ? GameParamInt(sharedInfos, section, keys[i], values[i]) : values[i];
        color = color << 8 | (static_cast<uint32_t>(value) & 0xFF);
    }
    return color;
}

uint32_t AlphaByte(float alpha)
{
    return FloatToIntClamp<uint8_t>(alpha * 255.0f);
}

C3DObject* CreateLockedObject(C3DEngine* renderer, uint32_t flags, uint32_t renderFlags, uint32_t groups,
                              uint32_t vertices)
{
    C3DObject* object = renderer ? renderer->CreateObject(flags, renderFlags) : nullptr;
    if (!object)
        return nullptr;
    // An object that cannot be sized or locked goes back to the renderer here, so a null result
    // leaves the caller nothing to delete.
    if (Failed(object->Create(groups, vertices, vertices)) || Failed(object->Lock()))
    {
        renderer->DeleteObject(object);
        return nullptr;
    }
    return object;
}

void SetQuadVertices(C3DObject* object, uint32_t first, float x0, float y0, float x1, float y1, const SQuadUV& uv,
                     uint32_t color)
{
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (uint32_t k = 0; k < 4; ++k)
        object->SetVertex(first + k, xs[k], ys[k], 0.0f, color, uv.m_UV[k][0], uv.m_UV[k][1], 0, 0, 0, 0);
}

void SetStripGroup(C3DObject* object, uint32_t group, uint32_t first, uint32_t count)
{
    // The same first serves vertices and indices, because CreateLockedObject makes as many of one
    // as of the other. A count of 4 gives 2 triangles, the ring's 10 give 8.
    object->FillIndexRange(first, count);
    object->SetPrimitiveGroup(group, static_cast<int32_t>(first), static_cast<int32_t>(count),
                              static_cast<int32_t>(first), static_cast<int32_t>(count), static_cast<int32_t>(count) - 2,
                              PRIMITIVE_TRIANGLE_STRIP, CULL_CCW, -1);
}

void SetRingStrip(C3DObject* object, uint32_t first, const float inner[4], const float outer[4], uint32_t color)
{
    // Corners as (x index, y index) into {left, top, right, bottom}: upper left, upper right, lower right,
    // lower left, and the upper left again.
    static const int kCorners[5][2] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}, {0, 1}};
    // Each corner writes its inner point and then its outer one, so every side of the ring becomes
    // two triangles. The repeated fifth corner closes the last side.
    uint32_t v = first;
    for (const auto& corner : kCorners)
        for (const float* rect : {inner, outer})
            object->SetVertex(v++, rect[corner[0]], rect[corner[1]], 0.0f, color, 0, 0, 0, 0, 0, 0);
}

void DeleteRendererObject(C3DObject*& object)
{
    // The caller's own pointer is cleared through the reference, so a second call does nothing.
    if (object && object->GetEngine())
        object->GetEngine()->DeleteObject(object);
    object = nullptr;
}
