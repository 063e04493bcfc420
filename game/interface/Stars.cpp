/*
 * Builds the bonus star's textured quad and plays its sound, and offers two helpers for other
 * interface code: one plays a listed sound, the other reads a one-word raw body. Load takes the
 * size from the world's external parameters and the texture from the game parameters. ReadRaw
 * fills the sound index that PlaySound uses later.
 */
#include "game/interface/Stars.h"

#include "base/BinaryIO.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/core/Param.h"
#include "engine/core/Stream.h"
#include "engine/media/SoundsManager.h"
#include "engine/world/ManagedWorld.h"
#include "game/interface/QuadMesh.h"

#include <cmath>

namespace
{
constexpr uint32_t kStarFlags = 0x28010;  // screen vertices with one coordinate set, 16-bit indices
constexpr uint32_t kStarRender = 0x20C29; // alpha blending, texture stage 0, colour factor
constexpr uint32_t kTextureFlags = 82;
} // namespace

void PlayInterfaceSound(SSharedInfos* sharedInfos, uint16_t index)
{
    // The cast gives null for a missing world as well as for one of another type, so both end in
    // silence.
    auto* world = sharedInfos ? dynamic_cast<CManagedWorld*>(sharedInfos->m_pWorld) : nullptr;
    if (!world || !WorldAudio(sharedInfos) || index == 0xFFFF || !world->m_pSoundsManager ||
        world->m_pSoundsManager->m_fVolume == 0.0f)
        return;
    world->m_pSoundsManager->PlaySound(index);
}

RESULT CStars::Load()
{
    auto* world = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    if (!world)
        return eFAILED;
    const CParam* external = world->m_pExternalParam;
    // The width is halved because the quad is built around its centre: a width of 32 gives 16, and
    // a reach of sqrt(2 x 16 x 16), about 22.6.
    m_fHalfWidth = (external ? external->GetFloat(u"HINT", u"STARS_WIDTH", 32.0f) : 32.0f) / 2.0f;
    m_fReach = std::sqrt(2.0f * m_fHalfWidth * m_fHalfWidth);
    const float h = m_fHalfWidth;
    // The lower-left quarter of the sheet.
    const SQuad quad{-h, -h, h, h, 0.0f, 0.5f, 0.5f, 1.0f};
    m_pObject = CreateQuadMesh(WorldRenderer(m_pSharedInfos), kStarFlags, kStarRender, &quad, 1);
    if (!m_pObject)
        return eFAILED;
    // When the texture fails, the quad stays in m_pObject until Unload deletes it.
    return AutoLoad3DObjectTextureFromParam(world->ResourceKind(), m_pObject, TEXTURE_SHARED, kTextureFlags, 0,
                                            u"STARS", u"STARS_TEXTURE_FILE_NAME", u"stars.png",
                                            m_pSharedInfos->m_pGameParam, m_pSharedInfos);
}

RESULT CStars::Unload()
{
    if (m_pObject)
        if (C3DEngine* renderer = WorldRenderer(m_pSharedInfos))
            renderer->DeleteObject(m_pObject);
    m_pObject = nullptr;
    return eOK;
}

bool ReadRawWord(CStream* stream, uint32_t& word)
{
    if (!stream)
        return false;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    return r.U32(word);
}

RESULT CStars::ReadRaw(CStream* stream)
{
    // The word is read into a local, so a short stream leaves the old sound index in place.
    uint32_t word = 0;
    if (!ReadRawWord(stream, word))
        return eFAILED;
    m_dwSound = word;
    return eOK;
}

void CStars::PlaySound()
{
    // Before ReadRaw the index is 0xFFFFFFFF, whose low half 0xFFFF means no sound.
    PlayInterfaceSound(m_pSharedInfos, static_cast<uint16_t>(m_dwSound & 0xFFFF));
}
