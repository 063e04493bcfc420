// The toolbar: the strip along the bottom of a level that lists the objects still to find, and the menubar
// along the left edge with its round buttons (objective, zoom, pause). The hidden-object level fills the
// list as a list of objects starts and counts an object down when the player finds it; entries fade in,
// highlight when found, fade out and close the gap they leave, and an entry wider than the strip scrolls by
// itself and can be dragged with inertia. The world draws the pieces in the playing states, passes the
// pointer to it and keeps the list in the saved game.
#pragma once

#include "engine/core/List.h"
#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DContainer;
class C3DObject;
class CDialogFrame;
class CHiddenObjectsWorld;
class CInertiaPosition;
class CStream;

// A height mode of the strip: 0 simple texts, 1 images and texts.
struct SToolbarHeightMode
{
    float m_fBarHeight;
    uint32_t m_dwBarColor;  // ARGB
    uint32_t m_dwTextColor; // ARGB
};

// What an entry is doing.
enum EToolbarEntryState : uint32_t
{
    TOOLBAR_ENTRY_FADE_IN = 0,
    TOOLBAR_ENTRY_SHOWN = 1,
    TOOLBAR_ENTRY_FOUND = 2, // the highlight of the simple-texts mode
    TOOLBAR_ENTRY_FADE_OUT = 3,
    TOOLBAR_ENTRY_FLASH = 4, // a hint's "found" flash
};

// One entry of the list: the objects of one key still to find (the saved game keeps the same values).
struct SToolbarEntry
{
    uint32_t m_dwCount;
    uint8_t m_bShown; // placed on the strip
    uint32_t m_dwKey; // game-string index of the objects' name
    uint16_t m_wScene;
    uint16_t m_wGroup; // the picture's group in the scene's silhouette
    float m_fTextWidth, m_fTextHeight;
    float m_fPictureWidth, m_fPictureHeight; // the largest given for the key
    uint32_t m_dwState;                      // EToolbarEntryState
    float m_fProgress;                       // 0..1, the state's running value
    float m_fShift;                          // drawn this far left of its slot
    float m_fShrink;                         // width still to close after the text got shorter
};

// The menubar buttons, in the order of their groups and ids.
enum EMenubarButton : uint32_t
{
    MENUBAR_OBJECTIVE = 0,    // the level's hint text (shown while there is one)
    MENUBAR_NO_OBJECTIVE = 1, // shown while there is none
    MENUBAR_ZOOM = 2,         // zoom toggle, or the developer's solve action
    MENUBAR_ZOOM_FIXED = 3,   // shown while the view is fixed; the developer's solve action
    MENUBAR_PAUSE = 4,
    MENUBAR_BUTTON_COUNT = 5,
};

// The saved block: its head and one record per entry.
constexpr uint32_t kToolbarSavedHeadBytes = 18;
constexpr uint32_t kToolbarSavedEntryBytes = 44;

class CToolbar : public CWorldComponent
{
  public:
    explicit CToolbar(SSharedInfos* sharedInfos);
    // Deletes the inertia object, the frame (not its renderer object) and the entries that are left.
    ~CToolbar() override;
    CToolbar(const CToolbar&) = delete;
    CToolbar& operator=(const CToolbar&) = delete;

    // The TOOLBAR and MENUBAR keys, the strip's quad and frame, the menubar and its buttons, the inertia and
    // the containers; then the simple-texts mode. eFAILED when anything cannot be made or the menubar's
    // picture name carries no size.
    RESULT Load() override;
    // Deletes what Load made and every entry.
    RESULT Unload() override;
    // Places, animates and scrolls the entries (one frame).
    void Update() override;

    // Shows the menubar buttons that fit the world's hint text and view.
    virtual void UpdateMenubarButtons();
    // The world draws, in this order: the strip, the entries, the frame, the menubar.
    virtual void RenderFrame();
    virtual void RenderObjects();
    virtual void RenderMenubarBackground();
    virtual void RenderMenubar();
    // Measures every entry again after a change of language.
    virtual void LayoutTexts();
    // The sum of the counts of all entries.
    virtual uint32_t GetObjectCount();

    // The pointer on the strip drags the entry row; eOK when the toolbar takes the press, move or release.
    virtual RESULT OnMouseDown(float x, float y);
    virtual RESULT OnMouseMove(float x, float y, const float* movement);
    virtual RESULT OnMouseUp(float x, float y);
    // A click on a menubar button (pressed and released on the same one); eOK when one acted.
    virtual RESULT OnClick();
    // eOK when the point lies on the strip or on the menubar.
    virtual RESULT HitTest(float x, float y);

    // The saved game's block: the head, then every entry. Restore takes nothing unless the whole block reads
    // and holds a height mode of 0 or 1 and only scenes of the world's levels.
    virtual RESULT Save(CStream* stream);
    virtual RESULT Restore(CStream* stream);

    // A mode other than the current one: eOK (the caller fits the level view again); eFAILED otherwise.
    RESULT SetHeightMode(uint32_t mode);
    void ClearObjects();
    // One more object of key (a new entry at the end for a new key); size is the picture's width and height.
    void AddObject(uint32_t key, uint16_t scene, uint16_t group, const float* size, uint8_t fade);
    // One object of key fewer; true when the list is empty now or only its last entry is fading out.
    bool RemoveObject(uint32_t key, uint8_t fade);
    // The shown byte of the entry with key, 0 when there is none.
    uint8_t GetObjectState(uint32_t key);
    // The first entry of key flashes as found.
    void MarkObjectFound(uint32_t key);
    void ResetScroll();
    // The tutorial's pieces: a user-interface string on the entry row, one menubar button at a position.
    void RenderUiString(int32_t stringIndex);
    void RenderMenubarButton(uint32_t button, const float* position);

    // The entries in list order: the first, then the next after the last one asked for; null at the end.
    // Nothing else may walk the list between the calls.
    SToolbarEntry* FirstEntry();
    SToolbarEntry* NextEntry();
    uint32_t GetEntryCount() const
    {
        return m_dwEntryCount;
    }
    // The bar height of the current height mode; 0 before the first mode is set.
    float BarHeight() const
    {
        return m_dwHeightMode < 2 ? m_HeightModes[m_dwHeightMode].m_fBarHeight : 0.0f;
    }
    // The top of the strip in virtual units.
    float StripTop() const;

    // Fields, in order.
    uint8_t m_bBusy = 0; // an entry animated during the last Update
    uint32_t m_dwTextFadeColor = 0xFFFF0000;
    float m_fFadeInSpeed = 0.1f, m_fRenderSpeed = 0.1f, m_fHighlightSpeed = 0.1f, m_fFadeOutSpeed = 0.1f;
    float m_fSpeedFactor = 1.0f; // the level's, saved with the list
    C3DObject* m_pQuad = nullptr;
    CDialogFrame* m_pFrame = nullptr;
    SToolbarHeightMode m_HeightModes[2] = {};
    uint32_t m_dwHeightMode = 2; // none yet, so the first SetHeightMode always builds
    float m_fBorderHeight = 22.0f;
    C3DObject* m_pMenubar = nullptr;
    float m_fMenubarWidth = 0.0f;
    C3DObject* m_pButtons = nullptr;
    CList m_listEntries; // SToolbarEntry records, owned
    uint32_t m_dwEntryCount = 0;
    float m_fTextStartX = 1.0f;
    float m_fSeparator = 1.0f;
    float m_fStripWidth = 0.0f;
    uint8_t m_bReplace = 1;
    uint32_t m_dwRevealLimit = 0; // entries that may be shown at once
    uint8_t m_bCentre = 0;
    uint32_t m_dwRunningCount = 0; // entries in states 0, 1 and 4 at the last Update
    uint8_t m_bDragging = 0;
    float m_fScrollOffset = 0.0f;
    CInertiaPosition* m_pInertia = nullptr;
    float m_fAutoScrollTimer = 0.0f;
    uint32_t m_dwAutoScrollState = 0;
    float m_fReleaseMomentum = 0.0f;
    C3DContainer* m_pRoot = nullptr;

  private:
    CHiddenObjectsWorld* World() const;
    // The width an entry takes on the row: its text in the simple-texts mode, its picture in the other.
    float EntryWidth(const SToolbarEntry& entry) const;
    // The entry's text: "%d x " with the count (two or more), followed by the name in the simple-texts mode.
    void EntryText(const SToolbarEntry& entry, char16_t* text, size_t capacity) const;
    // The text's size with the toolbar font; with shrink, a text that got shorter closes its gap smoothly.
    void Measure(SToolbarEntry& entry, bool shrink);
    SToolbarEntry* FindEntry(uint32_t key);
    void FreeEntries();
    void Append(SToolbarEntry* entry);
    // The over-long first entry's pull-back, glide and automatic scroll.
    void UpdateScroll(float dt);
    void RenderEntryPicture(const SToolbarEntry& entry, const float* position, float g);
    RESULT LoadFrame();
    RESULT LoadMenubar();
    RESULT LoadButtons();
    RESULT LoadContainers();
};
