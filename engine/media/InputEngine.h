// The input module interface. The desktop build registers no input module (the window messages carry the
// keyboard and the mouse); the world loads and releases one when a build registers it, and can take its
// pointer and key devices, which it polls every frame.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"
#include "platform/win32/WinTypes.h"

struct SSharedInfos;

// A device an input module hands out.
class CInputDevice : public CEngineObject
{
  public:
    // Reads the device into the shared record's input state (mouse position and button edges, or keys).
    virtual RESULT Poll() = 0;
};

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
    // The module's pointer device, or null when it has none (the base has none).
    virtual CInputDevice* AcquirePointerDevice()
    {
        return nullptr;
    }
    // The module's key device, or null when it has none (the base has none).
    virtual CInputDevice* AcquireKeyDevice()
    {
        return nullptr;
    }
    // Takes back a device it handed out.
    virtual void ReleaseDevice(CInputDevice*)
    {
    }

  protected:
    SSharedInfos* m_pSharedInfos;
};
