// The display's brightness through the device gamma ramp: the ramp in force at start is saved, a linear
// ramp following the player's setting replaces it, and the saved one comes back when the game loses the
// focus or ends. The world makes one at start, re-applies it on focus and restores it on losing it.
//
// Many displays refuse ramps (Wayland, SDL's offscreen driver): every operation then reports a failure and
// the game simply runs at the display's own brightness; no caller treats that as fatal. Once a ramp of ours
// is on the display, the saved one is also put back when the process ends without restoring it (exit, or a
// fatal signal where the signal still lets us run).
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;

constexpr uint16_t kBrightnessKeepLevel = 0xFFFF; // SetLevel: re-apply the stored level
constexpr uint16_t kBrightnessDefaultLevel = 127;
constexpr uint16_t kBrightnessMaxLevel = 255;

// The three 256-entry channels in the order the device calls take them.
struct SBrightnessRamp
{
    uint16_t m_wRed[256];
    uint16_t m_wGreen[256];
    uint16_t m_wBlue[256];
};
static_assert(sizeof(SBrightnessRamp) == 3 * 256 * 2, "the ramp is three packed arrays");

// The linear ramp of a level (0 to 255): entry i = min(0xFFFF, i x (level + 128)) in every channel.
void ComputeBrightnessRamp(uint16_t level, SBrightnessRamp* ramp);

class CBrightnessManager : public CEngineObject
{
  public:
    explicit CBrightnessManager(SSharedInfos* sharedInfos);
    ~CBrightnessManager() override;

    // Saves the ramp in force (SaveRamp); 0 whatever the display says.
    virtual RESULT Save();
    // Puts the saved ramp back (RestoreRamp); 0 whatever the display says.
    virtual RESULT Restore();

    // Stores the level (values above 255 as 255; kBrightnessKeepLevel keeps the stored one) and applies its
    // ramp: eOK when the display took it, eFAILED when it refused or the platform is not Win32.
    RESULT SetLevel(uint16_t level);
    // Reads the ramp in force into the saved ramp: eOK when a ramp has been saved (now or earlier).
    RESULT SaveRamp();
    // Puts the saved ramp back: eOK when the display took it; eFAILED without a saved ramp, when the
    // display refused or the platform is not Win32.
    RESULT RestoreRamp();

    SSharedInfos* m_pSharedInfos;
    uint16_t m_wLevel = kBrightnessDefaultLevel;
    uint8_t m_bSaved = 0;
    SBrightnessRamp m_SavedRamp = {};

  private:
    // Whether the world runs on the Win32 platform, the only one with a device ramp.
    bool OnWin32() const;
};
