// Parameters over 8-bit INI-like text held in memory (not owned):
//   [SECTION]
//   KEY = value        // the value runs to the line end, trailing text included
// Each byte becomes one wide character by zero extension. Lines end at a zero byte, CR or LF; the last
// line counts only when a line end follows it. The first matching section and the first matching key in
// it win; a line starting with "[" ends the section. Blanks and tabs are ignored in section and key
// tests, and a "/" or ";" before the "=" makes a line a comment.
#pragma once

#include "engine/core/Param.h"

#include <cstdint>

// The line buffer: a line, its terminating character and a zero. Longer lines are cut to
// kParamLineChars - 2 characters and the rest of the line is skipped.
constexpr uint32_t kParamLineChars = 4096;

// Whether line (lineLength characters, terminating character included) is the header of section.
bool IniMatchSection(const char16_t* section, const char16_t* line, uint32_t lineLength);
// Whether line is a line of key; position receives the index of its "=".
bool IniMatchKey(const char16_t* key, const char16_t* line, uint32_t lineLength, uint32_t* position);
// Copies the value after the "=" at position, leading blanks and tabs skipped, up to the line end, into
// value (capacity characters, always terminated).
void IniGetValue(const char16_t* line, uint32_t position, char16_t* value, uint32_t capacity);

class CParamText : public CParam
{
  public:
    CParamText(const void* text, uint32_t length);

    uint8_t GetBool(const char16_t* section, const char16_t* key, uint8_t defaultValue) const override;
    uint8_t GetByte(const char16_t* section, const char16_t* key, uint8_t defaultValue) const override;
    uint16_t GetShort(const char16_t* section, const char16_t* key, uint16_t defaultValue) const override;
    int32_t GetInt(const char16_t* section, const char16_t* key, int32_t defaultValue) const override;
    float GetFloat(const char16_t* section, const char16_t* key, float defaultValue) const override;
    double GetDouble(const char16_t* section, const char16_t* key, double defaultValue) const override;
    RESULT GetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* out,
                     uint32_t length) const override;
    RESULT GetPath(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* out,
                   uint32_t length, const char16_t* prefix) const override;

    // Finds key in section of text: true with the key's line in line (kParamLineChars characters) and the
    // position of its "=".
    virtual bool FindKey(const char* text, uint32_t length, const char16_t* section, const char16_t* key,
                         uint32_t* position, char16_t* line) const;

  protected:
    // Whether the key is there; its value goes to value (kParamLineChars characters).
    bool FindValue(const char16_t* section, const char16_t* key, char16_t* value) const;
    // The same for a non-empty value.
    bool FindNumber(const char16_t* section, const char16_t* key, char16_t* value) const;

    const char* m_pText;
    uint32_t m_dwLength;
};
