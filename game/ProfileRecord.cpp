/*
 * Maintains the times and the finish date of a saved-game record. A time is split into hours,
 * minutes and ticks, with kNoTime as a reserved value for none, which AddPlayTime replaces by zero
 * before it counts. UpdateBestTime compares the play time as it stands, so the time has to be
 * added up first.
 */
#include "game/ProfileRecord.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
constexpr float kTicksPerMinute = 1800.0f;
constexpr uint8_t kMinutesPerHour = 60;

// Compares (hours, minutes, ticks).
bool Smaller(const SLevelTime& a, const SLevelTime& b)
{
    // The larger unit decides first, which orders times correctly as long as minutes stay below 60
    // and ticks below 1800.
    if (a.m_nHours != b.m_nHours)
        return a.m_nHours < b.m_nHours;
    if (a.m_nMinutes != b.m_nMinutes)
        return a.m_nMinutes < b.m_nMinutes;
    return a.m_fTicks < b.m_fTicks;
}
} // namespace

bool IsNoTime(const SLevelTime& time)
{
    // All three fields must match; a value that matches only in part is judged as an ordinary
    // time.
    return time.m_fTicks == kNoTimeTicks && time.m_nMinutes == kNoTimeUnits && time.m_nHours == kNoTimeUnits;
}

bool IsRecordedTime(const SLevelTime& time)
{
    if (IsNoTime(time))
        return true;
    return std::isfinite(time.m_fTicks) && time.m_fTicks >= 0.0f && time.m_fTicks < kTicksPerMinute &&
           time.m_nMinutes < kMinutesPerHour;
}

void AddPlayTime(SLevelTime& time, double delta)
{
    if (!(delta > 0.0) || !std::isfinite(delta))
        return;
    if (IsNoTime(time))
        time = {0.0f, 0, 0};
    time.m_fTicks += static_cast<float>(delta);
    // From zero, a delta of 4000 ticks gives a bound of 3; the loop carries twice and leaves 400
    // ticks.
    const double bound = std::ceil(delta / kTicksPerMinute);
    for (double carries = 0; time.m_fTicks >= kTicksPerMinute && carries < bound; ++carries)
    {
        time.m_fTicks -= kTicksPerMinute;
        ++time.m_nMinutes;
    }
    for (double carries = 0; time.m_nMinutes >= kMinutesPerHour && carries < bound; ++carries)
    {
        time.m_nMinutes -= kMinutesPerHour;
        ++time.m_nHours;
    }
}

void ResetRecord(SProfileData& record, uint32_t levelCount)
{
    record.m_bStarted = record.m_bFinished = record.m_bScoresSent = 0;
    record.m_szDisplay[0] = 0;
    record.m_PlayTime = kNoTime;
    for (uint32_t i = 0; record.m_pLevelTimes && i < levelCount; ++i)
        record.m_pLevelTimes[i] = kNoTime;
}

void DateStamp(SProfileData& record)
{
    const time_t now = time(nullptr);
    tm local{};
    // On failure nothing has been written, so the earlier date and its flag stay.
    if (!localtime_r(&now, &local))
        return;
    // tm_year counts from 1900 and tm_mon from 0.
    record.m_wYear = static_cast<uint16_t>(local.tm_year + 1900);
    record.m_nMonth = static_cast<uint8_t>(local.tm_mon + 1);
    record.m_nDay = static_cast<uint8_t>(local.tm_mday);
    record.m_nHour = static_cast<uint8_t>(local.tm_hour);
    record.m_nMinute = static_cast<uint8_t>(local.tm_min);
    record.m_nSecond = static_cast<uint8_t>(local.tm_sec);
    record.m_bDateSet = 1;
}

RESULT UpdateBestTime(SProfileData& record)
{
    if (Smaller(record.m_BestTime, record.m_PlayTime))
        return eFAILED;
    record.m_BestTime = record.m_PlayTime;
    return eOK;
}

void CopyRecordTimes(SProfileData& destination, const SProfileData& source, uint32_t levelCount)
{
    destination.m_bDateSet = source.m_bDateSet;
    destination.m_PlayTime = source.m_PlayTime;
    // Both arrays must hold at least levelCount entries; a record without an array skips the copy.
    if (destination.m_pLevelTimes && source.m_pLevelTimes && levelCount)
        memcpy(destination.m_pLevelTimes, source.m_pLevelTimes, sizeof(SLevelTime) * levelCount);
}
