// The scripted actions of the level and close-up files: each changes scene objects or close-ups when
// something happens in play (a step starts or is reset, a list ends, a quiz answer is chosen, a close-up is
// completed). An action is a count byte and that many entries of its class's size; it reads, runs and
// writes them. The owners create each action when they read their file, in a fixed order, and delete it
// with the file's data.
//
// Entry forms:
// - object reference (16 bits): bit 15 a close-up, else a level; bits 8-14 its number; bits 0-7 the object;
// - level pair (16 bits): high byte a level number, low byte a value (an object or a step);
// - close-up number (8 bits);
// - close-up link (32 bits): high half a close-up number, low half an object of a level.
//
// An entry that names a level, close-up or object the world does not have is passed over with a log line.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>
#include <new>

struct SSharedInfos;
class CStream;

class CAction : public CEngineObject
{
  public:
    explicit CAction(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;

    // Applies every entry in file order; the owners pass -1, the quiz its level number.
    virtual RESULT Execute(int32_t value) = 0;
    // Frees the entries; the count becomes 0.
    virtual RESULT Free() = 0;
    // The file form: the count, then the entries.
    virtual RESULT Write(CStream* stream) = 0;
    // The file form; eFAILED on a short read or a count beyond the bytes left.
    virtual RESULT Read(CStream* stream) = 0;

    SSharedInfos* m_pSharedInfos;
};

// The entries of an action of entry type TEntry (uint8_t, uint16_t or uint32_t).
template <class TEntry> class TAction : public CAction
{
  public:
    using CAction::CAction;
    ~TAction() override;
    RESULT Free() override;
    RESULT Write(CStream* stream) override;
    RESULT Read(CStream* stream) override;

    TEntry* m_pEntries = nullptr; // null when empty
    uint8_t m_nCount = 0;
};

extern template class TAction<uint8_t>;
extern template class TAction<uint16_t>;
extern template class TAction<uint32_t>;

// Close-up object: sets waiting. Level object: sets active, clears waiting.
class CActionEnableItems : public TAction<uint16_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// Close-up object: clears waiting. Level object: clears active and waiting.
class CActionDisableItems : public TAction<uint16_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// Hidden at once: visible and both fades cleared.
class CActionHideObjects : public TAction<uint16_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// Shown at once: visible set, both fades cleared.
class CActionShowObjects : public TAction<uint16_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// The level's current step becomes the value (a step the level has).
class CActionSetLevelState : public TAction<uint16_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// The close-up shows its copy of the level object; value is the level number (-1: eFAILED, nothing done).
class CActionStartObject : public TAction<uint32_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// The world shows the close-up (opening unless fully open).
class CActionShowTooltips : public TAction<uint8_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// The world hides the close-up (closing unless closed).
class CActionHideTooltips : public TAction<uint8_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// The level object is drawn and hit through the overlay view.
class CActionSetScreenSpace : public TAction<uint16_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// The level object is clickable without being on the toolbar list.
class CActionSetAlwaysWanted : public TAction<uint16_t>
{
  public:
    using TAction::TAction;
    RESULT Execute(int32_t value) override;
};

// Makes an action of class T into slot and reads it; the slot keeps the action even when the read fails, so
// that the owner's release deletes it. eFAILED when memory runs out or the read fails.
template <class T> RESULT ReadAction(SSharedInfos* sharedInfos, CStream* stream, CAction*& slot)
{
    T* action = new (std::nothrow) T(sharedInfos);
    slot = action;
    return action ? action->Read(stream) : eFAILED;
}

// Deletes the action of slot (null allowed) and clears the slot.
void DeleteAction(CAction*& slot);
