/*
 * Holds what the mini-game levels share: a host through which the rules reach the world's sounds,
 * hints, particles and level changes, and a level base that owns the sprite, frame and board
 * meshes. Init() creates those objects, LoadMeshes() has the subclass fill them through
 * BuildBoard() and BuildBoardGeometry(), and Enter() starts the step and its countdowns. The
 * drawing helpers then use the meshes with the view matrix in the game state. File and state
 * reading runs the base class first and the game's part second, since the two follow each other in
 * one stream.
 */
#include "game/LevelMiniGame.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/core/3DMath.h"
#include "engine/core/Log.h"
#include "engine/core/Stream.h"
#include "engine/media/PopupText.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/HiddenObjectsWorld.h"
#include "game/interface/Hint.h"
#include "game/interface/Menus.h"
#include "game/interface/Particules.h"

#include <algorithm>
#include <cmath>

namespace
{
// The renderer objects' flag words: the sprites, and the frame and the board quad.
constexpr uint32_t kSpriteFlags = 0x28010;
constexpr uint32_t kSpriteRenderFlags = 0x20C29;
constexpr uint32_t kQuadFlags = 0x8010;
constexpr uint32_t kQuadRenderFlags = 0xC29;
// The pictures: shared through the texture cache (never with each other: they have no name), with the
// common texture flags.
constexpr uint32_t kPictureKindFlags = 1;
constexpr uint32_t kPictureTextureFlags = 82;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The progress text's and the popups' text flags.
constexpr uint32_t kProgressTextFlags = 3;
constexpr uint32_t kPopupTextFlags = 256;
// Ticks per minute.
constexpr float kTicksPerMinute = 1800.0f;

CHiddenObjectsWorld* WorldOf(const CLevel& level)
{
    return GameWorld(level.m_pSharedInfos);
}

SGameState* StateOf(const CLevel& level)
{
    return level.m_pSharedInfos->m_pGameState;
}

// The engine that made the object deletes it. The caller's pointer is cleared through the
// reference, so a second call does nothing.
void DeleteObject(C3DObject*& object)
{
    if (object && object->GetEngine())
        object->GetEngine()->DeleteObject(object);
    object = nullptr;
}
} // namespace

// ---- The world behind the rules ----

void CMiniGameWorldHost::PlaySound(uint16_t sound)
{
    // The rules may ask for a sound at any time; kNoSound, audio that is off, a missing manager or
    // a volume of 0 simply make the call silent.
    CHiddenObjectsWorld* world = WorldOf(m_Level);
    if (sound == kNoSound || !world || !WorldAudio(m_Level.m_pSharedInfos) || !world->m_pSoundsManager ||
        world->m_pSoundsManager->m_fVolume == 0.0f)
        return;
    world->m_pSoundsManager->PlaySound(sound);
}

void CMiniGameWorldHost::AddHints(uint32_t count)
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level); world && world->m_pHint)
        world->m_pHint->AddHints(count);
}

// Without a world or a hint object the answer is 0, which the tutorial text would then show as the
// maximum.
uint32_t CMiniGameWorldHost::HintMaxCount()
{
    CHiddenObjectsWorld* world = WorldOf(m_Level);
    return world && world->m_pHint ? world->m_pHint->m_wMaxCount : 0;
}

void CMiniGameWorldHost::QueueText(int32_t stringIndex)
{
    m_Level.QueueText(stringIndex);
}

int32_t CMiniGameWorldHost::TutorialText(uint32_t entry)
{
    const SGameState* gs = StateOf(m_Level);
    // The bound keeps entry inside the game state's table. The answer for an entry outside it, or
    // without a game state, is -1.
    return gs && entry < kTutorialTexts ? int32_t(gs->m_TutorialTexts[entry]) : -1;
}

void CMiniGameWorldHost::ExplosionAround(const float* position, uint32_t textureIndex, uint32_t group,
                                         uint32_t envelope, float life)
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level); world && world->m_pParticules)
        world->m_pParticules->ExplosionAround(D3DVECTOR{position[0], position[1], position[2]}, textureIndex, group,
                                              envelope, life, kWhite, nullptr);
}

uint32_t CMiniGameWorldHost::SpawnStar(const float* position, uint32_t textureIndex, uint32_t group,
                                       uint32_t envelope, float life)
{
    CHiddenObjectsWorld* world = WorldOf(m_Level);
    // kNoEmitter tells the caller that no star was made; otherwise the returned number is the one
    // DestroyEmitter() takes.
    if (!world || !world->m_pParticules)
        return kNoEmitter;
    return world->m_pParticules->SpawnStar(D3DVECTOR{position[0], position[1], position[2]}, textureIndex, group,
                                           envelope, life, kWhite, nullptr);
}

void CMiniGameWorldHost::DestroyEmitter(uint32_t emitter)
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level); world && world->m_pParticules)
        world->m_pParticules->DestroyEmitter(emitter);
}

float CMiniGameWorldHost::Charge(EMiniGameCharge charge)
{
    const SGameState* gs = StateOf(m_Level);
    if (!gs)
        return 0.0f;
    // The full length of a charge in ticks; ShowTutorialStep() divides it by the ticks per minute.
    // A charge other than MINI_GAME_SOLVE is answered with the skip value.
    return charge == MINI_GAME_SOLVE ? gs->m_fSolveCharge : gs->m_fSkipCharge;
}

// Returns a reference into the game state, so what the rules write changes the counter stored
// there. m_fNoCountdown gives them something to write to when there is no game state.
float& CMiniGameWorldHost::Countdown(EMiniGameCharge charge)
{
    SGameState* gs = StateOf(m_Level);
    if (!gs)
        return m_fNoCountdown;
    return charge == MINI_GAME_SOLVE ? gs->m_fSolveCounter : gs->m_fSkipCounter;
}

uint8_t CMiniGameWorldHost::ButtonBurstShape()
{
    const SGameState* gs = StateOf(m_Level);
    return gs ? gs->m_nButtonParticleIndex : 0;
}

float CMiniGameWorldHost::ScreenWidth()
{
    return m_Level.m_pSharedInfos->m_wVirtualWidth;
}

float CMiniGameWorldHost::ScreenHeight()
{
    return m_Level.m_pSharedInfos->m_wVirtualHeight;
}

uint32_t CMiniGameWorldHost::GameMode()
{
    const SGameState* gs = StateOf(m_Level);
    return gs ? gs->m_dwMode : GAME_MODE_NONE;
}

uint32_t CMiniGameWorldHost::LevelCount()
{
    const CHiddenObjectsWorld* world = WorldOf(m_Level);
    return world ? world->m_dwLevelCount : 0;
}

void CMiniGameWorldHost::ShowMoreBonus()
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level))
        world->ShowMoreBonus();
}

void CMiniGameWorldHost::SetPendingLevel(int32_t level)
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level))
        world->SetPendingLevel(level);
}

void CMiniGameWorldHost::SetPendingParam(int32_t param)
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level))
        world->SetPendingParam(param);
}

void CMiniGameWorldHost::OnLastParamDone()
{
    m_Level.OnLastParamDone();
}

void CMiniGameWorldHost::ShowLevelMenu()
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level))
        world->ShowLevelMenu();
}

void CMiniGameWorldHost::SetHintTextIndex(int32_t index, uint8_t clear)
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level))
        world->SetHintTextIndex(index, clear);
}

void CMiniGameWorldHost::FillHintTimer()
{
    if (CHiddenObjectsWorld* world = WorldOf(m_Level); world && world->m_pHint)
        world->m_pHint->FillTimer();
}

int32_t CMiniGameWorldHost::LevelBusy()
{
    const CHiddenObjectsWorld* world = WorldOf(m_Level);
    return world ? world->m_nLevelBusy : 0;
}

int32_t CMiniGameWorldHost::CloseUpBusy()
{
    const CHiddenObjectsWorld* world = WorldOf(m_Level);
    return world ? world->m_nCloseUpBusy : 0;
}

int32_t CMiniGameWorldHost::ScreenState()
{
    const CHiddenObjectsWorld* world = WorldOf(m_Level);
    return world ? world->m_nGameState : GAME_STATE_NONE;
}

int32_t CMiniGameWorldHost::PendingScreenState()
{
    const CHiddenObjectsWorld* world = WorldOf(m_Level);
    return world ? world->m_nPendingGameState : GAME_STATE_NONE;
}

// ---- The level ----

CLevelMiniGame::CLevelMiniGame(SSharedInfos* sharedInfos, uint16_t levelNumber, const SMiniGameSpec& spec)
    : CLevel(sharedInfos, levelNumber), m_Spec(spec)
{
    m_dwKind = spec.m_dwKind;
}

// Deletes none of the renderer objects, which are held by plain pointers. Free() does that and has
// to run before the level is destroyed.
CLevelMiniGame::~CLevelMiniGame() = default;

CMenus* CLevelMiniGame::Menus() const
{
    CHiddenObjectsWorld* world = GameWorld();
    return world ? world->m_pMenus : nullptr;
}

// Without a world the number of levels is unknown, so step readers get kUncheckedLevels and not
// the 0 that the host's LevelCount() answers.
uint32_t CLevelMiniGame::LevelCountForReading() const
{
    const CHiddenObjectsWorld* world = GameWorld();
    return world ? world->m_dwLevelCount : kUncheckedLevels;
}

// Makes the renderer objects but gives them no geometry; that waits for BuildBoardGeometry(),
// which needs the scene's mesh. After a failure halfway, the objects already made stay in their
// members for ReleaseObjects().
RESULT CLevelMiniGame::Init()
{
    if (Failed(CLevel::Init()))
        return eFAILED;
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (!renderer)
        return eFAILED;
    // An object the spec does not ask for is not created, and the building and drawing code below
    // skips a null one.
    if (m_Spec.m_bSprite && !(m_pSprite = renderer->CreateObject(kSpriteFlags, kSpriteRenderFlags)))
        return eFAILED;
    if (m_Spec.m_bFrame && !(m_pFrame = renderer->CreateObject(kQuadFlags, kQuadRenderFlags)))
        return eFAILED;
    if (m_Spec.m_bBoardQuad && !(m_pBoardQuad = renderer->CreateObject(kQuadFlags, kQuadRenderFlags)))
        return eFAILED;
    // At most two pictures are made, even if the spec names a larger number.
    for (uint32_t i = 0; i < std::min<uint32_t>(m_Spec.m_dwTextures, 2); ++i)
        if (!(m_pTextures[i] = renderer->CreateTexture(kPictureKindFlags, kPictureTextureFlags)))
            return eFAILED;
    return eOK;
}

// The meshes go before the textures, because SetTexture() has tied them together. Without a
// renderer the texture pointers are cleared but nothing is deleted.
void CLevelMiniGame::ReleaseObjects()
{
    DeleteObject(m_pSprite);
    DeleteObject(m_pFrame);
    DeleteObject(m_pBoardQuad);
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    for (C3DTexture*& texture : m_pTextures)
    {
        if (texture && renderer)
            renderer->DeleteTexture(texture);
        texture = nullptr;
    }
}

RESULT CLevelMiniGame::Free()
{
    ReleaseObjects();
    ClearGameParts();
    // Rules() may look up the current step record, as Match3() does, so this has to come before
    // the base class frees its own data.
    Rules().ClearPopups();
    return CLevel::Free();
}

RESULT CLevelMiniGame::LoadMeshes()
{
    // The base class goes first: BuildBoard() measures the board object in the scene's display
    // mesh.
    if (Failed(CLevel::LoadMeshes()) || Failed(BuildBoard()))
        return eFAILED;
    CMenus* menus = Menus();
    // A world without menus is no failure; the level then just has no button texture.
    return menus && Failed(menus->LoadGamesButtonTexture()) ? eFAILED : eOK;
}

RESULT CLevelMiniGame::Unload()
{
    // The result is kept for the end, so the level's own objects are released even when the base
    // class fails. Their pointers stay set, unlike in ReleaseObjects(), so that a later
    // LoadMeshes() can fill the same objects again.
    const RESULT result = CLevel::Unload();
    for (C3DObject* object : {m_pSprite, m_pFrame, m_pBoardQuad})
        if (object)
            object->Release();
    for (C3DTexture* texture : m_pTextures)
        if (texture)
            texture->Release();
    if (CMenus* menus = Menus())
        menus->FreeGamesButtonTexture();
    return result;
}

// ---- Saved games ----

RESULT CLevelMiniGame::SaveState(CStream* stream)
{
    // Adds nothing to the base class's data and narrows its result to eOK or eFAILED. The game's
    // own state travels with SaveCurrentState().
    return Failed(CLevel::SaveState(stream)) ? eFAILED : eOK;
}

RESULT CLevelMiniGame::LoadState(CStream* stream)
{
    return Failed(CLevel::LoadState(stream)) ? eFAILED : eOK;
}

RESULT CLevelMiniGame::SaveCurrentState(CStream* stream)
{
    if (Failed(CLevel::SaveCurrentState(stream)))
        return eFAILED;
    // The state is collected in memory and reaches the stream in one write after w.Ok(), so a
    // writer that fails leaves no partial game state behind the base class's data.
    CVectorSink sink;
    CBinaryWriter w(sink);
    WriteGameState(w);
    return w.Ok() && stream->Write(sink.m_Bytes.data(), 1, sink.m_Bytes.size()) ? eOK : eFAILED;
}

RESULT CLevelMiniGame::LoadCurrentState(CStream* stream)
{
    if (Failed(CLevel::LoadCurrentState(stream)))
        return eFAILED;
    // Reading starts where the base class stopped, so the order has to mirror SaveCurrentState().
    CStreamSource source(*stream);
    CBinaryReader r(source);
    if (ReadGameState(r))
        return eOK;
    LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# %s::LoadCurrentState failed! level %d: the game's state !!!\n",
               m_Spec.m_pszName, static_cast<int32_t>(m_wSceneNumber));
    return eFAILED;
}

// ---- The level file ----

RESULT CLevelMiniGame::ReadRaw(CStream* stream)
{
    // The base class's part comes first in the file and also settles ParamCount(), which the step
    // loop below depends on. Each failure clears the game parts, so no half-read level is left.
    if (Failed(CLevel::ReadRaw(stream)))
    {
        ClearGameParts();
        return eFAILED;
    }
    CStreamSource source(*stream);
    CBinaryReader r(source);
    if (!ReadLevelPart(r))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# %s::ReadRaw failed! level %d: its own fields are short !!!\n",
                   m_Spec.m_pszName, static_cast<int32_t>(m_wSceneNumber));
        ClearGameParts();
        return eFAILED;
    }
    for (uint32_t i = 0; i < ParamCount(); ++i)
    {
        // The default reason, for a reader that fails without naming one. ReadStepPart() can
        // replace it through the pointer.
        const char16_t* reason = u"short";
        if (ReadStepPart(r, i, &reason))
            continue;
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# %s::ReadRaw failed! level %d: step %d: %s !!!\n",
                   m_Spec.m_pszName, static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(i), reason);
        ClearGameParts();
        return eFAILED;
    }
    return eOK;
}

// ---- The slots the four answer alike ----

uint32_t CLevelMiniGame::GetZoomMode()
{
    return 1;
}

bool CLevelMiniGame::IsQuizMode()
{
    return false;
}

bool CLevelMiniGame::IsMisclickFree()
{
    return true;
}

bool CLevelMiniGame::HandlesDrag()
{
    return true;
}

bool CLevelMiniGame::IsHudHidden()
{
    return false;
}

bool CLevelMiniGame::IsToolbarHidden()
{
    // BuildBoardGeometry() fits the level for a hidden toolbar, so this answer and the arguments
    // of FitZoom() there must change together.
    return true;
}

bool CLevelMiniGame::IsHintPaused()
{
    return true;
}

bool CLevelMiniGame::IsHintDisabled()
{
    return true;
}

bool CLevelMiniGame::PinsViewX()
{
    return false;
}

bool CLevelMiniGame::PinsViewY()
{
    return false;
}

uint32_t CLevelMiniGame::GetTutorialIndex()
{
    return m_Spec.m_dwTutorialIndex;
}

bool CLevelMiniGame::IsStarDisabled()
{
    return true;
}

bool CLevelMiniGame::IsTimedStarDisabled()
{
    return true;
}

bool CLevelMiniGame::IsHintEnabled()
{
    return false;
}

void CLevelMiniGame::PreloadSounds()
{
    CLevel::PreloadSounds();
    CHiddenObjectsWorld* world = GameWorld();
    if (!world || !WorldAudio(m_pSharedInfos) || !world->m_pSoundsManager)
        return;
    // StepSounds() gets no size, so an override must not write more than 8 entries.
    uint16_t sounds[8];
    const uint32_t count = StepSounds(sounds);
    for (uint32_t i = 0; i < count; ++i)
        if (sounds[i] != kNoSound)
            world->m_pSoundsManager->AddSound(sounds[i], 0);
}

RESULT CLevelMiniGame::Enter(uint32_t reason)
{
    if (CLevel::Enter(reason) < 0)
        return eFAILED;
    // Cleared before the step starts, since OnLeave() takes a set flag to mean that no leaving
    // texts are due.
    m_bFinished = 0;
    if (Failed(StartStep()))
        return eFAILED;
    // Needs the step that StartStep() has just set up, because the rules follow the current step.
    Rules().StartCountdowns();
    CMenus* menus = Menus();
    return menus && Failed(menus->LoadGamesButtonTexture()) ? eFAILED : eOK;
}

RESULT CLevelMiniGame::OnClick(float x, float y)
{
    // Stars and doors take a click before the game does, even while the board is animating.
    if (Succeeded(HitTestStar(x, y)) || Succeeded(OnDoorClick(x, y)))
        return eOK;
    // Only doors mode is held back here. In the other modes the click goes on, and the game itself
    // decides what a click during an animation does.
    if (m_dwMode == kMiniGameModeDoors && ClickBlocked())
        return eFAILED;
    CMenus* menus = Menus();
    return OnGameClick(menus ? menus->GetIngameButtonHit() : MINI_BUTTON_NONE, x, y);
}

void CLevelMiniGame::OnLeave()
{
    SLevelParam* p = CurrentParam();
    // The leaving texts and hint belong to a step that is left unfinished; after a finish nothing
    // is queued.
    if (!p || m_bFinished)
        return;
    QueueTextGroup(p->m_Leave);
    m_Host.SetHintTextIndex(p->m_LeaveHint.m_nText, p->m_LeaveHint.m_bClear);
}

void CLevelMiniGame::SolveStep()
{
    // Sets the flag of the rules, not the level's own m_bFinished that Enter() clears and
    // OnLeave() reads.
    Rules().m_bFinished = 1;
}

// ---- The board from the scene ----

void CLevelMiniGame::ViewOffset(SBoardGeometry& geometry) const
{
    // Without a game state or the math object the geometry keeps its old offset.
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!gs || !m_pSharedInfos->m_p3DMath)
        return;
    float t[3];
    // Only the translation is taken, because BuildBoardGeometry() has already put the zoom into
    // the cell sizes and origin. Panning therefore needs no new mesh.
    m_pSharedInfos->m_p3DMath->MatrixGetTranslation(t, gs->m_matLevelView);
    geometry.m_fOffsetX = t[0];
    geometry.m_fOffsetY = t[1];
}

// action is the name of the calling method and serves the log line alone.
RESULT CLevelMiniGame::LoadPicture(C3DTexture* texture, const char* picture, const char16_t* action)
{
    char16_t name[kMaxPathChars];
    BytesToWide(picture, std::string::npos, name, kMaxPathChars);
    if (Succeeded(AutoLoadTexture(RES__PACKER, texture, name, m_pSharedInfos)))
        return eOK;
    LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# %s::%s failed! \"%s\" does not load !!!\n", m_Spec.m_pszName, action,
               name);
    return eFAILED;
}

RESULT CLevelMiniGame::BuildBoardGeometry(const SBoardSpec& spec, SBoardGeometry& geometry)
{
    C3DObject* display = m_pDisplayObject;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const uint32_t groups = display ? display->GetGroupCount() : 0;
    // An object's index is also its group number in the display mesh, so a usable index has to be
    // below both counts.
    const uint32_t limit = std::min(m_dwObjectCount, groups);
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32. The limit of 2^28 tiles
    // below keeps the 4 vertices per tile at 2^30 or less, which still fits the signed indices.
    const uint64_t tiles = uint64_t(spec.m_dwPictureColumns) * spec.m_dwPictureRows;
    if (!gs || spec.m_dwBoardObject >= limit || spec.m_dwBackgroundObject >= limit)
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1,
                   u"# %s::BuildBoard failed! level %d: board object %d or background object %d is not one of its "
                   u"%d objects !!!\n",
                   m_Spec.m_pszName, static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(spec.m_dwBoardObject),
                   static_cast<int32_t>(spec.m_dwBackgroundObject), static_cast<int32_t>(limit));
        return eFAILED;
    }
    // A level of no size cannot be fitted; a sprite picture of more tiles than quads can hold cannot be cut.
    if (!(m_fWidth > 0.0f) || !(m_fHeight > 0.0f) || !spec.m_dwColumns || !spec.m_dwRows || tiles == 0 ||
        tiles > (1u << 28))
    {
        // The sizes are tested as !(x > 0), so a NaN width or height ends up here too.
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# %s::BuildBoard failed! level %d: a size of 0 !!!\n",
                   m_Spec.m_pszName, static_cast<int32_t>(m_wSceneNumber));
        return eFAILED;
    }
    float boxMin[3], boxMax[3], uvMin[2], uvMax[2];
    if (Failed(display->GetGroupBoundingBox(spec.m_dwBoardObject, boxMin, boxMax, 0)) ||
        Failed(display->GetGroupUVBoundingBox(spec.m_dwBoardObject, uvMin, uvMax)))
        return eFAILED;

    // The fit of the level with the toolbar hidden and the menubar shown.
    const CHiddenObjectsWorld* world = GameWorld();
    // Without a world the larger ratio is used, so the level covers the screen in both directions.
    // A 1600 x 900 level on a 1024 x 768 screen gives max(0.64, 0.853) = 0.853: the height fits
    // and the width runs over.
    const float s = world ? world->FitZoom(m_fWidth, m_fHeight, 1, 0)
                          : std::max(m_pSharedInfos->m_wVirtualWidth / m_fWidth,
                                     m_pSharedInfos->m_wVirtualHeight / m_fHeight);
    // The cells are in zoomed units. A board box from 100 to 500 with 8 columns and s = 0.8 gives
    // 0.8 * 400 / 8 = 40.
    const float w = s * (boxMax[0] - boxMin[0]) / float(spec.m_dwColumns);
    const float h = s * (boxMax[1] - boxMin[1]) / float(spec.m_dwRows);
    geometry.m_fCellWidth = w;
    geometry.m_fCellHeight = h;
    geometry.m_fOriginX = s * boxMin[0];
    geometry.m_fOriginY = s * boxMin[1];
    ViewOffset(geometry);

    if (m_pSprite)
    {
        const uint32_t count = uint32_t(tiles);
        // Each tile gets 4 vertices, 4 indices and a primitive group of its own, so that
        // DrawSprite() can draw tile k as group k.
        if (Failed(m_pSprite->Create(count, 4 * count, 4 * count)) || Failed(m_pSprite->Lock()))
            return eFAILED;
        // The tiles are cut from the part of the texture that the board object itself shows,
        // divided by the picture's columns and rows, which may differ from the board's.
        const float du = (uvMax[0] - uvMin[0]) / float(spec.m_dwPictureColumns);
        const float dv = (uvMax[1] - uvMin[1]) / float(spec.m_dwPictureRows);
        for (uint32_t k = 0; k < count; ++k)
        {
            // Tiles are numbered row by row: with 5 picture columns, k = 7 is column 2, row 1.
            const uint32_t i = k % spec.m_dwPictureColumns, j = k / spec.m_dwPictureColumns;
            // An unused tile stays at the origin with no size.
            const bool used = !spec.m_pTileMask || spec.m_pTileMask[k] != 0;
            // An unused tile keeps its place with no size, because leaving it out would shift the
            // group numbers of the tiles after it. Half sizes put the origin in the tile's middle,
            // so scaling and turning happen around its centre.
            const float hw = used ? w / 2.0f : 0.0f, hh = used ? h / 2.0f : 0.0f;
            // Both edges come from the column number, so the right edge of one tile and the left
            // edge of the next are computed alike and leave no gap in the picture.
            const float u0 = uvMin[0] + float(i) * du, u1 = uvMin[0] + float(i + 1) * du;
            const float v0 = uvMin[1] + float(j) * dv, v1 = uvMin[1] + float(j + 1) * dv;
            const uint32_t v = 4 * k;
            // The corners go in a Z, the order in which a triangle strip makes a quad out of two
            // triangles.
            m_pSprite->SetVertex(v + 0, -hw, -hh, 0, kWhite, u0, v0, 0, 0, 0, 0);
            m_pSprite->SetVertex(v + 1, hw, -hh, 0, kWhite, u1, v0, 0, 0, 0, 0);
            m_pSprite->SetVertex(v + 2, -hw, hh, 0, kWhite, u0, v1, 0, 0, 0, 0);
            m_pSprite->SetVertex(v + 3, hw, hh, 0, kWhite, u1, v1, 0, 0, 0, 0);
            m_pSprite->FillIndexRange(v, 4);
            m_pSprite->SetPrimitiveGroup(k, int32_t(v), 4, int32_t(v), 4, 2, PRIMITIVE_TRIANGLE_STRIP, CULL_CCW, -1);
        }
        if (Failed(m_pSprite->Unlock(1)))
            return eFAILED;
        if (m_pTextures[0] && spec.m_pszPicture && spec.m_pszPicture[0] &&
            Failed(LoadPicture(m_pTextures[0], spec.m_pszPicture, u"BuildBoard")))
            return eFAILED;
        // Set even when the step names no picture. Only the first texture is handled here; a
        // second one, if the spec asks for it, is left to the subclass.
        m_pSprite->SetTexture(m_pTextures[0], 0);
    }

    // The frame and the board quad show the background object's picture: the frame all around the board,
    // the quad over it.
    const float bw = gs->m_fBackgroundObjectWidth, bh = gs->m_fBackgroundObjectHeight;
    // Turns a level position into a texture coordinate, with the background taken to start at (0,
    // 0): x = 400 on a width of 1600 gives 0.25. A size of 0 gives 0 and avoids the division.
    const auto uv = [](float value, float size) { return size > 0.0f ? value / size : 0.0f; };
    C3DTexture* background = display->GetGroupTexture(spec.m_dwBackgroundObject, 0);
    // Builds one strip out of the points, giving count - 2 triangles. The points stay in level
    // units without the zoom, which is why these meshes are drawn with the view matrix and the
    // sprites are not.
    const auto build = [&](C3DObject* object, const float (*points)[2], uint32_t count) {
        if (Failed(object->Create(1, count, count)) || Failed(object->Lock()))
            return false;
        for (uint32_t k = 0; k < count; ++k)
            object->SetVertex(k, points[k][0], points[k][1], 0, kWhite, uv(points[k][0], bw), uv(points[k][1], bh), 0,
                              0, 0, 0);
        object->FillIndices();
        object->SetPrimitiveGroup(0, 0, int32_t(count), 0, int32_t(count), int32_t(count - 2),
                                  PRIMITIVE_TRIANGLE_STRIP, CULL_NONE, -1);
        if (Failed(object->Unlock(1)))
            return false;
        object->SetTexture(background, 0);
        return true;
    };
    if (m_pFrame)
    {
        // Outer and inner corners alternate around the board, and the first pair comes again at
        // the end to close the ring. The 10 points make 8 triangles, two for each side, and leave
        // the board itself open.
        const float points[10][2] = {{0, 0},   {boxMin[0], boxMin[1]}, {bw, 0},  {boxMax[0], boxMin[1]},
                                     {bw, bh}, {boxMax[0], boxMax[1]}, {0, bh},  {boxMin[0], boxMax[1]},
                                     {0, 0},   {boxMin[0], boxMin[1]}};
        if (!build(m_pFrame, points, 10))
            return eFAILED;
    }
    if (m_pBoardQuad)
    {
        // Again in Z order, covering exactly the opening that the frame leaves.
        const float points[4][2] = {
            {boxMin[0], boxMin[1]}, {boxMax[0], boxMin[1]}, {boxMin[0], boxMax[1]}, {boxMax[0], boxMax[1]}};
        if (!build(m_pBoardQuad, points, 4))
            return eFAILED;
    }
    return eOK;
}

// ---- Drawing ----

void CLevelMiniGame::DrawSprite(uint32_t sprite, const float* position, float scale, float angle, uint32_t color)
{
    // Both renderers would pass over such a group; the game does not even ask.
    if (!m_pSprite || sprite >= m_pSprite->GetGroupCount())
        return;
    m_pSprite->UseOwnMatrix();
    // One mesh serves all tiles, so the position, scale and turn of the previous draw have to be
    // dropped first.
    m_pSprite->Identity();
    m_pSprite->SetPosition(position);
    // After the reset a scale of 1 and an angle of 0 are already in place, so both steps can be
    // skipped.
    if (scale != 1.0f)
        m_pSprite->Scale(scale);
    if (angle != 0.0f)
        m_pSprite->Rotate(angle);
    // Set on each draw, or a highlight colour would carry over to the next tile.
    m_pSprite->SetColor(color);
    m_pSprite->RenderGroup(sprite);
}

// With except false the listed kinds are drawn, with except true the others. The match-3 level
// passes {11} and false for what lies under its gems, then {4, 6, 11, 12} and true for what lies
// over them.
void CLevelMiniGame::RenderSceneObjects(const uint32_t* kinds, uint32_t count, bool except)
{
    C3DObject* display = m_pDisplayObject;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!display || !m_pObjects || !gs)
        return;
    display->UseOwnMatrix();
    display->SetMatrix(gs->m_matLevelView);
    display->SetColor(kWhite);
    const uint32_t n = std::min(m_dwObjectCount, display->GetGroupCount());
    for (uint32_t i = 0; i < n; ++i)
        if (std::find(kinds, kinds + count, m_pObjects[i].m_dwKind) != kinds + count ? !except : except)
            display->RenderGroup(i);
}

void CLevelMiniGame::RenderSceneObject(uint32_t object)
{
    C3DObject* display = m_pDisplayObject;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // Objects and groups share their index here too, so a number outside either count draws
    // nothing.
    if (!display || !gs || object >= std::min(m_dwObjectCount, display->GetGroupCount()))
        return;
    display->UseOwnMatrix();
    display->SetMatrix(gs->m_matLevelView);
    display->SetColor(kWhite);
    display->RenderGroup(object);
}

void CLevelMiniGame::RenderFrame()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // A group count of 0 means that the mesh has not been built yet.
    if (!m_pFrame || !gs || m_pFrame->GetGroupCount() == 0)
        return;
    m_pFrame->UseOwnMatrix();
    m_pFrame->SetMatrix(gs->m_matLevelView);
    m_pFrame->SetColor(kWhite);
    m_pFrame->Render();
}

void CLevelMiniGame::RenderBoardQuad()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!m_pBoardQuad || !gs || m_pBoardQuad->GetGroupCount() == 0)
        return;
    m_pBoardQuad->UseOwnMatrix();
    m_pBoardQuad->SetMatrix(gs->m_matLevelView);
    m_pBoardQuad->SetColor(kWhite);
    m_pBoardQuad->Render();
}

void CLevelMiniGame::RenderButtonBar(const uint32_t* codes, uint32_t count)
{
    CMenus* menus = Menus();
    if (!menus)
        return;
    // The order matters: the old buttons are hidden first so that just the given codes remain, and
    // the list is laid out before it is drawn. The bar is set up again on each call, so it follows
    // what the rules show at the moment.
    menus->HideIngameButtons();
    menus->ShowIngameButtonList(codes, count);
    menus->UpdateIngameButtons();
    menus->RenderIngameButtons();
}

void CLevelMiniGame::RenderButtonsOrDoors()
{
    // In doors mode the door items take the place of the game's buttons, and the rules are not
    // asked for any.
    if (m_dwMode == kMiniGameModeDoors)
    {
        RenderDoorItems();
        return;
    }
    uint32_t codes[kMiniGameMaxButtons];
    const uint32_t count = Rules().ShownButtons(codes);
    RenderButtonBar(codes, count);
}

// Takes one timer-font height off the anchor's y, or nothing when there is no game state. The
// buffer out must hold three floats.
void CLevelMiniGame::PopupPosition(float anchorX, float anchorY, float* out) const
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    out[0] = anchorX;
    out[1] = anchorY - (gs ? gs->m_TimerFontSize[1] : 0.0f);
    out[2] = 0.0f;
}

void CLevelMiniGame::RenderProgress(int32_t score, int32_t goal, float anchorX, float anchorY)
{
    CHiddenObjectsWorld* world = GameWorld();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!world || !world->m_pFont || !gs)
        return;
    char16_t text[64];
    FormatText(text, u"%d/%d", score, goal);
    // A charset font needs its own character codes, so the finished text is encoded in place
    // before it is drawn.
    if (world->m_nFontType == FONT_TYPE_CHARSET && world->m_pStringsManager)
        world->m_pStringsManager->EncodeText(text);
    const float anchor[3] = {anchorX, anchorY, 0.0f};
    float at[3];
    // The anchor is in level units and is moved by the view, so the text follows the panned scene
    // while its size stays that of the timer font.
    m_pSharedInfos->m_p3DMath->Vec3TransformCoord(at, anchor, gs->m_matLevelView);
    world->m_pFont->RenderText(text, D3DVECTOR{at[0], at[1], 0.0f}, kProgressTextFlags, kWhite, gs->m_TimerFontSize[0],
                               gs->m_TimerFontSize[1], nullptr, nullptr, 0);
}

void CLevelMiniGame::RenderPopups()
{
    CHiddenObjectsWorld* world = GameWorld();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!world || !world->m_pFont || !gs)
        return;
    for (const SScorePopup& popup : Rules().Popups())
    {
        // A change of 0 points has nothing to tell and is not drawn.
        if (popup.m_nPoints == 0)
            continue;
        char16_t text[32];
        // A loss brings its own minus sign; a gain has to be given its plus.
        FormatText(text, popup.m_nPoints >= 0 ? u"+%d" : u"%d", popup.m_nPoints);
        if (world->m_nFontType == FONT_TYPE_CHARSET && world->m_pStringsManager)
            world->m_pStringsManager->EncodeText(text);
        // A popup whose alpha comes out as 0 is still drawn, barely.
        const uint32_t alpha = std::max<uint32_t>(1, FloatToIntClamp<uint8_t>(popup.m_fLife * 255.0f));
        // The alpha goes into the top byte over green for a gain or red for a loss: an alpha of
        // 128 on a gain makes 0x8000FF00.
        const uint32_t color = (alpha << 24) | (popup.m_nPoints >= 0 ? 0x00FF00u : 0xFF0000u);
        // As the life runs from 1 to 0 the text drifts by half a font height towards smaller y.
        // With a height of 40 and a life of 0.25 it has moved 0.75 * 40 / 2 = 15.
        const float y = popup.m_vPosition[1] - (1.0f - popup.m_fLife) * gs->m_TimerFontSize[1] / 2.0f;
        world->m_pFont->RenderText(text, D3DVECTOR{popup.m_vPosition[0], y, popup.m_vPosition[2]}, kPopupTextFlags,
                                   color, 1.5f * gs->m_TimerFontSize[0], 1.5f * gs->m_TimerFontSize[1], nullptr,
                                   nullptr, 0);
    }
}

// ---- Tutorial ----

const SMiniGameTutorialStep* CLevelMiniGame::TutorialStep(uint32_t step) const
{
    for (uint32_t i = 0; i < m_Spec.m_dwTutorialSteps; ++i)
        if (m_Spec.m_pTutorial[i].m_dwStep == step)
            return &m_Spec.m_pTutorial[i];
    // Null means that the step has no row; ShowTutorialStep() then shows its text without numbers,
    // and RenderTutorialStep() draws the plain popup.
    return nullptr;
}

uint32_t CLevelMiniGame::GetFirstTutorialStep()
{
    return m_Spec.m_dwFirstTutorialStep;
}

uint32_t CLevelMiniGame::GetLastTutorialStep()
{
    return m_Spec.m_dwLastTutorialStep;
}

int32_t CLevelMiniGame::TutorialNumber()
{
    return 0;
}

void CLevelMiniGame::ShowTutorialStep()
{
    CHiddenObjectsWorld* world = GameWorld();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!world || !world->m_pTutorialPopup || !gs)
        return;
    const uint32_t step = gs->m_dwTutorialStep;
    // Step numbers and text entries differ by the spec's offset. For the match-3 level it is 2, so
    // step 38 reads entry 40.
    const int32_t index = m_Host.TutorialText(step + m_Spec.m_dwTutorialEntryOffset);
    const CStringsManager* strings = world->m_pStringsManager;
    const char16_t* text = strings ? strings->GetString(index) : u"MISSING STRING !!!";
    const SMiniGameTutorialStep* t = TutorialStep(step);
    // Charges are kept in ticks: 5400 ticks / 1800 give 3 minutes.
    const auto minutes = [this](EMiniGameCharge charge) {
        return FloatToIntClamp<int32_t>(m_Host.Charge(charge) / kTicksPerMinute);
    };
    CPopupText* popup = world->m_pTutorialPopup;
    switch (t ? t->m_Numbers : EMiniTutorialNumbers::None)
    {
    case EMiniTutorialNumbers::HintReward:
        // The reward goes first and the maximum second, so the string's number places have to come
        // in that order.
        popup->Format(index, text, {int32_t(HintReward()), int32_t(m_Host.HintMaxCount())});
        break;
    case EMiniTutorialNumbers::StepNumber:
        popup->Format(index, text, {TutorialNumber()});
        break;
    case EMiniTutorialNumbers::SolveMinutes:
        popup->Format(index, text, {minutes(MINI_GAME_SOLVE)});
        break;
    case EMiniTutorialNumbers::SkipMinutes:
        popup->Format(index, text, {minutes(MINI_GAME_SKIP)});
        break;
    default:
        popup->SetText(index, text);
        break;
    }
    // Comes after the switch, because the popup must have its text before a part of it can be
    // shown.
    popup->ShowNextChunk(1);
}

void CLevelMiniGame::RenderTutorialStep()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const SMiniGameTutorialStep* t = gs ? TutorialStep(gs->m_dwTutorialStep) : nullptr;
    // The hint-reward step and the star step replace the popup and return early; the remaining
    // steps, including those without a row, end in the popup.
    if (t && t->m_Numbers == EMiniTutorialNumbers::HintReward)
    {
        // The step draws its own text, not the popup.
        RenderHintRewardText();
        return;
    }
    if (t && t->m_bStars)
    {
        RenderStarTutorial();
        return;
    }
    // Shows just the button that the text speaks of, drawn first so that the popup lies over it.
    if (t && t->m_dwPicture != MINI_BUTTON_NONE)
        RenderButtonBar(&t->m_dwPicture, 1);
    RenderTutorialPopup();
}

void CLevelMiniGame::RenderHintRewardText()
{
    CHiddenObjectsWorld* world = GameWorld();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!world || !world->m_pFont || !world->m_pTutorialPopup || !gs || !world->m_pTutorialPopup->GetText())
        return;
    // Works on a copy, so shortening the text below leaves the popup's own string whole for the
    // next frame.
    std::u16string text = world->m_pTutorialPopup->GetText();
    // The popup has made its line-feed markers into line feeds already; the text after the first one
    // speaks of the reward, and goes when there is none.
    const char16_t marker = world->m_pStringsManager ? char16_t(world->m_pStringsManager->m_Symbols[u'|']) : u'|';
    // Without a reward the text is cut at its first break and the loop ends. With one, the loop
    // goes on and turns each marker into a line feed, so "A|B" becomes two lines in one case and
    // just "A" in the other.
    const bool reward = HintReward() != 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == marker || text[i] == u'\n')
        {
            if (!reward)
            {
                text.resize(i);
                break;
            }
            text[i] = u'\n';
        }
    world->m_pFont->RenderText(text.c_str(), D3DVECTOR{0.0f, 0.0f, 0.0f}, gs->m_wPopupTextFlags,
                               static_cast<uint32_t>(world->m_GameFontSize[2]),
                               static_cast<float>(world->m_GameFontSize[0]),
                               static_cast<float>(world->m_GameFontSize[1]), nullptr, nullptr, 0);
}
