// The base of the components the world creates in its load steps and drives every frame (the interface
// widgets, the toolbar, the web-scoring client, the popup texts). Derived components may add operations
// after Render.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

struct SSharedInfos;

class CWorldComponent : public CEngineObject
{
  public:
    explicit CWorldComponent(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }

    // Makes what the component needs; 0 in the base.
    virtual RESULT Load()
    {
        return eOK;
    }
    // Releases what Load made; 0 in the base.
    virtual RESULT Unload()
    {
        return eOK;
    }
    // Steps the component by one frame; nothing in the base.
    virtual void Update()
    {
    }
    // Draws the component; nothing in the base.
    virtual void Render()
    {
    }

    SSharedInfos* m_pSharedInfos;
};
