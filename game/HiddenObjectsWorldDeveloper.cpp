// The developer tools, only with the developer switch: hot keys that skip screens, change the language, the
// speed and the overlays, save and reload the game or finish it, and the solve action that completes the
// current step as a player would. Without the switch none of this exists.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/SharedInfos.h"
#include "engine/media/MusicManager.h"
#include "engine/media/PopupText.h"
#include "engine/media/StringsManager.h"
#include "game/Level.h"
#include "game/LevelHiddenObjects.h"
#include "game/LevelMiniGame.h"
#include "game/Tooltip.h"
#include "game/interface/Menus.h"
#include "game/interface/Toolbar.h"
#include "platform/win32/WinUser.h"

#include <algorithm>

namespace
{
constexpr float kSpeedStep = 0.2f;
// Serves as a list mode and as an object kind alike, because a list's mode is matched against the
// kind of its objects.
constexpr uint32_t kCollectionKind = 2;

// Clickable and not yet found.
bool Findable(const SSceneObject& object)
{
    // Masking both bits and comparing with one tests in a single step that active is set and
    // waiting is clear.
    return (object.m_dwFlags & (SCENE_OBJECT_ACTIVE | SCENE_OBJECT_WAITING)) == SCENE_OBJECT_ACTIVE;
}

// Found at once, as the solve action finds: found, shown or hidden the other way, no fade running.
void FindAtOnce(SSceneObject& object)
{
    // The waiting bit is what makes Findable refuse the object from now on. The visible bit is
    // flipped rather than set, so a second call for the same object would undo the change.
    object.m_dwFlags |= SCENE_OBJECT_WAITING;
    object.m_dwFlags ^= SCENE_OBJECT_VISIBLE;
    object.m_dwFlags &= ~(SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT);
}

bool Held(int virtualKey)
{
    // GetKeyState sets the top bit of its signed 16-bit result while the key is down, which makes
    // the value negative.
    return GetKeyState(virtualKey) < 0;
}
} // namespace

RESULT CHiddenObjectsWorld::OnMessage(MSG* message)
{
    // The base class sees the message first, and when it fails no developer key is handled.
    if (Failed(CManagedWorld::OnMessage(message)))
        return eFAILED;
    SGameState* gs = GameState();
    // Keys dropped after a long step are dropped here too.
    if (message && message->message == WM_KEYDOWN && gs && gs->m_bDeveloper && !m_bIgnoreInput &&
        message->wParam >= VK_ESCAPE && message->wParam <= VK_OEM_7)
        OnDeveloperKey(static_cast<uint32_t>(message->wParam));
    return eOK;
}

void CHiddenObjectsWorld::OnDeveloperKey(uint32_t key)
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    // F9 and F11 need a running game in one of these two modes, as they save and load by mode and
    // slot.
    const bool gameLoaded = gs->m_dwMode == GAME_MODE_NORMAL || gs->m_dwMode == GAME_MODE_TIMED;
    const uint32_t slot = gs->m_nPlayerSlot;
    switch (key)
    {
    case VK_ESCAPE:
        // Each press goes on to the next state number, so Esc steps through the logos one at a
        // time.
        if (m_nGameState >= GAME_STATE_LOGO_1 && m_nGameState <= GAME_STATE_LOGO_4)
            SetGameState(m_nGameState + 1, 1);
        else if (m_nGameState == GAME_STATE_INGAME_POPUP || m_nGameState == GAME_STATE_HINT_POPUP)
            break;
        else if (m_nGameState == GAME_STATE_MAIN_MENU)
        {
            // In the menus Esc is their own Back.
            if (m_pMenus)
                m_pMenus->OnBack();
        }
        else
        {
            // Leaves a change pending, which is then applied at once instead of waiting for its
            // transition.
            ReturnToMainMenu();
            // With Ctrl held the change was immediate and nothing is pending: state 0 would show nothing.
            if (m_nPendingGameState != GAME_STATE_NONE)
                ApplyPendingState();
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (m_pToolbar)
            m_pToolbar->SetHeightMode(key == VK_PRIOR ? 1 : 0);
        break;
    case VK_LEFT:
        // SetOrientation takes only two of the values and ignores the rest, so not every arrow key
        // has an effect.
        SetOrientation(4);
        break;
    case VK_UP:
        SetOrientation(1);
        break;
    case VK_RIGHT:
        SetOrientation(3);
        break;
    case VK_DOWN:
        SetOrientation(2);
        break;
    case 'P':
        // The level's shake runs once more.
        if (auto* level = dynamic_cast<CLevelHiddenObjects*>(CurrentLevel());
            level && level->m_bShake && level->m_fShakeTimer == 0.0f)
            level->m_fShakeTimer = 1.0f;
        break;
    case VK_NUMPAD0:
        // Asks again for the language already wanted, and does nothing while none is set.
        if (Held(VK_CONTROL) && m_nWantedLanguage != kNoLanguage)
            RequestLanguage(m_nWantedLanguage);
        break;
    case VK_MULTIPLY:
        // Back to normal speed from any factor: two presses of the plus key give 1.4, and this
        // returns to 1.
        m_fSpeedFactor = 1.0f;
        break;
    case VK_ADD:
        m_fSpeedFactor += kSpeedStep;
        break;
    case VK_SUBTRACT:
        // Held at 0, since a negative factor would run time backwards.
        m_fSpeedFactor = std::max(0.0f, m_fSpeedFactor - kSpeedStep);
        break;
    case VK_DIVIDE:
        m_fSpeedFactor = 0.0f;
        break;
    case VK_F1:
        si->m_bWireframe = !si->m_bWireframe;
        break;
    case VK_F2:
        gs->m_bDeveloperLevels = !gs->m_bDeveloperLevels;
        break;
    case VK_F3:
        gs->m_bDeveloperAllLevels = !gs->m_bDeveloperAllLevels;
        break;
    case VK_F4:
        SolveCurrentStep();
        break;
    case VK_F5:
        // The tutorial of the current level, whose flag the record holds.
        if (CLevel* level = CurrentLevel(); level && level->GetTutorialIndex() < kTutorialFlags)
            StartTutorial(level->GetTutorialIndex());
        break;
    case VK_F6:
        gs->m_bDeveloperOverlay = !gs->m_bDeveloperOverlay;
        break;
    case VK_F7:
        Pause();
        break;
    case VK_F8:
        // Any volume above 0 is switched to 0. Switching back gives full volume, not the earlier
        // one.
        if (m_pAudioEngine && m_pMusicManager)
            m_pMusicManager->SetVolume(m_pMusicManager->m_fVolume > 0.0f ? 0.0f : 1.0f, 0);
        break;
    case VK_F9:
    case VK_F11:
        // The saved game again, from the start of its level; a refused one changes nothing.
        if (!gameLoaded)
            break;
        // F9 saves first, so the level restarts with the progress made so far. F11, or F9 with
        // Ctrl, loads the file as it was last written and drops what came after.
        if (key == VK_F9 && !Held(VK_CONTROL))
            SaveProfileFile(gs->m_dwMode, slot);
        if (Succeeded(LoadProfileFile(gs->m_dwMode, slot, 1)) && m_nCurrentLevel != -1)
        {
            SetPendingLevel(m_nCurrentLevel);
            SetGameState(GAME_STATE_NONE, 0);
        }
        break;
    case VK_OEM_7:
        // The mode and slot index the profile table below, so both are checked first.
        if (gs->m_dwMode < GAME_MODE_NONE && slot < kPlayerSlots)
        {
            // A fixed play time replaces the one in the record before the game is finished.
            gs->m_Profiles[gs->m_dwMode][slot].m_PlayTime = {1680.0f, 34, 12};
            FinishGame(0);
        }
        break;
    default:
        if (key >= VK_NUMPAD1 && key <= VK_NUMPAD9)
        {
            // The number keys count from 1 and the languages from 0: Ctrl with 3 on the number pad
            // asks for language 2, provided its strings were found.
            const uint32_t language = key - VK_NUMPAD1;
            if (Held(VK_CONTROL) && m_pStringsManager && m_pStringsManager->m_bLanguageFound[language])
                RequestLanguage(static_cast<int32_t>(language));
        }
        break;
    }
}

void CHiddenObjectsWorld::SolveCurrentStep()
{
    SGameState* gs = GameState();
    if (!gs)
        return;
    // With Shift held the popups stay open, while the tutorial and the play state ignore it.
    const bool shift = Held(VK_SHIFT);
    switch (m_nGameState)
    {
    case GAME_STATE_LEVEL_INTRO_POPUP:
    case GAME_STATE_INGAME_POPUP:
        if (shift)
            break;
        // The popup is reset before play resumes, and which of the two it is follows from the
        // state.
        if (CPopupText* popup = m_nGameState == GAME_STATE_LEVEL_INTRO_POPUP ? m_pIntroPopup : m_pIngamePopup)
            popup->Reset();
        SetGameState(GAME_STATE_PLAYING, 0);
        break;
    case GAME_STATE_HINT_POPUP:
        if (!shift)
            SetGameState(GAME_STATE_PLAYING, 0);
        break;
    case GAME_STATE_TUTORIAL: {
        CLevel* level = CurrentLevel();
        // Without a level the index is one past the last flag, so the test below fails and nothing
        // is written.
        const uint32_t index = level ? level->GetTutorialIndex() : kTutorialFlags;
        if (index < kTutorialFlags && gs->m_dwMode < kProfileModes && gs->m_nPlayerSlot < kPlayerSlots)
            gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_TutorialDone[index] = 1;
        // Play resumes even when no flag could be recorded.
        SetGameState(GAME_STATE_PLAYING, 0);
        if (m_pTutorialPopup)
            m_pTutorialPopup->Reset();
        break;
    }
    case GAME_STATE_PLAYING:
        // The level declared in this condition is still in scope in the else branch. It may be
        // null there, and the cast then yields null as well.
        if (CLevel* level = CurrentLevel(); level && level->m_dwKind == SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
            SolveHiddenObjects(*level);
        else if (auto* game = dynamic_cast<CLevelMiniGame*>(level))
            game->SolveStep();
        break;
    default:
        break;
    }
}

void CHiddenObjectsWorld::SolveHiddenObjects(CLevel& base)
{
    // The cast and the parameter are checked before use, so a level without a current parameter or
    // objects is left unchanged.
    auto* level = dynamic_cast<CLevelHiddenObjects*>(&base);
    SHiddenObjectsParam* param = level ? level->CurrentHoParam() : nullptr;
    if (!param || !level->m_pObjects)
        return;
    const uint32_t count = level->m_dwObjectCount;
    const uint32_t levelNumber = level->m_wSceneNumber;
    const uint32_t mode = level->m_dwMode;
    // Finds the objects of the kind that belongs to no single list. It runs only where the list or
    // the door step says they count.
    const auto findKind8 = [level, count] {
        for (uint32_t i = 0; i < count; ++i)
            if (level->m_pObjects[i].m_dwKind == kObjectKindEveryList && Findable(level->m_pObjects[i]))
                FindAtOnce(level->m_pObjects[i]);
    };

    // Below this count the mode is an index into the lists and also the kind of object the list
    // asks for. The door step has a mode of its own and is handled further down.
    if (mode < kItemKindCount)
    {
        const SHiddenObjectsList& list = param->m_Lists[mode];
        if (list.m_bKind8Member)
            findKind8();
        // Collection objects touched by the finds below, each noted once, so that a close-up is
        // not told twice about the same one.
        std::vector<uint32_t> collected;
        for (uint32_t i = 0; i < count; ++i)
        {
            SSceneObject& object = level->m_pObjects[i];
            if (object.m_dwKind != mode || !Findable(object))
                continue;
            FindAtOnce(object);
            if (mode == kCollectionKind)
                for (uint32_t c = 0; m_ppCloseUps && c < m_dwCloseUpCount; ++c)
                    if (m_ppCloseUps[c])
                        m_ppCloseUps[c]->StartObject(levelNumber, i, 0);
            if (object.m_wCloseUpLink)
                GiveItemToCloseUp(i);
            // Without dependency data for this object, or with fewer counters than objects, its
            // dependants are skipped, which keeps the accesses below in range.
            if (i >= param->m_Dependants.size() || param->m_DependencyCounters.size() < count)
                continue;
            for (uint32_t entry : param->m_Dependants[i].m_Entries)
            {
                // The low 16 bits hold the index of the dependent object: an entry of 0x00030005
                // names object 5.
                const uint32_t dependant = entry & 0xFFFF;
                if (dependant >= count)
                    continue;
                SSceneObject& other = level->m_pObjects[dependant];
                if (other.m_dwKind == kCollectionKind &&
                    std::find(collected.begin(), collected.end(), dependant) == collected.end())
                    collected.push_back(dependant);
                uint16_t& counter = param->m_DependencyCounters[dependant];
                // The counter says how many finds the object still waits for. With 2, the first
                // find leaves 1 and the second reaches 0 and flips its visibility without a fade.
                // The test for 0 keeps the unsigned counter from wrapping to 65535.
                if (counter != 0 && --counter == 0)
                {
                    other.m_dwFlags ^= SCENE_OBJECT_VISIBLE;
                    other.m_dwFlags &= ~(SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT);
                }
            }
        }
        // Waits until the loop has gathered the whole set. These calls pass 1 as the last
        // argument, where the ones for found objects pass 0.
        for (uint32_t c = 0; m_ppCloseUps && c < m_dwCloseUpCount; ++c)
            for (uint32_t object : collected)
                if (m_ppCloseUps[c])
                    m_ppCloseUps[c]->StartObject(levelNumber, object, 1);
        // Moves on only after the objects of this list are marked and their dependants updated.
        level->NextList(0, &list);
        // Close-ups check for completion last, after they have been told about the objects above.
        if (mode == kCollectionKind)
            for (uint32_t c = 0; m_ppCloseUps && c < m_dwCloseUpCount; ++c)
                if (m_ppCloseUps[c] && !m_ppCloseUps[c]->m_bDone)
                    m_ppCloseUps[c]->CheckAllFound();
        return;
    }
    if (mode != kLevelModeDoors)
        return;
    if (param->m_bDoorKind8)
        findKind8();
    // The item the player took to a close-up goes in.
    if (CTooltip* closeUp = level->m_pFlightCloseUp; closeUp && closeUp->m_dwKind == SCENE_KIND_CLOSE_UP_USE_ITEMS &&
                                                     level->m_nFlightObject >= 0 &&
                                                     static_cast<uint32_t>(level->m_nFlightObject) < count)
    {
        // The index was tested for being negative and for the object count before this cast, so it
        // is valid for the array.
        const uint32_t object = static_cast<uint32_t>(level->m_nFlightObject);
        FindAtOnce(level->m_pObjects[object]);
        GiveItemToCloseUp(object);
        // Clearing the link also matters to ClickWithMisclicks, which does not ask the level while
        // a linked close-up is open or opening.
        level->m_pFlightCloseUp = nullptr;
        level->m_nFlightObject = -1;
    }
    if (!Held(VK_CONTROL))
        return;
    // With Ctrl, through the only door left.
    const SLevelDoor* door = nullptr;
    // The pointer keeps the last door seen and is used only when the count is exactly 1. With two
    // open doors the choice belongs to the player, and nothing happens.
    uint32_t doors = 0;
    for (const SLevelDoor& d : level->m_Doors)
        if (d.m_dwObject < count && level->m_pObjects[d.m_dwObject].m_dwKind == kObjectKindDoor &&
            Findable(level->m_pObjects[d.m_dwObject]))
        {
            door = &d;
            ++doors;
        }
    if (doors != 1)
        return;
    // A target equal to the level count means the way out after the last level. With 20 levels,
    // targets 0 to 19 lead to a level, 20 ends the last one and anything higher is ignored.
    if (door->m_dwTarget == m_dwLevelCount)
        level->OnLastParamDone();
    else if (door->m_dwTarget < m_dwLevelCount)
        SetPendingLevel(static_cast<int32_t>(door->m_dwTarget));
}

RESULT CHiddenObjectsWorld::GiveItemToCloseUp(uint32_t objectIndex)
{
    // Does what using the item by hand would do: it looks for the first zone of the linked
    // close-up that accepts the item and uses it there. It fails without a change when there is no
    // link, the close-up is done or no zone fits.
    CLevel* level = CurrentLevel();
    if (!level || level->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS || objectIndex >= level->m_dwObjectCount ||
        !level->m_pObjects)
        return eFAILED;
    const uint32_t link = level->m_pObjects[objectIndex].m_wCloseUpLink;
    if (link == 0 || link > m_dwCloseUpCount || !m_ppCloseUps)
        return eFAILED;
    // Links count from 1, with 0 for none, so link 3 is the close-up at index 2. The range test
    // above must come first.
    CTooltip* closeUp = m_ppCloseUps[link - 1];
    if (!closeUp || closeUp->m_dwKind != SCENE_KIND_CLOSE_UP_USE_ITEMS || closeUp->m_bDone || !closeUp->m_pObjects)
        return eFAILED;
    const uint32_t levelNumber = level->m_wSceneNumber;
    // Level number in the high half, object index in the low half: object 7 of level 5 gives
    // 327687. The index has to fit in 16 bits, or it would spill into the level number.
    const uint32_t key = levelNumber << 16 | objectIndex;
    for (uint32_t object = 0; object < closeUp->m_dwObjectCount; ++object)
    {
        const SSceneObject& zoneObject = closeUp->m_pObjects[object];
        if (!(zoneObject.m_dwFlags & SCENE_OBJECT_VISIBLE) || zoneObject.m_dwKind != 2)
            continue;
        for (uint32_t zone = 0; zone < closeUp->GetZoneCount(); ++zone)
        {
            const STooltipZone* record = closeUp->GetZone(zone);
            // A zone counts only if it belongs to the visible object being looked at and accepts
            // this very key.
            if (record && record->m_wObject == object && closeUp->ZoneAcceptsKey(zone, key))
            {
                // Returns straight after the first match, so one call uses the item in one zone
                // only.
                closeUp->UseItem(object, zone, levelNumber, objectIndex, key);
                return eOK;
            }
        }
    }
    return eFAILED;
}
