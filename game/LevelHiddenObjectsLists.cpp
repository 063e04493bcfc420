// The hidden-object level's list sequence (how a list starts and fills the toolbar, what follows it), the
// always-wanted outcome, the timed countdown, the quiz and the tutorial steps.
#include "game/LevelHiddenObjects.h"

#include "base/FloatConv.h"
#include "base/Text.h"
#include "engine/core/Languages.h"
#include "engine/core/Log.h"
#include "engine/media/PopupText.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/Action.h"
#include "game/HiddenObjectsWorld.h"
#include "game/RandomSource.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "game/interface/Background.h"
#include "game/interface/Flashlight.h"
#include "game/interface/Hint.h"
#include "game/interface/Menus.h"
#include "game/interface/Toolbar.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFF;
// Colours are ARGB with full alpha here; RunQuiz swaps the top byte for the current fade alpha
// before drawing.
constexpr uint32_t kQuizRight = 0xFF00FF00;
constexpr uint32_t kQuizWrong = 0xFFFF0000;
// QuizSetup draws each answer place until it finds an unused one; past this it takes the lowest unused.
constexpr uint32_t kAnswerOrderTries = 64;
// Counted in char16_t units, not bytes. WrapQuizText clears this many characters in its target, so
// each quiz buffer of the game state must hold at least that many.
constexpr uint32_t kQuizTextCapacity = 4096;

// Guards indexing by kind: m_Lists has a record for the item kinds alone, so doors, quiz and the
// step start must be turned away before m_Lists[kind] is read.
bool IsItemKind(uint32_t kind)
{
    return kind < kItemKindCount;
}

// The kinds Enter knows; any other ends a chain of list kinds.
bool IsEnterable(uint32_t kind)
{
    return IsItemKind(kind) || kind == kListKindDoors || kind == kListKindQuiz || kind == kListKindSame;
}

// Lets the optional actions of the level data be run without a test at each call; a null action
// does nothing.
void Run(CAction* action, int32_t value)
{
    if (action)
        action->Execute(value);
}

// One toolbar entry of a list: the objects sharing a key.
struct SListEntry
{
    // m_dwKey identifies the entry, m_dwCount says how many objects share it, and m_dwFirst is the
    // index of the first one met, whose picture stands for all of them.
    uint32_t m_dwKey;
    uint32_t m_dwCount;
    uint32_t m_dwFirst;
};
} // namespace

// ---- Texts and flow ----

int32_t CLevelHiddenObjects::CheckedNextLevel(int32_t level, const char16_t* where)
{
    // Negative numbers are the data's way of naming no level, so they give -1 without a log line.
    // With 10 levels, 10 passes as the end of the game and 11 is logged and dropped.
    if (level < 0)
        return -1;
    // The level count itself is the end of the game.
    if (static_cast<uint32_t>(level) > LevelCount())
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CLevelHiddenObjects::%s level %d step %d: no level %d\n", where,
                   static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(m_dwCurrentParam), level);
        return -1;
    }
    return level;
}

int32_t CLevelHiddenObjects::CheckedNextParam(int32_t param, const char16_t* where)
{
    if (param < 0)
        return -1;
    // Unlike a level number, a step equal to the count has no special meaning and is refused: with
    // 5 steps, 0 to 4 pass.
    if (static_cast<uint32_t>(param) >= ParamCount())
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CLevelHiddenObjects::%s level %d step %d: no step %d\n", where,
                   static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(m_dwCurrentParam), param);
        return -1;
    }
    return param;
}

bool CLevelHiddenObjects::GoToLevel(int32_t level)
{
    // Expects a number already passed through CheckedNextLevel. A true result tells the caller
    // that the level is being left, so it must not go on to pick a step or list as well.
    CHiddenObjectsWorld* world = GameWorld();
    if (level < 0 || !world)
        return false;
    if (static_cast<uint32_t>(level) == LevelCount())
        OnLastParamDone();
    else
        world->SetPendingLevel(level);
    return true;
}

void CLevelHiddenObjects::PlayDoorSoundTo(int32_t level)
{
    const SHiddenObjectsParam* param = CurrentHoParam();
    if (!param || !param->m_pDoorSounds)
        return;
    // m_pDoorSounds runs parallel to m_Doors, so both are read with the same index. When several
    // doors lead to the level, the first one's sound is played.
    for (size_t d = 0; d < m_Doors.size(); ++d)
        if (static_cast<int32_t>(m_Doors[d].m_dwTarget) == level)
        {
            PlayListedSound(param->m_pDoorSounds[d]);
            return;
        }
}

// ---- Entering ----

RESULT CLevelHiddenObjects::Enter(uint32_t reason)
{
    CHiddenObjectsWorld* world = GameWorld();
    SHiddenObjectsParam* param = CurrentHoParam();
    // A level without steps is never entered.
    if (!world || !param || !IsEnterable(reason))
        return eFAILED;
    CToolbar* toolbar = world->m_pToolbar;
    if (toolbar && Succeeded(toolbar->SetHeightMode(0)))
        world->RestartLevelCamera();
    if (Failed(CLevel::Enter(reason)))
        return eFAILED;
    // Drops what the previous list left running: an unfinished always-wanted transition or a
    // selected close-up object must not carry over into the new list.
    m_nTransitionObject = -1;
    m_bTransitionWasVisible = 1;
    m_pFlightCloseUp = nullptr;
    m_nFlightObject = -1;
    std::fill(param->m_FlightDone.begin(), param->m_FlightDone.end(), 0);

    uint32_t kind = reason;
    // Starting a step runs its set-up actions and then replaces the reason by the step's first
    // list kind. From here on, kind is what gets played, while reason still tells a step start
    // from a change of list.
    if (reason == kListKindSame)
    {
        Run(param->m_pSetAlwaysWanted, -1);
        Run(param->m_pSetScreenSpace, -1);
        kind = param->m_dwFirstListKind;
        // A first kind that is itself the step start would name no real list, so it is refused
        // along with unknown kinds.
        if (!IsEnterable(kind) || kind == kListKindSame)
            return eFAILED;
    }
    else
    {
        if (IsItemKind(kind) && param->m_Lists[kind].m_bFlashlight && world->m_pFlashlight)
            world->m_pFlashlight->Reset();
        // This has to come before m_dwMode is changed below, because CurrentList() goes by the
        // mode and must still give the list being left. Its end text is dropped when m_bFinished
        // is set, as CompleteTransition does after queueing its own text.
        if (SHiddenObjectsList* left = CurrentList())
        {
            if (!m_bFinished)
                QueueTextGroup(left->m_End);
            Run(left->m_pHideTooltips, -1);
            Run(left->m_pShowTooltips, -1);
        }
    }

    // Set before anything that depends on the new list, such as StopTimer, which counts objects of
    // m_dwMode. It also stays set when entering fails below, which lets EnterChain read the failed
    // list's own successor.
    m_dwMode = kind;
    if (IsItemKind(kind))
    {
        SHiddenObjectsList& list = param->m_Lists[kind];
        // In timed mode this call starts the new list's countdown, since the overload with seconds
        // restarts the timer after stopping it.
        if (IsTimedMode())
            StopTimer(list.m_dwExtraSeconds);
        HandHint(list.m_Hint);
        QueueTextGroup(list.m_Start);
    }
    if (toolbar)
    {
        // Emptied before FillList adds its entries; door and quiz mode add none, so there the
        // toolbar stays empty.
        toolbar->ClearObjects();
        toolbar->m_dwRevealLimit = param->m_dwRevealLimit;
        toolbar->m_fSpeedFactor = param->m_fToolbarSpeed;
    }
    CreateMarkers();
    // Cleared after the end text above has looked at it, so the mark of the old list is used once
    // and does not silence the new one.
    m_bFinished = 0;
    for (uint32_t c = 0; world->m_ppCloseUps && c < world->m_dwCloseUpCount; ++c)
        if (CTooltip* closeUp = world->m_ppCloseUps[c]; closeUp && closeUp->m_dwKind == SCENE_KIND_CLOSE_UP_USE_ITEMS)
            closeUp->Close();

    if (kind == kListKindQuiz)
    {
        // A step without a question fails here with the mode already on the quiz, so a chain of
        // list kinds goes on to door mode next.
        if (param->m_nQuizQuestion == -1)
            return eFAILED;
        world->AutoCentreTopLeft();
        m_fProgress = 0.0f;
        QuizSetup();
        return eOK;
    }
    if (kind == kListKindDoors)
    {
        // The view is moved to the doors when a list leads to them, but is left alone when the
        // step itself starts in door mode.
        if (reason != kListKindSame)
            world->AutoCentreBottomLeft();
        return eOK;
    }
    return FillList(*param, kind, reason == kListKindSame ? 1 : 0) ? eOK : eFAILED;
}

// Collects the objects still to find into entries, optionally cuts and shuffles them, and hands
// them to the toolbar. Returns false as soon as no entry is found, before the toolbar receives
// anything, and Enter then reports failure.
bool CLevelHiddenObjects::FillList(SHiddenObjectsParam& param, uint32_t kind, uint8_t startingStep)
{
    CHiddenObjectsWorld* world = GameWorld();
    CToolbar* toolbar = world->m_pToolbar;
    const SHiddenObjectsList& list = param.m_Lists[kind];
    // The shake can start on the first fill alone, and then just when that fill opens a step.
    // m_bShakeDone is set whether or not the shake ran, so later fills put the timer to 0.
    m_fShakeTimer = m_bShake && !m_bShakeDone && startingStep ? 1.0f : 0.0f;
    m_bShakeDone = 1;

    std::vector<SListEntry> entries;
    // Groups objects by key, keeping the order in which keys first appear. Objects 4, 9 and 11
    // with keys A, B and A become the entries {A, 2, 4} and {B, 1, 9}.
    const auto add = [&](uint32_t i) {
        const uint32_t key = m_pObjects[i].m_dwKey;
        auto same = std::find_if(entries.begin(), entries.end(), [&](const SListEntry& e) { return e.m_dwKey == key; });
        if (same != entries.end())
            ++same->m_dwCount;
        else
            entries.push_back(SListEntry{key, 1, i});
    };
    // An object counts as still to find when it is active, is not waiting to be revealed and is
    // not an always-wanted one. StopTimer uses the same test, so keep the two in step.
    const auto free = [&](uint32_t i) {
        const uint32_t flags = m_pObjects[i].m_dwFlags;
        return (flags & SCENE_OBJECT_ACTIVE) && !(flags & (SCENE_OBJECT_WAITING | SCENE_OBJECT_ALWAYS_WANTED));
    };
    // A list spelled out in the data takes its objects in the given order, without looking at
    // their kind or at m_bNotListed, and switches the toolbar to its other height mode. Otherwise
    // the list is gathered from the level by kind.
    if (!list.m_Explicit.empty())
    {
        for (uint32_t i : list.m_Explicit)
            if (free(i))
                add(i);
        if (entries.empty())
            return false;
        if (toolbar && Succeeded(toolbar->SetHeightMode(1)))
            world->RestartLevelCamera();
    }
    else
    {
        // m_pOrder decides the order of the entries; an index in it beyond the object count is
        // skipped.
        for (uint32_t k = 0; m_pOrder && k < m_dwObjectCount; ++k)
        {
            const uint32_t i = m_pOrder[k];
            if (i < m_dwObjectCount && m_pObjects[i].m_dwKind == kind && free(i) && !param.m_Linked[i].m_bNotListed)
                add(i);
        }
        if (entries.empty())
            return false;
    }

    std::vector<const SListEntry*> shown;
    if (list.m_bRandomSubset)
    {
        // More places than objects would only leave places empty.
        const uint32_t keep =
            IsDeveloper() ? static_cast<uint32_t>(entries.size()) : std::min(param.m_dwRandomKeep, m_dwObjectCount);
        // Drops random entries until keep are left. A whole entry goes at once, so objects that
        // share a key stay or leave together.
        while (entries.size() > keep)
            entries.erase(entries.begin() + GameRandomRange(m_pSharedInfos, static_cast<uint32_t>(entries.size())));
        // The places point into entries, so entries must not grow, shrink or be reordered from
        // here until the toolbar is filled.
        std::vector<const SListEntry*> places(keep, nullptr);
        for (const SListEntry& entry : entries)
        {
            // Draws a place for the entry. If it is taken, the lowest free place below it is used,
            // else the first free one above. With 4 places, 0 and 2 taken and a draw of 2, the
            // entry goes to 1. There are at most keep entries, so a free place exists.
            uint32_t p = GameRandomRange(m_pSharedInfos, keep);
            if (places[p])
            {
                const auto isFree = [](const SListEntry* place) { return place == nullptr; };
                auto below = std::find_if(places.begin(), places.begin() + p, isFree);
                p = below != places.begin() + p
                        ? static_cast<uint32_t>(below - places.begin())
                        : static_cast<uint32_t>(std::find_if(places.begin() + p, places.end(), isFree) -
                                                places.begin());
            }
            places[p] = &entry;
        }
        // Closes the gaps left by unused places, keeping the shuffled order.
        for (const SListEntry* place : places)
            if (place)
                shown.push_back(place);
    }
    else
        for (const SListEntry& entry : entries)
            shown.push_back(&entry);

    if (toolbar)
    {
        const uint8_t fade = IsToolbarHidden() ? 0 : 1;
        for (const SListEntry* entry : shown)
        {
            // The size is looked up by the index of the entry's first object, so m_PictureSizes
            // must have an element for each object that can be listed.
            const SPictureSize& size = m_PictureSizes[entry->m_dwFirst];
            const float picture[2] = {size.m_fWidth, size.m_fHeight};
            // An entry is added once per object with the same key and picture: a count of 3 makes
            // three calls.
            for (uint32_t c = 0; c < entry->m_dwCount; ++c)
                toolbar->AddObject(entry->m_dwKey, m_wSceneNumber, static_cast<uint16_t>(entry->m_dwFirst), picture,
                                   fade);
        }
        toolbar->ResetScroll();
        // Counts entries, not objects: a single entry is centred even when it stands for several
        // objects.
        toolbar->m_bCentre = shown.size() == 1 || param.m_dwRevealLimit == 1;
        toolbar->m_bReplace = IsToolbarHidden() ? 0 : 1;
    }
    return true;
}

// ---- The sequence ----

int32_t CLevelHiddenObjects::GetNextListKind()
{
    // Quiz mode has no list record to ask, so its successor is fixed. The -1 below ends the chain
    // in EnterChain.
    if (IsQuizMode())
        return static_cast<int32_t>(kListKindDoors);
    const SHiddenObjectsList* list = CurrentList();
    return list ? list->m_nNextListKind : -1;
}

void CLevelHiddenObjects::EnterChain(int32_t kind)
{
    // Each kind is tried once: a chain that comes back to a kind it passed would never end.
    bool tried[16] = {};
    // The order of the tests matters: the sign is checked before the cast, and IsEnterable limits
    // kind to values that fit the tried array before it is used as an index.
    while (kind >= 0 && IsEnterable(static_cast<uint32_t>(kind)) && !tried[kind])
    {
        tried[kind] = true;
        if (Succeeded(Enter(static_cast<uint32_t>(kind))))
            return;
        // A step start is marked under its own number, but Enter has turned it into the step's
        // first kind, which is left in m_dwMode. Marking that too stops a loop early: if empty
        // kinds 0 and 1 name each other, a start tries 0, then 1, and ends.
        if (m_dwMode < 16)
            tried[m_dwMode] = true;
        kind = GetNextListKind();
    }
    LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CLevelHiddenObjects::NextList level %d step %d: no list to play\n",
               static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(m_dwCurrentParam));
    // With no list left to play, a level with doors falls back to door mode, unless the chain has
    // already tried it.
    if (!m_Doors.empty() && !tried[kListKindDoors] && Succeeded(Enter(kListKindDoors)))
        return;
    // The empty list stays; held, it is not asked for its next list every frame.
    m_bHeld = 1;
}

void CLevelHiddenObjects::NextList(uint8_t start, const SHiddenObjectsList* list)
{
    CHiddenObjectsWorld* world = GameWorld();
    if (!world)
        return;
    if (start || !list)
    {
        EnterChain(start ? static_cast<int32_t>(kListKindSame) : GetNextListKind());
        return;
    }
    // The successors are tried in a fixed order: level, then step, then list kind. A number that
    // does not exist is logged and treated as absent, so the next choice still gets its turn.
    const int32_t level = CheckedNextLevel(list->m_nNextLevel, u"NextList");
    if (level != -1)
    {
        PlayDoorSoundTo(level);
        // Between two lists Enter queues the end text of the one being left; on the way to another
        // level it is queued here instead. The cast is needed because QueueTextGroup takes a group
        // it may change.
        if (IsItemKind(m_dwMode))
        {
            if (!m_bFinished)
                QueueTextGroup(const_cast<SHiddenObjectsList*>(list)->m_End);
            if (IsTimedMode())
                StopTimer(list->m_dwExtraSeconds);
        }
        GoToLevel(level);
        return;
    }
    const int32_t param = CheckedNextParam(list->m_nNextParam, u"NextList");
    if (param != -1)
    {
        world->SetPendingParam(param);
        return;
    }
    EnterChain(GetNextListKind());
}

void CLevelHiddenObjects::CompleteTransition(uint32_t object)
{
    SHiddenObjectsParam* param = CurrentHoParam();
    CHiddenObjectsWorld* world = GameWorld();
    if (!param || !world)
        return;
    // Queued each time, whatever its repeat byte.
    if (param->m_AlwaysWantedText.m_nText != -1)
        QueueText(param->m_AlwaysWantedText.m_nText);
    // Set before any successor is chosen, so that the end text in Enter and the leave text in
    // OnLeave are not queued on top of the text above.
    m_bFinished = 1;
    if (GoToLevel(CheckedNextLevel(param->m_nNextLevel, u"CompleteTransition")))
        return;
    const int32_t next = CheckedNextParam(param->m_nNextParam, u"CompleteTransition");
    if (next != -1)
    {
        world->SetPendingParam(next);
        return;
    }
    // Here the step-start kind means repeating the current list. EnterChain gets m_dwMode instead
    // of that kind, so a step playing kind 2 enters 2 again, without going back to its first list
    // or rerunning its set-up actions.
    if (param->m_nNextListKind == static_cast<int32_t>(kListKindSame))
    {
        // The same list again: the objects found since the snapshot come back.
        m_bBusy = ApplyFlagChanges(m_dwMode, object) ? 1 : 0;
        EnterChain(static_cast<int32_t>(m_dwMode));
    }
    else
        EnterChain(param->m_nNextListKind);
}

// More than a query: each call moves the fades or the quiz forward, may start the next list and
// drives the always-wanted object's transition.
int32_t CLevelHiddenObjects::IsBusy()
{
    CHiddenObjectsWorld* world = GameWorld();
    int32_t result = 0;
    if (IsItemKind(m_dwMode) || m_dwMode == kListKindDoors)
        result = UpdateObjectFades();
    else if (IsQuizMode())
        result = UpdateQuiz();
    CToolbar* toolbar = world ? world->m_pToolbar : nullptr;
    // The next list waits until neither the level, a close-up nor a fade is busy and the toolbar
    // has no entry left. m_bHeld keeps out a list for which EnterChain found no successor.
    if (world && !world->m_nLevelBusy && !world->m_nCloseUpBusy && result == 0 && IsItemKind(m_dwMode) && toolbar &&
        !toolbar->FirstEntry() && !m_bHeld)
    {
        // NextList can change m_dwMode, so the kind that just ended is remembered for the test
        // below.
        const uint32_t ended = m_dwMode;
        NextList(0, CurrentList());
        if (ended == 2)
            CheckCloseUps();
    }
    if (result != 3)
        m_bBusy = 0;
    // Brings an always-wanted object back after its find animation. It first waits for a running
    // fade, then starts the opposite fade if the object's visibility differs from what it was, and
    // completes on a later call once the two agree.
    if (m_nTransitionObject >= 0 && result != 3 && static_cast<uint32_t>(m_nTransitionObject) < m_dwObjectCount)
    {
        SSceneObject& o = m_pObjects[m_nTransitionObject];
        const bool visible = (o.m_dwFlags & SCENE_OBJECT_VISIBLE) != 0;
        // The object's own fade ends first, even while the toolbar is hidden and nothing reports busy.
        if (o.m_dwFlags & (SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT))
            return result;
        // The find hid an object that was visible before, so it fades in again from 0. The branch
        // below is the mirror case and fades a shown object out from 1.
        if (m_bTransitionWasVisible && !visible)
        {
            o.m_dwFlags = (o.m_dwFlags & ~SCENE_OBJECT_FADING_OUT) | SCENE_OBJECT_FADING_IN;
            o.m_fFade = 0.0f;
            return result;
        }
        if (!m_bTransitionWasVisible && visible)
        {
            o.m_dwFlags = (o.m_dwFlags & ~SCENE_OBJECT_FADING_IN) | SCENE_OBJECT_FADING_OUT;
            o.m_fFade = 1.0f;
            return result;
        }
        // Makes the object findable again before the outcome runs, as CompleteTransition may enter
        // the same list at once.
        o.m_dwFlags = (o.m_dwFlags | SCENE_OBJECT_ACTIVE) & ~SCENE_OBJECT_WAITING;
        CompleteTransition(static_cast<uint32_t>(m_nTransitionObject));
        // Enter resets this as well, but a change of level or step through CompleteTransition does
        // not enter a list here. Without this line the outcome would run again on the next call.
        m_nTransitionObject = -1;
    }
    return result;
}

void CLevelHiddenObjects::StopTimer()
{
    StopTimer(0u);
}

// Despite its name this restarts the countdown: the base stops the timer, and in an item list it
// starts again for the objects that remain.
void CLevelHiddenObjects::StopTimer(uint32_t extraSeconds)
{
    CLevel::StopTimer();
    CHiddenObjectsWorld* world = GameWorld();
    if (!IsItemKind(m_dwMode) || !world || !world->m_pTimer)
        return;
    // Counts single objects of the current kind across the level, not toolbar entries, so three
    // objects sharing a key count three times.
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_dwObjectCount; ++i)
    {
        const uint32_t flags = m_pObjects[i].m_dwFlags;
        if (m_pObjects[i].m_dwKind == m_dwMode && (flags & SCENE_OBJECT_ACTIVE) &&
            !(flags & (SCENE_OBJECT_WAITING | SCENE_OBJECT_ALWAYS_WANTED)))
            ++n;
    }
    // With 30 extra seconds, 5 objects left and 20 seconds per object of this kind, the timer
    // starts at 130. With nothing left it stays stopped, extra seconds or not.
    if (n != 0)
        world->m_pTimer->Start(extraSeconds + n * m_pSharedInfos->m_pGameState->m_SecondsPerKind[m_dwMode]);
}

void CLevelHiddenObjects::SetFinished()
{
    CLevel::SetFinished();
    SHiddenObjectsParam* param = CurrentHoParam();
    if (!param)
        return;
    // The step's finish text and sound are its spare text group's text and its step sound.
    if (param->m_Spare.m_nText != -1)
        QueueText(param->m_Spare.m_nText);
    PlayListedSound(param->m_wStepSound);
}

void CLevelHiddenObjects::OnLeave()
{
    SHiddenObjectsParam* param = CurrentHoParam();
    CHiddenObjectsWorld* world = GameWorld();
    // Leaving from a quiz queues no leave text and hands out no hint. Otherwise the text depends
    // on m_bFinished, while the hint is handed out either way.
    if (IsQuizMode() || !param || !world)
        return;
    if (!m_bFinished)
        QueueTextGroup(param->m_Leave);
    HandHint(param->m_LeaveHint);
}

// ---- The quiz ----

void CLevelHiddenObjects::WrapQuizText(int32_t stringIndex, char16_t* buffer, int32_t width)
{
    CHiddenObjectsWorld* world = GameWorld();
    const CStringsManager* strings = world ? world->m_pStringsManager : nullptr;
    // Works on a copy because the line-break symbols are replaced in place and the string belongs
    // to the strings manager.
    std::vector<char16_t> text(kQuizTextCapacity, 0);
    WStrCopy(text.data(), kQuizTextCapacity,
             strings ? strings->GetGameString(stringIndex) : u"MISSING GAME STRING !!!");
    const char16_t lineFeed = strings ? static_cast<char16_t>(strings->m_Symbols[u'|']) : u'|';
    // The loop covers the whole zero-filled buffer. Testing lineFeed for 0 keeps an unset symbol
    // from matching the terminator and padding and turning them into line breaks.
    for (char16_t& c : text)
        if (lineFeed && c == lineFeed)
            c = u'\n';
    std::memset(buffer, 0, kQuizTextCapacity * sizeof(char16_t));
    CVesperFont* font = world ? world->m_pFont : nullptr;
    if (!font)
    {
        WStrCopy(buffer, kQuizTextCapacity, text.data());
        return;
    }
    const uint32_t language = strings ? strings->m_nLanguage : 0;
    // Languages with this flag set are wrapped without a break character; the two no-break tables
    // are passed in either case.
    const bool noSpaces = language < kLanguageCount && g_Languages[language].m_dwFlag;
    const char16_t breakChar = noSpaces ? 0 : (strings ? static_cast<char16_t>(strings->m_Symbols[u' ']) : u' ');
    // The width is a text width less a border and may come out negative, so it is clamped before
    // being narrowed to 16 bits.
    font->WrapText(static_cast<float>(world->m_GameFontSize[0]), static_cast<float>(world->m_GameFontSize[1]),
                   text.data(), buffer, kQuizTextCapacity, static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF)),
                   breakChar, strings ? strings->m_NoBreakAfter : nullptr,
                   strings ? strings->m_NoBreakBefore : nullptr);
}

void CLevelHiddenObjects::QuizSetup()
{
    SHiddenObjectsParam* param = CurrentHoParam();
    SGameState* gs = m_pSharedInfos->m_pGameState;
    m_bAnswerPending = 1;
    m_nSelectedAnswer = kNoAnswer;
    m_fProgress = 0.0f;
    if (!param)
        return;
    const int32_t width = m_pSharedInfos->m_wVirtualWidth;
    WrapQuizText(param->m_nQuizQuestion, gs->m_szQuizQuestion, width - gs->m_wQuizQuestionBorder);
    // Counts the answers that have a label; the switch below arranges the places by this number.
    uint32_t existing = 0;
    for (uint32_t m = 0; m < kQuizAnswerCount; ++m)
    {
        const SQuizAnswer& answer = param->m_Answers[m];
        if (answer.m_nLabel == -1)
        {
            gs->m_szQuizAnswers[m][0] = 0;
            continue;
        }
        ++existing;
        // One column may use the whole width, two columns half of it each. With a virtual width of
        // 1024 and a border of 40 that is 984 or 472.
        WrapQuizText(answer.m_nLabel, gs->m_szQuizAnswers[m],
                     (param->m_dwQuizLayout == 1 ? width : width / 2) - gs->m_wQuizAnswersBorder);
    }

    bool used[kQuizAnswerCount] = {};
    // Builds a random permutation of the answers. The top two bits of a draw give 0 to 3, and a
    // value already used is drawn again.
    for (uint8_t& place : m_AnswerOrder)
    {
        uint32_t v = 0;
        uint32_t tries = 0;
        do
            v = GameRandomNext(m_pSharedInfos) >> 30;
        while (used[v] && ++tries < kAnswerOrderTries);
        if (used[v])
            v = static_cast<uint32_t>(std::find(std::begin(used), std::end(used), false) - std::begin(used));
        used[v] = true;
        place = static_cast<uint8_t>(v);
    }

    // Tells whether a place shows a labelled answer. The swaps below move only the order; the text
    // buffers stay indexed by answer.
    const auto exists = [&](uint32_t place) { return param->m_Answers[m_AnswerOrder[place]].m_nLabel != -1; };
    const auto swap = [&](uint32_t a, uint32_t b) { std::swap(m_AnswerOrder[a], m_AnswerOrder[b]); };
    switch (existing)
    {
    case 1:
        // A lone answer is moved to place 2.
        for (uint32_t k = 0; k < kQuizAnswerCount; ++k)
            if (exists(k))
            {
                swap(k, 2);
                break;
            }
        break;
    case 2:
        // Places 1 and 3.
        for (uint32_t k : {0u, 2u})
            if (exists(k))
                swap(k, exists(1) ? 3 : 1);
        break;
    case 3:
        // Moves the empty place to 0. The search starts at 1 because an empty place 0 needs no
        // swap.
        for (uint32_t k = 1; k < kQuizAnswerCount; ++k)
            if (!exists(k))
            {
                swap(0, k);
                break;
            }
        break;
    default:
        break;
    }
}

// Progress grows by a tenth of the frame delta and stops at 1, so deltas adding up to 10 complete
// the fade-in. The result is 0 even while objects fade, so the quiz does not hold up the world.
int32_t CLevelHiddenObjects::UpdateQuiz()
{
    m_fProgress = std::min(1.0f, m_fProgress + static_cast<float>(m_pSharedInfos->m_dFrameDelta) * 0.1f);
    UpdateObjectFades();
    return 0;
}

RESULT CLevelHiddenObjects::RunQuiz()
{
    CHiddenObjectsWorld* world = GameWorld();
    const SHiddenObjectsParam* param = CurrentHoParam();
    if (!world || !param)
        return eFAILED;
    SSharedInfos* si = m_pSharedInfos;
    const SGameState* gs = si->m_pGameState;
    // Follows the quiz's progress from 0 to 255 but is kept at 1 or more, so the first frame
    // already draws with a nonzero alpha.
    const uint32_t alpha = std::max<uint32_t>(1, FloatToIntClamp<uint8_t>(m_fProgress * 255.0f));
    if (world->m_pBackground)
        world->m_pBackground->RenderBlackFade(alpha);
    const auto withAlpha = [&](uint32_t color) { return (color & 0x00FFFFFF) | (alpha << 24); };
    const uint32_t fontColor = static_cast<uint32_t>(world->m_GameFontSize[2]);
    const float sizeX = static_cast<float>(world->m_GameFontSize[0]);
    const float sizeY = static_cast<float>(world->m_GameFontSize[1]);
    const float h = si->m_wVirtualHeight;
    CVesperFont* font = world->m_pFont;
    // Filled while the answers are drawn and read by the click test at the end, so the drawing has
    // to come first. Without a font no answer can be picked.
    bool over[kQuizAnswerCount] = {};
    if (font)
    {
        font->RenderText(gs->m_szQuizQuestion, D3DVECTOR{0.0f, h / 16.0f, 0.0f}, TEXT_SCREEN_CENTER_X,
                         withAlpha(fontColor), sizeX, sizeY, nullptr, nullptr, 0);
        const float quarter = static_cast<float>(si->m_wVirtualWidth / 4);
        // Heights are fractions of the virtual height, indexed by place. In two columns, places 0
        // and 2 lie left and 1 and 3 right, the right one higher: at a height of 768, place 1 is
        // at 228 and place 0 at 324.
        const float oneColumnY[kQuizAnswerCount] = {0.25f, 0.40625f, 0.5625f, 0.71875f};
        const float twoColumnsX[kQuizAnswerCount] = {-quarter, quarter, -quarter, quarter};
        const float twoColumnsY[kQuizAnswerCount] = {0.421875f, 0.296875f, 0.671875f, 0.546875f};
        const float mouse[2] = {si->m_fMouseX, si->m_fMouseY};
        const bool developer = gs->m_bDeveloper && gs->m_bDeveloperLevels;
        for (uint32_t k = 0; k < kQuizAnswerCount; ++k)
        {
            // k is the place on the screen and m the answer shown there: position and hover go by
            // k, text, label and selection by m.
            const uint32_t m = m_AnswerOrder[k];
            const SQuizAnswer& answer = param->m_Answers[m];
            if (answer.m_nLabel == -1)
                continue;
            uint32_t color = developer ? (answer.m_bCorrect ? kQuizRight : kQuizWrong) : fontColor;
            // Applied after the developer colours, so the selected answer shows the highlight even
            // in developer mode.
            if (m == m_nSelectedAnswer)
                color = gs->m_dwHighlightColor;
            const D3DVECTOR at = param->m_dwQuizLayout == 1 ? D3DVECTOR{0.0f, h * oneColumnY[k], 0.0f}
                                                            : D3DVECTOR{twoColumnsX[k], h * twoColumnsY[k], 0.0f};
            const D3DVECTOR pen = font->RenderText(gs->m_szQuizAnswers[m], at, TEXT_SCREEN_CENTER_X | TEXT_HOVER_TALL,
                                                   withAlpha(color), sizeX, sizeY, mouse, nullptr, 0);
            // The returned z is 1 when the mouse is over the drawn text.
            over[k] = pen.z == 1.0f;
        }
    }
    CMenus* menus = world->m_pMenus;
    // Answering takes two steps: a click selects an answer, and a navigation button then confirms
    // it. Once one is selected, this branch returns in each case, so the answers below can no
    // longer be clicked.
    if (m_nSelectedAnswer != kNoAnswer)
    {
        if (!menus)
            return eFAILED;
        menus->HideNavButtons();
        menus->ShowNavButtons(0, 1, 0);
        menus->UpdateNavButtons();
        menus->RenderNavButtons();
        // No button was hit, so the click is reported as unused and the selection stays for the
        // next frame.
        if (menus->GetNavButtonHit() == MENU_NAV_NONE)
            return eFAILED;
        menus->PlayClickSound();
        AnswerQuiz();
        return eOK;
    }
    if (!si->m_MouseReleased[0])
        return eFAILED;
    for (uint32_t k = 0; k < kQuizAnswerCount; ++k)
        if (over[k])
        {
            // Stores the answer's own index, not its place, since AnswerQuiz uses it to index
            // m_Answers directly.
            m_nSelectedAnswer = m_AnswerOrder[k];
            if (menus)
                menus->PlayClickSound();
            return eOK;
        }
    return eFAILED;
}

RESULT CLevelHiddenObjects::AnswerQuiz()
{
    SHiddenObjectsParam* param = CurrentHoParam();
    CHiddenObjectsWorld* world = GameWorld();
    if (!param || !world || m_nSelectedAnswer >= kQuizAnswerCount)
        return eFAILED;
    m_bAnswerPending = 0;
    const SQuizAnswer& answer = param->m_Answers[m_nSelectedAnswer];
    // Each answer carries both branches, and its own correct flag picks the one that applies.
    const SQuizBranch& branch = answer.m_bCorrect ? answer.m_Right : answer.m_Wrong;
    if (branch.m_nText != -1)
        QueueText(branch.m_nText);
    // This action receives the level's number, the other actions of the branch -1.
    Run(branch.m_pActions[QUIZ_ACTION_START_OBJECT], m_wSceneNumber);
    for (uint32_t a :
         {QUIZ_ACTION_SHOW_OBJECTS, QUIZ_ACTION_HIDE_OBJECTS, QUIZ_ACTION_DISABLE_ITEMS, QUIZ_ACTION_ENABLE_ITEMS})
        Run(branch.m_pActions[a], -1);
    // A step is looked up only when the branch names no usable level, so a level wins when both
    // are given.
    if (!GoToLevel(CheckedNextLevel(branch.m_nNextLevel, u"AnswerQuiz")))
    {
        const int32_t next = CheckedNextParam(branch.m_nNextParam, u"AnswerQuiz");
        if (next != -1)
            world->SetPendingParam(next);
    }
    Run(branch.m_pActions[QUIZ_ACTION_SET_LEVEL_STATE], -1);
    // Runs after all actions of the branch, so the check sees the objects and state they changed.
    CheckCloseUps();
    PlayListedSound(branch.m_wSound);
    return eOK;
}

// ---- The tutorial ----

bool CLevelHiddenObjects::TutorialFlag(uint32_t index) const
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // An index, mode or player slot outside the profile table reads as not done, so callers need
    // no checks of their own.
    if (!gs || gs->m_dwMode >= kProfileModes || gs->m_nPlayerSlot >= kPlayerSlots || index >= kTutorialFlags)
        return false;
    return gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_TutorialDone[index] != 0;
}

// Picks the first tutorial until it is done, then the first later one that is not done and whose
// step applies at the moment. The closing 0 is also returned when nothing is left to show, so 0
// alone does not mean that the first tutorial is still open.
uint32_t CLevelHiddenObjects::GetTutorialIndex()
{
    if (!TutorialFlag(0))
        return 0;
    if (!TutorialFlag(1) && !IsTutorialStepUsed(3))
        return 1;
    if (!TutorialFlag(2) && !IsTutorialStepUsed(4))
        return 2;
    if (!TutorialFlag(3) && !IsTutorialStepUsed(7))
        return 3;
    return 0;
}

// The later tutorials are one step each; the first runs from step 1 to 13.
uint32_t CLevelHiddenObjects::GetFirstTutorialStep()
{
    // Maps the tutorial index to its opening step; these are the steps GetTutorialIndex tests for
    // tutorials 1 to 3.
    static const uint32_t kSteps[4] = {1, 3, 4, 7};
    const uint32_t index = GetTutorialIndex();
    return kSteps[index < 4 ? index : 0];
}

uint32_t CLevelHiddenObjects::GetLastTutorialStep()
{
    const uint32_t index = GetTutorialIndex();
    return index >= 1 && index <= 3 ? GetFirstTutorialStep() : 13;
}

// True means the step is to be left out: GetTutorialIndex offers a later tutorial only when this
// is false. Steps 3, 4 and 7 are left out until the first tutorial is done, so they do not appear
// within it.
bool CLevelHiddenObjects::IsTutorialStepUsed(uint32_t step)
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const SHiddenObjectsList* list = CurrentList();
    switch (step)
    {
    case 3:
        return !TutorialFlag(0) || !m_bShake;
    case 4:
        return !(TutorialFlag(0) && list && list->m_bFlashlight);
    case 6:
        return gs->m_ConstructBytes[0] == 0;
    case 7:
        return !TutorialFlag(0) || gs->m_ConstructBytes[1] == 0 || !IsItemKind(m_dwMode) || !m_pFlightCloseUp;
    case 8:
        return !IsTimedMode();
    case 12:
        return IsStarDisabled();
    default:
        return false;
    }
}

void CLevelHiddenObjects::ShowTutorialStep()
{
    CHiddenObjectsWorld* world = GameWorld();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!world || !world->m_pTutorialPopup)
        return;
    // The tutorial text table's entry for each step, 1 to 13.
    static const int32_t kEntries[14] = {-1, 2, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const uint32_t step = gs->m_dwTutorialStep;
    // Step 0 and steps past 13 have no text and give -1.
    int32_t entry = step < 14 ? kEntries[step] : -1;
    // On these platforms step 3 shows entry 6, which the table skips, in place of entry 5.
    if (step == 3 && world->m_dwPlatformIndex >= 3 && world->m_dwPlatformIndex <= 5)
        entry = 6;
    const int32_t index = entry >= 0 && static_cast<uint32_t>(entry) < kTutorialTexts
                              ? static_cast<int32_t>(gs->m_TutorialTexts[entry])
                              : -1;
    const CStringsManager* strings = world->m_pStringsManager;
    world->m_pTutorialPopup->SetText(index, strings ? strings->GetString(index) : u"MISSING STRING !!!");
    world->m_pTutorialPopup->ShowNextChunk(1);
}

// Draws the part of the screen that the current step explains, then the popup over it. Steps
// without a case of their own get the popup alone.
void CLevelHiddenObjects::RenderTutorialStep()
{
    CHiddenObjectsWorld* world = GameWorld();
    if (!world)
        return;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const float w = m_pSharedInfos->m_wVirtualWidth, h = m_pSharedInfos->m_wVirtualHeight;
    CToolbar* toolbar = world->m_pToolbar;
    switch (gs->m_dwTutorialStep)
    {
    case 2:
        if (toolbar)
        {
            toolbar->RenderFrame();
            // Entry 3 is not in ShowTutorialStep's table; it is drawn inside the toolbar frame,
            // beside the popup's own text.
            toolbar->RenderUiString(static_cast<int32_t>(gs->m_TutorialTexts[3]));
            toolbar->RenderMenubarBackground();
        }
        break;
    case 4:
        RenderScene();
        if (world->m_pFlashlight)
        {
            // Moves the light to the middle of the upper half before drawing, so it appears there
            // wherever the mouse is.
            world->m_pFlashlight->OnMouseMove(w / 2.0f, h / 4.0f);
            world->m_pFlashlight->Render();
        }
        break;
    case 5:
        if (toolbar)
            toolbar->RenderMenubar();
        if (world->m_pHint)
            world->m_pHint->RenderTimer(0.0f);
        if (toolbar && world->m_pTutorialPopup)
        {
            // Each button with the next line of the popup's text to its right.
            const char16_t* text = world->m_pTutorialPopup->GetDisplayText();
            const float heights[5] = {0.16f, 0.32f, 0.48f, 0.64f, 0.8f};
            for (uint32_t b = 0; b < 5; ++b)
            {
                const float at[3] = {toolbar->m_fMenubarWidth / 2.0f, heights[b] * h, 0.0f};
                toolbar->RenderMenubarButton(b, at);
                std::u16string line;
                // text keeps its position from one button to the next, so each button takes one
                // line. If the text has fewer than five lines, the remaining buttons are drawn
                // without a label.
                while (text && *text && *text != u'\n')
                    line.push_back(*text++);
                if (text && *text == u'\n')
                    ++text;
                if (world->m_pFont && !line.empty())
                    world->m_pFont->RenderText(line.c_str(), D3DVECTOR{toolbar->m_fMenubarWidth, at[1], 0.0f},
                                               TEXT_CENTER_Y, static_cast<uint32_t>(world->m_GameFontSize[2]),
                                               static_cast<float>(world->m_GameFontSize[0]),
                                               static_cast<float>(world->m_GameFontSize[1]), nullptr, nullptr, 0);
            }
        }
        break;
    case 6:
    case 7:
        for (uint32_t c = 0; world->m_ppCloseUps && c < world->m_dwCloseUpCount; ++c)
        {
            CTooltip* closeUp = world->m_ppCloseUps[c];
            // Steps 6 and 7 share this code and differ just in the kind of close-up previewed.
            const uint32_t kind =
                gs->m_dwTutorialStep == 6 ? SCENE_KIND_CLOSE_UP_FIND_ALL : SCENE_KIND_CLOSE_UP_USE_ITEMS;
            if (closeUp && closeUp->m_dwKind == kind)
                closeUp->RenderPreview(1);
        }
        break;
    case 8:
        if (world->m_pTimer)
            world->m_pTimer->Render();
        break;
    case 9:
        RenderScene();
        if (world->m_pBackground)
            world->m_pBackground->RenderOverlays(0, 0, 0, 1);
        break;
    case 10:
        if (world->m_pHint)
        {
            world->m_pHint->RenderTimerStrip(0.2f * h);
            world->m_pHint->RenderTimer(0.2f * h);
        }
        break;
    case 11:
        if (world->m_pHint)
            world->m_pHint->RenderTimer(0.2f * h);
        break;
    case 12:
        // The star page draws the popup's text itself.
        RenderStarTutorial();
        return;
    default:
        break;
    }
    // Drawn last so that the popup lies over whatever the step has drawn.
    RenderTutorialPopup();
}
