// The input module interface. The desktop build registers no input module (the window messages carry the
// keyboard and the mouse); the world loads and releases one when a build registers it.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"
#include "platform/win32/WinTypes.h"

struct SSharedInfos;

class CInputEngine : public CEngineObject
{
  public:
    explicit CInputEngine(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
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
