// A close-up: a panel that slides in over a level, holds objects of its own and may take found items.
// Until the close-ups arrive it keeps the scene's answers: closed, never busy, taking no click.
#pragma once

#include "engine/3d/Scene.h"
#include "game/TextQueue.h"

#include <cstdint>

// The slide states.
enum ECloseUpState : uint32_t
{
    CLOSE_UP_OPEN = 0,
    CLOSE_UP_CLOSED = 1,
    CLOSE_UP_OPENING = 2,
    CLOSE_UP_CLOSING = 3,
};

class CTooltip : public CScene
{
  public:
    // number: the scene number, the n of the close-up's file names.
    CTooltip(SSharedInfos* sharedInfos, uint16_t number);

    RESULT Init() override;
    RESULT Free() override;
    RESULT OnClick(float x, float y) override;
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrentState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    RESULT LoadCurrentState(CStream* stream) override;
    RESULT ReadRaw(CStream* stream) override;
    void PreloadSounds() override;
    bool ApplyFlagChanges(uint32_t eventKey, uint32_t skipped) override;

    // Open or opening.
    virtual bool IsOpen();
    // Completes the close-up when every object it waits for is found; true when it did.
    virtual bool CheckAllFound();
    // Opens the close-up with an item selected (-1 none); true when it takes the item.
    virtual bool Open(int32_t item);
    // Shows the close-up's own copy of object of level; the close-up object's index, or -1 when it has none.
    virtual int32_t StartObject(uint32_t level, uint32_t object, uint8_t animate);
    // Points the hint at the zone that takes the selected item.
    virtual void ShowHint();
    // The tutorial's picture of the close-up, at its open place when showPosition is set.
    virtual void RenderPreview(uint8_t showPosition);
    // The slide and the fades; 3 while busy, else 0.
    virtual int32_t UpdateCloseUp();
    virtual void RenderCloseUp();
    // A click on the closed close-up's tab: 0 or more when taken.
    virtual RESULT OnClickClosed(float x, float y);

    // Open or opening: closing.
    void Close();

    // The pending texts, first in first out.
    uint32_t QueueText(int32_t stringIndex);
    int32_t PeekText() const;
    void PopText();

    uint32_t m_dwState = CLOSE_UP_CLOSED;
    uint8_t m_bHidden = 0; // neither drawn nor clicked
    uint8_t m_bDone = 0;
    uint32_t m_dwCounter = 0;
    float m_fPanelX = 0.0f; // the x offset when fully open, in scene units
    CTextQueue m_PendingTexts;
};
