// What the game does with one saved-game record (SProfileData) and its recorded times.
#pragma once

#include "engine/core/GameState.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

constexpr SLevelTime kNoTime = {kNoTimeTicks, kNoTimeUnits, kNoTimeUnits};

// Exactly the no-time value.
bool IsNoTime(const SLevelTime& time);
// A time a saved game may hold: ticks finite in [0, 1800) and minutes below 60, or exactly no time.
bool IsRecordedTime(const SLevelTime& time);
// Adds delta ticks (ignored unless finite and above 0); no time counts from 0. The carries run at most once
// per 1800 ticks of the delta.
void AddPlayTime(SLevelTime& time, double delta);

// Not started, finished or sent, no display text, play time and every per-level time none; the best time
// and the date stay.
void ResetRecord(SProfileData& record, uint32_t levelCount);
// The local time as the date of the last finish, with the date-set flag.
void DateStamp(SProfileData& record);
// Keeps the better total time: eFAILED when the best time is strictly smaller than the play time (it
// stays), else the play time becomes the best time and eOK (a tie included).
RESULT UpdateBestTime(SProfileData& record);
// The date-set flag, the play time and levelCount per-level times.
void CopyRecordTimes(SProfileData& destination, const SProfileData& source, uint32_t levelCount);
