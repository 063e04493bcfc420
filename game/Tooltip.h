// A close-up: a small scene that slides in from the left edge over a hidden-object level and holds objects
// of its own. The collecting close-up (CTooltipFindAll) shows the level's collection objects in its zones
// as they are found and completes once every zone is filled; the item close-up (CTooltipUseItems) takes a
// level object picked up with a click and uses it on the zone that accepts it.
//
// A close-up is read once at preparation ("%s_tooltip_%d.raw": the scene body, then hidden, state, panel
// x, the zones with their click sound and the kind's own part) and its two models load at once and stay for
// the whole game. Every frame of play the world runs UpdateCloseUp (the slide and the fades), draws it with
// RenderCloseUp and offers it the clicks: OnClickClosed while it is closed, then OnClick.
//
// Its object kinds: 2 a zone (item close-ups), 4 the tab or close button, 11 an occluder that stops a click.
#pragma once

#include "engine/3d/Scene.h"
#include "game/Action.h"
#include "game/TextQueue.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class CBinaryReader;
class CBinaryWriter;
class CHiddenObjectsWorld;
class CLevel;
class CSoundsManager;

// The slide states.
enum ECloseUpState : uint32_t
{
    CLOSE_UP_OPEN = 0,
    CLOSE_UP_CLOSED = 1,
    CLOSE_UP_OPENING = 2,
    CLOSE_UP_CLOSING = 3,
};

// Close-up object kinds.
constexpr uint32_t kCloseUpKindZone = 2;
constexpr uint32_t kCloseUpKindTab = 4;
constexpr uint32_t kCloseUpKindOccluder = 11;
// A zone whose object is this has none.
constexpr uint16_t kNoZoneObject = 0xFFFF;
// The slide moves this much per frame unit: ten frames from closed to open.
constexpr float kCloseUpSlideSpeed = 0.1f;

// The common part of a zone: the close-up object that is the zone, and the level object (level number,
// object index) whose copy it is.
struct STooltipZone
{
    uint16_t m_wObject = kNoZoneObject;
    uint16_t m_wLevel = 0;
    uint16_t m_wLevelObject = 0;
};

// The record of sounds and texts each close-up kind keeps beside its zones; the click sound comes first.
struct SCloseUpSounds
{
    virtual ~SCloseUpSounds() = default;
    uint16_t m_wClickSound = 0xFFFF;
};

// The five actions a completion or a group runs, in their file order.
enum ECloseUpAction : uint32_t
{
    CLOSE_UP_SET_LEVEL_STATE,
    CLOSE_UP_SHOW_OBJECTS,
    CLOSE_UP_HIDE_OBJECTS,
    CLOSE_UP_DISABLE_ITEMS,
    CLOSE_UP_ENABLE_ITEMS,
    kCloseUpActions
};

struct SCloseUpActions
{
    // Each action is made and reads itself, in file order; false on a short read or a failing action.
    bool Read(SSharedInfos* sharedInfos, CStream* stream);
    // Runs the actions in slot order with value; empty slots are passed over.
    void Run(const ECloseUpAction* order, uint32_t count, int32_t value) const;

    std::unique_ptr<CAction> m_pActions[kCloseUpActions];
};

class CTooltip : public CScene
{
  public:
    // number: the scene number, the n of the close-up's file names.
    CTooltip(SSharedInfos* sharedInfos, uint16_t number);
    ~CTooltip() override;

    // The scene's objects; both draw through their own matrix, scaled to the screen by the background fit.
    RESULT Init() override;
    // The zones, the groups and the sound record with their actions, then the scene's.
    RESULT Free() override;
    // A click while open: the tab closes the close-up. Not while hidden, not open, or while a trail flies.
    RESULT OnClick(float x, float y) override;
    // The scene's state, done, hidden, slide, state and the pending texts; the kinds add theirs.
    RESULT SaveState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    // The scene body, the close-up body, then the display and collision models at once. eFAILED on a short
    // read, a count beyond the bytes left, a zone object beyond the object table, a failing action or a
    // missing model; always here (the base kind holds no sound record and no zone).
    RESULT ReadRaw(CStream* stream) override;
    // Every object but skipped gets back its snapshot flags; false.
    bool ApplyFlagChanges(uint32_t eventKey, uint32_t skipped) override;

    // Open or opening.
    virtual bool IsOpen();
    // Makes the kind's sound record; eFAILED here.
    virtual RESULT AllocSoundRecord();
    virtual SCloseUpSounds* GetSoundRecord();
    // Makes count zones of the kind; eFAILED here.
    virtual RESULT AllocZones(uint32_t count);
    // The zones: their count, zone i (or null), and whether zone takes the item (level number << 16 | level
    // object index); none takes any here.
    virtual uint32_t GetZoneCount();
    virtual STooltipZone* GetZone(uint32_t i);
    virtual bool ZoneAcceptsKey(uint32_t zone, uint32_t item);
    // The zone object whose zone names the level object, or -1.
    virtual int32_t FindZone(uint32_t level, uint32_t levelObject);
    // Shows the close-up's own copy of a level object (faded with animate, else at once) and marks it
    // waiting; the close-up starts opening unless it is hidden or fully open. The zone object, or -1.
    virtual int32_t StartObject(uint32_t level, uint32_t levelObject, uint8_t animate);
    // Completes the close-up when every object it waits for is there; true when it did. False here.
    virtual bool CheckAllFound();
    // Opens the close-up and closes every other open one; item (-1 none) is what an item close-up takes.
    // True when it took the item; false here.
    virtual bool Open(int32_t item);
    // Points the hint at the zone that takes the selected item; nothing here.
    virtual void ShowHint();
    // The slide and the objects' fades, and the display object placed for them; 3 while busy, else 0.
    virtual int32_t UpdateCloseUp();
    // Each object, faded or visible; nothing while hidden.
    virtual void RenderCloseUp();
    // A click on the closed close-up: its tab opens it. eOK when taken, eFAILED otherwise.
    virtual RESULT OnClickClosed(float x, float y);
    // The item close-up's use of an item on a zone, and its refusal; eOK, and nothing here.
    virtual RESULT UseItem(uint32_t zoneObject, uint32_t zone, uint32_t level, uint32_t levelObject, uint32_t item);
    virtual RESULT RejectItem(uint32_t zoneObject, uint32_t zone);

    // Open or opening: closing.
    void Close();
    // Closed at once.
    void CloseNow();
    void PlayClickSound();
    // The pending texts, first in first out, shown by the world's in-game popup after the level's own.
    uint32_t QueueText(int32_t stringIndex);
    int32_t PeekText() const;
    void PopText();
    // The tutorial's picture of the close-up: at its open place when showPosition is set, else closed.
    void RenderPreview(uint8_t showPosition);

    uint8_t m_bHidden = 0; // neither drawn nor clicked
    uint8_t m_bDone = 0;   // a collecting close-up has run its completion
    uint32_t m_dwState = CLOSE_UP_CLOSED;
    // The slide is the scene's progress.
    float m_fPanelX = 0.0f; // the x offset when fully open, in scene units
    CTextQueue m_PendingTexts;
    std::unique_ptr<SCloseUpSounds> m_pSoundRecord;
    float m_fFitScale = 1.0f; // the background fit of Init

  protected:
    // The kind's part of the raw body after the common zones; false on any failure.
    virtual bool ReadKindBody(CStream* stream);
    // The kind's part of the saved state.
    virtual void WriteKindState(CBinaryWriter& writer);
    virtual bool ReadKindState(CBinaryReader& reader);
    // The developer overlay's colour of object i.
    virtual uint32_t OverlayColor(uint32_t object);
    // The collision groups coloured by OverlayColor, with the developer and the levels' developer flags.
    void RenderOverlay();
    // The kinds' records and zones.
    template <class TRecord> RESULT MakeSoundRecord()
    {
        m_pSoundRecord.reset(new (std::nothrow) TRecord);
        return m_pSoundRecord ? eOK : eFAILED;
    }
    template <class TZone> static STooltipZone* ZoneAt(std::vector<TZone>& zones, uint32_t i)
    {
        return i < zones.size() ? &zones[i] : nullptr;
    }

    CHiddenObjectsWorld* GameWorld() const;
    // The world's current level when it is a hidden-object level, else null.
    CLevel* CurrentHiddenObjectsLevel() const;
    // The menubar's width the panel moves past, 0 while the current level hides the HUD.
    float SideOffset() const;
    // A sound of the list (0xFFFF nothing, beyond the list its first) with an audio module and a sound
    // volume above 0.
    void PlayListedSound(uint16_t index);
    // The sounds manager when an audio module plays, else null.
    CSoundsManager* Sounds() const;
    // The index of the first zone with an object that names the level object, or -1.
    int32_t FindZoneIndex(uint32_t level, uint32_t levelObject);
    // The collision object takes the display object's matrix, so clicks meet the objects where they show.
    void PlaceCollision();
    // Object i hit at the press point and at the mouse point of the shared record.
    bool HitBoth(uint32_t object);
    // Draws the visible and fading groups through the display object's matrix.
    void RenderObjects();

    uint32_t m_dwZoneCount = 0;
};
