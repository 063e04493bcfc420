/*
 * Runs the in-game toolbar: the menubar column at the left with its buttons, and the strip along
 * the bottom that lists the objects to find as texts or pictures. AddObject, RemoveObject and
 * MarkObjectFound change counts and entry states; Update then advances the animations and works
 * out each entry's shift, which RenderObjects reads in the same list order. Update and the pointer
 * handlers share the scroll fields. The entry list has one built-in cursor, so a walk over it must
 * not call another method that walks it. Load must succeed before drawing, and Save and Restore
 * carry the list through saved games.
 */
#include "game/interface/Toolbar.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/3d/Container.h"
#include "engine/3d/ObjectContainer.h"
#include "engine/3d/SceneBase.h"
#include "engine/core/GameState.h"
#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/ResourceLoading.h"
#include "engine/core/Stream.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "engine/world/World.h"
#include "game/HiddenObjectsWorld.h"
#include "game/LevelHiddenObjects.h"
#include "game/interface/ClickRule.h"
#include "game/interface/DialogFrame.h"
#include "game/interface/InertiaPosition.h"
#include "game/interface/QuadMesh.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr uint32_t kMeshFlags = 0x8010;     // screen vertices with one coordinate set, 16-bit indices
constexpr uint32_t kTexturedRender = 0xC29; // texture stage 0
constexpr uint32_t kPlainRender = 0xC21;    // the strip's coloured quad
constexpr uint32_t kTextureFlags = 82;
constexpr uint32_t kMenubarId = 0x00FFFFFF; // id -1 in the container's 24 bits
constexpr uint16_t kCentred = TEXT_CENTER_X | TEXT_CENTER_Y;
constexpr size_t kTextCapacity = 512;
constexpr const char16_t* kMissingGameString = u"MISSING GAME STRING !!!";

// The list stores plain numbers, so entries pass through it as casted pointers. It owns nothing:
// whoever removes a value also deletes the entry, and 0 marks the end of a walk.
SToolbarEntry* AsEntry(uintptr_t value)
{
    return reinterpret_cast<SToolbarEntry*>(value);
}

uintptr_t AsValue(SToolbarEntry* entry)
{
    return reinterpret_cast<uintptr_t>(entry);
}

// An opaque colour from the three 0-255 keys prefix_R, prefix_G and prefix_B of the TOOLBAR section.
uint32_t ReadColor(const CParam* param, const char16_t* prefix, uint32_t fallback)
{
    // Alpha is fixed at 255 and no key is read for it. The shifts run 16, 8, 0, so a fallback of
    // 0xFFFF0000 gives the defaults 255, 0 and 0, and values outside 0..255 are clamped.
    uint32_t color = 0xFF000000u;
    const char16_t* const channels[3] = {u"_R", u"_G", u"_B"};
    for (uint32_t c = 0; c < 3; ++c)
    {
        char16_t key[96];
        FormatText(key, u"%s%s", prefix, channels[c]);
        const uint32_t shift = 16 - 8 * c;
        const int32_t byDefault = static_cast<int32_t>(fallback >> shift & 0xFF);
        const int32_t value = param ? param->GetInt(u"TOOLBAR", key, byDefault) : byDefault;
        color |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << shift;
    }
    return color;
}

float ReadFloat(const CParam* param, const char16_t* section, const char16_t* key, float fallback)
{
    return param ? param->GetFloat(section, key, fallback) : fallback;
}

// Each channel from a towards b by t (0 gives a).
uint32_t BlendColor(uint32_t a, uint32_t b, float t)
{
    // Alpha is blended like the other channels. A channel going from 100 to 200 is 150 at t 0.5,
    // and the clamp keeps a t outside 0..1 from spilling into the next channel.
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8)
    {
        const float ca = static_cast<float>(a >> shift & 0xFF), cb = static_cast<float>(b >> shift & 0xFF);
        out |= static_cast<uint32_t>(FloatToIntClamp<uint8_t>(ca + t * (cb - ca))) << shift;
    }
    return out;
}

void Place(C3DTransform* transform, float x, float y)
{
    // Identity comes first, so any earlier rotation or scale is dropped along with the old
    // position.
    const float position[3] = {x, y, 0.0f};
    transform->Identity();
    transform->SetPosition(position);
}
} // namespace

CToolbar::CToolbar(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
}

CToolbar::~CToolbar()
{
    // What the renderer lists (objects, containers) goes with the renderer.
    delete m_pInertia;
    delete m_pFrame;
    // Entries are plain heap objects known to this list alone, so they are freed here even when
    // Unload was not called.
    FreeEntries();
}

CHiddenObjectsWorld* CToolbar::World() const
{
    return GameWorld(m_pSharedInfos);
}

float CToolbar::StripTop() const
{
    // Screen y grows downwards: with a virtual height of 768 and a bar of 45 the strip starts at
    // 723.
    return static_cast<float>(m_pSharedInfos->m_wVirtualHeight) - BarHeight();
}

// ---- Load and shutdown ----

RESULT CToolbar::Load()
{
    // The parts are made in the order they need each other: the menubar gives the width at which
    // the strip begins, and the containers use the menubar and button meshes. A failure returns at
    // once and leaves the finished parts in their members, where Unload finds them.
    const CParam* game = m_pSharedInfos->m_pGameParam;
    m_dwTextFadeColor = ReadColor(game, u"TOOLBAR_TEXT_FADE_COLOR", 0xFFFF0000);
    m_fFadeInSpeed = ReadFloat(game, u"TOOLBAR", u"TOOLBAR_FADE_IN_SPEED", 0.1f);
    m_fRenderSpeed = ReadFloat(game, u"TOOLBAR", u"TOOLBAR_RENDER_SPEED", 0.1f);
    m_fHighlightSpeed = ReadFloat(game, u"TOOLBAR", u"TOOLBAR_HIGHLIGHT_SPEED", 0.1f);
    m_fFadeOutSpeed = ReadFloat(game, u"TOOLBAR", u"TOOLBAR_FADE_OUT_SPEED", 0.1f);
    // Height mode 0 lists the objects as texts on a low bar, mode 1 as pictures on a higher one.
    m_HeightModes[0] = {ReadFloat(game, u"TOOLBAR", u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_SIZE", 45.0f),
                        ReadColor(game, u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_COLOR", 0xFF000000),
                        ReadColor(game, u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_TEXT_COLOR", 0xFF000000)};
    m_HeightModes[1] = {ReadFloat(game, u"TOOLBAR", u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_SIZE", 90.0f),
                        ReadColor(game, u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_COLOR", 0xFFFFFFFF),
                        ReadColor(game, u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_TEXT_COLOR", 0xFFFFFFFF)};
    m_fBorderHeight = ReadFloat(game, u"TOOLBAR", u"TOOLBAR_BORDER_HEIGHT_REF", 22.0f);

    if (!WorldRenderer(m_pSharedInfos) || Failed(LoadMenubar()))
        return eFAILED;
    // The quad starts without a size, since SetHeightMode at the end of Load writes its real
    // corners and colour.
    static const SQuad strip{};
    m_pQuad = CreateQuadMesh(WorldRenderer(m_pSharedInfos), kMeshFlags, kPlainRender, &strip, 1);
    if (!m_pQuad || Failed(LoadFrame()) || Failed(LoadButtons()))
        return eFAILED;
    m_pInertia = new (std::nothrow) CInertiaPosition(m_pSharedInfos);
    if (!m_pInertia || Failed(m_pInertia->Load()))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CHiddenObjectsWorld::Load failed! CToolbar toolbar error\n");
        return eFAILED;
    }
    if (Failed(LoadContainers()))
        return eFAILED;

    m_fTextStartX = ReadFloat(game, u"TOOLBAR", u"TOOLBAR_TEXT_SIZE_START_X", 1.0f);
    m_fSeparator = ReadFloat(game, u"TOOLBAR", u"TOOLBAR_TEXT_SIZE_SEPARATOR_X", 1.0f);
    // The room for entries leaves out the menubar and the start margin on both sides: 1024 wide
    // with a menubar of 64 and a margin of 1 gives 958.
    m_fStripWidth = static_cast<float>(m_pSharedInfos->m_wVirtualWidth) - m_fMenubarWidth - 2.0f * m_fTextStartX;
    // 2 is not a valid mode. It makes the next call see a change, since SetHeightMode refuses the
    // mode that is already set.
    m_dwHeightMode = 2;
    SetHeightMode(0);
    UpdateMenubarButtons();
    return eOK;
}

RESULT CToolbar::LoadMenubar()
{
    CManagedWorld* world = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    const CParam* game = m_pSharedInfos->m_pGameParam;
    static const SQuad unset{};
    m_pMenubar = CreateQuadMesh(WorldRenderer(m_pSharedInfos), kMeshFlags, kTexturedRender, &unset, 1);
    if (!m_pMenubar || !world ||
        Failed(AutoLoad3DObjectTextureFromParam(world->ResourceKind(), m_pMenubar, TEXTURE_SHARED, kTextureFlags, 0,
                                                u"MENUBAR", u"MENUBAR_TEXTURE_FILE_NAME", u"menubar.png", game,
                                                m_pSharedInfos)))
        return eFAILED;
    // The picture is stored at a power-of-two size: its name tells the part the menubar shows.
    char16_t name[kMaxPathChars];
    // The name is read again with the same section, key and default as the texture above, so the
    // size belongs to the picture that was loaded.
    if (game)
        game->GetString(u"MENUBAR", u"MENUBAR_TEXTURE_FILE_NAME", u"menubar.png", name, kMaxPathChars);
    else
        WStrCopy(name, u"menubar.png");
    // Both start at -1, so a size that the name does not provide is told apart from a real one and
    // fails the load.
    int32_t width = -1, height = -1;
    ParseSizeFromName(&width, &height, name);
    if (width < 0 || height < 0)
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1,
                   u"# CToolbar::Load \"%s\" invalid file format, must be \"name.WidthxHeight.ext\"\n", name);
        return eFAILED;
    }
    // This width is also the left edge of the strip for layout, hit tests and drawing, so it has
    // to be set before SetHeightMode runs.
    m_fMenubarWidth = static_cast<float>(width);
    if (Failed(m_pMenubar->Lock()))
        return eFAILED;
    SetQuadVertices(m_pMenubar, 0, {0.0f, 0.0f, m_fMenubarWidth, static_cast<float>(height), 0.0f, 0.0f, 1.0f, 1.0f},
                    0xFFFFFFFF);
    m_pMenubar->Unlock(1);
    return eOK;
}

RESULT CToolbar::LoadFrame()
{
    CManagedWorld* world = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (!world || !renderer)
        return eFAILED;
    C3DTexture* textures[FRAME_PIECES] = {};
    // There is no early return when a texture is missing: those that did load must still reach the
    // release loop below.
    const bool loaded = LoadFrameTextures(world->ResourceKind(), u"TOOLBAR", u"toolbar_", m_pSharedInfos, textures);
    if (loaded)
        m_pFrame = new (std::nothrow) CDialogFrame(m_pSharedInfos);
    const bool made = loaded && m_pFrame && Succeeded(m_pFrame->Create(textures));
    // The frame's groups hold their own references.
    for (C3DTexture* texture : textures)
        if (texture)
            renderer->DeleteTexture(texture);
    return made ? eOK : eFAILED;
}

RESULT CToolbar::LoadButtons()
{
    CManagedWorld* world = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    const CParam* game = m_pSharedInfos->m_pGameParam;
    const float half = ReadFloat(game, u"MENUBAR", u"BUTTON_WIDTH", 32.0f) / 2.0f;
    // Quarters of 2 x 2 sheets: objective, no objective, zoom, and the lower-right one twice (zoom fixed, and
    // pause from the second sheet).
    const SQuad quads[MENUBAR_BUTTON_COUNT] = {SheetCell(half, 0, 0, 2), SheetCell(half, 0, 1, 2),
                                               SheetCell(half, 1, 0, 2), SheetCell(half, 1, 1, 2),
                                               SheetCell(half, 1, 1, 2)};
    // One mesh holds all the buttons, one group each, and the group number equals the button id
    // used by the containers and by OnClick.
    m_pButtons =
        CreateQuadMesh(WorldRenderer(m_pSharedInfos), kMeshFlags, kTexturedRender, quads, MENUBAR_BUTTON_COUNT);
    if (!m_pButtons || !world)
        return eFAILED;
    const uint32_t kind = world->ResourceKind();
    // The first sheet goes on the whole mesh and the second then replaces it on the pause group.
    // In the reverse order the first sheet would cover the pause picture.
    if (Failed(AutoLoad3DObjectTextureFromParam(kind, m_pButtons, TEXTURE_SHARED, kTextureFlags, 0, u"MENUBAR",
                                                u"BUTTONS_MENU_TEXTURE_1_FILE_NAME", u"buttons.ingame.png", game,
                                                m_pSharedInfos)) ||
        Failed(AutoLoad3DObjectOneTextureFromParam(kind, m_pButtons, MENUBAR_PAUSE, 0, TEXTURE_SHARED, kTextureFlags,
                                                   u"MENUBAR", u"BUTTONS_MENU_TEXTURE_2_FILE_NAME",
                                                   u"buttons.modes.png", game, m_pSharedInfos)))
        return eFAILED;
    return eOK;
}

RESULT CToolbar::LoadContainers()
{
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    const CParam* game = m_pSharedInfos->m_pGameParam;
    m_pRoot = renderer->CreateContainer(0, 0);
    if (!m_pRoot)
        return eFAILED;
    // The menubar's id lies far above the button ids, so OnClick can tell the background from a
    // button by comparing with MENUBAR_BUTTON_COUNT.
    C3DObjectContainer* menubar = renderer->CreateObjectContainer(kMenubarId, 0);
    if (!menubar || Failed(m_pRoot->AddChild(menubar, 1)))
    {
        // A container that did not get under the root has no parent to go with, so it is deleted
        // here.
        renderer->DeleteContainer(menubar);
        return eFAILED;
    }
    menubar->SetObject(m_pMenubar);
    const float half = ReadFloat(game, u"MENUBAR", u"BUTTON_WIDTH", 32.0f) / 2.0f;
    // The two objective buttons share one place, and so do the two zoom buttons, because
    // UpdateMenubarButtons shows just one of each pair.
    const char16_t* const keys[MENUBAR_BUTTON_COUNT] = {u"OBJCTIF_BUTTON_POS", u"OBJCTIF_BUTTON_POS",
                                                        u"ZOOM_BUTTON_POS", u"ZOOM_BUTTON_POS", u"PAUSE_BUTTON_POS"};
    for (uint32_t i = 0; i < MENUBAR_BUTTON_COUNT; ++i)
    {
        C3DObjectContainer* button = renderer->CreateObjectContainer(i, 0);
        if (!button || Failed(m_pRoot->AddChild(button, 1)))
        {
            renderer->DeleteContainer(button);
            return eFAILED;
        }
        button->SetObject(m_pButtons);
        // Every button container points at the same mesh and picks its picture by group.
        button->SetGroup(static_cast<int32_t>(i));
        char16_t key[64];
        FormatText(key, u"%s_X", keys[i]);
        const float x = ReadFloat(game, u"MENUBAR", key, 0.0f);
        FormatText(key, u"%s_Y", keys[i]);
        Place(button, x, ReadFloat(game, u"MENUBAR", key, 0.0f));
        // Two of the extents are a tenth larger than the half width: a button of 32 gets 16 and
        // 17.6.
        button->SetExtents(half, 1.1f * half, half, 1.1f * half);
    }
    return eOK;
}

RESULT CToolbar::Unload()
{
    // Each pointer is cleared after its object goes, so a second Unload, or one after a Load that
    // stopped halfway, passes over what is missing.
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    for (C3DObject** object : {&m_pQuad, &m_pMenubar, &m_pButtons})
    {
        if (*object && renderer)
            renderer->DeleteObject(*object);
        *object = nullptr;
    }
    if (m_pFrame)
    {
        m_pFrame->Release();
        delete m_pFrame;
        m_pFrame = nullptr;
    }
    if (m_pInertia)
    {
        m_pInertia->Unload();
        delete m_pInertia;
        m_pInertia = nullptr;
    }
    ClearObjects();
    if (m_pRoot && renderer)
        renderer->DeleteContainer(m_pRoot);
    m_pRoot = nullptr;
    // Back to the invalid mode, since the strip that carried the old layout is gone.
    m_dwHeightMode = 2;
    return eOK;
}

// ---- Height modes and the menubar ----

RESULT CToolbar::SetHeightMode(uint32_t mode)
{
    // An unchanged mode is refused too. A caller that needs the layout rebuilt for the same mode
    // sets m_dwHeightMode to 2 first, as Load and Restore do.
    if (mode == m_dwHeightMode || mode > 1)
        return eFAILED;
    m_dwHeightMode = mode;
    // The strip is built around its own centre and then placed. With a screen of 1024 x 768, a
    // menubar of 64 and a bar of 45, the quad runs from -480 to 480 and -22.5 to 22.5 and sits at
    // (544, 745.5), which covers x 64..1024 and y 723..768. Entry texts are not measured again
    // here; LayoutTexts does that.
    const float w = m_pSharedInfos->m_wVirtualWidth, h = m_pSharedInfos->m_wVirtualHeight;
    const float s = m_HeightModes[mode].m_fBarHeight, m = m_fMenubarWidth;
    if (m_pQuad && Succeeded(m_pQuad->Lock()))
    {
        SetQuadVertices(m_pQuad, 0, {-(w - m) / 2.0f, -s / 2.0f, (w - m) / 2.0f, s / 2.0f, 0.0f, 0.0f, 1.0f, 1.0f},
                        m_HeightModes[mode].m_dwBarColor);
        m_pQuad->Unlock(1);
        Place(m_pQuad, (w + m) / 2.0f, h - s / 2.0f);
    }
    if (m_pFrame)
    {
        // The frame gets the same size and centre as the quad, so its border stays on the strip's
        // edges.
        m_pFrame->Layout(w - m, s, m_fBorderHeight, 0xFFFFFFFF);
        Place(m_pFrame, (w + m) / 2.0f, h - s / 2.0f);
    }
    return eOK;
}

void CToolbar::UpdateMenubarButtons()
{
    if (!m_pRoot)
        return;
    const CHiddenObjectsWorld* world = World();
    const bool hintText = world && world->m_nHintTextIndex != -1;
    // Without a world the view counts as fixed and the hint text as absent, so each pair still
    // shows exactly one button.
    const bool fixed = !world || world->IsViewFixed();
    // The order follows the button ids: objective, no objective, zoom, zoom fixed, pause.
    const bool shown[MENUBAR_BUTTON_COUNT] = {hintText, !hintText, !fixed, fixed, true};
    for (uint32_t i = 0; i < MENUBAR_BUTTON_COUNT; ++i)
        if (C3DContainer* button = m_pRoot->FindById(i))
            button->SetVisible(shown[i] ? 1 : 0);
    // The buttons' places count for the next click, before the menubar is drawn again.
    m_pRoot->Update();
}

// Draws the strip's coloured quad; the border pieces around it are drawn by
// RenderMenubarBackground.
void CToolbar::RenderFrame()
{
    if (m_pQuad)
        m_pQuad->Render();
}

// Draws the strip's border frame, not the menubar column, whose picture belongs to the container
// tree of RenderMenubar.
void CToolbar::RenderMenubarBackground()
{
    if (m_pFrame)
        m_pFrame->Render();
}

void CToolbar::RenderMenubar()
{
    if (!m_pRoot)
        return;
    // The tree is updated before it is drawn, so changed places and visibility count in this
    // frame.
    m_pRoot->Update();
    m_pRoot->Render(0);
}

void CToolbar::RenderMenubarButton(uint32_t button, const float* position)
{
    // Draws one button away from its container, at an x and y given by the caller. Out-of-range
    // ids and a null position draw nothing.
    if (!m_pButtons || button >= MENUBAR_BUTTON_COUNT || !position)
        return;
    // The mesh is shared with the containers, so it is switched to its own matrix before Place
    // writes the position.
    m_pButtons->UseOwnMatrix();
    Place(m_pButtons, position[0], position[1]);
    m_pButtons->RenderGroup(button);
}

void CToolbar::RenderUiString(int32_t stringIndex)
{
    CHiddenObjectsWorld* world = World();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!world || !world->m_pFont || !world->m_pStringsManager || !gs)
        return;
    const float fontW = gs->m_ToolbarFontSize[0], fontH = gs->m_ToolbarFontSize[1];
    // This is the top of a line centred in the bar: with a height of 768, a bar of 45 and a font
    // height of 20 it is 768 - 10 - 22.5 = 735.5.
    const float row = m_pSharedInfos->m_wVirtualHeight - fontH / 2.0f - BarHeight() / 2.0f;
    // Any mode but 1 takes the text settings, so the invalid mode 2 does not index past the two
    // records.
    const SToolbarHeightMode& mode = m_HeightModes[m_dwHeightMode == 1 ? 1 : 0];
    world->m_pFont->RenderText(world->m_pStringsManager->GetString(stringIndex), D3DVECTOR{0.0f, row, 0.0f},
                               TEXT_SCREEN_CENTER_X, mode.m_dwTextColor, fontW, fontH, nullptr, nullptr, 0);
}

// ---- Pointer ----

RESULT CToolbar::HitTest(float x, float y)
{
    // The toolbar covers an L shape: the whole menubar column and the strip at the bottom.
    return x < m_fMenubarWidth || y >= StripTop() ? eOK : eFAILED;
}

RESULT CToolbar::OnMouseDown(float x, float y)
{
    // A drag can start on the strip alone. A press on the menubar is refused here, and its buttons
    // are handled by OnClick.
    if (x < m_fMenubarWidth || y < StripTop())
        return eFAILED;
    m_bDragging = 1;
    if (m_pInertia)
        m_pInertia->BeginDrag(x, y);
    return eOK;
}

RESULT CToolbar::OnMouseMove(float x, float y, const float* movement)
{
    // Once a drag has begun the pointer may leave the strip and the drag goes on; without one,
    // positions outside the strip are refused.
    if (!m_bDragging && (x < m_fMenubarWidth || y < StripTop()))
        return eFAILED;
    if (m_pInertia)
        m_pInertia->Drag(x, y);
    // The pointer's own step is added at once. The inertia adds its share later, in UpdateScroll.
    if (movement)
        m_fScrollOffset += movement[0];
    return eOK;
}

RESULT CToolbar::OnMouseUp(float x, float y)
{
    if (!m_bDragging && (x < m_fMenubarWidth || y < StripTop()))
        return eFAILED;
    m_bDragging = 0;
    // The automatic scroll starts over with its first rest, so the row does not move off by itself
    // right after the release.
    m_fAutoScrollTimer = 0.0f;
    m_dwAutoScrollState = 0;
    if (m_pInertia)
        m_pInertia->EndDrag(x, y);
    // Full momentum weakens the pull back from beyond the ends; UpdateScroll lets it fade.
    m_fReleaseMomentum = 1.0f;
    return eOK;
}

RESULT CToolbar::OnClick()
{
    C3DContainer* button = GetElementAtPressAndPointer(m_pSharedInfos, m_pRoot);
    CHiddenObjectsWorld* world = World();
    // The id test drops the menubar's background, which is a container of the tree but no button.
    if (!button || button == m_pRoot || button->GetId() >= MENUBAR_BUTTON_COUNT || !world)
        return eFAILED;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // With the developer flag both zoom buttons solve the current step; without it the fixed one
    // does nothing.
    const bool developer = gs && gs->m_bDeveloper;
    switch (button->GetId())
    {
    case MENUBAR_OBJECTIVE:
        world->ShowHintPopup();
        break;
    case MENUBAR_ZOOM:
        if (developer)
            world->SolveCurrentStep();
        else
            world->ToggleZoom();
        break;
    case MENUBAR_ZOOM_FIXED:
        if (developer)
            world->SolveCurrentStep();
        break;
    case MENUBAR_PAUSE:
        world->Pause();
        break;
    // The no-objective button ends here: nothing happens, yet the click still counts as taken.
    default:
        break;
    }
    return eOK;
}

// ---- The list ----

SToolbarEntry* CToolbar::FirstEntry()
{
    // Moves the list's one cursor to the start; NextEntry and RemoveCurrent go on from there.
    return AsEntry(m_listEntries.GetFirst());
}

SToolbarEntry* CToolbar::NextEntry()
{
    return AsEntry(m_listEntries.GetNext());
}

SToolbarEntry* CToolbar::FindEntry(uint32_t key)
{
    // The search uses the shared cursor, so calling this inside another walk would make that walk
    // continue from the wrong entry.
    for (SToolbarEntry* e = FirstEntry(); e; e = NextEntry())
        if (e->m_dwKey == key)
            return e;
    return nullptr;
}

void CToolbar::FreeEntries()
{
    // RemoveCurrent drops the node and returns the following value, which drives the loop. The
    // entry may be deleted first because the list holds just its address as a number.
    for (uintptr_t v = m_listEntries.GetFirst(); v; v = m_listEntries.RemoveCurrent())
        delete AsEntry(v);
    m_dwEntryCount = 0;
}

void CToolbar::Append(SToolbarEntry* entry)
{
    // Append takes ownership in both outcomes. When the list cannot grow the entry is deleted, so
    // the caller must not touch it afterwards.
    if (Failed(m_listEntries.AddTail(AsValue(entry))))
    {
        delete entry;
        return;
    }
    ++m_dwEntryCount;
}

void CToolbar::ClearObjects()
{
    FreeEntries();
}

uint32_t CToolbar::GetObjectCount()
{
    // Sums objects, not entries: "2 x lamp" and "key" give 3, while m_dwEntryCount is 2. An entry
    // that is fading out after its last find adds 0.
    uint32_t count = 0;
    for (SToolbarEntry* e = FirstEntry(); e; e = NextEntry())
        count += e->m_dwCount;
    return count;
}

uint8_t CToolbar::GetObjectState(uint32_t key)
{
    const SToolbarEntry* entry = FindEntry(key);
    // An unknown key and an entry still waiting for room in the strip both give 0.
    return entry ? entry->m_bShown : 0;
}

float CToolbar::EntryWidth(const SToolbarEntry& entry) const
{
    return m_dwHeightMode == 1 ? entry.m_fPictureWidth : entry.m_fTextWidth;
}

void CToolbar::EntryText(const SToolbarEntry& entry, char16_t* text, size_t capacity) const
{
    const CHiddenObjectsWorld* world = World();
    const CStringsManager* strings = world ? world->m_pStringsManager : nullptr;
    const char16_t* name = strings ? strings->GetGameString(static_cast<int32_t>(entry.m_dwKey)) : kMissingGameString;
    // A count of 0 is handled like 1, so an entry whose last object was found keeps its plain name
    // while it fades.
    if (entry.m_dwCount < 2)
    {
        WStrCopy(text, capacity, name);
        return;
    }
    // With a count of 3 the text begins "3 x ". It is encoded before the name is added, because
    // the name would otherwise be encoded twice.
    FormatText(text, capacity, u"%d x ", static_cast<int32_t>(entry.m_dwCount));
    // The names are stored in the paged font's codes already; the formatted part is not.
    if (strings && world->m_nFontType == FONT_TYPE_CHARSET)
        strings->EncodeText(text);
    // In picture mode the count stands alone, since the picture takes the place of the name.
    if (m_dwHeightMode != 1)
        WStrCat(text, capacity, name);
}

void CToolbar::Measure(SToolbarEntry& entry, bool shrink)
{
    const CHiddenObjectsWorld* world = World();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // The old width is kept before it is overwritten, because the gap to close is the difference
    // between the two.
    const float oldWidth = entry.m_fTextWidth;
    char16_t text[kTextCapacity];
    EntryText(entry, text, kTextCapacity);
    D3DVECTOR size{0.0f, 0.0f, 0.0f};
    if (world && world->m_pFont && gs)
        size = world->m_pFont->MeasureText(text, gs->m_ToolbarFontSize[0], gs->m_ToolbarFontSize[1]);
    entry.m_fTextWidth = size.x;
    entry.m_fTextHeight = size.y;
    // Applies when the count has dropped to one. If "2 x lamp" was 100 wide and "lamp" is 60, the
    // gap is 40, and Update closes it as the progress runs from 1 to 0. In picture mode the whole
    // count text vanishes, so its full old width is the gap.
    if (shrink && entry.m_dwCount < 2 && size.x > 0.0f)
    {
        entry.m_fProgress = 1.0f;
        entry.m_fShrink = m_dwHeightMode == 1 ? oldWidth : oldWidth - size.x;
    }
}

void CToolbar::LayoutTexts()
{
    // Measures every entry again without starting a shrink. The texts depend on the height mode
    // and the font size, so their widths are stale after either changes.
    for (SToolbarEntry* e = FirstEntry(); e; e = NextEntry())
        Measure(*e, false);
}

void CToolbar::AddObject(uint32_t key, uint16_t scene, uint16_t group, const float* size, uint8_t fade)
{
    const float width = size ? size[0] : 0.0f, height = size ? size[1] : 0.0f;
    // A key already listed raises the count of its entry and keeps the larger picture size. The
    // scene and group stay those of the object added first, and it is that picture which is drawn.
    if (SToolbarEntry* entry = FindEntry(key))
    {
        entry->m_fPictureWidth = std::max(entry->m_fPictureWidth, width);
        entry->m_fPictureHeight = std::max(entry->m_fPictureHeight, height);
        ++entry->m_dwCount;
        Measure(*entry, false);
        return;
    }
    auto* entry = new (std::nothrow) SToolbarEntry{};
    if (!entry)
        return;
    entry->m_dwCount = 1;
    entry->m_dwKey = key;
    entry->m_wScene = scene;
    entry->m_wGroup = group;
    entry->m_dwState = fade ? TOOLBAR_ENTRY_FADE_IN : TOOLBAR_ENTRY_SHOWN;
    Measure(*entry, false);
    entry->m_fPictureWidth = width;
    entry->m_fPictureHeight = height;
    Append(entry);
}

bool CToolbar::RemoveObject(uint32_t key, uint8_t fade)
{
    SToolbarEntry* entry = FindEntry(key);
    if (!entry)
    {
        // An unknown key changes no entry, but the scroll still goes back to its start.
        ResetScroll();
        return false;
    }
    // The replace flag makes the count pass as 2, so even the last entry may fade out instead of
    // vanishing at once.
    const uint32_t n = m_bReplace ? 2 : m_dwEntryCount;
    // The test before the decrement keeps an entry that is already at 0 and still animating from
    // wrapping round to a huge count.
    const bool reachedZero = entry->m_dwCount > 0 && --entry->m_dwCount == 0;
    if (reachedZero)
    {
        // Without a fade, or for the only entry, it leaves the list immediately; the result tells
        // whether the list is now empty.
        if (!fade || n < 2)
        {
            m_listEntries.Remove(AsValue(entry));
            delete entry;
            --m_dwEntryCount;
            return m_dwEntryCount == 0;
        }
        // A text first changes colour in the found state and then fades out, while a picture goes
        // straight to the fade. The entry stays in the list until Update deletes it, so a count of
        // 1 here means that no other entry is left.
        entry->m_dwState = m_dwHeightMode == 1 ? TOOLBAR_ENTRY_FADE_OUT : TOOLBAR_ENTRY_FOUND;
        entry->m_fProgress = 1.0f;
        return m_dwEntryCount == 1;
    }
    // "2 x lamp" becoming "lamp" closes its gap smoothly.
    Measure(*entry, true);
    // State 3 brings a scrolled row back to its start.
    m_dwAutoScrollState = 3;
    m_fAutoScrollTimer = 0.0f;
    return false;
}

void CToolbar::MarkObjectFound(uint32_t key)
{
    // The count is left alone. This is a passing signal, and Update returns the entry to the shown
    // state when the flash ends.
    if (SToolbarEntry* entry = FindEntry(key))
    {
        entry->m_dwState = TOOLBAR_ENTRY_FLASH;
        entry->m_fProgress = 1.0f;
    }
}

void CToolbar::ResetScroll()
{
    m_fScrollOffset = 0.0f;
    m_fAutoScrollTimer = 0.0f;
    m_dwAutoScrollState = 0;
}

// ---- Per frame ----

void CToolbar::Update()
{
    const float dt = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    const float sf = m_fSpeedFactor;
    // Both are rebuilt on each call. Busy tells that a fade, a colour change or a flash is still
    // running; the running count takes in shown, appearing and flashing entries, but not those
    // already found.
    m_bBusy = 0;
    m_dwRunningCount = 0;
    float x = m_fMenubarWidth + m_fTextStartX, row = 0.0f, offset = 0.0f;
    uint32_t i = 0;
    std::vector<SToolbarEntry*> aside; // entries that did not fit, back at the end after the pass
    for (uintptr_t v = m_listEntries.GetFirst(); v;)
    {
        SToolbarEntry& e = *AsEntry(v);
        const float w = EntryWidth(e);
        // Entries below the reveal limit may appear. One that would pass the strip's width is
        // taken out, and i stays put, so the next entry gets its turn. The very first one is
        // exempt, or an over-long name would never be seen.
        if (i < m_dwRevealLimit)
        {
            if (x + w >= m_fStripWidth && i != 0)
            {
                aside.push_back(&e);
                v = m_listEntries.RemoveCurrent();
                --m_dwEntryCount;
                continue;
            }
            e.m_bShown = 1;
        }
        if (e.m_bShown)
        {
            // The shift is what RenderObjects subtracts from the x position, so a positive value
            // moves the entry to the left. The offset carries the shifts of earlier entries on to
            // later ones.
            e.m_fShift = offset;
            switch (e.m_dwState)
            {
            case TOOLBAR_ENTRY_FADE_IN:
                // At a speed of 0.1, a factor of 1 and one tick per frame this takes about ten
                // frames; RenderObjects uses the progress as the text size.
                e.m_fProgress += dt * sf * m_fFadeInSpeed;
                if (e.m_fProgress > 1.0f)
                {
                    e.m_dwState = TOOLBAR_ENTRY_SHOWN;
                    e.m_fProgress = 1.0f;
                }
                m_bBusy = 1;
                ++m_dwRunningCount;
                break;
            case TOOLBAR_ENTRY_SHOWN: {
                // Here the progress closes the gap left by Measure. With a gap of 40 and a
                // progress of 0.5 this entry and those after it stand 20 to the right, and they
                // slide left as it falls to 0.
                e.m_fProgress -= dt * sf * m_fRenderSpeed;
                if (e.m_fProgress < 0.0f)
                {
                    e.m_fProgress = 0.0f;
                    e.m_fShrink = 0.0f;
                }
                const float g = e.m_fShrink * e.m_fProgress;
                e.m_fShift -= g;
                offset -= g;
                ++m_dwRunningCount;
                break;
            }
            case TOOLBAR_ENTRY_FOUND:
                // The progress drives the colour change in RenderObjects; at its end the fade-out
                // begins with a fresh progress of 1.
                e.m_fProgress -= dt * sf * m_fHighlightSpeed;
                if (e.m_fProgress < 0.0f)
                {
                    e.m_dwState = TOOLBAR_ENTRY_FADE_OUT;
                    e.m_fProgress = 1.0f;
                }
                m_bBusy = 1;
                break;
            case TOOLBAR_ENTRY_FADE_OUT:
                e.m_fProgress -= dt * sf * m_fFadeOutSpeed;
                if (e.m_fProgress < 0.0f)
                {
                    // The entry is gone after this line, so the loop takes the next value from
                    // RemoveCurrent and skips the layout below.
                    delete &e;
                    v = m_listEntries.RemoveCurrent();
                    --m_dwEntryCount;
                    continue;
                }
                // Later entries close up while this one fades: for a width of 60, a separator of 1
                // and a progress of 0.25 the offset grows by 46. At progress 0 it is the full 61,
                // so nothing jumps when the entry is deleted.
                offset += (1.0f - e.m_fProgress) * w + m_fSeparator;
                m_bBusy = 1;
                break;
            case TOOLBAR_ENTRY_FLASH:
                // The flash keeps its pace whatever the level's speed.
                e.m_fProgress -= dt * m_fHighlightSpeed;
                if (e.m_fProgress < 0.0f)
                {
                    e.m_dwState = TOOLBAR_ENTRY_SHOWN;
                    e.m_fProgress = 1.0f;
                }
                m_bBusy = 1;
                ++m_dwRunningCount;
                break;
            default:
                break;
            }
            // This has to match the advance in RenderObjects, or the fitting test would disagree
            // with what is drawn.
            x += w + m_fSeparator;
            row += w + m_fSeparator;
        }
        ++i;
        v = m_listEntries.GetNext();
    }
    // Appended after the pass: during it, the loop would meet the same entries again and set them
    // aside without end.
    for (SToolbarEntry* e : aside)
        Append(e);
    if (m_bCentre && row > 0.0f)
    {
        // Centres the row by half of the free room. With a strip of 958, a margin of 1, a
        // separator of 1 and a row of 401 that is (957 - 400) / 2 = 278.5, subtracted from the
        // shift to move everything right.
        const float c = ((m_fStripWidth - m_fTextStartX) - (row - m_fSeparator)) / 2.0f;
        for (SToolbarEntry* e = FirstEntry(); e; e = NextEntry())
            if (e->m_bShown)
                e->m_fShift -= c;
    }
    // Runs last because it looks at the first entry, which the pass may have removed or moved to
    // the end.
    UpdateScroll(dt);
}

void CToolbar::UpdateScroll(float dt)
{
    // Scrolling depends on the first entry alone. An offset of 0 shows its start and lower shows
    // its end: a strip of 958 and a width of 1200 give -242.
    const SToolbarEntry* first = FirstEntry();
    const float w = first ? EntryWidth(*first) : 0.0f;
    const bool overLong = first && w > m_fStripWidth;
    const float lower = m_fStripWidth - w;
    if (overLong && !m_bDragging)
    {
        // At one tick per frame the momentum lasts ten frames after the release.
        if (m_fReleaseMomentum > 0.0f)
            m_fReleaseMomentum = std::max(0.0f, m_fReleaseMomentum - dt * 0.1f);
        // Past either end the row springs back, harder as the release's momentum fades.
        const float pull = 1.0f - m_fReleaseMomentum;
        const float target = m_fScrollOffset < lower ? lower : 0.0f;
        if (m_fScrollOffset < lower || m_fScrollOffset > 0.0f)
        {
            // Moves part of the way to the nearer end: from 60 with a momentum of 0.5 the offset
            // becomes 30. The inertia is stopped, since it would push the row out again.
            m_fScrollOffset += (target - m_fScrollOffset) * pull;
            if (m_pInertia)
                m_pInertia->Stop();
        }
    }
    // The inertia's step is added even while dragging or when nothing is over-long; RenderObjects
    // limits the offset before using it.
    if (m_pInertia)
        m_fScrollOffset += 0.75f * m_pInertia->GetStep().x;
    // The automatic scroll is for an over-long entry that nobody is holding.
    if (!overLong || m_bDragging)
        return;
    // Rest, scroll to the end, rest, scroll back: each rest lasts 100 ticks.
    const auto next = [this](uint32_t state) {
        m_dwAutoScrollState = state;
        m_fAutoScrollTimer = 0.0f;
    };
    switch (m_dwAutoScrollState)
    {
    case 0:
    case 2:
        m_fAutoScrollTimer += dt * 0.01f;
        if (m_fAutoScrollTimer > 1.0f)
            next(m_dwAutoScrollState + 1);
        break;
    case 1:
        // Two units per tick, so the 242 of the example above take 121 ticks.
        m_fScrollOffset -= 2.0f * dt;
        if (m_fScrollOffset < lower)
        {
            m_fScrollOffset = lower;
            next(2);
        }
        break;
    case 3:
        m_fAutoScrollTimer += dt * 0.01f;
        // The factor falls from 0.99 towards 0, so the row returns slowly at first and then ever
        // faster. The last step takes the factor below 0, which is why the offset is then set to
        // exactly 0.
        m_fScrollOffset *= 1.0f - m_fAutoScrollTimer;
        if (m_fAutoScrollTimer > 1.0f)
        {
            m_fScrollOffset = 0.0f;
            next(0);
        }
        break;
    default:
        // An unknown state falls back to the first rest.
        next(0);
        break;
    }
}

void CToolbar::RenderObjects()
{
    CHiddenObjectsWorld* world = World();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!world || !world->m_pFont || !gs)
        return;
    CVesperFont* font = world->m_pFont;
    const float fontW = gs->m_ToolbarFontSize[0], fontH = gs->m_ToolbarFontSize[1];
    const float row = m_pSharedInfos->m_wVirtualHeight - fontH / 2.0f - BarHeight() / 2.0f;
    const bool pictures = m_dwHeightMode == 1;
    const uint32_t textColor = m_HeightModes[pictures ? 1 : 0].m_dwTextColor;
    // Starts at the same x as Update and skips hidden entries in the same way, so the shifts fit
    // the positions.
    float running = m_fMenubarWidth + m_fTextStartX;
    for (SToolbarEntry* e = FirstEntry(); e; e = NextEntry())
    {
        if (!e->m_bShown)
            continue;
        const float w = EntryWidth(*e);
        uint32_t color = textColor;
        // The progress runs from 1 to 0, so the colour goes from the text colour to the fade
        // colour. A fading entry keeps the end colour.
        if (e->m_dwState == TOOLBAR_ENTRY_FOUND || e->m_dwState == TOOLBAR_ENTRY_FLASH)
            color = BlendColor(textColor, m_dwTextFadeColor, 1.0f - e->m_fProgress);
        else if (e->m_dwState == TOOLBAR_ENTRY_FADE_OUT)
            color = m_dwTextFadeColor;
        // Shown and found entries use their progress for the gap and the colour, so it must not
        // scale them. The fades use it as size, and so does a flashing text unless the developer
        // flag is set.
        const bool full = e->m_dwState == TOOLBAR_ENTRY_SHOWN || e->m_dwState == TOOLBAR_ENTRY_FOUND ||
                          (e->m_dwState == TOOLBAR_ENTRY_FLASH && gs->m_bDeveloper);
        const float g = full ? 1.0f : e->m_fProgress;
        float position[3] = {running + w / 2.0f - e->m_fShift, row + e->m_fTextHeight / 2.0f, 0.0f};
        if (!pictures && e->m_fTextWidth > m_fStripWidth)
        {
            // The over-long entry scrolls; it may be pulled a quarter strip beyond its ends while held.
            const float d = e->m_fTextWidth - m_fStripWidth;
            // While held, or just after, the limits widen by a quarter strip: with a strip of 958
            // and a text of 1200 from -242..0 to -481.5..239.5. The limited value is stored, so
            // UpdateScroll continues from what was drawn.
            const bool loose = m_bDragging || m_fReleaseMomentum > 0.0f;
            const float slack = loose ? m_fStripWidth / 4.0f : 0.0f;
            m_fScrollOffset = std::clamp(m_fScrollOffset, -d - slack, slack);
            // For a lone centred entry this cancels the shift that Update gave it: 121.5 for a
            // text of 1200, a strip of 958 and a margin of 1. The left edge then lies at the start
            // position plus the scroll offset.
            position[0] += (d + m_fTextStartX) / 2.0f + m_fScrollOffset;
        }
        char16_t text[kTextCapacity];
        EntryText(*e, text, kTextCapacity);
        const D3DVECTOR at{position[0], position[1], 0.0f};
        if (!pictures)
            font->RenderText(text, at, kCentred, color, g * fontW, g * fontH, nullptr, nullptr, 0);
        else
        {
            if (e->m_dwCount > 1)
            {
                font->RenderText(text, at, kCentred, color, fontW, fontH, nullptr, nullptr, 0);
                // The count takes the picture's place and the picture moves right. With a picture
                // of 60 and a count text of 20 the shift is 40: the text covers 20..40 and the
                // picture 40..100, and the next entry starts after the separator.
                const float shift = (w + font->MeasureText(text, fontW, fontH).x) / 2.0f;
                running += shift;
                position[0] += shift;
            }
            RenderEntryPicture(*e, position, g);
        }
        running += m_fSeparator + w;
    }
}

void CToolbar::RenderEntryPicture(const SToolbarEntry& entry, const float* position, float g)
{
    const CHiddenObjectsWorld* world = World();
    // The picture belongs to the level that holds the object, so a missing or hidden level draws
    // nothing. The kind is checked before the cast because the level array holds the base type.
    if (!world || !world->m_ppLevels || entry.m_wScene >= world->m_dwLevelCount)
        return;
    CLevel* level = world->m_ppLevels[entry.m_wScene];
    if (!level || level->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS || !level->m_bShown)
        return;
    C3DObject* silhouette = static_cast<CLevelHiddenObjects*>(level)->m_pSilhouette;
    if (!silhouette || entry.m_wGroup >= silhouette->GetGroupCount())
        return;
    // The silhouette is shared by all entries of its level, so its matrix is reset before each
    // drawing.
    silhouette->UseOwnMatrix();
    silhouette->Identity();
    silhouette->Translate(position);
    // A fading picture shrinks with the progress. A flashing one rocks by up to 0.1 either way,
    // about four swings as the progress goes from 1 to 0. In the other states it has its full
    // size.
    if (entry.m_dwState == TOOLBAR_ENTRY_FADE_OUT)
        silhouette->Scale(g);
    else if (entry.m_dwState == TOOLBAR_ENTRY_FLASH)
        silhouette->Rotate(std::sin(25.0f * entry.m_fProgress) * 0.1f);
    silhouette->RenderGroup(entry.m_wGroup);
}

// ---- Saved games ----

RESULT CToolbar::Save(CStream* stream)
{
    if (!stream)
        return eFAILED;
    // The order and widths of these writes are the saved format, and Restore reads them back in
    // the same order. The head takes 18 bytes and each entry 44. m_bShown is not written, so
    // Update reveals the entries afresh.
    CStreamSink sink(*stream);
    CBinaryWriter w(sink);
    w.U32(m_dwEntryCount);
    w.U8(m_bReplace);
    w.U32(m_dwRevealLimit);
    w.U8(m_bCentre);
    w.F32(m_fSpeedFactor);
    w.U32(m_dwHeightMode);
    for (SToolbarEntry* e = FirstEntry(); e && w.Ok(); e = NextEntry())
    {
        w.U32(e->m_dwKey);
        w.U16(e->m_wScene);
        w.U16(e->m_wGroup);
        w.U32(e->m_dwCount);
        w.F32(e->m_fTextWidth);
        w.F32(e->m_fTextHeight);
        w.F32(e->m_fPictureWidth);
        w.F32(e->m_fPictureHeight);
        w.U32(e->m_dwState);
        w.F32(e->m_fProgress);
        w.F32(e->m_fShift);
        w.F32(e->m_fShrink);
    }
    return w.Ok() ? eOK : eFAILED;
}

RESULT CToolbar::Restore(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t count = 0, reveal = 0, mode = 0;
    uint8_t replace = 0, centre = 0;
    float speed = 0.0f;
    r.U32(count);
    r.U8(replace);
    r.U32(reveal);
    r.U8(centre);
    r.F32(speed);
    r.U32(mode);
    // The count is checked against what the stream can hold before the reserve, so a damaged
    // number cannot ask for a huge allocation. The invalid mode 2 is refused as well.
    if (!r.Ok() || mode > 1 || !r.CanHold(count, kToolbarSavedEntryBytes))
        return eFAILED;
    const CHiddenObjectsWorld* world = World();
    const uint32_t levels = world ? world->m_dwLevelCount : 0;
    // Read into a list of its own: the old list stays unless the whole block is good.
    std::vector<std::unique_ptr<SToolbarEntry>> entries;
    entries.reserve(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        auto e = std::make_unique<SToolbarEntry>();
        r.U32(e->m_dwKey);
        r.U16(e->m_wScene);
        r.U16(e->m_wGroup);
        r.U32(e->m_dwCount);
        r.F32(e->m_fTextWidth);
        r.F32(e->m_fTextHeight);
        r.F32(e->m_fPictureWidth);
        r.F32(e->m_fPictureHeight);
        r.U32(e->m_dwState);
        r.F32(e->m_fProgress);
        r.F32(e->m_fShift);
        r.F32(e->m_fShrink);
        // The scene number must name an existing level. Without a world there are none, so a block
        // with any entry fails. Entries read so far are freed by their owners.
        if (!r.Ok() || e->m_wScene >= levels)
            return eFAILED;
        entries.push_back(std::move(e));
    }
    // From here on nothing is read any more, so the old list can go and the new state is taken
    // over.
    ClearObjects();
    m_bReplace = replace;
    m_dwRevealLimit = reveal;
    m_bCentre = centre;
    m_fSpeedFactor = speed;
    m_dwHeightMode = 2;
    // The mode is set before the entries are measured, because their text depends on it.
    SetHeightMode(mode);
    for (std::unique_ptr<SToolbarEntry>& e : entries)
    {
        // The saved text sizes are replaced by fresh ones, as the font size may differ from the
        // one at saving.
        Measure(*e, false);
        // Ownership passes to Append, which also counts the entry, so m_dwEntryCount is not taken
        // from the stream.
        Append(e.release());
    }
    ResetScroll();
    return eOK;
}
