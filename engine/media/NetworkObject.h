// What every object of the network module is: bound to the shared record, loaded after it is made and
// unloaded before it is deleted.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

struct SSharedInfos;

class CNetworkObject : public CEngineObject
{
  public:
    explicit CNetworkObject(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }

    // Prepares the object; 0 on success.
    virtual RESULT Load()
    {
        return eOK;
    }
    // Releases what Load prepared; 0 on success.
    virtual RESULT Unload()
    {
        return eOK;
    }

  protected:
    SSharedInfos* m_pSharedInfos;
};
