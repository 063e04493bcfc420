// The saved games: one file per mode and player slot, holding the record (times, date, tutorial flags) and,
// for a game in progress, the world's part and the state of every level, close-up, the hint, the toolbar
// and the timer. The new-player file of the packer has the same layout.
#include "game/HiddenObjectsWorld.h"

#include "base/FormatText.h"
#include "engine/core/AtomicFileStream.h"
#include "engine/core/FileStream.h"
#include "engine/core/Log.h"
#include "engine/core/VectorStream.h"
#include "engine/media/PopupText.h"
#include "engine/media/StringsManager.h"
#include "game/Level.h"
#include "game/ProfileRecord.h"
#include "game/SaveFolder.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "game/interface/Hint.h"
#include "game/interface/Toolbar.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
// The reader accepts this number alone and refuses any other before it reads a field. A change to
// the order or width of what is written needs a new number here, or older files would be read with
// their fields shifted.
constexpr uint16_t kSaveVersion = 79;
// Indexed by the mode, without a check in BuildProfilePath. The callers refuse modes above
// GAME_MODE_TIMED before they call it.
constexpr const char16_t* kModeNames[2] = {u"normal", u"timed"};
constexpr const char16_t* kLoadFailed = u"# CHiddenObjectsWorld::LoadProfile failed! %s !!!\n";

// The order of ticks, minutes, hours is the layout in the file and has to match ReadTime.
void WriteTime(CBinaryWriter& w, const SLevelTime& time)
{
    w.F32(time.m_fTicks);
    w.U8(time.m_nMinutes);
    w.U8(time.m_nHours);
}

// Stops at the first read that fails. The totals in ReadProfile drop this answer and ask the
// reader's Ok() later, while the per-level loop tests it at once.
bool ReadTime(CBinaryReader& r, SLevelTime& time)
{
    return r.F32(time.m_fTicks) && r.U8(time.m_nMinutes) && r.U8(time.m_nHours);
}

// A record of its own with a per-level array, for reads that must not touch the real one until they succeed.
struct STempRecord
{
    // A world without levels still gets one element, so a null m_pTimes can mean just one thing, a
    // failed allocation. The nothrow form makes that a test for the caller instead of an
    // exception.
    explicit STempRecord(uint32_t levelCount) : m_pTimes(new (std::nothrow) SLevelTime[levelCount ? levelCount : 1]())
    {
        // The record only borrows the array and m_pTimes owns it. A plain copy of m_Record would
        // keep a pointer that dies with this struct, which is why CopySavedFields puts the
        // destination's pointer back.
        m_Record.m_pLevelTimes = m_pTimes.get();
    }
    SProfileData m_Record{};
    std::unique_ptr<SLevelTime[]> m_pTimes;
};

// Everything the file holds of a record, from the temporary one.
void CopySavedFields(SProfileData& destination, const SProfileData& source, uint32_t levelCount)
{
    // The whole structure is assigned, so what does not come from the file, the array pointer and
    // the display text, is put aside first and restored after.
    SLevelTime* times = destination.m_pLevelTimes;
    char16_t display[32];
    memcpy(display, destination.m_szDisplay, sizeof display);
    destination = source;
    destination.m_pLevelTimes = times;
    memcpy(destination.m_szDisplay, display, sizeof display);
    // Comes after the pointer is back, so the call is handed the destination's own array and not
    // the temporary one.
    CopyRecordTimes(destination, source, levelCount);
}
} // namespace

// ---- Writing ----

RESULT CHiddenObjectsWorld::SaveProfile(CStream* stream, SProfileData& record)
{
    // The blocks follow one another with no tags or lengths between them: counts, record, world
    // part, hint, toolbar, timer, close-ups, levels, then the current level's state. ReadProfile
    // finds its way by this order alone, so the two must be changed together.
    SGameState* gs = GameState();
    if (!stream || !gs || (m_dwLevelCount && !record.m_pLevelTimes))
        return eFAILED;
    // The counts and the record are gathered in memory and reach the stream in one piece. The
    // later parts write straight to the stream, so a failure there leaves it half written and the
    // caller has to discard it.
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U16(kSaveVersion);
    // These four counts describe the game's data. The reader compares them with its own, so a save
    // made for a different set of levels or objects is refused and not misread.
    w.U32(m_dwLevelCount);
    w.U32(m_dwCloseUpCount);
    w.U32(gs->m_dwSceneObjectTotal);
    w.U32(gs->m_dwLevelParamTotal);
    w.U8(record.m_bStarted);
    w.U8(record.m_bFinished);
    w.U8(record.m_bScoresSent);
    WriteTime(w, record.m_PlayTime);
    WriteTime(w, record.m_BestTime);
    w.U8(record.m_nHour);
    w.U8(record.m_nMinute);
    w.U8(record.m_nSecond);
    w.U16(record.m_wYear);
    w.U8(record.m_nMonth);
    w.U8(record.m_nDay);
    w.U8(record.m_bDateSet);
    w.Bytes(record.m_TutorialDone, kTutorialFlags);
    // No count stands before the times, since the level count above already gives it.
    for (uint32_t i = 0; i < m_dwLevelCount; ++i)
        WriteTime(w, record.m_pLevelTimes[i]);
    if (!w.Ok() || Failed(WriteSink(stream, sink)) || Failed(WriteWorldPart(stream)))
        return eFAILED;

    // A missing hint, toolbar or timer fails the save. Skipping its block would shift what follows
    // it for the reader.
    if (!m_pHint || !m_pToolbar || !m_pTimer || Failed(m_pHint->Save(stream)) || Failed(m_pToolbar->Save(stream)) ||
        Failed(m_pTimer->SaveState(stream)))
        return eFAILED;
    for (uint32_t i = 0; i < m_dwCloseUpCount; ++i)
        if (!m_ppCloseUps[i] || Failed(m_ppCloseUps[i]->SaveState(stream)))
            return eFAILED;
    for (uint32_t i = 0; i < m_dwLevelCount; ++i)
        if (!m_ppLevels[i] || Failed(m_ppLevels[i]->SaveState(stream)))
            return eFAILED;
    // Written when there is a current level, with no flag in the file to say so. The reader draws
    // the same conclusion from the level index in the world part, which it has restored by then.
    if (CLevel* level = CurrentLevel())
    {
        if (Failed(level->SaveCurrentState(stream)))
            return eFAILED;
        // No null test is needed here, as the earlier loop has returned if a close-up is missing.
        for (uint32_t i = 0; i < m_dwCloseUpCount; ++i)
            if (Failed(m_ppCloseUps[i]->SaveCurrentState(stream)))
                return eFAILED;
    }
    return eOK;
}

// Eleven values in the order ReadWorldPart takes them. For the two popups just the string index is
// kept, with -1 for no popup, and the text is looked up again on loading.
RESULT CHiddenObjectsWorld::WriteWorldPart(CStream* stream)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.I32(m_nCurrentLevel);
    w.I32(m_nPendingLevel);
    w.I32(m_nPendingParam);
    w.F32(m_fTimeSinceMiss);
    w.U8(m_nMisclickCount);
    w.F32(m_fZoom);
    w.F32(m_vCamera[0]);
    w.F32(m_vCamera[1]);
    w.I32(m_nHintTextIndex);
    w.I32(m_pIntroPopup ? m_pIntroPopup->GetStringIndex() : -1);
    w.I32(m_pIngamePopup ? m_pIngamePopup->GetStringIndex() : -1);
    return w.Ok() && Succeeded(WriteSink(stream, sink)) ? eOK : eFAILED;
}

// ---- Reading ----

RESULT CHiddenObjectsWorld::LoadProfile(CStream* stream, SProfileData& record, uint8_t full, uint8_t newPlayer)
{
    // There are two ways through. A summary is read into a temporary record and touches no level.
    // A full load changes the live game as it reads, so it first takes a snapshot it can go back
    // to.
    if (!stream || !GameState())
        return eFAILED;
    if (!full)
    {
        // The summaries: the record takes the fields only once all of them are read and accepted.
        ResetPopups();
        m_nHintTextIndex = -1;
        STempRecord temp(m_dwLevelCount);
        if (!temp.m_pTimes)
            return eFAILED;
        // With full at 0, ReadProfile stops after the record, so the world part and the levels
        // stay as they are.
        const RESULT result = ReadProfile(stream, temp.m_Record, 0, 0);
        if (Succeeded(result))
            CopySavedFields(record, temp.m_Record, m_dwLevelCount);
        return result;
    }

    // The game as it stands, to put back when anything of the file is refused.
    CVectorStream snapshot;
    // The snapshot is an ordinary save in memory, so ReadProfile can read it back like a file. If
    // it cannot be made, the load ends here with nothing changed yet.
    if (Failed(SaveProfile(&snapshot, record)))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1, kLoadFailed, u"the current game cannot be kept");
        return eFAILED;
    }
    ResetPopups();
    m_nHintTextIndex = -1;
    const RESULT result = ReadProfile(stream, record, 1, newPlayer);
    if (Succeeded(result))
        return result;
    // The last argument is 1 so that the world is restored even when the kept record is not
    // started. With 0, a record whose m_bStarted is 0 would end the read before the world part.
    if (Failed(ReadProfile(&snapshot, record, 1, 1)))
        LogMessage(m_pSharedInfos->m_szLogPath, 1, kLoadFailed, u"the current game cannot be restored");
    // Restoring can set a popup's text again through ReadWorldPart, so the popups are reset once
    // more.
    ResetPopups();
    return eFAILED;
}

// Checks run from the outside in: version, counts, record, times, then the world. The caller's
// level times are overwritten before they are judged, so callers pass a temporary record or hold a
// snapshot.
RESULT CHiddenObjectsWorld::ReadProfile(CStream* stream, SProfileData& record, uint8_t full, uint8_t newPlayer)
{
    SGameState* gs = GameState();
    const char16_t* log = m_pSharedInfos->m_szLogPath;
    CStreamSource source(*stream);
    CBinaryReader r(source);

    uint16_t version = 0;
    if (!r.U16(version))
        return eFAILED;
    if (version != kSaveVersion)
    {
        LogMessage(log, 0, kLoadFailed, u"SAVE profile files version has changed");
        return eFAILED;
    }
    const struct
    {
        uint32_t m_dwExpected;
        const char16_t* m_szWhat;
    } counts[] = {
        {m_dwLevelCount, u"SAVE profile levels count has changed"},
        {m_dwCloseUpCount, u"SAVE profile tooltips count has changed"},
        {gs->m_dwSceneObjectTotal, u"SAVE profile element count has changed"},
        {gs->m_dwLevelParamTotal, u"SAVE profile param count has changed"},
    };
    // Compared in the order they were written. The first difference is logged and ends the read.
    for (const auto& count : counts)
    {
        uint32_t value = 0;
        if (!r.U32(value))
            return eFAILED;
        if (value != count.m_dwExpected)
        {
            LogMessage(log, 0, kLoadFailed, count.m_szWhat);
            return eFAILED;
        }
    }

    // The fields go to a local first. The single results are dropped here because r.Ok() is asked
    // once after the last of them.
    SProfileData fields{};
    r.U8(fields.m_bStarted);
    r.U8(fields.m_bFinished);
    r.U8(fields.m_bScoresSent);
    ReadTime(r, fields.m_PlayTime);
    ReadTime(r, fields.m_BestTime);
    r.U8(fields.m_nHour);
    r.U8(fields.m_nMinute);
    r.U8(fields.m_nSecond);
    r.U16(fields.m_wYear);
    r.U8(fields.m_nMonth);
    r.U8(fields.m_nDay);
    r.U8(fields.m_bDateSet);
    r.Bytes(fields.m_TutorialDone, kTutorialFlags);
    if (!r.Ok() || (m_dwLevelCount && !record.m_pLevelTimes))
        return eFAILED;
    // The verdict is gathered over the totals and the level times, so a bad time is reported once,
    // after the loop.
    bool timesValid = IsRecordedTime(fields.m_PlayTime) && IsRecordedTime(fields.m_BestTime);
    for (uint32_t i = 0; i < m_dwLevelCount; ++i)
    {
        SLevelTime time;
        if (!ReadTime(r, time))
            return eFAILED;
        timesValid = timesValid && IsRecordedTime(time);
        record.m_pLevelTimes[i] = time;
    }
    if (!timesValid)
    {
        LogMessage(log, 0, kLoadFailed, u"SAVE profile time is invalid");
        return eFAILED;
    }
    // The assignment below would replace the array pointer with null and clear the display text,
    // so both are carried over from the caller's record.
    SLevelTime* times = record.m_pLevelTimes;
    memcpy(fields.m_szDisplay, record.m_szDisplay, sizeof fields.m_szDisplay);
    record = fields;
    record.m_pLevelTimes = times;

    // A record that is not started has no game to resume, so its world part is left unread
    // although SaveProfile wrote one. With full 1, m_bStarted 0 and newPlayer 0 the result is eOK
    // and the levels are untouched.
    if (!full || (!record.m_bStarted && !newPlayer))
        return eOK;
    if (Failed(ReadWorldPart(stream)))
        return eFAILED;

    if (!m_pHint || !m_pToolbar || !m_pTimer || Failed(m_pHint->Restore(stream)) ||
        Failed(m_pToolbar->Restore(stream)) || Failed(m_pTimer->LoadState(stream)))
        return eFAILED;
    for (uint32_t i = 0; i < m_dwCloseUpCount; ++i)
        if (!m_ppCloseUps[i] || Failed(m_ppCloseUps[i]->LoadState(stream)))
            return eFAILED;
    for (uint32_t i = 0; i < m_dwLevelCount; ++i)
        if (!m_ppLevels[i] || Failed(m_ppLevels[i]->LoadState(stream)))
            return eFAILED;
    // This is the level named by the file, since ReadWorldPart has set m_nCurrentLevel by now. The
    // levels' own blocks were loaded just before.
    if (CLevel* level = CurrentLevel())
    {
        if (Failed(level->LoadCurrentState(stream)))
            return eFAILED;
        // A close-up block that cannot be read is a damaged file like any other.
        for (uint32_t i = 0; i < m_dwCloseUpCount; ++i)
            if (Failed(m_ppCloseUps[i]->LoadCurrentState(stream)))
                return eFAILED;
        if (level->m_dwKind == SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
            level->RearmAmbientSounds();
    }
    return eOK;
}

// Everything is read into locals and checked before a member is set, so a refusal here leaves the
// world's own fields as they were.
RESULT CHiddenObjectsWorld::ReadWorldPart(CStream* stream)
{
    CStreamSource source(*stream);
    CBinaryReader r(source);
    int32_t current = -1, pending = -1, pendingParam = -1, hintText = -1, introText = -1, ingameText = -1;
    float sinceMiss = 0.0f, zoom = 0.0f, cameraX = 0.0f, cameraY = 0.0f;
    uint8_t misclicks = 0;
    r.I32(current);
    r.I32(pending);
    r.I32(pendingParam);
    r.F32(sinceMiss);
    r.U8(misclicks);
    r.F32(zoom);
    r.F32(cameraX);
    r.F32(cameraY);
    r.I32(hintText);
    r.I32(introText);
    r.I32(ingameText);
    if (!r.Ok())
        return eFAILED;

    // The level indices must name levels of this game, and a pending step a step of the level it is for.
    const auto isLevel = [this](int32_t index) {
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned number. With 10 levels, 0 to 9 pass if their slot is filled.
        return index >= 0 && static_cast<uint32_t>(index) < m_dwLevelCount && m_ppLevels && m_ppLevels[index];
    };
    // -1 stands for no level and is accepted for both.
    bool valid = (current == -1 || isLevel(current)) && (pending == -1 || isLevel(pending));
    if (valid && pendingParam != -1)
    {
        // A pending step belongs to the pending level, or to the current one if none is pending.
        // With current 1, pending 3 and step 2, level 3 must have more than two steps. With both
        // levels at -1 a step is refused.
        const int32_t owner = pending != -1 ? pending : current;
        valid = pendingParam >= 0 && isLevel(owner) &&
                static_cast<uint32_t>(pendingParam) < m_ppLevels[owner]->ParamCount();
    }
    if (!valid)
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0, kLoadFailed, u"SAVE profile level index is invalid");
        return eFAILED;
    }

    m_nCurrentLevel = current;
    m_nPendingLevel = pending;
    m_nPendingParam = pendingParam;
    m_fTimeSinceMiss = sinceMiss;
    m_nMisclickCount = misclicks;
    m_fZoom = zoom;
    m_vCamera[0] = cameraX;
    m_vCamera[1] = cameraY;
    m_nHintTextIndex = hintText;
    const auto text = [this](int32_t index) {
        return m_pStringsManager ? m_pStringsManager->GetString(index) : u"MISSING STRING !!!";
    };
    // The intro text has precedence. If the file names one, the in-game text is left alone even
    // when there is no intro popup.
    if (introText != -1)
    {
        if (m_pIntroPopup)
            m_pIntroPopup->SetText(introText, text(introText));
    }
    else if (ingameText != -1 && m_pIngamePopup)
        m_pIngamePopup->SetText(ingameText, text(ingameText));
    return eOK;
}

void CHiddenObjectsWorld::ResetPopups()
{
    for (CPopupText* popup : {m_pHintPopup, m_pIntroPopup, m_pIngamePopup, m_pTutorialPopup})
        if (popup)
            popup->Reset();
}

// ---- Files ----

RESULT CHiddenObjectsWorld::BuildProfilePath(uint32_t mode, uint32_t slot, uint8_t noMove)
{
    // Mode 1 and slot 2 give "profile_timed_full_2.sav". The longest name, with an
    // eleven-character number, still fits the 64 characters.
    char16_t name[64];
    FormatText(name, u"profile_%s_%s_%d.sav", kModeNames[mode], u"full", static_cast<int32_t>(slot));
    // The finished path is taken from the shared m_szScratchPath by the callers, which hand it to
    // their stream straight away.
    return SaveFolder::Build(m_pSharedInfos, m_szApplicationName, name, noMove);
}

RESULT CHiddenObjectsWorld::LoadProfileFile(uint32_t mode, uint32_t slot, uint8_t full)
{
    SGameState* gs = GameState();
    // The tests run from left to right, so mode and slot are in range before BuildProfilePath uses
    // the mode as an index.
    if (!gs || mode > GAME_MODE_TIMED || slot >= kPlayerSlots || Failed(BuildProfilePath(mode, slot, 0)))
        return eFAILED;
    CFileStream stream(STREAM_READ, m_pSharedInfos->m_szScratchPath);
    if (Failed(stream.Open()))
        return eFAILED;
    const RESULT result = LoadProfile(&stream, gs->m_Profiles[mode][slot], full, 0);
    stream.Close();
    return result;
}

RESULT CHiddenObjectsWorld::SaveProfileFile(uint32_t mode, uint32_t slot)
{
    SGameState* gs = GameState();
    if (!gs || mode > GAME_MODE_TIMED || slot >= kPlayerSlots || Failed(BuildProfilePath(mode, slot, 1)))
        return eFAILED;
    // SaveProfile can fail halfway through its blocks. Abort is then called instead of Close, and
    // in the good case the result of Close decides whether the save counts.
    CAtomicFileStream stream(STREAM_WRITE, m_pSharedInfos->m_szScratchPath);
    RESULT result = stream.Open();
    if (Succeeded(result) && Failed(SaveProfile(&stream, gs->m_Profiles[mode][slot])))
    {
        stream.Abort();
        result = eFAILED;
    }
    else if (Succeeded(result))
        result = stream.Close();
    if (Failed(result))
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CHiddenObjectsWorld::SaveProfileFile failed! \"%s\" !!!\n",
                   stream.m_szPath);
    return result;
}

RESULT CHiddenObjectsWorld::SaveProfileSlot(uint32_t slot, uint32_t mode)
{
    // Bonus games have no saved file. Reporting success lets callers save without asking for the
    // mode first.
    if (mode == GAME_MODE_BONUS)
        return eOK;
    return SaveProfileFile(mode, slot);
}

void CHiddenObjectsWorld::ResetProfileFile(uint32_t mode, uint32_t slot, uint8_t clearName)
{
    SGameState* gs = GameState();
    if (!gs || mode > GAME_MODE_TIMED || slot >= kPlayerSlots)
        return;
    if (Succeeded(BuildProfilePath(mode, slot, 0)))
    {
        // An empty file in place of the saved game, which then reads as none.
        CAtomicFileStream stream(STREAM_WRITE, m_pSharedInfos->m_szScratchPath);
        // Its result is not needed: the record in memory is reset below either way. Reading an
        // empty file fails at the version number.
        if (Succeeded(stream.Open()))
            stream.Close();
    }
    // The name belongs to the slot and not to a mode, so clearing it affects both modes of that
    // player.
    if (clearName)
        gs->m_szPlayerNames[slot][0] = 0;
    SProfileData& record = gs->m_Profiles[mode][slot];
    ResetRecord(record, m_dwLevelCount);
    memset(record.m_TutorialDone, 0, sizeof record.m_TutorialDone);
}

// Puts the world into the state of a new game. The file's record goes to a temporary one, so the
// slot keeps its own fields apart from what CopyRecordTimes brings over.
RESULT CHiddenObjectsWorld::OnLoadVirginProfile(uint32_t mode, uint32_t slot)
{
    SGameState* gs = GameState();
    if (!gs || mode >= kProfileModes || slot >= kPlayerSlots)
        return eFAILED;
    CStream* stream = OpenRaw(u"%s_profile.full.raw", 0);
    if (!stream)
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0,
                   u"# CHiddenObjectsWorld::OnLoadVirginProfile failed! \"%s\" is missing !!!\n",
                   m_pSharedInfos->m_szScratchPath);
        return eFAILED;
    }
    STempRecord temp(m_dwLevelCount);
    RESULT result = eFAILED;
    // The last argument makes ReadProfile go on to the world part even if the packed record is not
    // marked as started.
    if (temp.m_pTimes)
        result = LoadProfile(stream, temp.m_Record, 1, 1);
    if (Succeeded(result))
    {
        SProfileData& record = gs->m_Profiles[mode][slot];
        // Kept across the copy because the menu state chooses the outro menu by this flag. A
        // player who has finished the game keeps that menu after starting anew.
        const uint8_t dateSet = record.m_bDateSet;
        CopyRecordTimes(record, temp.m_Record, m_dwLevelCount);
        record.m_bDateSet = dateSet;
    }
    CloseStream(stream);
    return result;
}

// ---- Play time ----

void CHiddenObjectsWorld::CountPlayTime(uint32_t mode, uint32_t slot)
{
    // Modes without a record, such as the bonus mode, are not counted.
    SGameState* gs = GameState();
    if (!gs || mode >= kProfileModes || slot >= kPlayerSlots)
        return;
    SProfileData& record = gs->m_Profiles[mode][slot];
    const double delta = m_pSharedInfos->m_dFrameDelta;
    AddPlayTime(record.m_PlayTime, delta);
    // CurrentLevel() is asked first because m_nCurrentLevel can be -1, which must not be used as
    // an index.
    if (record.m_pLevelTimes && CurrentLevel())
        AddPlayTime(record.m_pLevelTimes[m_nCurrentLevel], delta);
}
