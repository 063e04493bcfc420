// A UDP server of the network module. The desktop build offers none: the object only loads and unloads.
#pragma once

#include "engine/media/NetworkObject.h"

class CNetworkServerUDP : public CNetworkObject
{
  public:
    using CNetworkObject::CNetworkObject;
};
