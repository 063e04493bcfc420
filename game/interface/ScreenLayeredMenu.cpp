/*
 * Draws a menu scene as a stack of model groups, each moved and scaled by its own factors to give
 * depth. ReadRaw fills the layer table and LoadMeshes the model; after that a step method advances
 * the shared progress and a render method turns it into an offset or a scale factor. Every render
 * method ends in RenderLayers, which places and draws the layers in table order.
 */
#include "game/interface/ScreenLayeredMenu.h"

#include "base/BinaryIO.h"
#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/3d/3DObject.h"
#include "engine/core/GameState.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "game/SceneModel.h"

#include <cmath>
#include <new>

namespace
{
constexpr float kHalfPi = 1.5707964f;
} // namespace

CScreenLayeredMenu::CScreenLayeredMenu(SSharedInfos* sharedInfos, uint16_t index) : CScene(sharedInfos, index)
{
    m_dwKind = SCENE_KIND_LAYERED_MENU;
}

CScreenLayeredMenu::~CScreenLayeredMenu()
{
    FreeLayers();
}

void CScreenLayeredMenu::FreeLayers()
{
    delete[] m_pLayers;
    m_pLayers = nullptr;
    m_dwLayerCount = 0;
}

RESULT CScreenLayeredMenu::Free()
{
    FreeLayers();
    return Failed(CScene::Free()) ? eFAILED : eOK;
}

RESULT CScreenLayeredMenu::ReadRaw(CStream* stream)
{
    if (Failed(CScene::ReadRaw(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t count = 0;
    // The product is taken in 64 bits so that a huge count cannot wrap round and pass the test;
    // this also limits the allocation below to what the stream can hold.
    if (!r.U32(count) || uint64_t(count) * kMenuLayerFileBytes + kMenuTailFileBytes > r.Remaining())
        return eFAILED;
    SMenuLayer* layers = nullptr;
    if (count)
    {
        layers = new (std::nothrow) SMenuLayer[count]();
        if (!layers)
        {
            m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
            return eFAILED;
        }
    }
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        SMenuLayer& l = layers[i];
        // The two skipped bytes follow the two flags, so the scale starts at byte 8 of the record.
        ok = r.I32(l.m_nGroup) && r.U8(l.m_bSkipOnAnimation) && r.U8(l.m_bSkipOnPointer) && r.Skip(2) &&
             r.F32(l.m_fScale) && r.F32(l.m_fDx) && r.F32(l.m_fDy);
    }
    float x = 0.0f, y = 0.0f;
    uint32_t flags = 0;
    if (!ok || !r.F32(x) || !r.F32(y) || !r.U32(flags))
    {
        delete[] layers;
        return eFAILED;
    }
    // The old table is replaced only once everything has been read; a failure above leaves it in
    // place.
    FreeLayers();
    m_pLayers = layers;
    m_dwLayerCount = count;
    m_fOffsetX = x;
    m_fOffsetY = y;
    m_dwFlags = flags;
    return eOK;
}

RESULT CScreenLayeredMenu::LoadMeshes()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    char16_t name[kMaxPathChars];
    if (!gs)
        return eFAILED;
    const int n = FormatText(name, u"%s_menu_%d.obj.3dx", gs->m_szRawPrefix, static_cast<int32_t>(m_wSceneNumber));
    // A name that fills the buffer counts as cut off and is refused.
    if (n <= 0 || n >= static_cast<int>(kMaxPathChars) - 1 || Failed(LoadObject(m_pDisplayObject, name)))
        return eFAILED;
    return CScene::LoadMeshes();
}

RESULT CScreenLayeredMenu::Unload()
{
    return UnloadSceneModels(*this);
}

float CScreenLayeredMenu::GetZoomRatio()
{
    return 1.0f;
}

float CScreenLayeredMenu::GetToolbarSpeed()
{
    return 1.0f;
}

void CScreenLayeredMenu::ResetAnimation()
{
    m_fProgress = 0.0f;
    m_fProgress2 = 0.0f;
}

uint32_t CScreenLayeredMenu::Step(float rate)
{
    m_fProgress += static_cast<float>(m_pSharedInfos->m_dFrameDelta) * rate;
    // Progress has to pass 1, not just reach it: at rate 0.5 and one tick per frame it goes 0.5,
    // 1.0, and the third call returns 1. Progress is then 0 again, so drawing after that shows the
    // first frame of the movement.
    if (!(m_fProgress > 1.0f))
        return 0;
    m_fProgress = 0.0f;
    return 1;
}

uint32_t CScreenLayeredMenu::StepSlow()
{
    return Step(0.01f);
}

uint32_t CScreenLayeredMenu::StepFast()
{
    return Step(0.5f);
}

void CScreenLayeredMenu::EaseIn()
{
    static const float kStill[3] = {};
    // The factor rises from 0 to 1, quickly at first and then slowing.
    RenderLayers(kStill, std::sin(m_fProgress * kHalfPi), 1, 0);
}

void CScreenLayeredMenu::EaseOut()
{
    static const float kStill[3] = {};
    // The factor falls from 2 to 1, so layers start with twice their extra scale and settle at the
    // normal one.
    RenderLayers(kStill, 2.0f - std::sin(m_fProgress * kHalfPi), 1, 0);
}

void CScreenLayeredMenu::RenderSlide()
{
    const float offset[3] = {m_fProgress * m_vCamera[0], m_fProgress * m_vCamera[1], m_fProgress * m_vCamera[2]};
    RenderLayers(offset, 1.0f, 1, 0);
}

void CScreenLayeredMenu::RenderFromCamera(uint8_t skipA, uint8_t skipB)
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (gs)
        RenderLayers(gs->m_vMenuParallax, 1.0f, skipA, skipB);
}

void CScreenLayeredMenu::RenderLayers(const float* offset, float factor, uint8_t skipA, uint8_t skipB)
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    C3DObject* model = m_pDisplayObject;
    if (!gs || !model)
        return;
    // A model that did not load has no groups: the menu then shows no layer, and its pages still work.
    const uint32_t groups = model->GetGroupCount();
    for (uint32_t i = 0; i < m_dwLayerCount; ++i)
    {
        const SMenuLayer& l = m_pLayers[i];
        if ((skipA && l.m_bSkipOnAnimation) || (skipB && l.m_bSkipOnPointer))
            continue;
        // The sign is tested before the cast, as -1 would turn into a huge unsigned number; such a
        // layer is simply not drawn.
        if (l.m_nGroup < 0 || static_cast<uint32_t>(l.m_nGroup) >= groups)
            continue;
        model->UseOwnMatrix();
        // Set afresh for each layer, otherwise the moves and scales of the earlier layers would
        // add up.
        model->SetMatrix(gs->m_matLevelView);
        const float move[3] = {m_fOffsetX + offset[0] * l.m_fDx, m_fOffsetY + offset[1] * l.m_fDy, 0.0f};
        model->Translate(move);
        // m_fScale is what is added to full size: 0.2 gives 1.2 at factor 1, 1.1 at factor 0.5 and
        // 1 at factor 0.
        model->Scale(factor * l.m_fScale + 1.0f);
        model->RenderGroup(static_cast<uint32_t>(l.m_nGroup));
    }
}
