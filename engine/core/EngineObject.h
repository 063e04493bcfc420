// The root of the engine's polymorphic objects: owners release them by Unload, then delete.
#pragma once

class CEngineObject
{
  public:
    virtual ~CEngineObject() = default;
};
