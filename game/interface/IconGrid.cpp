/*
 * Lays out items as pages of icons with titles and tells which one was clicked. Init makes the
 * grid object and the root container; the picture must be loaded and the titles measured before
 * Layout, which sizes the slots from both. Layout writes one textured quad per item, then builds a
 * tree of root, pages, cells and, in each cell, a shadow, an icon and a title. An item's index is
 * its quad's group and its cell's id alike, which is how ClickedItem gets from a hit back to an
 * item. ShowPage and TurnPage only switch which page is visible, and Free undoes everything.
 */
#include "game/interface/IconGrid.h"

#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/3d/CallbackContainer.h"
#include "engine/3d/Container.h"
#include "engine/3d/ObjectContainer.h"
#include "engine/core/Languages.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Stream.h"
#include "engine/media/PopupText.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/HiddenObjectsWorld.h"
#include "game/interface/ClickRule.h"
#include "game/interface/IndexedStrings.h"
#include "game/interface/Menus.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr uint32_t kGridCreationFlags = 0x28010; // screen vertices with one coordinate set, 16-bit indices
constexpr uint32_t kGridRenderFlags = 0x20C29;   // alpha blending, texture stage 0, colour factor
constexpr uint32_t kPictureKindFlags = 1;        // shared
constexpr uint32_t kPictureTextureFlags = 82;
constexpr int32_t kTriangleStrip = 0;
constexpr int32_t kCullCounterClockwise = 1;
constexpr uint32_t kShadowColor = 0x7F000000;
constexpr uint16_t kTitleFlags = TEXT_SCREEN_CENTER_X | TEXT_SHADOW; // 260
constexpr float kTitleScale = 0.75f;
// The id of an item's shadow, icon and title: never an item's, so an item is found by its index.
constexpr uint32_t kPartId = CONTAINER_ID_MASK;

void Place(C3DContainer* element, float x, float y)
{
    // The old matrix is cleared first, so the position is the element's whole transform relative
    // to its parent.
    element->Identity();
    const float position[3] = {x, y, 0.0f};
    element->SetPosition(position);
}

// A child of parent made by make, or null (nothing left behind) when it cannot be made or attached.
template <class T, class FMake> T* AddChild(C3DEngine* renderer, C3DContainer* parent, FMake make)
{
    T* child = make();
    if (!child)
        return nullptr;
    if (Failed(parent->AddChild(child, 1)))
    {
        // A child that was not attached is in no tree, so it is deleted here or it would be lost
        // to the caller.
        renderer->DeleteContainer(child);
        return nullptr;
    }
    return child;
}
} // namespace

bool ComputeIconGridLayout(const SIconGridMetrics& m, uint32_t shown, SIconGridLayout& out)
{
    // Starting from defaults means that a false return never shows an earlier layout's page count.
    out = SIconGridLayout{};
    if (m.m_dwColumns == 0 || m.m_dwRows == 0)
        return false;
    // A 512 x 256 picture of 4 columns and 2 rows has cells of half size 64 x 64. With a title of
    // 100 x 20 and a text height of 32, a slot is 1.25 * max(128, 100) = 160 wide and 1.1 * (12 +
    // 128 + 20) = 176 high.
    out.m_fCellHalfWidth = m.m_fPictureWidth / (2.0f * static_cast<float>(m.m_dwColumns));
    out.m_fCellHalfHeight = m.m_fPictureHeight / (2.0f * static_cast<float>(m.m_dwRows));
    out.m_fSlotWidth = 1.25f * std::max(2.0f * out.m_fCellHalfWidth, m.m_fTitleWidth);
    out.m_fSlotHeight = 1.1f * (0.375f * m.m_fTextHeight + 2.0f * out.m_fCellHalfHeight + m.m_fTitleHeight);
    // A missing picture with no titles would give slots of size 0; those, and sizes that are not
    // finite, must not reach the divisions below.
    if (!(out.m_fSlotWidth > 0.0f) || !(out.m_fSlotHeight > 0.0f) || !std::isfinite(out.m_fSlotWidth) ||
        !std::isfinite(out.m_fSlotHeight))
        return false;
    const double band = m.m_fNavigationBand;
    // On an 800 x 600 screen with a band of 36, slots of 160 x 176 give 800 / 160 = 5 across and
    // (600 - 72) / 176 = 3 down, 15 a page.
    out.m_dwAcross = FloatToIntClamp<uint32_t>(double(m.m_fScreenWidth) / out.m_fSlotWidth);
    out.m_dwDown = FloatToIntClamp<uint32_t>((double(m.m_fScreenHeight) - 2.0 * band) / out.m_fSlotHeight);
    // Multiplied in 64 bits, so two large counts cannot wrap round to a small page.
    const uint64_t perPage = uint64_t(out.m_dwAcross) * out.m_dwDown;
    if (perPage < 1)
        return false;
    out.m_dwPerPage = static_cast<uint32_t>(std::min<uint64_t>(perPage, UINT32_MAX));
    // Rounded up: 32 shown items at 15 a page need 3 pages, and none shown need 0.
    out.m_dwPageCount = static_cast<uint32_t>((uint64_t(shown) + out.m_dwPerPage - 1) / out.m_dwPerPage);
    // The page's origin is the centre of its first slot: (800 - 4 * 160) / 2 = 80 across and (600
    // - 2 * 176) / 2 - 36 = 88 down. Moving up by a band makes the three rows span 0 to 528 and
    // leaves both bands' height at the bottom. Both counts are at least 1 here, so the
    // subtractions do not wrap.
    out.m_fPageX = (m.m_fScreenWidth - static_cast<float>(out.m_dwAcross - 1) * out.m_fSlotWidth) / 2.0f;
    out.m_fPageY =
        (m.m_fScreenHeight - static_cast<float>(out.m_dwDown - 1) * out.m_fSlotHeight) / 2.0f - m.m_fNavigationBand;
    return true;
}

CIconGrid::CIconGrid(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
}

CIconGrid::~CIconGrid()
{
    // What the renderer lists (the containers, the grid object, the popup's text) it releases itself.
    delete m_pPopup;
    delete m_pStrings;
}

RESULT CIconGrid::Unload()
{
    Free();
    return eOK;
}

void CIconGrid::Free()
{
    C3DEngine* renderer = Renderer();
    // The root goes before the grid object because the icons below it draw from that object.
    if (m_pRoot && renderer)
        renderer->DeleteContainer(m_pRoot);
    m_pRoot = nullptr;
    if (m_pGrid && renderer)
        renderer->DeleteObject(m_pGrid);
    m_pGrid = nullptr;
    if (m_pPopup)
    {
        // The renderer can live on after this, so the popup gives up its text through Unload
        // before it is deleted; the destructor leaves that to the renderer.
        m_pPopup->Unload();
        delete m_pPopup;
        m_pPopup = nullptr;
    }
    delete m_pStrings;
    m_pStrings = nullptr;
    m_dwItemCount = 0;
    m_dwCurrentPage = 0;
    m_dwPageCount = 0;
    // MeasureTitle only ever raises these, so without the reset a later load would keep the old
    // titles' size.
    m_fTitleWidth = m_fTitleHeight = 0.0f;
    m_Layout = SIconGridLayout{};
}

CHiddenObjectsWorld* CIconGrid::Game() const
{
    return GameWorld(m_pSharedInfos);
}

C3DEngine* CIconGrid::Renderer() const
{
    const CHiddenObjectsWorld* game = Game();
    return game ? game->m_p3DEngine : nullptr;
}

// MeasureTitle and FillPage both take their scale from here and from TitleScaleY, so that titles
// are drawn at the size they were measured.
float CIconGrid::TitleScaleX() const
{
    const CHiddenObjectsWorld* game = Game();
    return game ? kTitleScale * static_cast<float>(game->m_GameFontSize[0]) : 0.0f;
}

float CIconGrid::TitleScaleY() const
{
    const CHiddenObjectsWorld* game = Game();
    return game ? kTitleScale * static_cast<float>(game->m_GameFontSize[1]) : 0.0f;
}

bool CIconGrid::ReadStrings(uint32_t language, const char16_t* part, const char16_t* missing)
{
    CHiddenObjectsWorld* game = Game();
    if (!game)
        return false;
    // The list is made on the first call, and later calls read into the same one.
    if (!m_pStrings)
        m_pStrings = new (std::nothrow) CIndexedStrings(m_pSharedInfos);
    if (!m_pStrings)
        return false;
    const char16_t* code = LanguageCode(language);
    // A language without a code has nothing to read, which counts as success.
    if (!code)
        return true;
    char16_t file[kMaxPathChars], path[kMaxPathChars];
    // With code "en" and part "_x" this gives "_strings.en_x.utf8.ucs2.raw", or the indexed
    // variant when the charset font is used.
    FormatText(file, u"_strings.%s%s%s", code, part,
               game->m_nFontType == FONT_TYPE_CHARSET ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw");
    CStream* stream =
        MakeResourcePath(*game, u"strings/", file, path) ? game->OpenResource(path, RESOURCE_SEARCH_ANY) : nullptr;
    if (!stream)
    {
        // The caller's message takes the path as its argument; passing null for it makes an absent
        // file a silent failure.
        if (missing)
            LogMessage(m_pSharedInfos->m_szLogPath, 0, missing, path);
        return false;
    }
    const RESULT read = m_pStrings->Read(stream);
    // Closed before the result is looked at, so a failed read closes the stream too.
    CloseStream(stream);
    return Succeeded(read);
}

void CIconGrid::TakeTitle(int32_t index, char16_t* title) const
{
    // The title buffer must hold 260 characters. Without a string list the title is empty.
    WStrCopy(title, 260, m_pStrings ? m_pStrings->Get(index) : u"");
    const CHiddenObjectsWorld* game = Game();
    // The bar stands for a line break in titles. It is looked up in the strings manager's symbol
    // table, since the text may hold that table's code instead of the plain character. One
    // character replaces another, so the length stays the same.
    const char16_t line = game && game->m_pStringsManager ? game->m_pStringsManager->m_Symbols[u'|'] : u'|';
    for (char16_t* c = title; *c; ++c)
        if (*c == line)
            *c = u'\n';
}

void CIconGrid::MeasureTitle(const char16_t* title)
{
    const CHiddenObjectsWorld* game = Game();
    if (!game || !game->m_pFont)
        return;
    const D3DVECTOR size = game->m_pFont->MeasureText(title, TitleScaleX(), TitleScaleY());
    // Width and height grow apart from each other: titles of 90 x 20 and 120 x 18 leave 120 x 20,
    // so one slot size fits every measured title.
    m_fTitleWidth = std::max(m_fTitleWidth, size.x);
    m_fTitleHeight = std::max(m_fTitleHeight, size.y);
}

RESULT CIconGrid::Init(uint32_t count)
{
    CHiddenObjectsWorld* game = Game();
    C3DEngine* renderer = Renderer();
    if (!game || !renderer || count == 0)
        return eFAILED;
    // The fields are overwritten without a look at their old values, so Free has to come before a
    // second Init. After a failure the parts already made stay in their fields for Free.
    m_pPopup = new (std::nothrow) CPopupText(m_pSharedInfos, game->PopupHost());
    if (!m_pPopup || Failed(m_pPopup->Init(static_cast<float>(game->m_GameFontSize[0]),
                                           static_cast<float>(game->m_GameFontSize[1]))))
        return eFAILED;
    m_pGrid = renderer->CreateObject(kGridCreationFlags, kGridRenderFlags);
    // Each item takes one group, four vertices and four indices: 3 items need 3, 12 and 12. The
    // item count must not exceed this count when Layout writes the quads.
    if (!m_pGrid || Failed(m_pGrid->Create(count, 4 * count, 4 * count)))
        return eFAILED;
    m_pRoot = renderer->CreateContainer(0, 0);
    return m_pRoot ? eOK : eFAILED;
}

RESULT CIconGrid::LoadPicture(const char16_t* section, const char16_t* keyPrefix, const char16_t* defaultName)
{
    CHiddenObjectsWorld* game = Game();
    if (!game || !m_pGrid)
        return eFAILED;
    // The key is the prefix followed by the platform's name, so each platform can name its own
    // picture; an index out of range leaves the prefix alone.
    const char16_t* platform =
        game->m_dwPlatformIndex < kPlatformKindCount ? g_PlatformKinds[game->m_dwPlatformIndex].m_szUpperName : u"";
    char16_t key[64];
    FormatText(key, u"%s%s", keyPrefix, platform);
    return AutoLoad3DObjectTextureFromParam(game->ResourceKind(), m_pGrid, kPictureKindFlags, kPictureTextureFlags, 0,
                                            section, key, defaultName, m_pSharedInfos->m_pGameParam, m_pSharedInfos);
}

RESULT CIconGrid::Layout(uint32_t shown, uint32_t columns, uint32_t rows)
{
    CHiddenObjectsWorld* game = Game();
    C3DEngine* renderer = Renderer();
    if (!game || !renderer || !m_pGrid || !m_pRoot)
        return eFAILED;
    // The cell size comes from the loaded texture. Without one it is 0 and the slots are sized by
    // the text alone.
    const C3DTexture* picture = m_pGrid->GetGroupTexture(0, 0);
    const CMenus* menus = game->m_pMenus;
    const float height = static_cast<float>(m_pSharedInfos->m_wVirtualHeight);
    SIconGridMetrics metrics = {};
    metrics.m_fPictureWidth = picture ? static_cast<float>(picture->GetWidth()) : 0.0f;
    metrics.m_fPictureHeight = picture ? static_cast<float>(picture->GetHeight()) : 0.0f;
    metrics.m_dwColumns = columns;
    metrics.m_dwRows = rows;
    metrics.m_fTitleWidth = m_fTitleWidth;
    metrics.m_fTitleHeight = m_fTitleHeight;
    metrics.m_fTextHeight = static_cast<float>(game->m_GameFontSize[1]);
    metrics.m_fScreenWidth = static_cast<float>(m_pSharedInfos->m_wVirtualWidth);
    metrics.m_fScreenHeight = height;
    // The band is what lies below the navigation row's y: a row at 564 on a height of 600 gives
    // 36. Without menus nothing is kept free.
    metrics.m_fNavigationBand = menus ? height - menus->GetNavRowY() : 0.0f;
    SIconGridLayout layout;
    if (!ComputeIconGridLayout(metrics, shown, layout))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0,
                   u"# CIconGrid::Layout failed! no icon fits on a page of the screen !!!\n");
        return eFAILED;
    }

    // The quads: item k's cell, a square centred on the origin.
    if (Failed(m_pGrid->Lock()))
        return eFAILED;
    const float cw = layout.m_fCellHalfWidth, ch = layout.m_fCellHalfHeight;
    // Disabled items get a quad too, so that group k stays item k whichever items are shown.
    for (uint32_t k = 0; k < m_dwItemCount; ++k)
    {
        // An item that is not there falls back to the picture's first cell, so its quad still
        // holds valid values.
        const SIconGridItem* item = GetItem(k);
        const float col = item ? static_cast<float>(item->m_nColumn) : 0.0f;
        const float row = item ? static_cast<float>(item->m_nRow) : 0.0f;
        // Column 1 of 4 spans u from 0.25 to 0.5. The division is done in floats because the
        // column already is one.
        const float u0 = col / columns, u1 = (col + 1.0f) / columns;
        const float v0 = row / rows, v1 = (row + 1.0f) / rows;
        const uint32_t v = 4 * k;
        // Top left, top right, bottom left, bottom right: the zigzag order in which a strip makes
        // two triangles of four vertices.
        m_pGrid->SetVertex(v + 0, -cw, -ch, 0.0f, 0xFFFFFFFF, u0, v0, 0, 0, 0, 0);
        m_pGrid->SetVertex(v + 1, cw, -ch, 0.0f, 0xFFFFFFFF, u1, v0, 0, 0, 0, 0);
        m_pGrid->SetVertex(v + 2, -cw, ch, 0.0f, 0xFFFFFFFF, u0, v1, 0, 0, 0, 0);
        m_pGrid->SetVertex(v + 3, cw, ch, 0.0f, 0xFFFFFFFF, u1, v1, 0, 0, 0, 0);
        m_pGrid->SetPrimitiveGroup(k, static_cast<int32_t>(v), 4, static_cast<int32_t>(v), 4, 2, kTriangleStrip,
                                   kCullCounterClockwise, -1);
        m_pGrid->FillIndexRange(v, 4);
    }
    m_pGrid->Unlock(1);

    // The pages, each filled with the next shown items in reading order.
    renderer->DetachContainerChildren(m_pRoot);
    // Counts items, not slots, and runs on from page to page: FillPage moves it past the items it
    // used or skipped.
    uint32_t next = 0;
    for (uint32_t g = 0; g < layout.m_dwPageCount; ++g)
    {
        C3DContainer* page = AddChild<C3DContainer>(renderer, m_pRoot, [&] {
            // Page ids start at the item count, so ClickedItem does not take a page for an item:
            // 10 items give pages 10, 20 and 30.
            return renderer->CreateContainer(((g + 1) * m_dwItemCount) & CONTAINER_ID_MASK, 0);
        });
        if (!page)
            return eFAILED;
        Place(page, layout.m_fPageX, layout.m_fPageY);
        // The last page gets the rest: 32 shown at 15 a page make 15, 15 and 2.
        if (Failed(FillPage(page, next, std::min(shown - g * layout.m_dwPerPage, layout.m_dwPerPage), layout)))
            return eFAILED;
    }
    // Stored only once all pages are built, so a failure before this point keeps the former layout
    // and page count.
    m_Layout = layout;
    m_dwPageCount = layout.m_dwPageCount;
    // A new layout stays on the current page when it still exists; page 4 of what are now 3 pages
    // becomes page 2, the last.
    ShowPage(std::min(m_dwCurrentPage, m_dwPageCount ? m_dwPageCount - 1 : 0));
    return eOK;
}

RESULT CIconGrid::FillPage(C3DContainer* page, uint32_t& next, uint32_t count, const SIconGridLayout& layout)
{
    CHiddenObjectsWorld* game = Game();
    C3DEngine* renderer = Renderer();
    const float sw = layout.m_fSlotWidth, sh = layout.m_fSlotHeight, th = m_fTitleHeight;
    const float cw = layout.m_fCellHalfWidth, ch = layout.m_fCellHalfHeight;
    const float width = static_cast<float>(m_pSharedInfos->m_wVirtualWidth);
    // Only an enabled item uses up a slot, while next moves on for each item. With item 1 disabled
    // and a count of 2, items 0 and 2 fill the slots and next ends at 3, where the following page
    // starts.
    for (uint32_t slot = 0; slot < count && next < m_dwItemCount; ++next)
    {
        SIconGridItem* item = GetItem(next);
        if (!item || !item->m_bEnabled)
            continue;
        const uint32_t index = next;
        C3DContainer* cell =
            AddChild<C3DContainer>(renderer, page, [&] { return renderer->CreateContainer(index, 0); });
        if (!cell)
            return eFAILED;
        // Slots fill row by row: slot 7 with 5 across is column 2, row 1. Raising the cell by half
        // a title height centres the icon and the title below it as a pair.
        Place(cell, static_cast<float>(slot % layout.m_dwAcross) * sw,
              static_cast<float>(slot / layout.m_dwAcross) * sh - th / 2.0f);
        // Half a slot less half a title height on each side, 70 x 78 for a slot of 160 x 176 and a
        // title height of 20, which leaves a gap between neighbouring cells.
        cell->SetExtents(sw / 2.0f - th / 2.0f, sh / 2.0f - th / 2.0f, sw / 2.0f - th / 2.0f, sh / 2.0f - th / 2.0f);

        // Both draw the same group. The shadow is added first so that the icon comes over it, and
        // is shifted by 0.15 of the half cell: 9.6 units for 64.
        for (const bool shadow : {true, false})
        {
            C3DObjectContainer* icon = AddChild<C3DObjectContainer>(
                renderer, cell, [&] { return renderer->CreateObjectContainer(kPartId, 0); });
            if (!icon)
                return eFAILED;
            icon->SetObject(m_pGrid);
            icon->SetGroup(static_cast<int32_t>(index));
            if (shadow)
            {
                Place(icon, 0.15f * cw, 0.15f * ch);
                icon->SetColor(kShadowColor, 0, 0);
            }
        }
        C3DCallbackContainer* text = AddChild<C3DCallbackContainer>(
            renderer, cell, [&] { return renderer->CreateCallbackContainer(kPartId, 0); });
        if (!text)
            return eFAILED;
        // The title flag centres text across the whole screen, so starting half a screen to the
        // left puts its middle on the cell's middle. Its y is the icon's lower edge.
        Place(text, -width / 2.0f, ch);
        text->SetCallback(game->PopupHost()->GetTextCallback());
        text->SetUserData(game->PopupHost()->GetTextCallbackData());
        text->SetScale(TitleScaleX(), TitleScaleY());
        text->SetTextFlags(kTitleFlags);
        text->SetTextPointer(item->m_szTitle);
        ++slot;
    }
    return eOK;
}

void CIconGrid::ShowPage(uint32_t page)
{
    if (!m_pRoot)
        return;
    // The number is not checked against the page count: one past the end would hide every page, so
    // the callers pass a page that exists, or 0 when there is none.
    m_dwCurrentPage = page;
    uint32_t g = 0;
    CList& pages = m_pRoot->GetChildren();
    for (uintptr_t v = pages.GetFirst(); v; v = pages.GetNext(), ++g)
        reinterpret_cast<C3DContainer*>(v)->SetVisible(g == page ? 1 : 0);
    // A page shown now is drawn and hit this frame: it must stand where it belongs already.
    m_pRoot->Update();
}

int32_t CIconGrid::ClickedItem() const
{
    C3DContainer* hit = GetClickedElement(m_pSharedInfos, m_pRoot);
    // The root is ruled out by its pointer because its id of 0 would pass for item 0. The kind and
    // id tests drop the shadows, icons, titles and pages, which leaves the cells.
    if (!hit || hit == m_pRoot || hit->GetKind() != CONTAINER_KIND_BASE || hit->GetId() >= m_dwItemCount)
        return -1;
    return static_cast<int32_t>(hit->GetId());
}

bool CIconGrid::TurnPage(uint32_t navigation)
{
    // True only when the page really changed. The test for the next page adds 1 to the current
    // page instead of taking 1 from the count, so it also holds for 0 pages.
    if (navigation == MENU_NAV_PREVIOUS && m_dwCurrentPage > 0)
        ShowPage(m_dwCurrentPage - 1);
    else if (navigation == MENU_NAV_NEXT_TEXT && m_dwCurrentPage + 1 < m_dwPageCount)
        ShowPage(m_dwCurrentPage + 1);
    else
        return false;
    return true;
}
