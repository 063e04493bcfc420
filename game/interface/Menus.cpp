/*
 * Turns the current page number and the game state into menu content, and owns the pictures that
 * content needs. ReadRaw brings in the item scale and the string indices and has to run before
 * Load, which places a corner button by that scale. The base dialog then asks for the page's
 * items, copied from a constant template table, and for their texts, widths, slider values and
 * pictures. Button and logo pictures are quads of one shared mesh, so the cells laid out in Load
 * and the cell numbers used elsewhere must agree. The in-game bar is built once, hidden, and shown
 * by lists of codes; the credits are built on demand and freed separately.
 */
#include "game/interface/Menus.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/3d/CallbackContainer.h"
#include "engine/3d/ObjectContainer.h"
#include "engine/core/GameState.h"
#include "engine/core/Modules.h"
#include "engine/core/Param.h"
#include "engine/core/Stream.h"
#include "engine/media/BrightnessManager.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/HiddenObjectsWorld.h"
#include "game/interface/ClickRule.h"
#include "game/interface/DialogFrame.h"
#include "game/interface/WebScoring.h"
#include "platform/win32/Kernel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr uint32_t kTextureFlags = 82;
constexpr uint32_t kGrey = 0xFF7F7F7F;

// ---- The 101 item templates ----

constexpr SMenuItem Template(int32_t id)
{
    // Code -1 makes Code() answer the id, so a template reports its own id until AddItem gives it
    // another code.
    SMenuItem t{id, -1, MENU_ITEM_BUTTON, MENU_LOOK_NORMAL, 0, 0, 0, 0};
    // For these four ids 0x110000 is the left part (0x10000) plus its size bit (0x10000 << 4 =
    // 0x100000), so the picture beside the button can be clicked too.
    if ((id >= 8 && id <= 11))
    {
        t.m_nKind = MENU_ITEM_MODE;
        t.m_dwParts = 0x110000;
    }
    else if (id == 16 || (id >= 19 && id <= 26) || id == 30 || id == 32 || id == 33 || (id >= 48 && id <= 57))
        t.m_nKind = MENU_ITEM_TEXT;
    else if ((id >= 27 && id <= 29) || id == 34 || id == 47 || (id >= 75 && id <= 77))
        t.m_nKind = MENU_ITEM_WRAPPED;
    else if (id >= 35 && id <= 37)
        t.m_nKind = MENU_ITEM_SLIDER;
    // The player slots start grey; the pages that want one highlighted pass MENU_LOOK_NORMAL to
    // AddItem.
    if (id >= 43 && id <= 45)
        t.m_nLook = MENU_LOOK_GREY;
    // These twelve ids are the languages, one per entry of the strings manager's language flags.
    if (id >= 62 && id <= 73)
        t.m_nColumns = 2;
    return t;
}

// The table is built at compile time and indexed by item id. It is constant: a page that needs a
// variation changes the copy made by AddItem, never the template.
struct STemplates
{
    SMenuItem m_Items[kMenuTemplateCount];
    constexpr STemplates() : m_Items()
    {
        for (uint32_t i = 0; i < kMenuTemplateCount; ++i)
            m_Items[i] = Template(static_cast<int32_t>(i));
    }
};
constexpr STemplates kTemplates;

// Item ids the pages and handlers name.
enum : int32_t
{
    ITEM_PLAY = 0,
    ITEM_WEB_ACCOUNT = 1,
    ITEM_PROFILES = 4,
    ITEM_OPTIONS = 5,
    ITEM_MORE_GAMES = 6,
    ITEM_QUIT = 7,
    // This id and ITEM_NEW_TIMED are each followed by the id for a game already under way (9 and
    // 11). AddModeButton relies on that by adding 1.
    ITEM_NEW_NORMAL = 8,
    ITEM_NEW_TIMED = 10,
    ITEM_MORE_BONUS = 12,
    ITEM_MAIN_MENU = 13,
    ITEM_RESUME = 14,
    ITEM_TUTORIAL = 15,
    ITEM_ACCOUNT_TEXT = 16,
    ITEM_WEB_SITE = 17,
    ITEM_SEND_SCORES = 18,
    ITEM_WEB_WAIT = 19,
    ITEM_ENTRY = 34,
    ITEM_MUSIC = 35,
    ITEM_SOUND = 36,
    ITEM_BRIGHTNESS = 37,
    ITEM_LANGUAGES = 38,
    ITEM_CREDITS = 39,
    ITEM_LEGALS = 40,
    ITEM_WINDOWED = 41,
    ITEM_FULLSCREEN = 42,
    // First of three consecutive ids, 43 to 45, one per player slot; code here adds or subtracts
    // the slot number.
    ITEM_SLOT = 43,
    ITEM_MESSAGE = 46,
    ITEM_NAME_PROMPT = 47,
    ITEM_YES = 58,
    ITEM_NO = 59,
    ITEM_CONTINUE = 60,
    ITEM_BACK = 61,
    // First of twelve consecutive ids, 62 to 73, in the order of the language indices.
    ITEM_LANGUAGE = 62,
};

// The text-entry pages' limits and character sets.
constexpr char16_t kLoginSet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr char16_t kPasswordSet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
constexpr char16_t kEmailSet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@+-._";

// Page 13's set: the space, punctuation, the inverted marks, 0 to 8, A to Y, a to z, U+00C0 to U+00FF
// without U+00F7 (152 characters).
struct SNameSet
{
    // The 152 characters and their terminator take 153 units, so 160 is enough; adding more than
    // seven characters needs a larger array.
    char16_t m_Set[160] = {};
    constexpr SNameSet()
    {
        uint32_t n = 0;
        // A range loop over a string literal also visits its terminating zero. The test skips it,
        // otherwise the set would end after these 29 characters.
        for (const char16_t c : u" +-*/=<>[](){}#.,;:!$&\"'|_@\u00A1\u00BF")
            if (c)
                m_Set[n++] = c;
        for (char16_t c = u'0'; c <= u'8'; ++c)
            m_Set[n++] = c;
        for (char16_t c = u'A'; c <= u'Y'; ++c)
            m_Set[n++] = c;
        for (char16_t c = u'a'; c <= u'z'; ++c)
            m_Set[n++] = c;
        for (char16_t c = 0xC0; c <= 0xFF; ++c)
            if (c != 0xF7)
                m_Set[n++] = c;
        m_Set[n] = 0;
    }
};
constexpr SNameSet kNameSet;

// The in-game buttons of the mini-games: id, games-sheet cell, place as fractions of the virtual size.
struct SGamesButton
{
    uint32_t m_dwId;
    uint32_t m_dwCell;
    float m_fX, m_fY;
    // False gives the button no half sizes, so AddButton sets no extents for it.
    bool m_bSized;
};
// Ids 0 to 13 come in pairs that share a place, such as 0 and 1 at (0.95, 0.65), so showing both
// would draw one over the other. Ids 14 to 20 share a single place and repeat the cells of the
// even ids 0 to 12. The cells lie in the range 21 to 36, the big quads of the button mesh.
constexpr SGamesButton kGamesButtons[] = {
    {0, 29, 0.95f, 0.65f, true},  {1, 33, 0.95f, 0.65f, true},  {2, 32, 0.95f, 0.77f, true},
    {3, 36, 0.95f, 0.77f, true},  {4, 30, 0.95f, 0.89f, true},  {5, 34, 0.95f, 0.89f, true},
    {6, 22, 0.95f, 0.1f, true},   {7, 26, 0.95f, 0.1f, true},   {8, 21, 0.95f, 0.22f, true},
    {9, 25, 0.95f, 0.22f, true},  {10, 23, 0.95f, 0.34f, true}, {11, 27, 0.95f, 0.34f, true},
    {12, 24, 0.95f, 0.46f, true}, {13, 28, 0.95f, 0.46f, true}, {14, 29, 0.5f, 0.15f, false},
    {15, 32, 0.5f, 0.15f, false}, {16, 30, 0.5f, 0.15f, false}, {17, 22, 0.5f, 0.15f, false},
    {18, 21, 0.5f, 0.15f, false}, {19, 23, 0.5f, 0.15f, false}, {20, 24, 0.5f, 0.15f, false},
};

// Without a parameter object the caller's default is the answer, so Load still gets usable sizes.
float Param(const SSharedInfos* si, const char16_t* section, const char16_t* key, float value)
{
    return si->m_pGameParam ? si->m_pGameParam->GetFloat(section, key, value) : value;
}

void Place(C3DContainer* element, float x, float y)
{
    element->Identity();
    const float position[3] = {x, y, 0.0f};
    element->SetPosition(position);
}
} // namespace

// The answer is null on pages without text entry, so callers must be ready for it; GetItemText
// falls back to the name set.
const char16_t* MenuEntryCharacters(int32_t page)
{
    switch (page)
    {
    case MENU_PAGE_PLAYER_NAME:
        return kNameSet.m_Set;
    case MENU_PAGE_WEB_LOGIN:
        return kLoginSet;
    case MENU_PAGE_WEB_PASSWORD:
        return kPasswordSet;
    case MENU_PAGE_WEB_EMAIL:
        return kEmailSet;
    default:
        return nullptr;
    }
}

// The limits leave out the terminator: GetItemText copies the login into 13 units and the e-mail
// into 33.
uint32_t MenuEntryMaxLength(int32_t page)
{
    return page == MENU_PAGE_WEB_EMAIL ? 32 : 12;
}

CMenus::CMenus(SSharedInfos* sharedInfos) : CMenuDialog(sharedInfos)
{
}

CMenus::~CMenus() = default;

// The cast gives null when there is no world or when it is of another class, so the result needs a
// test before use.
CHiddenObjectsWorld* CMenus::Game() const
{
    return dynamic_cast<CHiddenObjectsWorld*>(World());
}

SGameState* CMenus::State() const
{
    return m_pSharedInfos ? m_pSharedInfos->m_pGameState : nullptr;
}

// A true answer also proves that Game() and its web scoring are not null, so callers may use both
// right after it in the same condition.
bool CMenus::HasNetwork() const
{
    const CHiddenObjectsWorld* game = Game();
    return game && game->m_pNetworkEngine && game->m_pWebScoring;
}

// An id outside the templates, or a missing strings manager, gives a visible placeholder instead
// of null, so the result can go straight into a format call.
const char16_t* CMenus::ItemString(int32_t id) const
{
    const CManagedWorld* world = World();
    const CStringsManager* strings = world ? world->m_pStringsManager : nullptr;
    if (id < 0 || static_cast<uint32_t>(id) >= kMenuTemplateCount || !strings)
        return u"MISSING STRING !!!";
    const uint32_t index = m_ItemStrings[id];
    // GetString takes a signed index. A stored value above INT32_MAX, such as 0xFFFFFFFF, is
    // passed as -1 rather than through an overflowing conversion.
    return strings->GetString(index > INT32_MAX ? -1 : static_cast<int32_t>(index));
}

// ---- Raw file and load ----

RESULT CMenus::ReadRaw(CStream* stream)
{
    // The base's fields come first in the stream, so its reader must run before the string indices
    // are read.
    if (Failed(CMenuDialog::ReadRaw(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader reader(source);
    // The 101 indices are read into a local array and copied only once all have arrived; a short
    // stream leaves m_ItemStrings as it was.
    uint32_t strings[kMenuTemplateCount];
    for (uint32_t& index : strings)
        if (!reader.U32(index))
            return eFAILED;
    std::copy(std::begin(strings), std::end(strings), m_ItemStrings);
    return eOK;
}

C3DTexture* CMenus::LoadPackerTexture(const char16_t* section, const char16_t* key, const char16_t* defaultName)
{
    return AutoLoadTextureFromParamEx(RES__PACKER, TEXTURE_SHARED, kTextureFlags, section, key, defaultName,
                                      m_pSharedInfos->m_pGameParam, m_pSharedInfos);
}

// Takes the pointer by reference to clear it, even when the renderer is already gone. LoadTextures
// loads only what is null, so a pointer left behind here would stop the next load from replacing
// it.
void CMenus::ReleaseTexture(C3DTexture*& texture)
{
    if (!texture)
        return;
    if (C3DEngine* renderer = Renderer())
        renderer->DeleteTexture(texture);
    texture = nullptr;
}

// Names are read from the game parameters first and then overridden from the external file, key by
// key, so that file may name just some of them.
void CMenus::ReadDeveloperNames()
{
    // The data set's external file may replace each built-in name; an empty one matches nothing.
    const char16_t* const keys[4] = {u"PROFILE_NAME_1", u"PROFILE_NAME_2", u"PROFILE_NAME_1_STAR",
                                     u"PROFILE_NAME_2_STAR"};
    const CManagedWorld* world = World();
    for (uint32_t i = 0; i < 4; ++i)
    {
        char16_t* name = m_szDeveloperNames[i];
        // Emptied first, so the name is a valid string even when neither source gives one.
        name[0] = 0;
        if (m_pSharedInfos->m_pGameParam)
            m_pSharedInfos->m_pGameParam->GetString(u"DEVELOPER", keys[i], u"", name, 33);
        if (world && world->m_pExternalParam)
        {
            // The character 0x1F is a default that stands for "key absent". With it back, the
            // built-in name stays; an empty string in the external file is a real value and does
            // replace the name.
            char16_t external[33];
            if (world->m_pExternalParam->GetString(u"DEVELOPER", keys[i], u"\x1F", external, 33) == eOK &&
                WStrCompare(external, u"\x1F") != 0)
                WStrCopy(name, 33, external);
        }
    }
}

// Pictures already held are skipped, so a call after a partial load goes on from where that one
// stopped. After a failure the loaded ones stay in their members until Unload releases them.
RESULT CMenus::LoadTextures()
{
    SSharedInfos* si = m_pSharedInfos;
    const SGameState* gs = State();
    CManagedWorld* world = World();
    C3DEngine* renderer = Renderer();
    struct SButtonTexture
    {
        C3DTexture** m_ppTexture;
        const char16_t* m_szKey;
        const char16_t* m_szDefault;
    };
    const SButtonTexture textures[] = {
        {&m_pNavigationTexture, u"BUTTONS_NAVIGATION_TEXTURE_FILE_NAME", u"buttons.navigation.png"},
        {&m_pCollectionTexture, u"BUTTONS_COLLECTION_TEXTURE_FILE_NAME", u"buttons.vyx.png"},
        {&m_pEditionTexture, u"BUTTONS_EXTENDED_EDITION_TEXTURE_FILE_NAME", u"extended.edition.png"},
        {&m_pProfilesTexture, u"BUTTONS_PROFILES_TEXTURE_FILE_NAME", u"buttons.profiles.png"},
        {&m_pModesTexture, u"BUTTONS_MODES_TEXTURE_FILE_NAME", u"buttons.modes.png"},
        {&m_pLanguagesTexture, u"BUTTONS_LANGS_TEXTURE_FILE_NAME", u"buttons.langs.png"},
    };
    for (const SButtonTexture& t : textures)
        if (!*t.m_ppTexture && !(*t.m_ppTexture = LoadPackerTexture(u"MENU_DIALOG", t.m_szKey, t.m_szDefault)))
            return eFAILED;

    // The platform logo, sized by its name; a name without a size takes the picture's own.
    if (!m_pPlatformLogo)
    {
        // A missing world or an index past the table falls back to the Windows entry, which keeps
        // the lookup below in range.
        const uint32_t platform =
            world && world->m_dwPlatformIndex < kPlatformKindCount ? world->m_dwPlatformIndex : PLATFORM_WIN32;
        char16_t key[64], name[kMaxPathChars];
        FormatText(key, u"PLATFORM_TEXTURE_FILE_NAME_%s", g_PlatformKinds[platform].m_szUpperName);
        m_pPlatformLogo = LoadPackerTexture(u"MORE_GAMES", key, u"logo_platform.png");
        if (!m_pPlatformLogo)
            return eFAILED;
        // The file name is resolved a second time only to read the size written in it; the texture
        // is already loaded at this point.
        ReadResourceName(RES__PACKER, si->m_pGameParam, u"MORE_GAMES", key, u"logo_platform.png", si, name);
        int32_t width = -1, height = -1;
        ParseSizeFromName(&width, &height, name);
        // When either number is missing both are taken from the picture, so a size never mixes the
        // two sources.
        if (width < 0 || height < 0)
        {
            width = m_pPlatformLogo->GetWidth();
            height = m_pPlatformLogo->GetHeight();
        }
        // Kept as halves because SetCell builds its quads around their centre: a 200 wide logo
        // runs from -100 to 100.
        m_fLogoHalfWidth = static_cast<float>(width) * 0.5f;
        m_fLogoHalfHeight = static_cast<float>(height) * 0.5f;
    }
    // Loaded only when one of the two social flags is on; otherwise the pointer stays null and
    // buttons 27 and 28 are built without a picture.
    if (gs && (gs->m_bFacebook || gs->m_bTwitter) && !m_pSocialTexture &&
        !(m_pSocialTexture =
              LoadPackerTexture(u"MENU_DIALOG", u"BUTTONS_SOCIAL_TEXTURE_FILE_NAME", u"buttons.social.png")))
        return eFAILED;
    // Only an empty texture object is made here, so the mini-game buttons can point to it from the
    // start. LoadGamesButtonTexture fills it when the picture is needed.
    if (!m_pGamesTexture && !(m_pGamesTexture = renderer->CreateTexture(0, kTextureFlags)))
        return eFAILED;
    return eOK;
}

// The steps depend on each other: keys before the mesh and the bar, which use the half sizes;
// textures before the mesh, whose last cell needs the logo's size; mesh before the bar, whose
// buttons draw with it.
RESULT CMenus::Load()
{
    SSharedInfos* si = m_pSharedInfos;
    CHiddenObjectsWorld* game = Game();
    C3DEngine* renderer = Renderer();
    if (!si || !World() || !renderer)
        return eFAILED;

    // 1. The keys; sizes are kept as halves.
    const auto key = [si](const char16_t* name, float value) { return Param(si, u"MENU_DIALOG", name, value); };
    m_fWidthBorderRatio = key(u"DLG_WIDTH_EXTRA_BORDER_RATIO", 3.0f);
    m_fHeightFontRatio = key(u"DLG_HEIGHT_EXTRA_FONT_RATIO", 1.8f);
    m_fNormalHalfWidth = key(u"NORMAL_BUTTON_WIDTH", 64.0f) * 0.5f;
    m_fSmallHalfWidth = key(u"SMALL_BUTTON_WIDTH", 32.0f) * 0.5f;
    m_fBigHalfWidth = key(u"BIG_BUTTON_WIDTH", 128.0f) * 0.5f;
    m_fSmallBorderRatioX = key(u"SMALL_BUTTON_BORDER_RATIO_X", 0.25f);
    m_fSmallBorderRatioY = key(u"SMALL_BUTTON_BORDER_RATIO_Y", 0.15f);
    m_fButtonSpacing = key(u"SPACING_BUTTONS", 0.04f);
    // The order is that of m_NavPositions, close first and previous last; GetItemText and
    // GetItemWidth measure the room between entries 3 and 0.
    const char16_t* const positions[4][2] = {
        {u"NAV_CLOSE_BUTTON_POS_X", u"NAV_CLOSE_BUTTON_POS_Y"},
        {u"NAV_NEXT_EX_BUTTON_POS_X", u"NAV_NEXT_EX_BUTTON_POS_Y"},
        {u"NAV_NEXT_BUTTON_POS_X", u"NAV_NEXT_BUTTON_POS_Y"},
        {u"NAV_PREV_BUTTON_POS_X", u"NAV_PREV_BUTTON_POS_Y"},
    };
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t axis = 0; axis < 2; ++axis)
            m_NavPositions[i][axis] = key(positions[i][axis], 1.0f);
    m_fSliderHalfWidth = key(u"BUTTONS_SLIDER_WIDTH", 1.0f) * 0.5f;
    m_fSliderHalfHeight = key(u"BUTTONS_SLIDER_HEIGHT", 1.0f) * 0.5f;
    m_fCollectionHalfWidth = key(u"COLLECTION_BUTTON_SIZE_WIDTH", 1.0f) * 0.5f;
    m_fCollectionHalfHeight = key(u"COLLECTION_BUTTON_SIZE_HEIGHT", 1.0f) * 0.5f;
    m_fEditionHalfWidth = key(u"EXTENDED_EDITION_BUTTON_SIZE_WIDTH", 1.0f) * 0.5f;
    m_fEditionHalfHeight = key(u"EXTENDED_EDITION_BUTTON_SIZE_HEIGHT", 1.0f) * 0.5f;
    m_fCreditsHalfSize = Param(si, u"LOGOS_CREDITS", u"CREDITS_BUTTON_SIZE", 1.0f) * 0.5f;
    ReadDeveloperNames();

    // 2. The frames, then the slider; the items' texts draw through the world's text callback.
    if (!LoadFrameTextures(World()->ResourceKind(), u"MENU_DIALOG", u"dlg_", si, m_pFrameTextures))
        return eFAILED;
    // Frames are allocated only once, but Create runs on every Load so that they take the textures
    // just loaded.
    for (CDialogFrame** frame : {&m_pTextFrame, &m_pButtonFrame})
    {
        if (!*frame)
            *frame = new (std::nothrow) CDialogFrame(si);
        if (!*frame || Failed((*frame)->Create(m_pFrameTextures)))
            return eFAILED;
    }
    if (Failed(CMenuDialog::Load()))
        return eFAILED;
    // Kept in the base as well as used for the items: LoadCredits gives the same function and user
    // data to its version line.
    SetTextCallback(&CHiddenObjectsWorld::DrawParticleText, reinterpret_cast<uintptr_t>(game));

    // 3. The button textures.
    if (Failed(LoadTextures()))
        return eFAILED;

    // 4. The button mesh's 43 cells.
    if (Failed(BuildButtons(kMenuCellCount)) || Failed(m_pButtonMesh->Lock()))
        return eFAILED;
    // Cell 0 is a whole picture at normal size, 1 to 4 are quarters, 5 to 20 sixteenths, 21 to 36
    // the same sixteenths at big size, 37 and 38 two sixteenths at small size, and 39 to 42 whole
    // pictures at sizes of their own.
    const float n = m_fNormalHalfWidth, big = m_fBigHalfWidth, small = m_fSmallHalfWidth;
    SetCell(0, n, n, 0.0f, 0.0f, 1.0f, 1.0f);
    for (uint32_t q = 0; q < 4; ++q)
    {
        // The column is q % 2 and the row q / 2: q = 3 gives u = v = 0.5, so cell 4 shows the last
        // quarter.
        const float u = 0.5f * static_cast<float>(q % 2), v = 0.5f * static_cast<float>(q / 2);
        SetCell(1 + q, n, n, u, v, u + 0.5f, v + 0.5f);
    }
    for (uint32_t c = 0; c < 16; ++c)
    {
        // Four columns by four rows: c = 6 is column 2 of row 1, so cells 11 and 27 both start at
        // u = 0.5, v = 0.25 and differ only in size.
        const float u = 0.25f * static_cast<float>(c % 4), v = 0.25f * static_cast<float>(c / 4);
        SetCell(5 + c, n, n, u, v, u + 0.25f, v + 0.25f);
        SetCell(21 + c, big, big, u, v, u + 0.25f, v + 0.25f);
    }
    // These two repeat grid places 10 and 15 of a four by four sheet, at the small size, for the
    // inner part buttons; the in-game button 24 uses cell 38 as well.
    SetCell(37, small, small, 0.5f, 0.5f, 0.75f, 0.75f);
    SetCell(38, small, small, 0.75f, 0.75f, 1.0f, 1.0f);
    SetCell(39, m_fCollectionHalfWidth, m_fCollectionHalfHeight, 0.0f, 0.0f, 1.0f, 1.0f);
    SetCell(40, m_fEditionHalfWidth, m_fEditionHalfHeight, 0.0f, 0.0f, 1.0f, 1.0f);
    SetCell(41, m_fCreditsHalfSize, m_fCreditsHalfSize, 0.0f, 0.0f, 1.0f, 1.0f);
    SetCell(42, m_fLogoHalfWidth, m_fLogoHalfHeight, 0.0f, 0.0f, 1.0f, 1.0f);
    m_pButtonMesh->Unlock(1);

    // 5. The in-game bar, all hidden.
    return BuildIngameButtons();
}

// Writes one quad centred on the origin, with half width a and half height b. The button mesh must
// be locked around the calls, as Load does.
void CMenus::SetCell(uint32_t cell, float a, float b, float u0, float v0, float u1, float v1)
{
    // Four vertices per cell: cell 41 takes vertices 164 to 167. The same number is the draw group
    // AddButton sets, so group and vertices stay in step.
    const uint32_t v = 4 * cell;
    m_pButtonMesh->SetVertex(v + 0, -a, -b, 0.0f, 0xFFFFFFFF, u0, v0, 0, 0, 0, 0);
    m_pButtonMesh->SetVertex(v + 1, a, -b, 0.0f, 0xFFFFFFFF, u1, v0, 0, 0, 0, 0);
    m_pButtonMesh->SetVertex(v + 2, -a, b, 0.0f, 0xFFFFFFFF, u0, v1, 0, 0, 0, 0);
    m_pButtonMesh->SetVertex(v + 3, a, b, 0.0f, 0xFFFFFFFF, u1, v1, 0, 0, 0, 0);
}

// Creates a button of the shared mesh under parent and returns it, or null on failure. Positions
// are in virtual screen units, and the half sizes describe the extents, not the drawn size, which
// comes from the cell.
C3DObjectContainer* CMenus::AddButton(C3DContainer* parent, uint32_t id, C3DTexture* texture, uint32_t cell, float x,
                                      float y, float halfWidth, float halfHeight, uint8_t visible)
{
    C3DEngine* renderer = Renderer();
    C3DObjectContainer* button = renderer ? renderer->CreateObjectContainer(id, 0) : nullptr;
    if (!button)
        return nullptr;
    if (Failed(parent->AddChild(button, visible)))
    {
        // The button has no parent at this point, so nothing else would free it.
        renderer->DeleteContainer(button);
        return nullptr;
    }
    button->SetObject(m_pButtonMesh);
    button->SetGroup(static_cast<int32_t>(cell));
    button->SetTexture(texture);
    Place(button, x, y);
    // With both half sizes 0 no extents are set. That is how a button is shown as a plain picture,
    // for instance the collection button when links are off.
    if (halfWidth > 0.0f || halfHeight > 0.0f)
        button->SetExtents(halfWidth, halfHeight, halfWidth, halfHeight);
    return button;
}

RESULT CMenus::BuildIngameButtons()
{
    C3DEngine* renderer = Renderer();
    const SGameState* gs = State();
    // The bar survives until Unload, so a repeated Load keeps the existing one.
    if (m_pIngameButtons)
        return eOK;
    m_pIngameButtons = renderer->CreateContainer(0, 0);
    if (!m_pIngameButtons)
        return eFAILED;
    const float W = m_pSharedInfos->m_wVirtualWidth, H = m_pSharedInfos->m_wVirtualHeight;
    const bool links = gs && gs->m_bLinks;
    const float n = m_fNormalHalfWidth;
    // The social buttons stack upwards from the collection button. With H = 768, a collection half
    // height of 32 and n = 32, button 28 stands at 714.24 - 96 = 618.24 and button 27 at 522.24.
    const float social = 0.93f * H - 3.0f * m_fCollectionHalfHeight;
    // Button 24 sits in the top right corner, inset by the frame's border: with an item scale of
    // 32 and the default ratios it is 96 * 0.25 = 24 from the right edge and 96 * 0.15 = 14.4 from
    // the top.
    const float corner = 3.0f * m_fItemScale;
    bool ok = AddButton(m_pIngameButtons, 21, m_pCollectionTexture, 39, 0.07f * W, 0.93f * H,
                        links ? m_fCollectionHalfWidth : 0.0f, links ? m_fCollectionHalfHeight : 0.0f, 0);
    // The call stands before "&& ok" so that it is made even after an earlier button failed; the
    // other way round it would be skipped.
    ok = AddButton(m_pIngameButtons, 22, m_pCollectionTexture, 39, 0.5f * W, 0.93f * H, m_fCollectionHalfWidth,
                   m_fCollectionHalfHeight, 0) &&
         ok;
    ok = AddButton(m_pIngameButtons, 23, m_pEditionTexture, 40, W - m_fEditionHalfWidth, m_fEditionHalfHeight, 0.0f,
                   0.0f, 0) &&
         ok;
    ok = AddButton(m_pIngameButtons, 24, m_pNavigationTexture, 38, W - corner * m_fSmallBorderRatioX,
                   corner * m_fSmallBorderRatioY, n, n, 0) &&
         ok;
    ok = AddButton(m_pIngameButtons, 25, m_pPlatformLogo, 42, 0.5f * W, H - m_fLogoHalfHeight, m_fLogoHalfWidth,
                   m_fLogoHalfHeight, 0) &&
         ok;
    ok = AddButton(m_pIngameButtons, 28, m_pSocialTexture, 2, 0.07f * W, social, n, n, 0) && ok;
    ok = AddButton(m_pIngameButtons, 27, m_pSocialTexture, 1, 0.07f * W, social - 3.0f * n, n, n, 0) && ok;
    for (const SGamesButton& b : kGamesButtons)
    {
        const float size = b.m_bSized ? m_fBigHalfWidth : 0.0f;
        ok =
            AddButton(m_pIngameButtons, b.m_dwId, m_pGamesTexture, b.m_dwCell, b.m_fX * W, b.m_fY * H, size, size, 0) &&
            ok;
    }
    m_pIngameButtons->Update();
    return ok ? eOK : eFAILED;
}

RESULT CMenus::Unload()
{
    // The credits must go before the base unloads, because FreeCredits still uses the button mesh,
    // which the base releases.
    FreeCredits();
    ReleaseTexture(m_pNavigationTexture);
    ReleaseTexture(m_pCollectionTexture);
    ReleaseTexture(m_pEditionTexture);
    ReleaseTexture(m_pProfilesTexture);
    ReleaseTexture(m_pModesTexture);
    ReleaseTexture(m_pLanguagesTexture);
    ReleaseTexture(m_pPlatformLogo);
    ReleaseTexture(m_pGamesTexture);
    ReleaseTexture(m_pSocialTexture);
    if (m_pIngameButtons)
    {
        if (C3DEngine* renderer = Renderer())
            renderer->DeleteContainer(m_pIngameButtons);
        m_pIngameButtons = nullptr;
    }
    // The frames and meshes go first: they hold references to these.
    const RESULT result = CMenuDialog::Unload();
    for (C3DTexture*& texture : m_pFrameTextures)
        ReleaseTexture(texture);
    // The base's result is held back until here so that a failure there does not keep the frame
    // textures from being released.
    return result;
}

// ---- Pages ----

void CMenus::AddItem(uint32_t id, uint32_t extraParts, int32_t code, int32_t look)
{
    // An unknown id or a full page drops the item without a report; a page that grows past
    // kMenuPageItemsMax loses its last items.
    if (id >= kMenuTemplateCount || m_dwPageItems >= kMenuPageItemsMax)
        return;
    SMenuItem item = kTemplates.m_Items[id];
    // Extra parts are added to the template's own: mode item 9 has 0x110000 and with 0x880000
    // becomes 0x990000.
    item.m_dwParts |= extraParts;
    // For both code and look, -1 means that the template's value is kept.
    if (code != -1)
        item.m_nCode = code;
    if (look != -1)
        item.m_nLook = look;
    m_PageItems[m_dwPageItems++] = item;
}

// A mode's button on the mode choice, by the current player's record of it.
void CMenus::AddModeButton(uint32_t mode)
{
    // The state is not tested here: GetPageItems, the caller, has already returned when there is
    // none.
    const SGameState* gs = State();
    const uint32_t item = mode == GAME_MODE_NORMAL ? ITEM_NEW_NORMAL : ITEM_NEW_TIMED;
    const SProfileData& record = gs->m_Profiles[mode][std::min<uint32_t>(gs->m_nPlayerSlot, kPlayerSlots - 1)];
    // A mode not started offers a new game. A started one takes the next id and an inner right
    // part (0x80000 plus its size bit 0x800000). A finished one keeps the first id, so its text
    // and picture stay, but answers clicks as 52 or 53; its inner left part has no size bit and so
    // no active area.
    if (!record.m_bStarted)
        AddItem(item);
    else if (!record.m_bFinished)
        AddItem(item + 1, 0x880000);
    else
        AddItem(item, 0x40000 | 0x880000, mode == GAME_MODE_NORMAL ? 52 : 53);
}

// Rebuilds the list from scratch on every call and returns the member array, so the pointer holds
// this page's items only until the next call. Without a game state the list is empty and the count
// 0.
const SMenuItem* CMenus::GetPageItems(uint32_t* count)
{
    m_dwPageItems = 0;
    const SGameState* gs = State();
    const CHiddenObjectsWorld* game = Game();
    if (count)
        *count = 0;
    if (!gs)
        return m_PageItems;
    // The slot is limited to the last one, so that a bad number cannot index past the profiles.
    const uint32_t slot = std::min<uint32_t>(gs->m_nPlayerSlot, kPlayerSlots - 1);
    // Finishing either mode is enough to open the bonus item on the mode choice.
    const auto finished = [gs](uint32_t s) {
        return gs->m_Profiles[GAME_MODE_NORMAL][s].m_bFinished || gs->m_Profiles[GAME_MODE_TIMED][s].m_bFinished;
    };
    switch (m_nCurrentPage)
    {
    case MENU_PAGE_MAIN:
        // The left part has no size bit here: the player's picture is shown beside the button but
        // has no active area of its own.
        AddItem(ITEM_PLAY, 0x10000);
        // When logged in, 0x440000 adds an inner left part with its size bit.
        if (gs->m_bWebScoring)
            AddItem(ITEM_WEB_ACCOUNT, gs->m_bLoggedIn ? 0x440000 : 0);
        AddItem(ITEM_PROFILES);
        AddItem(ITEM_OPTIONS);
        if (gs->m_bMoreGames)
            AddItem(ITEM_MORE_GAMES);
        if (game && (game->m_dwPlatformIndex == PLATFORM_WIN32 || game->m_dwPlatformIndex == 1))
            AddItem(ITEM_QUIT);
        break;
    case MENU_PAGE_INGAME:
        AddItem(ITEM_RESUME);
        AddItem(ITEM_TUTORIAL);
        AddItem(ITEM_OPTIONS);
        if (gs->m_dwMode == GAME_MODE_BONUS)
            AddItem(ITEM_MORE_BONUS);
        AddItem(ITEM_MAIN_MENU);
        break;
    case MENU_PAGE_MODES:
        // The slot item shows the player's name but carries the code of ITEM_PROFILES, so clicking
        // it acts like the profiles button. In 0x230000 both side parts are present and only the
        // right one has its size bit.
        AddItem(ITEM_SLOT + slot, 0x230000, ITEM_PROFILES, MENU_LOOK_NORMAL);
        AddModeButton(GAME_MODE_NORMAL);
        if (gs->m_bTimeAttack)
            AddModeButton(GAME_MODE_TIMED);
        AddItem(ITEM_MORE_BONUS, 0, -1, finished(slot) || gs->m_bDeveloper ? MENU_LOOK_NORMAL : MENU_LOOK_DIMMED);
        break;
    case MENU_PAGE_QUIT:
        AddItem(48);
        AddItem(ITEM_YES);
        AddItem(ITEM_NO);
        break;
    case MENU_PAGE_OPTIONS:
    case MENU_PAGE_INGAME_OPTIONS:
        AddItem(ITEM_MUSIC);
        AddItem(ITEM_SOUND);
        AddItem(ITEM_BRIGHTNESS);
        // The label names the mode to switch to, not the present one: in full screen the item is
        // "windowed".
        AddItem(m_pSharedInfos->m_bFullscreen ? ITEM_WINDOWED : ITEM_FULLSCREEN);
        // Options opened during a game stop here; languages, credits and legal texts belong to the
        // main menu's page only.
        if (m_nCurrentPage == MENU_PAGE_INGAME_OPTIONS)
            break;
        // Entry 12 lies after the twelve language flags and is compared as a number; the item
        // appears only when it is above 1.
        if (const CStringsManager* strings = World()->m_pStringsManager; strings && strings->m_bLanguageFound[12] > 1)
            AddItem(ITEM_LANGUAGES);
        AddItem(ITEM_CREDITS);
        if (gs->m_bLegals)
            AddItem(ITEM_LEGALS);
        break;
    case MENU_PAGE_PLAYERS:
        for (uint32_t s = 0; s < kPlayerSlots; ++s)
        {
            const SProfileData& normal = gs->m_Profiles[GAME_MODE_NORMAL][s];
            const SProfileData& timed = gs->m_Profiles[GAME_MODE_TIMED][s];
            // Parts add up by slot state. The current player with some progress gets 0x110000 |
            // 0x880000 | 0x220000 = 0xBB0000: left, right and inner right, all with an active
            // area.
            uint32_t parts = 0x110000;
            if (normal.m_bStarted || timed.m_bStarted || normal.m_bDateSet || timed.m_bDateSet)
                parts |= 0x880000;
            if (s == slot)
                AddItem(ITEM_SLOT + s, parts | 0x220000, -1, MENU_LOOK_NORMAL);
            else
                AddItem(ITEM_SLOT + s, parts);
        }
        break;
    case MENU_PAGE_RESET_PLAYER:
    case MENU_PAGE_RESET_NORMAL:
    case MENU_PAGE_RESET_TIMED:
    case MENU_PAGE_RESTART_NORMAL:
    case MENU_PAGE_RESTART_TIMED:
        // The text id follows from the page number, 49 for the first of these pages and 53 for the
        // last, so the page constants and the text ids must stay consecutive and in the same
        // order.
        AddItem(49 + static_cast<uint32_t>(m_nCurrentPage - MENU_PAGE_RESET_PLAYER));
        AddItem(ITEM_YES);
        AddItem(ITEM_NO);
        break;
    case MENU_PAGE_MESSAGE:
        AddItem(ITEM_MESSAGE);
        break;
    case MENU_PAGE_PLAYER_NAME:
        AddItem(ITEM_NAME_PROMPT);
        AddItem(ITEM_ENTRY);
        break;
    case MENU_PAGE_WEB_LOGIN:
    case MENU_PAGE_WEB_PASSWORD:
    case MENU_PAGE_WEB_EMAIL:
        // Same rule as for the reset pages: login, password and e-mail take prompts 27, 28 and 29.
        AddItem(27 + static_cast<uint32_t>(m_nCurrentPage - MENU_PAGE_WEB_LOGIN));
        AddItem(ITEM_ENTRY);
        break;
    case MENU_PAGE_WEB_ASK_ACCOUNT:
    case MENU_PAGE_WEB_ASK_SEND:
        AddItem(m_nCurrentPage == MENU_PAGE_WEB_ASK_ACCOUNT ? 54 : 55);
        AddItem(ITEM_CONTINUE);
        AddItem(ITEM_BACK);
        break;
    case MENU_PAGE_LOG_OUT:
        AddItem(56);
        AddItem(ITEM_YES);
        AddItem(ITEM_NO);
        break;
    case MENU_PAGE_WEB_ACCOUNT:
        AddItem(ITEM_ACCOUNT_TEXT, gs->m_bLoggedIn ? 0x880000 : 0);
        if (gs->m_bLinks)
            AddItem(ITEM_WEB_SITE);
        // HasNetwork comes first because it guards the pointers used after it. With nothing left
        // to send the item stays on the page, dimmed, so the layout does not change.
        AddItem(ITEM_SEND_SCORES, 0, -1,
                HasNetwork() && Game()->m_pWebScoring->HasUnsent() ? MENU_LOOK_NORMAL : MENU_LOOK_DIMMED);
        break;
    case MENU_PAGE_WEB_SENDING:
    case MENU_PAGE_WEB_CONNECTING:
        AddItem(ITEM_WEB_WAIT);
        break;
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29: {
        // Indexed by page - 23, because the text ids do not follow the page order: page 24 shows
        // item 25 and page 29 shows item 26.
        constexpr uint32_t kMessages[7] = {20, 25, 21, 22, 23, 24, 26};
        AddItem(kMessages[m_nCurrentPage - 23]);
        break;
    }
    case MENU_PAGE_LANGUAGES: {
        const CStringsManager* strings = World()->m_pStringsManager;
        uint32_t placed = 0;
        // Only found languages advance placed, so the two columns alternate without gaps: the
        // first gets its picture on the left, the second on the right. The language in use has the
        // normal look and the others are grey.
        for (uint32_t language = 0; strings && language < 12; ++language)
            if (strings->m_bLanguageFound[language])
                AddItem(ITEM_LANGUAGE + language, placed++ % 2 ? 0x220000 : 0x110000, -1,
                        language == strings->m_nLanguage ? MENU_LOOK_NORMAL : MENU_LOOK_GREY);
        break;
    }
    default:
        break;
    }
    if (count)
        *count = m_dwPageItems;
    return m_PageItems;
}

// The container argument is not used; the buttons are reached through the base's hide and show
// calls.
void CMenus::GetNavButtons(C3DContainer*)
{
    // Hiding comes first, so a page named in none of the lists below, such as the main page, ends
    // up without navigation buttons.
    HideNavButtons();
    const int32_t p = m_nCurrentPage;
    const bool close = p == 2 || p == 4 || p == 5 || p == 18 || (p >= 20 && p <= 23) || (p >= 25 && p <= 34);
    // The three arguments are previous, next and close. Asking for next together with close brings
    // up the version with text (998), so pages 13 to 16 show that one, while pages 6, 12 and 24
    // show the plain next (997).
    if (close)
        ShowNavButtons(0, 0, 1);
    else if (p == 6 || p == 12 || p == 24)
        ShowNavButtons(0, 1, 0);
    else if (p == 13 || p == 14)
        ShowNavButtons(0, 1, 1);
    else if (p == 15 || p == 16)
        ShowNavButtons(1, 1, 1);
}

// eFAILED is the ordinary answer here, even when a text was written. eOK is returned only for the
// shown text of the entry item, and tells the caller to take it as the start of the entry buffer.
RESULT CMenus::GetItemText(const SMenuItem& item, char16_t* out, uint32_t size, uint8_t sizing)
{
    if (!out || size == 0)
        return eFAILED;
    out[0] = 0;
    SGameState* gs = State();
    const int32_t id = item.m_nId;
    // Texts may be glyph codes of the paged font, so the break character is translated before it
    // is mixed with them.
    const char16_t lineBreak = Symbol(u'|');
    if (gs && id >= ITEM_NEW_NORMAL && id <= 11)
    {
        const uint32_t mode = id < ITEM_NEW_TIMED ? GAME_MODE_NORMAL : GAME_MODE_TIMED;
        SProfileData& record = gs->m_Profiles[mode][std::min<uint32_t>(gs->m_nPlayerSlot, kPlayerSlots - 1)];
        // This refreshes the record's display text, already encoded, so it must run before the
        // line is put together and must not be encoded again.
        FormatPlayTime(record);
        FormatText(out, size, u"%s%c%s", ItemString(id), lineBreak, record.m_szDisplay);
        return eFAILED;
    }
    if (gs && id == ITEM_ACCOUNT_TEXT)
    {
        // Encode works in place, so it is given copies; the login and e-mail in the game state
        // have to stay plain text.
        char16_t login[13], email[33];
        WStrCopy(login, gs->m_szLogin);
        WStrCopy(email, gs->m_szEmail);
        Encode(login);
        Encode(email);
        FormatText(out, size, u"%s%c%s\n%s", ItemString(id), lineBreak, login, email);
        return eFAILED;
    }
    if (gs && id == ITEM_ENTRY)
    {
        const int32_t page = m_nCurrentPage;
        // The shown text starts from the stored login or e-mail. On the name and password pages
        // out is still empty, so typing starts from nothing.
        if (!sizing)
        {
            if (page == MENU_PAGE_WEB_LOGIN)
                WStrCopy(out, size, gs->m_szLogin);
            else if (page == MENU_PAGE_WEB_EMAIL)
                WStrCopy(out, size, gs->m_szEmail);
            Encode(out);
            return eOK;
        }
        const char16_t* set = MenuEntryCharacters(page);
        uint16_t width = 0;
        if (page == MENU_PAGE_WEB_PASSWORD)
        {
            // Close-button x less previous-button x less three normal half widths, at least 0.
            const float room = m_NavPositions[0][0] - m_NavPositions[3][0] - 3.0f * m_fNormalHalfWidth;
            // The password box is limited to the room between the outer buttons: with close at
            // 900, previous at 100 and a half width of 32 that is 800 - 96 = 704. On other pages
            // the width stays 0, no limit.
            width = FloatToIntClamp<uint16_t>(std::max(0.0f, room));
        }
        // Sized by the widest characters allowed, one more than the limit (13, or 33 for an
        // e-mail), so the box does not have to grow while the player types.
        FillWithWidest(out, size, MenuEntryMaxLength(page) + 1, set ? set : kNameSet.m_Set, width);
        return eFAILED;
    }
    // A slot without a name falls through to its template string below.
    if (gs && id >= ITEM_SLOT && id <= 45 && gs->m_szPlayerNames[id - ITEM_SLOT][0])
    {
        WStrCopy(out, size, gs->m_szPlayerNames[id - ITEM_SLOT]);
        Encode(out);
        return eFAILED;
    }
    WStrCopy(out, size, ItemString(id));
    return eFAILED;
}

uint16_t CMenus::GetItemWidth(const SMenuItem& item)
{
    const int32_t id = item.m_nId;
    if (id != 27 && id != 28 && id != 29 && id != ITEM_ENTRY && id != ITEM_NAME_PROMPT)
        return CMenuDialog::GetItemWidth(item);
    // The box is centred, so the nearer of the two outer buttons decides. With a width of 1024,
    // buttons at 64 and 960 and a half width of 32, it is 2 * 448 - 192 = 704; a negative result
    // becomes 0.
    const float half = m_pSharedInfos->m_wVirtualWidth * 0.5f;
    const float width =
        2.0f * std::min(half - m_NavPositions[3][0], m_NavPositions[0][0] - half) - 6.0f * m_fNormalHalfWidth;
    return FloatToIntClamp<uint16_t>(std::max(0.0f, width));
}

uint16_t CMenus::GetItemLines(const SMenuItem& item)
{
    const int32_t id = item.m_nId;
    // Prompts and the entry box keep room for two lines even when their text fits on one.
    return id == 27 || id == 28 || id == 29 || id == ITEM_ENTRY || id == ITEM_NAME_PROMPT ? 2 : 1;
}

float CMenus::GetItemScale()
{
    return m_nCurrentPage == MENU_PAGE_MAIN ? 0.6f : 0.5f;
}

D3DVECTOR CMenus::GetItemOffset(int32_t icon)
{
    // The templates have icon 0 and AddItem leaves it alone, so the items of these pages take the
    // default, no offset.
    switch (icon)
    {
    case 1:
        return {0.0f, 8.0f, 0.0f};
    case 2:
        return {-8.0f, 8.0f, 0.0f};
    case 3:
        return {8.0f, 8.0f, 0.0f};
    default:
        return {0.0f, 0.0f, 0.0f};
    }
}

// Volumes are passed on as they are, and the brightness level is brought from 0 to 255 down to 0
// to 1, so 51 gives 0.2. A missing audio engine or manager gives -1.
float CMenus::GetSliderValue(const SMenuItem& item)
{
    const CManagedWorld* world = World();
    if (!world)
        return -1.0f;
    switch (item.m_nId)
    {
    case ITEM_MUSIC:
        return world->m_pAudioEngine && world->m_pMusicManager ? world->m_pMusicManager->m_fVolume : -1.0f;
    case ITEM_SOUND:
        return world->m_pAudioEngine && world->m_pSoundsManager ? world->m_pSoundsManager->m_fVolume : -1.0f;
    case ITEM_BRIGHTNESS:
        return world->m_pBrightnessManager ? static_cast<float>(world->m_pBrightnessManager->m_wLevel) / 255.0f : -1.0f;
    default:
        return -1.0f;
    }
}

// Chooses texture and cell by part, page and item together, since the same item shows different
// pictures on different pages. A combination with no picture leaves the element untouched.
void CMenus::CreateItemButton(uint32_t part, const SMenuItem& item, C3DObjectContainer* element)
{
    const SGameState* gs = State();
    const int32_t id = item.m_nId, page = m_nCurrentPage;
    // Limited to 2 because the profile pictures of the three slots are cells 1 to 3; a higher slot
    // would reach cell 4, which the right parts use.
    const int32_t slot = gs ? std::min<int32_t>(gs->m_nPlayerSlot, 2) : 0;
    C3DTexture* texture = nullptr;
    int32_t cell = -1;
    // Cells follow from the ids: on the players page slot item 43 gives cell 1 and 45 gives cell
    // 3; on the languages page 62 gives cell 5 and 73 gives cell 16.
    if (part == MENU_PART_LEFT && page == MENU_PAGE_MAIN && id == ITEM_PLAY)
        texture = m_pProfilesTexture, cell = slot + 1;
    else if (part == MENU_PART_LEFT && page == MENU_PAGE_MODES && (id == 8 || id == 9))
        texture = m_pModesTexture, cell = 2;
    else if (part == MENU_PART_LEFT && page == MENU_PAGE_MODES && (id == 10 || id == 11))
        texture = m_pModesTexture, cell = 1;
    else if (part == MENU_PART_LEFT && page == MENU_PAGE_MODES && id >= ITEM_SLOT && id <= 45)
        texture = m_pProfilesTexture, cell = slot + 1;
    else if (part == MENU_PART_LEFT && page == MENU_PAGE_PLAYERS && id >= ITEM_SLOT && id <= 45)
        texture = m_pProfilesTexture, cell = id - 42;
    else if ((part == MENU_PART_LEFT || part == MENU_PART_RIGHT) && page == MENU_PAGE_LANGUAGES && id >= 62 && id <= 73)
        texture = m_pLanguagesTexture, cell = id - 57;
    else if (part == MENU_PART_RIGHT && (page == MENU_PAGE_MODES || page == MENU_PAGE_PLAYERS))
        texture = m_pProfilesTexture, cell = 4;
    else if (part == MENU_PART_INNER_LEFT)
        texture = m_pNavigationTexture, cell = 37;
    else if (part == MENU_PART_INNER_RIGHT)
        texture = m_pNavigationTexture, cell = 38;
    if (cell < 0)
        return;
    element->SetObject(m_pButtonMesh);
    element->SetGroup(cell);
    element->SetTexture(texture);
}

void CMenus::GetNavButtonObject(uint32_t id, C3DObjectContainer* element)
{
    element->SetObject(m_pButtonMesh);
    // Both next buttons, 997 and 998, share cell 2.
    element->SetGroup(id == MENU_NAV_PREVIOUS ? 3 : id == MENU_NAV_CLOSE ? 1 : 2);
    element->SetTexture(m_pNavigationTexture);
}

void CMenus::FormatEntry(const char16_t* entry, char16_t* out, uint32_t capacity)
{
    if (m_nCurrentPage != MENU_PAGE_WEB_PASSWORD)
    {
        CMenuDialog::FormatEntry(entry, out, capacity);
        return;
    }
    // The password shows as one star per character.
    char16_t star[2] = {u'*', 0};
    // The star is encoded once and then repeated, since what is shown must be in the font's own
    // codes.
    Encode(star);
    // One unit is kept for the terminator: capacity 4 shows at most three stars. With capacity 0
    // nothing is written at all.
    const size_t length = std::min<size_t>(WStrLen(entry), capacity ? capacity - 1 : 0);
    for (size_t i = 0; i < length; ++i)
        out[i] = star[0];
    if (capacity)
        out[length] = 0;
}

// Writes the record's display text, so it changes the profile it is given; the result is already
// encoded for the font.
void CMenus::FormatPlayTime(SProfileData& record)
{
    // A game under way shows its running time, any other record its best time.
    const SLevelTime& time = record.m_bStarted ? record.m_PlayTime : record.m_BestTime;
    int32_t hours = 0, minutes = 0, seconds = 0;
    // The negated comparisons also catch a value that is not a number, which would pass a plain
    // ">=" test. Such a record shows (00:00:00).
    const bool none = time.m_nHours == kNoTimeUnits || time.m_nMinutes == kNoTimeUnits ||
                      !(time.m_fTicks < kNoTimeTicks) || !(time.m_fTicks >= 0.0f);
    if (!none)
    {
        hours = time.m_nHours;
        minutes = time.m_nMinutes;
        // Thirty ticks make a second, and a running game counts one second more. For example 1 h
        // 59 min and 1800 ticks in a started game give 61 seconds, which carry to (02:00:01).
        seconds = FloatToIntClamp<int32_t>(time.m_fTicks / 30.0f) + (record.m_bStarted ? 1 : 0);
        // A time read from a file may hold more than its units allow: every whole minute and hour carries.
        minutes += seconds / 60;
        seconds %= 60;
        hours += minutes / 60;
        minutes %= 60;
    }
    FormatText(record.m_szDisplay, u"(%02d:%02d:%02d)", hours, minutes, seconds);
    Encode(record.m_szDisplay);
}

// ---- The in-game button bar ----

void CMenus::HideIngameButtons()
{
    if (!m_pIngameButtons)
        return;
    CList& buttons = m_pIngameButtons->GetChildren();
    // The list keeps the position of the walk itself, so a loop body must not start another walk
    // over the same children.
    for (uintptr_t v = buttons.GetFirst(); v; v = buttons.GetNext())
        reinterpret_cast<C3DContainer*>(v)->SetVisible(0);
}

// Only turns buttons on; those shown earlier stay visible until HideIngameButtons is called. A
// code that matches no button is ignored.
void CMenus::ShowIngameButtonList(const uint32_t* codes, uint32_t count)
{
    if (!m_pIngameButtons || !codes)
        return;
    CList& buttons = m_pIngameButtons->GetChildren();
    for (uint32_t i = 0; i < count; ++i)
        for (uintptr_t v = buttons.GetFirst(); v; v = buttons.GetNext())
        {
            auto* button = reinterpret_cast<C3DContainer*>(v);
            if (button->GetId() == codes[i])
                button->SetVisible(1);
        }
}

void CMenus::ShowIngameButtons(uint32_t flags)
{
    const SGameState* gs = State();
    // At most six codes are added below, because 21 and 22 exclude each other, so eight places are
    // enough.
    uint32_t codes[8];
    uint32_t n = 0;
    // During text entry the collection, edition and social buttons are left out; 24 and 25 are
    // shown regardless.
    if (!m_pActiveText)
    {
        // Both buttons show the same picture, in the corner and in the middle, so bit 0x1 wins
        // when both bits are set.
        if (flags & 0x1)
            codes[n++] = 21;
        else if (flags & 0x2)
            codes[n++] = 22;
        if (flags & 0x4)
            codes[n++] = 23;
        if (m_nCurrentPage == MENU_PAGE_MAIN && gs && gs->m_bLinks)
        {
            if ((flags & 0x40) && gs->m_bFacebook)
                codes[n++] = 27;
            if ((flags & 0x80) && gs->m_bTwitter)
                codes[n++] = 28;
        }
    }
    if (flags & 0x8)
        codes[n++] = 24;
    if (flags & 0x10)
        codes[n++] = 25;
    ShowIngameButtonList(codes, n);
}

void CMenus::UpdateIngameButtons()
{
    if (m_pIngameButtons)
        m_pIngameButtons->Update();
}

void CMenus::RenderIngameButtons()
{
    if (m_pIngameButtons)
        m_pIngameButtons->Render(0);
}

uint32_t CMenus::GetIngameButtonHit()
{
    C3DContainer* hit = GetClickedElement(m_pSharedInfos, m_pIngameButtons);
    // The container itself may be the element hit. It was created with id 0, which is also a
    // mini-game button's id, so it has to be told apart by its pointer.
    return hit && hit != m_pIngameButtons ? hit->GetId() : MENU_INGAME_NONE;
}

RESULT CMenus::LoadGamesButtonTexture()
{
    if (!m_pGamesTexture)
        return eFAILED;
    // A picture already loaded is kept, so the call may be repeated before each mini-game.
    if (m_pGamesTexture->IsCreated())
        return eOK;
    return AutoLoadTextureFromParam(RES__PACKER, m_pGamesTexture, u"MENU_DIALOG", u"BUTTONS_GAMES_TEXTURE_FILE_NAME",
                                    u"buttons.games.png", m_pSharedInfos->m_pGameParam, m_pSharedInfos);
}

// Only the picture is released. The texture object stays, because the bar's buttons point to it
// and a later load fills it again; Unload deletes it.
void CMenus::FreeGamesButtonTexture()
{
    if (m_pGamesTexture)
        m_pGamesTexture->Release();
}

// ---- The credits ----

RESULT CMenus::LoadCredits()
{
    // The container also serves as the sign that the credits are built, which is why the failure
    // paths below leave it null.
    if (m_pCredits)
        return eOK;
    C3DEngine* renderer = Renderer();
    CManagedWorld* world = World();
    SGameState* gs = State();
    if (!renderer || !world || !gs)
        return eFAILED;
    const char16_t* const logos[3][2] = {
        {u"LOGO_EDITOR_TEXTURE_FILE_NAME", u"logo_editor.png"},
        {u"LOGO_GRAPH_TEXTURE_FILE_NAME", u"logo_graph.png"},
        {u"LOGO_DEV_TEXTURE_FILE_NAME", u"logo_dev.png"},
    };
    // A logo that fails to load gives back those loaded before it, so the next call starts clean.
    for (uint32_t i = 0; i < 3; ++i)
        if (!(m_pCreditsLogos[i] = LoadPackerTexture(u"LOGOS_CREDITS", logos[i][0], logos[i][1])))
        {
            FreeCredits();
            return eFAILED;
        }
    m_pCredits = renderer->CreateContainer(0, 0);
    if (!m_pCredits)
    {
        FreeCredits();
        return eFAILED;
    }
    const float W = m_pSharedInfos->m_wVirtualWidth, H = m_pSharedInfos->m_wVirtualHeight;
    // Without links the logos get no extents and are pictures only.
    const float size = gs->m_bLinks ? m_fCreditsHalfSize : 0.0f;
    const struct
    {
        uint32_t m_dwId;
        uint32_t m_dwLogo;
        // The columns are button id, logo index and height as a fraction of the screen: the second
        // logo stands at the bottom and the third in the middle.
        float m_fY;
    } buttons[3] = {{6, 0, 0.175f}, {7, 1, 0.825f}, {8, 2, 0.5f}};
    for (const auto& b : buttons)
        AddButton(m_pCredits, b.m_dwId, m_pCreditsLogos[b.m_dwLogo], 41, 0.15f * W, b.m_fY * H, size, size, 1);

    // The version line.
    if (C3DCallbackContainer* version = renderer->CreateCallbackContainer(0, 0))
    {
        // The version line is optional: when it cannot be attached it is deleted and the credits
        // still count as loaded.
        if (Failed(m_pCredits->AddChild(version, 1)))
            renderer->DeleteContainer(version);
        else
        {
            const float gameWidth = static_cast<float>(world->m_GameFontSize[0]);
            const float gameHeight = static_cast<float>(world->m_GameFontSize[1]);
            // Placed in the bottom left corner by the game font's size: a font of 16 by 32 puts it
            // at x = 8 and 24 above the bottom edge.
            Place(version, gameWidth * 0.5f, H - gameHeight * 0.75f);
            version->SetCallback(m_pfTextCallback);
            version->SetUserData(m_TextUserData);
            version->SetScale(0.6f * MenuTextWidth(), 0.6f * MenuTextHeight());
            version->SetTextFlags(0);
            const SModuleDescriptor* renderer3D = m_pSharedInfos->m_Modules[MODULE_3D].m_pDescriptor;
            char16_t text[128];
            // The second number is padded to three digits, so 2 and 50 read "v 2,050". The system
            // language is in hexadecimal, 0x409 for US English.
            FormatText(text, u"v %d,%03d [%d] (0x%x) %s%s", 2, 50, gs->m_dwConstructionNumber,
                       static_cast<uint32_t>(GetSystemDefaultLangID()),
                       renderer3D && renderer3D->m_szShortName ? renderer3D->m_szShortName : u"", u"");
            Encode(text);
            version->SetText(text);
        }
    }
    m_pCredits->Update();
    return eOK;
}

// Copes with half-built credits, since LoadCredits calls it on its own failures, and does nothing
// when there are none.
void CMenus::FreeCredits()
{
    // The logos' cell lets go of the last one drawn, so their pictures go now.
    if (m_pButtonMesh && m_pCredits)
        m_pButtonMesh->ReleaseGroupTexture(41, 0);
    for (C3DTexture*& logo : m_pCreditsLogos)
        ReleaseTexture(logo);
    if (m_pCredits)
    {
        if (C3DEngine* renderer = Renderer())
            renderer->DeleteContainer(m_pCredits);
        m_pCredits = nullptr;
    }
}

uint32_t CMenus::GetCreditsHit()
{
    if (!m_pCredits)
        return MENU_CREDITS_NONE;
    // The elements are updated here because the hit test needs their current state and the credits
    // have no update call of their own.
    m_pCredits->Update();
    C3DContainer* hit = GetClickedElement(m_pSharedInfos, m_pCredits);
    return hit && hit != m_pCredits ? hit->GetId() : MENU_CREDITS_NONE;
}

void CMenus::RenderCredits()
{
    if (m_pCredits)
        m_pCredits->Render(0);
}
