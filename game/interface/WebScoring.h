// The web-scoring client: the account and score requests to the scoring server. Until it arrives it sends
// nothing and has nothing queued.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CWebScoring : public CWorldComponent
{
  public:
    explicit CWebScoring(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    virtual RESULT SendUser();
    // Whether a finished game of any slot and mode waits to be sent.
    virtual bool HasUnsent();
    virtual void QueueScores();
    virtual RESULT SendNext();
    virtual void ClearRequest();
    // Whether a request is out (its kind not 0), and whether results wait in the queue.
    virtual bool IsBusy();
    virtual bool HasQueued();
};
