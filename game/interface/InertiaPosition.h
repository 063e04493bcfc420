// Drag inertia: the glide a drag keeps after the pointer lets go. Until the inertia arrives nothing glides.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/WinTypes.h"

class CInertiaPosition : public CWorldComponent
{
  public:
    explicit CInertiaPosition(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    virtual RESULT BeginDrag(float x, float y);
    virtual RESULT Drag(float x, float y);
    virtual RESULT EndDrag(float x, float y);
    // This frame's displacement (x, y, 0).
    virtual D3DVECTOR GetStep();
    virtual void Stop();
};
