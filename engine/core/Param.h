// Parameter files: every tunable value is a key of a named section. Each getter takes a default, so a
// missing file, section or key never stops the program.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

class CParam : public CEngineObject
{
  public:
    // 0 or 1; the default when the key is missing or its value empty.
    virtual uint8_t GetBool(const char16_t* section, const char16_t* key, uint8_t defaultValue) const = 0;
    // The low 8 bits of the integer value.
    virtual uint8_t GetByte(const char16_t* section, const char16_t* key, uint8_t defaultValue) const = 0;
    // The low 16 bits of the integer value.
    virtual uint16_t GetShort(const char16_t* section, const char16_t* key, uint16_t defaultValue) const = 0;
    virtual int32_t GetInt(const char16_t* section, const char16_t* key, int32_t defaultValue) const = 0;
    virtual float GetFloat(const char16_t* section, const char16_t* key, float defaultValue) const = 0;
    virtual double GetDouble(const char16_t* section, const char16_t* key, double defaultValue) const = 0;
    // Copies the value (even an empty one) and returns 0; a missing key copies the default and returns eFAILED.
    // At most length - 1 characters, then a terminator.
    virtual RESULT GetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* out,
                             uint32_t length) const = 0;
    // out = prefix + value for a non-empty value (0); else prefix + default (eFAILED), or out untouched when
    // the default is null or empty (eFAILED). A null prefix adds nothing.
    virtual RESULT GetPath(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* out,
                           uint32_t length, const char16_t* prefix) const = 0;
    // Two reserved slots of the interface; they always fail.
    virtual RESULT Reserved3(const void*, const void*, const void*) const
    {
        return eFAILED;
    }
    virtual RESULT Reserved4(const void*, const void*, const void*, const void*) const
    {
        return eFAILED;
    }
};
