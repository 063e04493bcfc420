// The display's brightness through the device gamma ramp: the ramp in force at start is saved, a linear
// ramp following the player's setting replaces it, and the saved one comes back when the game loses the
// focus or ends. The world makes one at start, re-applies it on focus and restores it on losing it.
//
// Until the ramps themselves are built this class keeps its fields and stores the level; it never changes
// the display.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;

constexpr uint16_t kBrightnessKeepLevel = 0xFFFF; // SetLevel: re-apply the stored level

class CBrightnessManager : public CEngineObject
{
  public:
    explicit CBrightnessManager(SSharedInfos* sharedInfos);
    ~CBrightnessManager() override;

    // Saves the ramp in force (SaveRamp); 0.
    virtual RESULT Save();
    // Puts the saved ramp back (RestoreRamp); 0.
    virtual RESULT Restore();

    // Stores the level (0 to 255; kBrightnessKeepLevel keeps the stored one) and applies its ramp.
    RESULT SetLevel(uint16_t level);
    RESULT SaveRamp();
    RESULT RestoreRamp();

    SSharedInfos* m_pSharedInfos;
    uint16_t m_wLevel = 127;
    uint8_t m_bSaved = 0;
    uint16_t m_SavedRamp[3][256] = {}; // red, green, blue
};
