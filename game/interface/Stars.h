// The hidden star a level shows at one of its star places: its quad, its reach and its sound. Until the
// stars arrive there is no quad and nothing is drawn or heard.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DObject;
class CStream;

class CStars : public CWorldComponent
{
  public:
    explicit CStars(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // The raw body ("%s_menu_stars.raw").
    virtual RESULT ReadRaw(CStream* stream);
    // The star's find sound.
    virtual void PlaySound();

    // Read by the levels to place, draw and hit-test the star.
    C3DObject* m_pObject = nullptr;
    float m_fHalfWidth = 0.0f;
    float m_fReach = 0.0f;
};
