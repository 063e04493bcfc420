// The bonus star that waits at one of a level's star places: its sprite (the lower-left quarter of a 2 x 2
// sheet), the distance within which a click takes it, and its sound. The world reads its raw body
// ("%s_menu_stars.raw": the sound index); the levels place, draw and hit-test the star and play its sound.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DObject;
class CStream;

// Plays entry index of the sound list (0xFFFF: none) when the world has an audio module and the sound volume
// is not 0; an index beyond the list plays its first sound, an empty list nothing.
void PlayInterfaceSound(SSharedInfos* sharedInfos, uint16_t index);

// The 4-byte body of the star's and the hint's raw files: one little-endian word; false on a short stream.
bool ReadRawWord(CStream* stream, uint32_t& word);

class CStars : public CWorldComponent
{
  public:
    explicit CStars(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // STARS_WIDTH of the external parameters, the quad and its picture; eFAILED when either cannot be made.
    RESULT Load() override;
    // Deletes the quad.
    RESULT Unload() override;

    // The raw body ("%s_menu_stars.raw"): one 32-bit word into the sound index; eFAILED when its 4 bytes
    // cannot be read.
    virtual RESULT ReadRaw(CStream* stream);
    // The star's find sound: the low 16 bits of the sound index.
    virtual void PlaySound();

    // Fields, in order; the levels read the first three to place, draw and hit-test the star.
    C3DObject* m_pObject = nullptr;
    float m_fHalfWidth = 0.0f;
    float m_fReach = 0.0f; // half the diagonal
    uint32_t m_dwSound = 0xFFFFFFFF;
};
