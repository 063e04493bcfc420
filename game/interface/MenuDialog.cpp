/*
 * Turns a list of menu items into a page of framed buttons, texts, sliders and one text entry, and
 * reads the player's input on it. ShowPage first measures the items, then lays out two shared
 * frames and builds a new element tree under m_pItems, which Update and Render pass on to. It
 * needs both frames, the font and the renderer, and without them it leaves the old tree alone. The
 * active text and the slider list point into the current tree, so they are forgotten at each page
 * change and in Unload. The four navigation buttons stand in a container of their own that
 * outlives the pages.
 */
#include "game/interface/MenuDialog.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/3d/Container.h"
#include "engine/3d/ObjectContainer.h"
#include "engine/core/Param.h"
#include "engine/core/Stream.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "engine/world/ManagedWorld.h"
#include "game/interface/ClickRule.h"
#include "game/interface/DialogFrame.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr uint32_t kQuadCreationFlags = 0x28010; // screen vertices with one coordinate set, 16-bit indices
constexpr uint32_t kQuadRenderFlags = 0x20C29;   // alpha blending, texture stage 0, colour factor
constexpr uint32_t kTextureFlags = 82;
constexpr int32_t kTriangleStrip = 0;
constexpr int32_t kCullCounterClockwise = 1;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF7F7F7F;
// The same grey as kGrey with a lower alpha, so a dimmed item is see-through as well as darker.
constexpr uint32_t kDimmed = 0xAF7F7F7F;
constexpr uint16_t kCentred = TEXT_CENTER_X | TEXT_CENTER_Y;
constexpr char16_t kLineFeed = 10;

// A slider's knobs: ids code x 1000 + 1000 + j.
constexpr uint32_t kKnobCount = 11;
// Each code has a block of 1000 ids: code 5 gives its knobs 6000 to 6010, code 6 starts at 7000,
// so the knobs of two items never share an id.
uint32_t KnobId(int32_t code, uint32_t knob)
{
    return static_cast<uint32_t>(code) * 1000 + 1000 + knob;
}

// The navigation buttons in their making order, and the keys of their positions.
constexpr uint32_t kNavIds[4] = {MENU_NAV_CLOSE, MENU_NAV_NEXT_TEXT, MENU_NAV_NEXT, MENU_NAV_PREVIOUS};

bool InSet(const char16_t* set, char16_t c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

void ReplaceAll(char16_t* text, char16_t from, char16_t to)
{
    // Equal characters need no pass. The loop stops at the terminator before comparing it, so the
    // text keeps its length.
    if (from == to)
        return;
    for (; *text; ++text)
        if (*text == from)
            *text = to;
}

// Places an element: its local matrix is a translation (with a vertical scale for the knobs).
void Place(C3DContainer* element, float x, float y, float scaleY = 1.0f)
{
    // Starting from the identity keeps a second placement from adding to the first.
    element->Identity();
    if (scaleY != 1.0f)
        element->ScaleXYZ(1.0f, scaleY, 1.0f);
    const float position[3] = {x, y, 0.0f};
    element->SetPosition(position);
}

void SetSize(C3DContainer* element, float halfWidth, float halfHeight)
{
    // The half sizes are the same on both sides, so the extents are centred on the element's own
    // position.
    element->SetExtents(halfWidth, halfHeight, halfWidth, halfHeight);
}
} // namespace

CMenuDialog::CMenuDialog(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
}

CMenuDialog::~CMenuDialog() = default;

// ---- The world's parts ----

CManagedWorld* CMenuDialog::World() const
{
    // The cast gives null for a world of another class, so callers have to test the result as they
    // do for a missing world.
    return m_pSharedInfos ? dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
}

C3DEngine* CMenuDialog::Renderer() const
{
    return WorldRenderer(m_pSharedInfos);
}

float CMenuDialog::MenuTextWidth() const
{
    const CManagedWorld* world = World();
    return world ? static_cast<float>(world->m_MenuFontSize[0]) : 0.0f;
}

float CMenuDialog::MenuTextHeight() const
{
    const CManagedWorld* world = World();
    return world ? static_cast<float>(world->m_MenuFontSize[1]) : 0.0f;
}

bool CMenuDialog::UsesPagedFont() const
{
    // True only when the world and its strings manager both exist, which is why Encode and Decode
    // use them without a further test.
    const CManagedWorld* world = World();
    return world && world->m_nFontType == FONT_TYPE_CHARSET && world->m_pStringsManager;
}

void CMenuDialog::Encode(char16_t* text) const
{
    if (UsesPagedFont())
        World()->m_pStringsManager->EncodeText(text);
}

void CMenuDialog::Decode(char16_t* text) const
{
    if (UsesPagedFont())
        World()->m_pStringsManager->DecodeText(text);
}

char16_t CMenuDialog::Symbol(char16_t c) const
{
    // A table entry of 0 means that the character has no symbol and stays as it is. Characters
    // from kSymbolCount up would fall outside the table, so they are returned before it is read.
    const CManagedWorld* world = World();
    if (!world || !world->m_pStringsManager || c >= kSymbolCount)
        return c;
    const uint16_t symbol = world->m_pStringsManager->m_Symbols[c];
    return symbol ? static_cast<char16_t>(symbol) : c;
}

// ---- Load and shutdown ----

RESULT CMenuDialog::Load()
{
    C3DEngine* renderer = Renderer();
    CManagedWorld* world = World();
    if (!renderer || !world)
        return eFAILED;
    // A second Load keeps the mesh that is already there and only loads the texture again.
    if (!m_pSliderMesh)
    {
        m_pSliderMesh = renderer->CreateObject(kQuadCreationFlags, kQuadRenderFlags);
        if (!m_pSliderMesh)
            return eFAILED;
        if (Failed(m_pSliderMesh->Create(1, 4, 4)) || Failed(m_pSliderMesh->Lock()))
            return eFAILED;
        // The quad is centred on 0, so a knob's position is its centre. The corners go in strip
        // order (top left, top right, bottom left, bottom right), and four indices make the two
        // triangles.
        const float a = m_fSliderHalfWidth, b = m_fSliderHalfHeight;
        m_pSliderMesh->SetVertex(0, -a, -b, 0.0f, kWhite, 0.0f, 0.0f, 0, 0, 0, 0);
        m_pSliderMesh->SetVertex(1, a, -b, 0.0f, kWhite, 1.0f, 0.0f, 0, 0, 0, 0);
        m_pSliderMesh->SetVertex(2, -a, b, 0.0f, kWhite, 0.0f, 1.0f, 0, 0, 0, 0);
        m_pSliderMesh->SetVertex(3, a, b, 0.0f, kWhite, 1.0f, 1.0f, 0, 0, 0, 0);
        m_pSliderMesh->FillIndices();
        m_pSliderMesh->SetPrimitiveGroup(0, 0, 4, 0, 4, 2, kTriangleStrip, kCullCounterClockwise, -1);
        m_pSliderMesh->Unlock(1);
    }
    return AutoLoad3DObjectOneTextureFromParam(world->ResourceKind(), m_pSliderMesh, 0, 0, TEXTURE_SHARED,
                                               kTextureFlags, u"MENU_DIALOG", u"BUTTONS_SLIDER_TEXTURE_FILE_NAME",
                                               u"buttons.slider.png", m_pSharedInfos->m_pGameParam, m_pSharedInfos);
}

// The pointer is passed by reference so that the caller's own copy becomes null; a second call
// then returns at once.
void CMenuDialog::FreeContainer(C3DContainer*& container)
{
    if (!container)
        return;
    if (C3DEngine* renderer = Renderer())
        renderer->DeleteContainer(container);
    container = nullptr;
}

RESULT CMenuDialog::Unload()
{
    C3DEngine* renderer = Renderer();
    for (CDialogFrame** frame : {&m_pButtonFrame, &m_pTextFrame})
        if (*frame)
        {
            (*frame)->Release();
            delete *frame;
            *frame = nullptr;
        }
    for (C3DObject** mesh : {&m_pButtonMesh, &m_pSliderMesh})
        if (*mesh)
        {
            if (renderer)
                renderer->DeleteObject(*mesh);
            *mesh = nullptr;
        }
    // The active text and the sliders are elements below m_pItems, so they are forgotten before
    // that container is deleted. EditText and FindSlider then find nothing instead of an element
    // that is gone.
    m_pActiveText = nullptr;
    m_dwSliders = 0;
    FreeContainer(m_pItems);
    FreeContainer(m_pNavContainer);
    for (C3DObjectContainer*& button : m_pNavButtons)
        button = nullptr; // deleted with the navigation container
    return eOK;
}

RESULT CMenuDialog::ReadRaw(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader reader(source);
    // Both values are read into locals first: a stream that ends early leaves the scale and the
    // sound as they were.
    float scale = 0.0f;
    uint16_t sound = 0;
    if (!reader.F32(scale) || !reader.U16(sound))
        return eFAILED;
    m_fItemScale = scale;
    m_wClickSound = sound;
    return eOK;
}

RESULT CMenuDialog::BuildButtons(uint32_t quadCount)
{
    C3DEngine* renderer = Renderer();
    if (!renderer)
        return eFAILED;
    // The mesh is made once, so quadCount matters only on the first successful call. Each quad is
    // a primitive group of its own with four vertices and four indices: group 2 uses 8 to 11 of
    // both. The vertices themselves are not written here.
    if (!m_pButtonMesh)
    {
        m_pButtonMesh = renderer->CreateObject(kQuadCreationFlags, kQuadRenderFlags);
        if (!m_pButtonMesh)
            return eFAILED;
        if (Failed(m_pButtonMesh->Create(quadCount, 4 * quadCount, 4 * quadCount)) || Failed(m_pButtonMesh->Lock()))
            return eFAILED;
        m_pButtonMesh->FillIndices();
        for (uint32_t q = 0; q < quadCount; ++q)
        {
            const int32_t first = static_cast<int32_t>(4 * q);
            m_pButtonMesh->SetPrimitiveGroup(q, first, 4, first, 4, 2, kTriangleStrip, kCullCounterClockwise, -1);
            m_pButtonMesh->FillIndexRange(4 * q, 4);
        }
        m_pButtonMesh->Unlock(1);
    }
    if (!m_pNavContainer)
    {
        m_pNavContainer = renderer->CreateContainer(0, 0);
        if (!m_pNavContainer)
            return eFAILED;
        const float size = 1.5f * m_fNormalHalfWidth;
        // kNavIds, m_NavPositions and m_pNavButtons run in parallel: index i is the same button in
        // all three. Changing the order of one means changing the others.
        for (uint32_t i = 0; i < 4; ++i)
        {
            C3DObjectContainer* button = renderer->CreateObjectContainer(kNavIds[i], 0);
            if (!button)
                return eFAILED;
            if (Failed(m_pNavContainer->AddChild(button, 0)))
            {
                // The container did not take the button, so nothing else would delete it.
                renderer->DeleteContainer(button);
                return eFAILED;
            }
            m_pNavButtons[i] = button;
            Place(button, m_NavPositions[i][0], m_NavPositions[i][1]);
            GetNavButtonObject(kNavIds[i], button);
            // The size is set last, so it holds whatever extents GetNavButtonObject may have given
            // the button.
            SetSize(button, size, size);
        }
        m_pNavContainer->Update();
    }
    return eOK;
}

// ---- Frames ----

void CMenuDialog::Update()
{
    // A request lasts until the next Update, so it has to be looked at before then.
    m_nRequest = -1;
    if (m_pItems)
        m_pItems->Update();
}

void CMenuDialog::Render()
{
    if (m_pItems)
        m_pItems->Render(0);
}

void CMenuDialog::SetTextCallback(PFN_CONTAINER_CALLBACK callback, uintptr_t userData)
{
    // The pair is only stored. ShowPage hands it to each text element it makes, so a page already
    // built keeps the callback it was built with.
    m_pfTextCallback = callback;
    m_TextUserData = userData;
}

float CMenuDialog::GetScale()
{
    return m_fItemScale;
}

uint16_t CMenuDialog::GetItemWidth(const SMenuItem&)
{
    const CManagedWorld* world = World();
    // The difference is taken as a signed number because the border may be wider than the screen:
    // 1024 less 100 gives 924, while 1024 less 1100 would wrap round in 16 bits and is clamped to
    // 0. Wrap takes a width of 0 as no wrapping.
    const int32_t width =
        m_pSharedInfos ? static_cast<int32_t>(m_pSharedInfos->m_wVirtualWidth) - (world ? world->m_wPopupBorder : 0)
                       : 0;
    return static_cast<uint16_t>(std::clamp<int32_t>(width, 0, 0xFFFF));
}

uint16_t CMenuDialog::GetItemLines(const SMenuItem&)
{
    return 1;
}

float CMenuDialog::GetDialogTextWidth()
{
    if (!m_pTextFrame)
        return 0.0f;
    // The frame's width less three item scales: a frame of 300 at scale 20 leaves 240 for text. A
    // very narrow frame gives 0, not a negative width.
    return std::max(0.0f, m_pTextFrame->GetWidth() - 3.0f * m_fItemScale);
}

// ---- Sounds ----

RESULT CMenuDialog::LoadSound()
{
    CManagedWorld* world = World();
    // Having no audio, no click sound (0xFFFF) or no world counts as success, since there is
    // nothing to load.
    if (!WorldAudio(m_pSharedInfos) || m_wClickSound == 0xFFFF || !world)
        return eOK;
    if (!world->m_pSoundsManager || Failed(world->m_pSoundsManager->AddSound(m_wClickSound, 0)))
    {
        // From here on the dialog has no click sound: PlayClickSound returns early and another
        // LoadSound does not try again.
        m_wClickSound = 0xFFFF;
        return eFAILED;
    }
    return eOK;
}

void CMenuDialog::PlayClickSound()
{
    CManagedWorld* world = World();
    if (!WorldAudio(m_pSharedInfos) || m_wClickSound == 0xFFFF || !world || !world->m_pSoundsManager ||
        world->m_pSoundsManager->m_fVolume == 0.0f)
        return;
    world->m_pSoundsManager->PlaySound(m_wClickSound);
}

// ---- Texts ----

void CMenuDialog::Wrap(char16_t* text, uint32_t capacity, uint16_t width) const
{
    CManagedWorld* world = World();
    if (width == 0 || !world || !world->m_pFont)
        return;
    // The wrapped text is built in a second buffer, because the font reads the original while
    // writing, and is then copied back within the caller's capacity.
    char16_t wrapped[kMenuTextCapacity];
    const CStringsManager* strings = world->m_pStringsManager;
    // The text is in the font's form by now, so the space to break at has to be its symbol too.
    // Without a strings manager the two no-break sets are empty and do not restrict the breaks.
    world->m_pFont->WrapText(MenuTextWidth(), MenuTextHeight(), text, wrapped, kMenuTextCapacity, width, Symbol(u' '),
                             strings ? strings->m_NoBreakAfter : u"", strings ? strings->m_NoBreakBefore : u"");
    WStrCopy(text, capacity, wrapped);
}

void CMenuDialog::FillWithWidest(char16_t* out, uint32_t capacity, uint32_t count, const char16_t* set, uint16_t width)
{
    if (!out || capacity == 0)
        return;
    // The output is ended before anything is checked, so every early return below leaves an empty
    // string.
    out[0] = 0;
    CManagedWorld* world = World();
    if (!set || !world || !world->m_pFont)
        return;
    char16_t widest = 0;
    float widestWidth = 0.0f;
    for (const char16_t* c = set; *c; ++c)
    {
        // The character is encoded before it is measured, since its symbol is what the font draws;
        // the symbol is also what fills the output.
        char16_t one[2] = {*c, 0};
        Encode(one);
        const float w = world->m_pFont->MeasureText(one, MenuTextWidth(), MenuTextHeight()).x;
        // The first test takes the first character even when it measures 0, so a set of characters
        // without width still gives a filler.
        if (!widest || w > widestWidth)
        {
            widest = one[0];
            widestWidth = w;
        }
    }
    if (!widest)
        return;
    // The count is cut to what fits in width: 20 characters of 12 need 240, so a width of 100
    // leaves 8. A width of 0 sets no limit, and the test of widestWidth keeps the division from
    // dividing by 0.
    if (width != 0 && widestWidth > 0.0f && static_cast<float>(count) * widestWidth > width)
        count = static_cast<uint32_t>(static_cast<float>(width) / widestWidth);
    count = std::min(count, capacity - 1);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = widest;
    out[count] = 0;
}

void CMenuDialog::FormatEntry(const char16_t* entry, char16_t* out, uint32_t capacity)
{
    // The displayed form goes into a separate buffer, so the line breaks and the cursor that
    // ShowEntry adds never get into m_szEntry.
    WStrCopy(out, capacity, entry);
}

void CMenuDialog::ShowEntry()
{
    if (!m_pActiveText)
        return;
    char16_t text[kMenuTextCapacity];
    // One character less than the buffer holds is offered here and to Wrap, which keeps room for
    // the cursor added afterwards.
    FormatEntry(m_szEntry, text, kMenuTextCapacity - 1);
    // The element's user word is the wrap width ShowPage stored there; it is 0, meaning no
    // wrapping, unless the item is a wrapped one.
    Wrap(text, kMenuTextCapacity - 1, m_pActiveText->GetUserWord());
    const char16_t cursor[2] = {Symbol(u'_'), 0};
    WStrCat(text, kMenuTextCapacity, cursor);
    m_pActiveText->SetText(text);
}

// ---- Pages ----

void CMenuDialog::ShowPage(int32_t page)
{
    // The page number is stored before the items are asked for, because GetPageItems is not told
    // the page. The pointers into the old page go before its elements do.
    m_nCurrentPage = page;
    m_nRequest = -1;
    m_pActiveText = nullptr;
    m_dwSliders = 0;
    if (!m_pButtonFrame || !m_pTextFrame)
        return;
    CManagedWorld* world = World();
    C3DEngine* renderer = Renderer();
    if (!world || !world->m_pFont || !renderer)
        return;
    CVesperFont* font = world->m_pFont;
    const float textWidth = MenuTextWidth(), textHeight = MenuTextHeight();
    const float W = m_pSharedInfos->m_wVirtualWidth, H = m_pSharedInfos->m_wVirtualHeight;
    const char16_t lineBreak = Symbol(u'|');
    // An item's text as the font draws it: the line-break symbol starts a new line, as in popup texts.
    // A text-entry item's display text goes to the entry buffer as it is.
    const auto itemText = [&](const SMenuItem& item, char16_t* text, uint8_t sizing) {
        text[0] = 0;
        const RESULT result = GetItemText(item, text, kMenuTextCapacity, sizing);
        // A result of 0 or more marks the text entry. Outside the measuring pass its text has to
        // stay raw, since it becomes m_szEntry and a line feed put in here would count as a typed
        // character; ShowEntry does the wrapping for it.
        if (sizing || result < 0)
        {
            ReplaceAll(text, lineBreak, kLineFeed);
            if (item.m_nKind == MENU_ITEM_WRAPPED)
                Wrap(text, kMenuTextCapacity, GetItemWidth(item));
        }
        return result;
    };

    uint32_t count = 0;
    const SMenuItem* items = GetPageItems(&count);
    if (!items)
        count = 0;

    // Measuring pass.
    float widestButton = 0.0f, tallestButton = 0.0f, widestOther = 0.0f, tallestOther = 0.0f;
    bool sliders = false, modeButtons = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SMenuItem& item = items[i];
        char16_t text[kMenuTextCapacity];
        itemText(item, text, 1);
        D3DVECTOR size = font->MeasureText(text, textWidth, textHeight);
        // A wrapped item reserves its full number of lines even when its present text is shorter:
        // 3 lines of 24 keep 72.
        if (item.m_nKind == MENU_ITEM_WRAPPED)
            size.y = std::max(size.y, GetItemLines(item) * textHeight);
        // Buttons share one frame and all other kinds share the other, so each group needs its own
        // largest size.
        if (item.m_nKind == MENU_ITEM_BUTTON)
        {
            widestButton = std::max(widestButton, size.x);
            tallestButton = std::max(tallestButton, size.y);
        }
        else
        {
            widestOther = std::max(widestOther, size.x);
            tallestOther = std::max(tallestOther, size.y);
        }
        sliders = sliders || item.m_nKind == MENU_ITEM_SLIDER;
        modeButtons = modeButtons || item.m_nKind == MENU_ITEM_MODE;
    }
    if (sliders)
    {
        // The knobs end 47 half widths from the frame's left edge: 6 to the centre of the first,
        // ten steps of 4, and 1 for the last one's own half. With a half width of 4 the frame
        // grows by 188. The text is later moved right by half of that, 23.5 half widths, which
        // centres it in the space that is left.
        widestOther += 47.0f * m_fSliderHalfWidth;
        tallestOther = std::max(tallestOther, std::max(textHeight, 3.0f * m_fSliderHalfHeight));
    }

    // The frames.
    const float border = textWidth * m_fWidthBorderRatio;
    // One mode item on the page makes both frames equally wide. With a widest button of 200, a
    // widest other text of 150 and a border of 30 both are 230; without a mode item the text frame
    // is 180 and the button frame 230.
    const float textFrameWidth = (modeButtons ? std::max(widestOther, widestButton) : widestOther) + border;
    const float textFrameHeight = textHeight * m_fHeightFontRatio * 0.5f + tallestOther;
    const float buttonFrameWidth = modeButtons ? textFrameWidth : widestButton + border;
    const float buttonFrameHeight = textHeight * m_fHeightFontRatio;
    // Items are placed and spaced by the rectangles returned here, not by the sizes asked for.
    const SFrameRect textRect = m_pTextFrame->Layout(textFrameWidth, textFrameHeight, m_fItemScale, kWhite);
    const SFrameRect buttonRect = m_pButtonFrame->Layout(buttonFrameWidth, buttonFrameHeight, m_fItemScale, kWhite);

    // The page element, in an emptied item container.
    if (!m_pItems)
        m_pItems = renderer->CreateContainer(0, 0);
    if (!m_pItems)
        return;
    // The item container stays from page to page and only its contents change, so the previous
    // page has to leave before the new one is added.
    renderer->DetachContainerChildren(m_pItems);
    C3DContainer* pageElement = renderer->CreateContainer(0, 0);
    if (!pageElement)
        return;
    if (Failed(m_pItems->AddChild(pageElement, 1)))
    {
        renderer->DeleteContainer(pageElement);
        return;
    }
    // A new element under parent; null (nothing kept) when it cannot be made.
    const auto attach = [renderer](C3DContainer* parent, auto* element) -> decltype(element) {
        if (element && Failed(parent->AddChild(element, 1)))
        {
            // The parent refused the element, so it is deleted here; the callers see null and skip
            // what depends on it.
            renderer->DeleteContainer(element);
            return nullptr;
        }
        return element;
    };

    // y is the centre of the current row, counted from the centre of the first row at 0. The whole
    // page is moved into place after the loop.
    float y = 0.0f, firstHeight = 0.0f, previousHeight = 0.0f, lastHeight = 0.0f;
    int32_t columnCounter = 0, previousColumns = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SMenuItem& item = items[i];
        const int32_t code = item.Code();
        const bool button = item.m_nKind == MENU_ITEM_BUTTON;
        CDialogFrame* frame = button ? m_pButtonFrame : m_pTextFrame;
        const SFrameRect& rect = button ? buttonRect : textRect;
        const float v = (rect.m_fRight - rect.m_fLeft) * 0.5f;
        const float halfHeight = (rect.m_fBottom - rect.m_fTop) * 0.5f;
        const float height = rect.m_fBottom - rect.m_fTop;

        // Columns and rows.
        const int32_t columns = item.m_nColumns == 2 || item.m_nColumns == 3 ? item.m_nColumns : 1;
        // A change in the number of columns starts a new row: items with 2, 2, 2 and 1 columns get
        // columns 0, 1, 0 and 0, which makes three rows although the third is half empty.
        if (columns != previousColumns)
            columnCounter = 0;
        previousColumns = columns;
        const int32_t column = columnCounter++ % columns;
        // v is half a frame's width. Two columns have their centres 2.15 v apart and three have
        // them 2.5 v apart, so with v = 100 the gaps between frames are 15 and 50.
        float x = W * 0.5f;
        if (columns == 2)
            x += (column == 0 ? -1.075f : 1.075f) * v;
        else if (columns == 3)
            x += static_cast<float>(column - 1) * 2.5f * v;
        // Only the first item of a row moves y, so its neighbours share the row. The step is the
        // gap plus half of both rows' heights: a gap of 15 between rows of 50 and 40 gives 60.
        if (i == 0)
            firstHeight = height;
        else if (column == 0)
            y += H * m_fButtonSpacing + (height + previousHeight) * 0.5f;
        if (column == 0)
            previousHeight = height;
        lastHeight = height;

        C3DObjectContainer* background = attach(pageElement, renderer->CreateObjectContainer(code, 0));
        if (!background)
            continue;
        // All items of a group draw the same frame object; only the container's place and colour
        // differ, so a change to the frame shows on each of them.
        background->SetObject(frame);
        // A dimmed item is not given the frame's extents, and the size step for its part buttons
        // below leaves it out in the same way.
        if (item.m_nLook != MENU_LOOK_DIMMED)
            SetSize(background, v, halfHeight);
        Place(background, x, y + static_cast<float>(item.m_nOffsetY));

        // The text.
        if (C3DCallbackContainer* textElement = attach(background, renderer->CreateCallbackContainer(0, 0)))
        {
            textElement->SetCallback(m_pfTextCallback);
            textElement->SetUserData(m_TextUserData);
            textElement->SetScale(textWidth, textHeight);
            textElement->SetTextFlags(kCentred);
            char16_t text[kMenuTextCapacity];
            const uint16_t wrapWidth = item.m_nKind == MENU_ITEM_WRAPPED ? GetItemWidth(item) : 0;
            const RESULT entry = itemText(item, text, 0);
            D3DVECTOR offset = GetItemOffset(item.m_nIcon);
            // A slider's text stands right of its knobs.
            if (item.m_nKind == MENU_ITEM_SLIDER)
                offset.x += 23.5f * m_fSliderHalfWidth;
            Place(textElement, offset.x, offset.y);
            // The width has to be stored before ShowEntry runs, because ShowEntry reads it back
            // from the element.
            textElement->SetUserWord(wrapWidth);
            if (entry >= 0)
            {
                // The raw text becomes the entry to edit. Should a page hold several entry items,
                // the last one built is the active one.
                WStrCopy(m_szEntry, text);
                m_pActiveText = textElement;
                ShowEntry();
            }
            else
                textElement->SetText(text);
        }

        // A slider's knobs, spaced from the frame's left edge; a missing value leaves every knob grey.
        if (item.m_nKind == MENU_ITEM_SLIDER)
        {
            C3DContainer* slider = attach(background, renderer->CreateContainer(0, 0));
            if (slider)
            {
                Place(slider, -v + 6.0f * m_fSliderHalfWidth, 0.0f);
                const float value = GetSliderValue(item);
                for (uint32_t j = 0; j < kKnobCount; ++j)
                {
                    C3DObjectContainer* knob = attach(slider, renderer->CreateObjectContainer(KnobId(code, j), 0));
                    if (!knob)
                        continue;
                    knob->SetObject(m_pSliderMesh);
                    // The scale runs from 0.25 at knob 0 to about 0.93 at knob 10. With a half
                    // height of 16, knob 0 is 4 high on each side of its centre at 12, so its
                    // lower edge is at 16, the same as for the others.
                    const float scale = static_cast<float>(j) / 11.0f * 0.75f + 0.25f;
                    // Knobs stand on one line: each grows upwards from the bottom of the tallest.
                    Place(knob, 4.0f * m_fSliderHalfWidth * static_cast<float>(j), m_fSliderHalfHeight * (1.0f - scale),
                          scale);
                    // Knob 0 is lit for any value that is not missing. At 0.5 knob 5 is lit, as 5
                    // is more than 4.001, and knob 6 is not, as it needs more than 5.001. The
                    // 0.001 keeps a small rounding excess from lighting one knob too many.
                    const bool lit = value >= 0.0f && (j == 0 || value * 10.0f > static_cast<float>(j) - 1.0f + 0.001f);
                    knob->SetColor(lit ? kWhite : kGrey, 0, 0);
                }
                // A slider beyond the array's size is still drawn, but FindSlider does not know
                // it.
                if (m_dwSliders < std::size(m_Sliders))
                    m_Sliders[m_dwSliders++] = {code, slider};
            }
        }

        // Part buttons.
        for (const uint32_t part : {MENU_PART_LEFT, MENU_PART_RIGHT, MENU_PART_INNER_LEFT, MENU_PART_INNER_RIGHT})
        {
            if (!(item.m_dwParts & part))
                continue;
            C3DObjectContainer* element =
                attach(background, renderer->CreateObjectContainer(static_cast<uint32_t>(code) + part, 0));
            if (!element)
                continue;
            // The outer parts stand 0.0488 of the screen width beyond the frame's edges, about 50
            // at 1024. The inner ones stand inside the edges and are placed by height too: a
            // vertical ratio of 0.25 with a half height of 20 gives -15, which is 5 below the top.
            float px = 0.0f, py = 0.0f;
            switch (part)
            {
            case MENU_PART_LEFT:
                px = -(W * 0.0488f + v);
                break;
            case MENU_PART_RIGHT:
                px = v + W * 0.0488f;
                break;
            case MENU_PART_INNER_LEFT:
                px = m_fSmallBorderRatioX * m_fItemScale - v;
                py = (m_fSmallBorderRatioY - 1.0f) * halfHeight;
                break;
            default:
                px = v - m_fSmallBorderRatioX * m_fItemScale;
                py = (m_fSmallBorderRatioY - 1.0f) * halfHeight;
                break;
            }
            Place(element, px, py);
            CreateItemButton(part, item, element);
            // This follows CreateItemButton so that the size chosen here is the one that stays.
            // Only parts with their size bit set get it.
            if (item.m_nLook != MENU_LOOK_DIMMED && (item.m_dwParts & MenuPartSizeBit(part)))
            {
                const float size =
                    part == MENU_PART_LEFT || part == MENU_PART_RIGHT ? m_fNormalHalfWidth : 2.0f * m_fSmallHalfWidth;
                SetSize(element, size, size);
            }
            if (item.m_dwParts & MenuPartGreyBit(part))
                element->SetColor(kGrey, 0, 0);
        }

        // The look colours the whole item.
        if (item.m_nLook == MENU_LOOK_GREY)
            background->SetColor(kGrey, 0, 0);
        else if (item.m_nLook == MENU_LOOK_DIMMED)
            background->SetColor(kDimmed, 0, 0);
    }

    // From the top of the first row to the bottom of the last: centres 120 apart with heights of
    // 40 and 60 make 170. An item's own vertical offset is not counted.
    const float total = count ? y + (firstHeight + lastHeight) * 0.5f : 0.0f;
    // This centres the page on GetItemScale() of the screen height. With that centre at 384 and
    // the total of 170, the first row's centre lands at 384 - 85 + 20 = 319, so the page runs from
    // 299 to 469. x stays 0 because the items already include half the screen width.
    Place(pageElement, 0.0f, GetItemScale() * H - total * 0.5f + firstHeight * 0.5f);
    if (m_pNavContainer)
        GetNavButtons(m_pNavContainer);
    m_pItems->Update();
}

// ---- Navigation buttons ----

void CMenuDialog::HideNavButtons()
{
    for (C3DObjectContainer* button : m_pNavButtons)
        if (button)
            button->SetVisible(0);
}

void CMenuDialog::ShowNavButtons(uint8_t previous, uint8_t next, uint8_t close)
{
    // Buttons are only ever switched on here, so HideNavButtons has to come first when the set
    // changes.
    const auto show = [this](uint32_t id) {
        for (uint32_t i = 0; i < 4; ++i)
            if (kNavIds[i] == id && m_pNavButtons[i])
                m_pNavButtons[i]->SetVisible(1);
    };
    if (previous)
        show(MENU_NAV_PREVIOUS);
    if (close)
        show(MENU_NAV_CLOSE);
    // The next button has two forms, and the text form takes its place whenever the close button
    // is asked for too.
    if (next)
        show(close ? MENU_NAV_NEXT_TEXT : MENU_NAV_NEXT);
}

void CMenuDialog::UpdateNavButtons()
{
    if (m_pNavContainer)
        m_pNavContainer->Update();
}

void CMenuDialog::RenderNavButtons()
{
    if (m_pNavContainer)
        m_pNavContainer->Render(0);
}

uint32_t CMenuDialog::GetNavButtonHit()
{
    const SSharedInfos* si = m_pSharedInfos;
    if (!si)
        return MENU_NAV_NONE;
    // Keys are tested before the pointer, and going back wins when both keys are pressed. They
    // answer whether or not the matching button is visible, so the caller has to know if the page
    // offers that step.
    if (si->m_KeyPressed[KeyIndexFromVirtualKey(VK_BACK)])
        return MENU_NAV_PREVIOUS;
    if (si->m_KeyPressed[KeyIndexFromVirtualKey(VK_SPACE)] || si->m_KeyPressed[KeyIndexFromVirtualKey(VK_RETURN)])
        return MENU_NAV_NEXT;
    // A hit on the container itself is not a button, so its id is not passed on.
    if (C3DContainer* hit = GetClickedElement(si, m_pNavContainer); hit && hit != m_pNavContainer)
        return hit->GetId();
    return MENU_NAV_NONE;
}

// ---- Sliders ----

C3DContainer* CMenuDialog::FindSlider(int32_t code) const
{
    // Only the first m_dwSliders entries belong to the current page; those after them may be left
    // from an earlier one.
    for (uint32_t i = 0; i < m_dwSliders; ++i)
        if (m_Sliders[i].m_nCode == code)
            return m_Sliders[i].m_pSlider;
    return nullptr;
}

void CMenuDialog::LightKnobs(C3DContainer* slider, int32_t lit)
{
    CList& knobs = slider->GetChildren();
    uint32_t j = 0;
    // Knob 0 keeps the colour ShowPage gave it. With lit = 3, knobs 1 to 3 turn white and the rest
    // grey; 0 or less greys all but knob 0. GetNext continues from the list's own position, so
    // nothing in the loop may walk the same list.
    for (uintptr_t v = knobs.GetFirst(); v; v = knobs.GetNext(), ++j)
        if (j > 0)
            reinterpret_cast<C3DContainer*>(v)->SetColor(static_cast<int32_t>(j) <= lit ? kWhite : kGrey, 0, 0);
}

float CMenuDialog::SliderValueAt(C3DContainer* slider)
{
    if (!slider)
        return 0.0f;
    float bounds[4];
    slider->GetChildrenBounds(bounds, CONTAINER_KIND_OBJECT);
    // The knobs' rectangle is widened by half a knob step at each end and cut into 11 equal slots.
    // From 100 to 540, a pointer at 310 gives 5.25, so slot 5 and the value 0.5. Only the
    // pointer's x counts.
    const float left = bounds[0] - 2.0f * m_fSliderHalfWidth, right = bounds[2] + 2.0f * m_fSliderHalfWidth;
    int32_t c = 0;
    // A rectangle without width has no place under the pointer: 0.
    if (right - left > 0.0f)
        c = FloatToIntClamp<int32_t>((m_pSharedInfos->m_fMouseX - left) / (right - left) * 11.0f);
    // Asking for the value also recolours the knobs, so they follow the pointer. Right of the last
    // slot c may exceed 10; then all are lit and the value is held at 1.
    LightKnobs(slider, c);
    if (c <= 0)
        return 0.0f;
    return std::clamp(static_cast<float>(c) * 0.1f, 0.0f, 1.0f);
}

float CMenuDialog::SetSliderKnobs(C3DContainer* slider, float value)
{
    // NaN is sorted out first because clamp would let it through.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // The 0.001 lifts a product that rounding left just below a whole number, so that 0.7 lights
    // seven knobs after knob 0 and not six.
    if (slider)
        LightKnobs(slider, FloatToIntClamp<int32_t>(value * 10.0f + 0.001f));
    return value;
}

// ---- Text entry ----

RESULT CMenuDialog::EditText(uint32_t maximumLength, const char16_t* allowed)
{
    const char16_t c = m_pSharedInfos ? static_cast<char16_t>(m_pSharedInfos->m_wLastChar) : 0;
    if (!c || !m_pActiveText || !allowed)
        return eFAILED;
    size_t length = WStrNLen(m_szEntry, kMenuEntryCapacity);
    // Backspace and delete both take off the last character, as the entry has no cursor position
    // other than its end.
    if (c == 8 || c == 127)
    {
        if (length == 0)
            return eFAILED;
        m_szEntry[length - 1] = 0;
    }
    else if (c == 10 || c == 13)
        return eOK;
    else
    {
        // The limit leaves room for the terminator whatever maximumLength says. The typed
        // character is compared before it is encoded, so allowed holds plain characters while
        // m_szEntry holds the font's symbols.
        if (length >= std::min<size_t>(maximumLength, kMenuEntryCapacity - 1) || !InSet(allowed, c))
            return eFAILED;
        char16_t one[2] = {c, 0};
        Encode(one);
        m_szEntry[length] = one[0];
        m_szEntry[length + 1] = 0;
    }
    ShowEntry();
    if (m_pItems)
        m_pItems->Update();
    return eFAILED;
}
