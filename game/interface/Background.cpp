/*
 * Draws full-screen layers (intro logo, penalty tint, dialog picture, black fade) and the two
 * loading indicators. Load builds two quad objects and their textures; after that the logo and
 * dialog picture textures are refilled in place, and the render methods set a colour where needed
 * and draw a group. m_dwCurrentLogo remembers which logo was last asked for, so a repeated request
 * is turned away. The logo timer runs apart from this: stepping it loads no logo.
 */
#include "game/interface/Background.h"

#include "base/FormatText.h"
#include "base/HostPath.h"
#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/3d/ResourceName.h"
#include "engine/core/GameState.h"
#include "engine/core/Modules.h"
#include "engine/core/Random.h"
#include "engine/core/SharedInfos.h"
#include "engine/world/ManagedWorld.h"
#include "game/interface/ScreenQuads.h"

#include <cstdio>

namespace
{
constexpr uint32_t kScreenFlags = 0x28010;       // screen vertices, 16-bit indices, colour factor
constexpr uint32_t kScreenRenderFlags = 0x20C29; // textured, blended, tinted by the object's colour
constexpr uint32_t kLoadingFlags = 0x8010;       // screen vertices, 16-bit indices
constexpr uint32_t kLoadingRenderFlags = 0xC29;  // textured, blended
constexpr uint32_t kTextureFlags = 82;
constexpr uint32_t kLogoTextureFlags = 100;

// The values index the groups of m_pScreen and through them its vertices: group g uses 4 * g to 4
// * g + 3. Another entry needs the group and vertex counts in Load raised as well.
enum EScreenGroup : uint32_t
{
    SCREEN_LOGO = 0,
    SCREEN_PENALTY = 1,
    SCREEN_PICTURE = 2,
    SCREEN_BLACK = 3,
};

constexpr uint32_t kPlatformMacOS = 1; // the platform-kind row after Win32

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// The LOGOS_INTRO key of a logo name: "LOGO_TEXTURE_%s".
void FormatLogoKey(char16_t (&out)[64], const char16_t* name)
{
    FormatText(out, u"LOGO_TEXTURE_%s", name);
}

// The splash pictures exist on the desktop platforms that ship them.
bool PlatformHasSplash(const SSharedInfos* sharedInfos)
{
    // The cast gives null for a missing world or one of another type, and then no splash is used.
    const auto* world = sharedInfos ? dynamic_cast<const CManagedWorld*>(sharedInfos->m_pWorld) : nullptr;
    return world && (world->m_dwPlatformIndex == PLATFORM_WIN32 || world->m_dwPlatformIndex == kPlatformMacOS);
}

// Whether splash n's file opens for reading in the data folder.
bool SplashPresent(const SSharedInfos* sharedInfos, uint32_t splash)
{
    char16_t name[64];
    FormatSplashName(name, splash, sharedInfos->m_wVirtualWidth, sharedInfos->m_wVirtualHeight);
    char16_t path[kMaxPathChars];
    WStrCopy(path, sharedInfos->m_szDataFolder);
    WStrCat(path, name);
    FILE* file = OpenEngineFile(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}
} // namespace

// Splash numbers start at 1, so logo 0 at 1024 by 768 is splashscreen_1_1024x768.jpg.
void FormatSplashName(char16_t (&out)[64], uint32_t splash, uint32_t width, uint32_t height)
{
    FormatText(out, u"splashscreen_%d_%dx%d.jpg", static_cast<int32_t>(splash), static_cast<int32_t>(width),
               static_cast<int32_t>(height));
}

CBackground::CBackground(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
}

CBackground::~CBackground() = default;

// On failure, what was already created stays in the members, where Unload finds it. A named logo
// without a picture fails the whole load; a missing splash does not.
RESULT CBackground::Load()
{
    SSharedInfos* si = m_pSharedInfos;
    C3DEngine* renderer = WorldRenderer(si);
    const CParam* game = si->m_pGameParam;
    const uint32_t kind = WorldResourceKind(si);
    if (!renderer)
        return eFAILED;

    static const char16_t* const kPenaltyKeys[4] = {u"ABUSE_COLOR_A", u"ABUSE_COLOR_R", u"ABUSE_COLOR_G",
                                                    u"ABUSE_COLOR_B"};
    // In the key order alpha, red, green, blue: without settings the penalty tint is opaque red.
    static const int32_t kPenaltyDefaults[4] = {255, 255, 0, 0};
    m_dwPenaltyColor = GameParamColor(si, u"ABUSE", kPenaltyKeys, kPenaltyDefaults);

    // Four full-screen quads about the object's origin, which sits at the screen centre.
    const float w = si->m_wVirtualWidth, h = si->m_wVirtualHeight;
    m_pScreen = CreateLockedObject(renderer, kScreenFlags, kScreenRenderFlags, 4, 16);
    if (!m_pScreen)
        return eFAILED;
    for (uint32_t g = 0; g < 4; ++g)
    {
        // With a 1024 by 768 screen the quads run from -512 to 512 and from -384 to 384; placing
        // the origin at 512, 384 makes them cover 0 to 1024 and 0 to 768.
        SetQuadVertices(m_pScreen, 4 * g, -w / 2, -h / 2, w / 2, h / 2, kUprightUV, kWhite);
        SetStripGroup(m_pScreen, g, 4 * g, 4);
    }
    if (Failed(m_pScreen->Unlock(1)))
        return eFAILED;
    const float centre[3] = {w / 2, h / 2, 0.0f};
    m_pScreen->SetPosition(centre);

    m_bSmallRandom = GameParamBool(si, u"LOADING", u"LOADING_SMALL_ENABLE_RANDOM", 1);
    m_bBigRandom = GameParamBool(si, u"LOADING", u"LOADING_BIG_ENABLE_RANDOM", 1);
    m_pLoading = CreateLockedObject(renderer, kLoadingFlags, kLoadingRenderFlags, 2, 8);
    if (!m_pLoading)
        return eFAILED;
    static const char16_t* const kIndicatorKeys[2][3] = {
        {u"LOADING_SMALL_SIZE", u"LOADING_SMALL_POS_X", u"LOADING_SMALL_POS_Y"},
        {u"LOADING_BIG_SIZE", u"LOADING_BIG_POS_X", u"LOADING_BIG_POS_Y"},
    };
    for (uint32_t g = 0; g < 2; ++g)
    {
        // The size is a full edge and the position a centre: size 64 at x 100 spans 68 to 132.
        const float half = GameParamFloat(si, u"LOADING", kIndicatorKeys[g][0], 1.0f) / 2;
        const float x = GameParamFloat(si, u"LOADING", kIndicatorKeys[g][1], 1.0f);
        const float y = GameParamFloat(si, u"LOADING", kIndicatorKeys[g][2], 1.0f);
        SetQuadVertices(m_pLoading, 4 * g, x - half, y - half, x + half, y + half, kUprightUV, kWhite);
        SetStripGroup(m_pLoading, g, 4 * g, 4);
    }
    if (Failed(m_pLoading->Unlock(1)) ||
        Failed(AutoLoad3DObjectOneTextureFromParam(kind, m_pLoading, 0, 0, TEXTURE_SHARED, kTextureFlags, u"LOADING",
                                                   u"LOADING_SMALL_TEXTURE_FILE_NAME", u"loading_lower_right.png", game,
                                                   si)) ||
        Failed(AutoLoad3DObjectOneTextureFromParam(kind, m_pLoading, 1, 0, TEXTURE_SHARED, kTextureFlags, u"LOADING",
                                                   u"LOADING_BIG_TEXTURE_FILE_NAME", u"loading_centered.png", game,
                                                   si)))
        return eFAILED;

    // The level picture and the logo are refilled with other pictures: shared, once named, a later shared
    // load of that name could be handed one of them and see it change under it.
    m_pBackgroundTexture = renderer->CreateTexture(TEXTURE_SHARED, kTextureFlags);
    if (!m_pBackgroundTexture ||
        Failed(AutoLoadTextureFromParam(kind, m_pBackgroundTexture, u"LOADING", u"BACKGROUND_TEXTURE_FILE_NAME",
                                        u"dlg_background.png", game, si)))
        return eFAILED;
    // The penalty and black groups use one texture; the colour passed to RenderScreenGroup tells
    // them apart.
    m_pScreen->SetGroupTexture(m_pBackgroundTexture, SCREEN_PENALTY, 0);
    m_pScreen->SetGroupTexture(m_pBackgroundTexture, SCREEN_BLACK, 0);
    m_pPictureTexture = renderer->CreateTexture(0, kTextureFlags);
    if (!m_pPictureTexture)
        return eFAILED;
    m_pScreen->SetGroupTexture(m_pPictureTexture, SCREEN_PICTURE, 0);
    m_pLogoTexture = renderer->CreateTexture(0, kLogoTextureFlags);
    if (!m_pLogoTexture)
        return eFAILED;
    m_pScreen->SetGroupTexture(m_pLogoTexture, SCREEN_LOGO, 0);
    // Three seconds become 90, the limit that StepLogoTimer holds the sum of m_dFrameDelta
    // against.
    m_fLogoDuration = GameParamFloat(si, u"LOGOS_INTRO", u"LOGOS_SECONDS_SHOWED", 3.0f) * 30.0f;

    // Every configured logo must name a picture; the splash pictures stand in for logos 1 and 2.
    const SGameState* gs = si->m_pGameState;
    const bool splashes = PlatformHasSplash(si);
    for (uint32_t logo = 0; logo < 4; ++logo)
    {
        const char16_t* name = gs ? gs->m_szLogoNames[logo] : u"";
        char16_t key[64];
        FormatLogoKey(key, name);
        if (name[0] && Failed(AutoExistingFromParam(kind, u"LOGOS_INTRO", key, u"", game, si)))
            return eFAILED;
        if (splashes && logo < 2)
            (logo == 0 ? m_bSplash1 : m_bSplash2) = SplashPresent(si, logo + 1) ? 1 : 0;
    }

    // The first logo is loaded now; the intro state that shows it finds it current.
    if (m_bSplash1 || m_bSplash2)
    {
        // A splash comes before any named logo: with splash 2 alone present, logo 1 is current at
        // the start even if logo 0 has a name.
        m_dwCurrentLogo = m_bSplash1 ? 0 : 1;
        return LoadLogo(m_dwCurrentLogo);
    }
    for (uint32_t logo = 0; gs && logo < 4; ++logo)
        if (gs->m_szLogoNames[logo][0])
        {
            m_dwCurrentLogo = logo;
            return LoadLogo(logo);
        }
    // Having neither a splash nor a named logo is no error; no logo picture is loaded then.
    return eOK;
}

RESULT CBackground::Unload()
{
    if (m_pScreen)
        m_pScreen->ReleaseGroupTexture(SCREEN_PICTURE, 0);
    DeleteRendererObject(m_pScreen);
    DeleteRendererObject(m_pLoading);
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    for (C3DTexture** texture : {&m_pBackgroundTexture, &m_pPictureTexture, &m_pLogoTexture})
    {
        if (*texture && renderer)
            renderer->DeleteTexture(*texture);
        *texture = nullptr;
    }
    return eOK;
}

bool CBackground::HasSplash(uint32_t logo) const
{
    return (logo == 0 && m_bSplash1) || (logo == 1 && m_bSplash2);
}

RESULT CBackground::LoadLogo(uint32_t logo)
{
    SSharedInfos* si = m_pSharedInfos;
    if (!m_pLogoTexture)
        return eFAILED;
    // A splash overrides the configured logo and is read as a plain file whatever the world's
    // resource kind. Its number is one above the logo's.
    if (HasSplash(logo))
    {
        char16_t name[64];
        FormatSplashName(name, logo + 1, si->m_wVirtualWidth, si->m_wVirtualHeight);
        return AutoLoadTexture(RES__FILE, m_pLogoTexture, name, si);
    }
    const SGameState* gs = si->m_pGameState;
    char16_t key[64];
    // The name is part of the key: a logo named ABC is looked up as LOGO_TEXTURE_ABC in
    // LOGOS_INTRO. The logo must be 0 to 3, as it is not tested here.
    FormatLogoKey(key, gs ? gs->m_szLogoNames[logo] : u"");
    return AutoLoadTextureFromParam(WorldResourceKind(si), m_pLogoTexture, u"LOGOS_INTRO", key, u"", si->m_pGameParam,
                                    si);
}

// eOK means that a new picture was loaded. eFAILED also covers a logo with neither name nor splash
// and one that is already current, so calling this every frame loads the picture once.
RESULT CBackground::ShowLogoAt(uint32_t logo)
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const bool named = gs && gs->m_szLogoNames[logo][0];
    if ((!named && !HasSplash(logo)) || m_dwCurrentLogo == logo || !m_pLogoTexture)
        return eFAILED;
    // The logo is current even when its picture fails, so a missing picture is not asked for every frame.
    m_dwCurrentLogo = logo;
    return Failed(LoadLogo(logo)) ? eFAILED : eOK;
}

RESULT CBackground::ShowLogo()
{
    return ShowLogoAt(0);
}

RESULT CBackground::ShowLogo2()
{
    return ShowLogoAt(1);
}

RESULT CBackground::ShowLogo3()
{
    return ShowLogoAt(2);
}

RESULT CBackground::ShowLogo4()
{
    return ShowLogoAt(3);
}

void CBackground::FreeLogo()
{
    if (!m_pLogoTexture)
        return;
    // Detached from its group before it is deleted, so the group is not left with a dead texture.
    // Afterwards LoadLogo and ShowLogoAt fail until Load makes a new one.
    if (m_pScreen)
        m_pScreen->ReleaseGroupTexture(SCREEN_LOGO, 0);
    if (C3DEngine* renderer = WorldRenderer(m_pSharedInfos))
        renderer->DeleteTexture(m_pLogoTexture);
    m_pLogoTexture = nullptr;
}

void CBackground::RenderScreenGroup(uint32_t group, uint32_t color)
{
    if (!m_pScreen)
        return;
    // The colour belongs to the whole object, not to a group, so it is set before each draw;
    // otherwise the last tint would carry over.
    m_pScreen->SetColor(color);
    m_pScreen->RenderGroup(group);
}

void CBackground::RenderLogo()
{
    RenderScreenGroup(SCREEN_LOGO, kWhite);
}

uint32_t CBackground::StepLogoTimer()
{
    m_fLogoTimer += static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    // Reaching the limit exactly is not enough. The timer is not reset here, so once it is over,
    // further steps answer 1 as well.
    return m_fLogoTimer > m_fLogoDuration ? 1 : 0;
}

uint32_t CBackground::StepLogoTimerRestart()
{
    if (StepLogoTimer() != 1)
        return 0;
    // The excess over the duration is dropped, so the next period starts from 0.
    m_fLogoTimer = 0.0f;
    return 1;
}

RESULT CBackground::SkipLogo()
{
    // Equal to the duration is not over it, so the logo ends at the next step with a positive
    // frame delta, not at once.
    m_fLogoTimer = m_fLogoDuration;
    return eFAILED;
}

// Needs m_pLoading to exist and be locked, as ShuffleLoadingMirrors ensures. Indicator 1 writes
// vertices 4 to 7.
void CBackground::SetIndicatorUV(uint32_t indicator, bool mirrored)
{
    const SQuadUV& uv = mirrored ? kMirroredUV : kUprightUV;
    for (uint32_t k = 0; k < 4; ++k)
        m_pLoading->SetVertexUV(4 * indicator + k, uv.m_UV[k]);
}

void CBackground::ShuffleLoadingMirrors()
{
    if (!m_pLoading || Failed(m_pLoading->Lock()))
        return;
    const uint8_t random[2] = {m_bSmallRandom, m_bBigRandom};
    // The top bit of a random number picks mirrored or upright anew, whatever the indicator showed
    // before. An indicator with its setting off draws no number and keeps its texture coordinates.
    for (uint32_t indicator = 0; indicator < 2; ++indicator)
        if (random[indicator])
            SetIndicatorUV(indicator, (RandomNext(m_pSharedInfos) & 0x80000000u) != 0);
    m_pLoading->Unlock(0);
}

RESULT CBackground::SetDialogBackground(const char* pictureName)
{
    SSharedInfos* si = m_pSharedInfos;
    char16_t name[kMaxPathChars];
    if (!m_pPictureTexture || !pictureName || !NarrowToWide(pictureName, name))
        return eFAILED;
    // The name the texture keeps for that picture, as the loader forms its path.
    const uint32_t kind = WorldResourceKind(si);
    char16_t path[kMaxPathChars];
    // For a plain file the path has the data folder in front; other kinds use the bare name. If
    // the texture already holds that name, the load below is skipped.
    WStrCopy(path, kind == RES__FILE ? si->m_szDataFolder : u"");
    WStrCat(path, name);
    const char16_t* held = m_pPictureTexture->GetName();
    if (held && held[0] && WStrCompare(held, ResourceName(si, path)) == 0)
        return eOK;
    return Failed(AutoLoadTexture(kind, m_pPictureTexture, name, si)) ? eFAILED : eOK;
}

bool CBackground::HasDialogBackground()
{
    // The texture exists from Load on, even before it has a picture, so it is the name that tells
    // whether one was loaded.
    const char16_t* name = m_pPictureTexture ? m_pPictureTexture->GetName() : nullptr;
    return name && name[0];
}

void CBackground::RenderPenaltyOverlay()
{
    RenderScreenGroup(SCREEN_PENALTY, m_dwPenaltyColor);
}

void CBackground::RenderBlackFade(uint32_t alpha)
{
    // The low byte becomes the alpha of a black tint: 128 gives 0x80000000. Higher bits are cut
    // off, so 256 counts as 0, fully clear, not as opaque.
    RenderScreenGroup(SCREEN_BLACK, (alpha & 0xFF) << 24);
}

void CBackground::RenderWaitScreen()
{
    RenderScreenGroup(SCREEN_BLACK, kOpaqueBlack);
    if (m_pLoading)
        m_pLoading->RenderGroup(1);
}

void CBackground::RenderOverlays(uint8_t small, uint8_t big, uint8_t black, uint8_t picture)
{
    // The order matters when several flags are set: black covers the picture, and the indicators
    // are drawn after both. A picture asked for before one was loaded is skipped.
    if (picture && HasDialogBackground())
        RenderScreenGroup(SCREEN_PICTURE, kWhite);
    if (black)
        RenderScreenGroup(SCREEN_BLACK, kOpaqueBlack);
    if (small && m_pLoading)
        m_pLoading->RenderGroup(0);
    if (big && m_pLoading)
        m_pLoading->RenderGroup(1);
}
