#include "engine/media/Sound.h"

#include "engine/core/PackerFile.h"
#include "engine/core/ResourceLoading.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"

void CSound::KeepFileName(const char16_t* name)
{
    m_Name = name ? GetFileNamePart(name) : u"";
}

void CSound::KeepPathName(const char16_t* path, bool relative)
{
    if (!path)
    {
        m_Name.clear();
        return;
    }
    const int32_t prefix = m_pSharedInfos ? m_pSharedInfos->m_nResourceWord : -1;
    if (!relative && prefix == -1)
    {
        KeepFileName(path);
        return;
    }
    // The resource word counts the leading characters to drop; a relative path before any resource mode
    // (-1) keeps everything rather than pointing before the path.
    const size_t length = WStrLen(path);
    const size_t skip = prefix < 0 ? 0 : (size_t(prefix) < length ? size_t(prefix) : length);
    m_Name.assign(path + skip, length - skip);
}

RESULT CSound::MakeFromAddress(const void*, uint32_t, const char16_t* name)
{
    KeepFileName(name);
    return eFAILED;
}

RESULT CSound::LoadFromPacker(SPackerFile* packer)
{
    m_Name.clear();
    if (packer)
        m_Name.assign(packer->m_szName, WStrNLen(packer->m_szName, kMaxPathChars));
    return eFAILED;
}

RESULT CSound::LoadFromFile(const char16_t* path, bool relative)
{
    KeepPathName(path, relative);
    return eFAILED;
}
