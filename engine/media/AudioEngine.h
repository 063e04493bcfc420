// The audio module interface. The world creates the module chosen at start-up, loads it with the main
// window (a module whose Load fails is dropped, and the game runs without sound) and unloads it at the end.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"
#include "platform/win32/WinTypes.h"

struct SSharedInfos;

class CAudioEngine : public CEngineObject
{
  public:
    explicit CAudioEngine(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }

    // Starts the module for the main window; 0 in the base.
    virtual RESULT Load(HWND)
    {
        return eOK;
    }
    // Releases what the module made; 0 in the base.
    virtual RESULT Unload()
    {
        return eOK;
    }

  protected:
    SSharedInfos* m_pSharedInfos;
};
