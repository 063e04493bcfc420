// Parameter texts are outside input (the external parameter files live in the packers): any bytes must
// answer every getter without reading outside the text.
#include "engine/core/ParamText.h"
#include "base/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line of the input names the section and key to look for; the whole input is the text,
    // so the header and key lines can also be found in it.
    std::string head(reinterpret_cast<const char*>(data), size);
    head = head.substr(0, head.find('\n'));
    const size_t split = head.find(' ');
    std::u16string section(head.begin(), split == std::string::npos ? head.end() : head.begin() + split);
    std::u16string key(split == std::string::npos ? head.end() : head.begin() + split + 1, head.end());

    CParamText param(data, static_cast<uint32_t>(size));
    const char16_t* s = section.c_str();
    const char16_t* k = key.c_str();
    param.GetBool(s, k, 1);
    param.GetByte(s, k, 2);
    param.GetShort(s, k, 3);
    param.GetInt(s, k, 4);
    param.GetFloat(s, k, 5.0f);
    param.GetDouble(s, k, 6.0);
    char16_t out[kMaxPathChars];
    param.GetString(s, k, u"default", out, kMaxPathChars);
    char16_t small[3];
    param.GetString(s, k, u"default", small, 3);
    param.GetPath(s, k, u"default", out, kMaxPathChars, u"Data_full_Win32\\");
    return 0;
}
