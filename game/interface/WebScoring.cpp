#include "game/interface/WebScoring.h"

RESULT CWebScoring::SendUser()
{
    return eFAILED;
}

bool CWebScoring::HasUnsent()
{
    return false;
}

void CWebScoring::QueueScores()
{
}

RESULT CWebScoring::SendNext()
{
    return eFAILED;
}

void CWebScoring::ClearRequest()
{
}

bool CWebScoring::IsBusy()
{
    return false;
}

bool CWebScoring::HasQueued()
{
    return false;
}
