#include "engine/core/ParamText.h"

#include "engine/core/ParamNumbers.h"
#include "base/Text.h"

namespace
{
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsLineEnd(char c)
{
    return c == 0 || c == '\r' || c == '\n';
}

// The line without its trailing terminators of the kinds given.
uint32_t TrimEnd(const char16_t* line, uint32_t length, bool dropCr)
{
    while (length > 0 && (line[length - 1] == 0 || line[length - 1] == u'\n' || (dropCr && line[length - 1] == u'\r')))
        --length;
    return length;
}

// Copies src into out, cut to length - 1 characters and terminated; nothing for a missing buffer.
void CopyCut(char16_t* out, uint32_t length, const char16_t* src)
{
    if (out && length)
        WStrCopy(out, length, src);
}
} // namespace

bool IniMatchSection(const char16_t* section, const char16_t* line, uint32_t lineLength)
{
    if (!section || !line)
        return false;
    const size_t sectionLength = WStrLen(section);
    if (lineLength < sectionLength || lineLength <= 2)
        return false;
    const uint32_t n = TrimEnd(line, lineLength, true);
    bool open = false;
    size_t matched = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const char16_t c = line[i];
        if (IsBlank(c))
            continue;
        if (!open)
        {
            if (c != u'[')
                return false;
            open = true;
        }
        else if (c == u']')
            return matched == sectionLength;
        else if (matched < sectionLength && c == section[matched])
            ++matched;
        else
            return false;
    }
    return false;
}

bool IniMatchKey(const char16_t* key, const char16_t* line, uint32_t lineLength, uint32_t* position)
{
    if (!key || !line)
        return false;
    const size_t keyLength = WStrLen(key);
    if (lineLength < keyLength || lineLength <= 1)
        return false;
    const uint32_t n = TrimEnd(line, lineLength, false);
    size_t matched = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const char16_t c = line[i];
        if (IsBlank(c))
            continue;
        if (c == u'/' || c == u';')
            return false;
        if (c == u'=')
        {
            if (matched != keyLength)
                return false;
            if (position)
                *position = i;
            return true;
        }
        if (matched < keyLength && c == key[matched])
            ++matched;
        else
            return false;
    }
    return false;
}

void IniGetValue(const char16_t* line, uint32_t position, char16_t* value, uint32_t capacity)
{
    if (!value || capacity == 0)
        return;
    uint32_t n = 0;
    if (line)
    {
        const char16_t* p = line + position + 1;
        while (IsBlank(*p))
            ++p;
        for (; n + 1 < capacity && *p && *p != u'\r' && *p != u'\n'; ++p)
            value[n++] = *p;
    }
    value[n] = 0;
}

CParamText::CParamText(const void* text, uint32_t length)
    : m_pText(static_cast<const char*>(text)), m_dwLength(text ? length : 0)
{
}

bool CParamText::FindKey(const char* text, uint32_t length, const char16_t* section, const char16_t* key,
                         uint32_t* position, char16_t* line) const
{
    if (!text || !section || !key || !line)
        return false;
    constexpr uint32_t kMaxContent = kParamLineChars - 2;
    bool inSection = false;
    uint32_t i = 0;
    while (i < length)
    {
        const uint32_t start = i;
        while (i < length && !IsLineEnd(text[i]))
            ++i;
        if (i == length)
            break; // a last line without a line end is never examined
        const uint32_t content = i - start;
        const char terminator = text[i++];
        if (content == 0)
            continue;
        // An over-long line is cut to the buffer; the rest of it up to its line end has been passed over.
        const uint32_t kept = content < kMaxContent ? content : kMaxContent;
        BytesToWide(text + start, kept, line, kParamLineChars);
        line[kept] = static_cast<unsigned char>(terminator);
        line[kept + 1] = 0;
        const uint32_t lineLength = kept + 1;
        if (!inSection)
        {
            inSection = IniMatchSection(section, line, lineLength);
            continue;
        }
        if (line[0] == u'[')
            return false;
        if (IniMatchKey(key, line, lineLength, position))
            return true;
    }
    return false;
}

bool CParamText::FindValue(const char16_t* section, const char16_t* key, char16_t* value) const
{
    char16_t line[kParamLineChars];
    uint32_t position = 0;
    if (!FindKey(m_pText, m_dwLength, section, key, &position, line))
        return false;
    IniGetValue(line, position, value, kParamLineChars);
    return true;
}

// The numeric getters answer their default for a missing key and for an empty value.
bool CParamText::FindNumber(const char16_t* section, const char16_t* key, char16_t* value) const
{
    return FindValue(section, key, value) && value[0];
}

int32_t CParamText::GetInt(const char16_t* section, const char16_t* key, int32_t defaultValue) const
{
    char16_t value[kParamLineChars];
    return FindNumber(section, key, value) ? WStrToInt(value) : defaultValue;
}

uint8_t CParamText::GetBool(const char16_t* section, const char16_t* key, uint8_t defaultValue) const
{
    char16_t value[kParamLineChars];
    return FindNumber(section, key, value) ? uint8_t(WStrToInt(value) != 0) : defaultValue;
}

uint8_t CParamText::GetByte(const char16_t* section, const char16_t* key, uint8_t defaultValue) const
{
    char16_t value[kParamLineChars];
    return FindNumber(section, key, value) ? static_cast<uint8_t>(static_cast<uint32_t>(WStrToInt(value)) & 0xFFu)
                                           : defaultValue;
}

uint16_t CParamText::GetShort(const char16_t* section, const char16_t* key, uint16_t defaultValue) const
{
    char16_t value[kParamLineChars];
    return FindNumber(section, key, value) ? static_cast<uint16_t>(static_cast<uint32_t>(WStrToInt(value)) & 0xFFFFu)
                                           : defaultValue;
}

float CParamText::GetFloat(const char16_t* section, const char16_t* key, float defaultValue) const
{
    char16_t value[kParamLineChars];
    return FindNumber(section, key, value) ? DoubleToFloat(WStrToFloat(value)) : defaultValue;
}

double CParamText::GetDouble(const char16_t* section, const char16_t* key, double defaultValue) const
{
    char16_t value[kParamLineChars];
    return FindNumber(section, key, value) ? WStrToFloat(value) : defaultValue;
}

RESULT CParamText::GetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* out,
                             uint32_t length) const
{
    char16_t value[kParamLineChars];
    if (!FindValue(section, key, value))
    {
        CopyCut(out, length, defaultValue);
        return eFAILED;
    }
    CopyCut(out, length, value);
    return eOK;
}

RESULT CParamText::GetPath(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* out,
                           uint32_t length, const char16_t* prefix) const
{
    char16_t value[kParamLineChars];
    const bool found = FindValue(section, key, value) && value[0];
    const char16_t* tail = found ? value : defaultValue;
    if (!tail || !tail[0])
        return eFAILED; // out stays as it was
    // Built apart from out, which may be the prefix itself.
    char16_t path[kParamLineChars + kMaxPathChars];
    WStrCopy(path, prefix);
    WStrCat(path, tail);
    CopyCut(out, length, path);
    return found ? eOK : eFAILED;
}
