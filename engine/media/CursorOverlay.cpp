#include "engine/media/CursorOverlay.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/core/3DMath.h"
#include "engine/core/Param.h"
#include "engine/world/World.h"

namespace
{
constexpr uint32_t kOverlayCreationFlags = 0x8010; // 16-bit indices, screen vertices with one coordinate set
constexpr uint32_t kOverlayRenderFlags = 0xC29;    // alpha blending, texture stage 0
constexpr uint32_t kOverlayTextureFlags = 82;
constexpr const char16_t* kSection = u"EXTRA_PLATFORM";

float ReadSize(const CParam* param, const char16_t* key, float fallback)
{
    return param ? param->GetFloat(kSection, key, fallback) : fallback;
}

// One quad of four strip vertices from (x, y) to (x + w, y + h), the whole picture on it.
void SetQuad(C3DObject* object, uint32_t first, float x, float y, float w, float h)
{
    object->SetVertex(first + 0, x, y, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    object->SetVertex(first + 1, x + w, y, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
    object->SetVertex(first + 2, x, y + h, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
    object->SetVertex(first + 3, x + w, y + h, 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
}
} // namespace

CCursorOverlay::CCursorOverlay(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
}

CCursorOverlay::~CCursorOverlay()
{
    // The renderer still lists the object: it must not keep pointing into this overlay.
    if (m_pObject)
        m_pObject->UseOwnMatrix();
}

RESULT CCursorOverlay::Unload()
{
    if (m_pObject)
    {
        if (C3DEngine* renderer = WorldRenderer(m_pSharedInfos))
            renderer->DeleteObject(m_pObject);
        m_pObject = nullptr;
    }
    return eOK;
}

RESULT CCursorOverlay::Make(uint32_t flags)
{
    Unload();
    m_dwFlags = flags;
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (!renderer)
        return eFAILED;
    m_pObject = renderer->CreateObject(kOverlayCreationFlags, kOverlayRenderFlags);
    if (!m_pObject)
        return eFAILED;
    if (Failed(m_pObject->Create(2, 8, 8)) || Failed(m_pObject->Lock()))
        return eFAILED;
    const CParam* param = m_pSharedInfos->m_pGameParam;
    if (flags & CURSOR_OVERLAY_CURSOR)
    {
        SetQuad(m_pObject, 0, 0, 0, ReadSize(param, u"MOUSE_CURSOR_SIZE_WIDTH", 16.0f),
                ReadSize(param, u"MOUSE_CURSOR_SIZE_HEIGHT", 32.0f));
        if (Failed(AutoLoad3DObjectOneTextureFromParam(
                RES__PACKER, m_pObject, 0, 0, TEXTURE_SHARED, kOverlayTextureFlags, kSection,
                u"MOUSE_CURSOR_TEXTURE_FILE_NAME", u"mouse.png", param, m_pSharedInfos)))
            return eFAILED;
    }
    if (flags & CURSOR_OVERLAY_CORNER)
    {
        const float w = ReadSize(param, u"WINDOW_CORNER_SIZE_WIDTH", 16.0f);
        const float h = ReadSize(param, u"WINDOW_CORNER_SIZE_HEIGHT", 16.0f);
        SetQuad(m_pObject, 4, m_pSharedInfos->m_wVirtualWidth - w, m_pSharedInfos->m_wVirtualHeight - h, w, h);
        if (Failed(AutoLoad3DObjectOneTextureFromParam(
                RES__PACKER, m_pObject, 1, 0, TEXTURE_SHARED, kOverlayTextureFlags, kSection,
                u"WINDOW_CORNER_TEXTURE_FILE_NAME", u"corner.png", param, m_pSharedInfos)))
            return eFAILED;
    }
    for (uint32_t g = 0; g < 2; ++g)
    {
        m_pObject->SetPrimitiveGroup(g, 4 * g, 4, 4 * g, 4, 2, 0, 1, -1);
        m_pObject->FillIndexRange(4 * g, 4);
    }
    m_pObject->Unlock(1);
    return eOK;
}

void CCursorOverlay::Render()
{
    if (!m_pObject)
        return;
    m_pObject->UseOwnMatrix();
    if ((m_dwFlags & CURSOR_OVERLAY_CORNER) && !m_pSharedInfos->m_bFullscreen)
        m_pObject->RenderGroup(1);
    if (m_dwFlags & CURSOR_OVERLAY_CURSOR)
    {
        C3DMath* math = m_pSharedInfos->m_p3DMath;
        const float position[3] = {m_pSharedInfos->m_fMouseX, m_pSharedInfos->m_fMouseY, 0.0f};
        math->MatrixIdentity(m_matCursor);
        math->MatrixSetTranslation(m_matCursor, position);
        m_pObject->SetMatrixPointer(m_matCursor);
        m_pObject->RenderGroup(0);
    }
}
