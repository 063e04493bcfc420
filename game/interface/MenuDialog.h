// The generic dialog of the game's menus: a page of items (texts, buttons, sliders, text-entry boxes) laid
// out in a column on two nine-part frames, the four navigation buttons (previous, next, next-with-text,
// close), the slider mesh, the click sound and keyboard text entry. It knows nothing about the game: the
// derived class (CMenus) gives each page's items, their texts, pictures and sizes, and reacts to them.
//
// Screen layout of a page: the page element holds one background element per item (the item's frame,
// hit by its code); on it the item's text, a slider's knobs and the item's part buttons (their codes are the
// item's code plus the part bit).
#pragma once

#include "engine/3d/CallbackContainer.h"
#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

class C3DContainer;
class C3DEngine;
class C3DObject;
class C3DObjectContainer;
class CDialogFrame;
class CManagedWorld;
class CStream;

// The navigation buttons' codes, and the answer when none was hit.
constexpr uint32_t MENU_NAV_PREVIOUS = 996;
constexpr uint32_t MENU_NAV_NEXT = 997;
constexpr uint32_t MENU_NAV_NEXT_TEXT = 998;
constexpr uint32_t MENU_NAV_CLOSE = 999;
constexpr uint32_t MENU_NAV_NONE = 4;

// One item template per id; the raw file names each one's string.
constexpr uint32_t kMenuTemplateCount = 101;
// The text-entry buffer, in UTF-16 units.
constexpr uint32_t kMenuEntryCapacity = 260;
// Every text an item shows fits this many units.
constexpr uint32_t kMenuTextCapacity = 1024;

enum EMenuItemKind : int32_t
{
    MENU_ITEM_TEXT = 0,
    MENU_ITEM_BUTTON = 1,
    MENU_ITEM_MODE = 2,    // a button as wide as the texts
    MENU_ITEM_WRAPPED = 3, // wrapped text, or the text-entry box
    MENU_ITEM_SLIDER = 4,
};

enum EMenuItemLook : int32_t
{
    MENU_LOOK_NORMAL = 0,
    MENU_LOOK_GREY = 1,
    MENU_LOOK_DIMMED = 2, // also without an active area
};

// An item's part buttons: each part bit adds one, its size bit gives it the standard size (and an active
// area), its grey bit makes it grey. A part's code is the item code plus the part bit.
enum EMenuPartFlags : uint32_t
{
    MENU_PART_LEFT = 0x10000,
    MENU_PART_RIGHT = 0x20000,
    MENU_PART_INNER_LEFT = 0x40000,
    MENU_PART_INNER_RIGHT = 0x80000,
    MENU_PART_MASK = 0xF0000,
};
constexpr uint32_t MenuPartSizeBit(uint32_t part)
{
    return part << 4;
}
constexpr uint32_t MenuPartGreyBit(uint32_t part)
{
    return part << 8;
}

// One item of a page: a template, or one changed for its page.
struct SMenuItem
{
    int32_t m_nId;
    int32_t m_nCode; // -1: the id
    int32_t m_nKind; // EMenuItemKind
    int32_t m_nLook; // EMenuItemLook
    int32_t m_nIcon; // 0 none
    int32_t m_nColumns;
    uint32_t m_dwParts; // EMenuPartFlags with their size and grey bits
    int32_t m_nOffsetY;

    int32_t Code() const
    {
        return m_nCode == -1 ? m_nId : m_nCode;
    }
};

class CMenuDialog : public CWorldComponent
{
  public:
    explicit CMenuDialog(SSharedInfos* sharedInfos);
    ~CMenuDialog() override;
    CMenuDialog(const CMenuDialog&) = delete;
    CMenuDialog& operator=(const CMenuDialog&) = delete;

    // The slider mesh and its texture (MENU_DIALOG BUTTONS_SLIDER_TEXTURE_FILE_NAME); eFAILED when either
    // is missing.
    RESULT Load() override;
    // Releases the frames, the meshes and both containers.
    RESULT Unload() override;
    // Clears the request; the page's elements update.
    void Update() override;
    // The page's elements draw.
    void Render() override;

    // Builds and lays out a page; nothing but the page number without both frames.
    virtual void ShowPage(int32_t page);
    // The click sound, with an audio module and a volume.
    virtual void PlayClickSound();
    // Loads the click sound into the sounds manager; one that cannot load is dropped.
    virtual RESULT LoadSound();
    // The raw body: the item scale and the click sound index; eFAILED when it is short.
    virtual RESULT ReadRaw(CStream* stream);

    // ---- What the derived class gives ----

    // Back, next and next-with-text, previous.
    virtual void OnBack() = 0;
    virtual void OnTextEntered() = 0;
    virtual void OnNext() = 0;
    virtual void OnPrev() = 0;
    // The current page's items, top first.
    virtual const SMenuItem* GetPageItems(uint32_t* count) = 0;
    // Shows the current page's navigation buttons in nav.
    virtual void GetNavButtons(C3DContainer* nav) = 0;
    // An item's text into out (size units). With sizing the text to size the item by; else the text shown.
    // 0 or more only for a text-entry item, whose text then fills the entry buffer.
    virtual RESULT GetItemText(const SMenuItem& item, char16_t* out, uint32_t size, uint8_t sizing) = 0;
    // The width a wrapped item wraps to (0: no limit): the virtual width less the popup border.
    virtual uint16_t GetItemWidth(const SMenuItem& item);
    // The lines a wrapped item is at least tall.
    virtual uint16_t GetItemLines(const SMenuItem& item);
    // The button mesh of quadCount quads (the derived class fills its vertices), then the four navigation
    // buttons, hidden, at their positions.
    virtual RESULT BuildButtons(uint32_t quadCount);
    // The function that draws the items' texts, and its user data.
    virtual void SetTextCallback(PFN_CONTAINER_CALLBACK callback, uintptr_t userData);
    // Where the page is centred, as a fraction of the virtual height.
    virtual float GetItemScale() = 0;
    // The offset of an item's text for its icon kind.
    virtual D3DVECTOR GetItemOffset(int32_t icon) = 0;
    // A slider item's value (0 to 1), -1 when it has none.
    virtual float GetSliderValue(const SMenuItem& item) = 0;
    // Gives a part button of item its picture (mesh cell and texture).
    virtual void CreateItemButton(uint32_t part, const SMenuItem& item, C3DObjectContainer* element) = 0;
    // Gives a navigation button its picture.
    virtual void GetNavButtonObject(uint32_t id, C3DObjectContainer* element) = 0;
    // The item scale of the raw file: the text scale and the frames' border.
    virtual float GetScale();
    // count copies of set's widest character (fewer when width, not 0, would be exceeded), into out of
    // capacity units; the size of an empty text-entry box.
    virtual void FillWithWidest(char16_t* out, uint32_t capacity, uint32_t count, const char16_t* set, uint16_t width);
    // The text frame's last width less three borders (the item scale), at least 0: the room a text has
    // inside the dialog.
    virtual float GetDialogTextWidth();

    // ---- Navigation buttons ----

    virtual void HideNavButtons();
    // 996 when previous, 999 when close, and when next 998 with close, else 997.
    virtual void ShowNavButtons(uint8_t previous, uint8_t next, uint8_t close);
    virtual void UpdateNavButtons();
    virtual void RenderNavButtons();
    // 996 when Backspace went down this frame, 997 for Space or Enter; else the button clicked; else 4.
    virtual uint32_t GetNavButtonHit();
    // The height of the navigation buttons' row (the close button's y); the screens above it keep clear of it.
    float GetNavRowY() const
    {
        return m_NavPositions[0][1];
    }

    // ---- Sliders and text entry ----

    // The value under the pointer on a slider (its knobs follow): 0 to 1 in tenths.
    float SliderValueAt(C3DContainer* slider);
    // Lights the knobs of value (clamped to 0..1); returns the clamped value.
    float SetSliderKnobs(C3DContainer* slider, float value);
    // The slider element of an item code on the current page; null when none.
    C3DContainer* FindSlider(int32_t code) const;
    // Applies this frame's typed character to the entry buffer: eOK when Enter confirms it; eFAILED for
    // every other case (a change, a refused character, nothing typed, no entry on the page).
    RESULT EditText(uint32_t maximumLength, const char16_t* allowed);

    // The current page's elements: one background element per item, hit by its code (the tests of what the
    // player sees find them by id).
    C3DContainer* GetItemContainer() const
    {
        return m_pItems;
    }

    int32_t m_nCurrentPage = -1;
    int32_t m_nRequest = -1; // the item code asking the world to act; -1 after every Update

  protected:
    // The world, its renderer, and the menu text size.
    CManagedWorld* World() const;
    C3DEngine* Renderer() const;
    float MenuTextWidth() const;
    float MenuTextHeight() const;
    // Whether texts are glyph codes of the paged font; encoding and decoding for it (nothing otherwise).
    bool UsesPagedFont() const;
    void Encode(char16_t* text) const;
    void Decode(char16_t* text) const;
    // The glyph code of a special character (its own code without symbols).
    char16_t Symbol(char16_t c) const;
    // What the active text element shows of the entry buffer (the buffer itself here).
    virtual void FormatEntry(const char16_t* entry, char16_t* out, uint32_t capacity);
    // Shows the entry buffer in the active element, wrapped to its width limit, with the cursor.
    void ShowEntry();
    // Wraps text to width in place (no limit for 0).
    void Wrap(char16_t* text, uint32_t capacity, uint16_t width) const;

    float m_fItemScale = 0.0f;
    CDialogFrame* m_pButtonFrame = nullptr;
    CDialogFrame* m_pTextFrame = nullptr;
    float m_fWidthBorderRatio = 0.0f;
    float m_fHeightFontRatio = 0.0f;
    float m_fSliderHalfWidth = 1.0f;
    float m_fSliderHalfHeight = 1.0f;
    float m_fNormalHalfWidth = 1.0f;
    float m_fSmallHalfWidth = 1.0f;
    float m_fSmallBorderRatioX = 0.0f;
    float m_fSmallBorderRatioY = 0.0f;
    float m_fButtonSpacing = 0.0f;
    // The string index of each template's text; kept in the object, so there is nothing to free twice.
    uint32_t m_ItemStrings[kMenuTemplateCount] = {};
    C3DObject* m_pButtonMesh = nullptr;
    C3DObject* m_pSliderMesh = nullptr;
    C3DContainer* m_pItems = nullptr;
    C3DCallbackContainer* m_pActiveText = nullptr;
    char16_t m_szEntry[kMenuEntryCapacity] = {};
    // Close 999, next-with-text 998, next 997, previous 996, and where each stands.
    C3DObjectContainer* m_pNavButtons[4] = {};
    float m_NavPositions[4][2] = {};
    C3DContainer* m_pNavContainer = nullptr;
    PFN_CONTAINER_CALLBACK m_pfTextCallback = nullptr;
    uintptr_t m_TextUserData = 0;
    uint16_t m_wClickSound = 0xFFFF;

  private:
    struct SSliderElement
    {
        int32_t m_nCode;
        C3DContainer* m_pSlider;
    };
    // Lights knobs 1 to 10 of a slider up to lit (knob 0 stays as it is).
    void LightKnobs(C3DContainer* slider, int32_t lit);
    void FreeContainer(C3DContainer*& container);

    SSliderElement m_Sliders[4] = {};
    uint32_t m_dwSliders = 0;
};
