#include "engine/core/SharedInfos.h"

#include "base/Text.h"

#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<SSharedInfos> && std::is_standard_layout_v<SSharedInfos>,
              "the shared record is allocated zeroed and must stay plain data");

void InitSharedInfos(SSharedInfos& infos)
{
    memset(&infos, 0, sizeof infos);
    infos.m_fScaleX = infos.m_fScaleY = infos.m_fScaleZ = 1.0f;
    infos.m_dwEngineWord = 0x30000;
    infos.m_nResourceWord = -1;
}

void RaiseError(SSharedInfos* infos, RESULT code, const char16_t* text)
{
    if (!infos)
        return;
    infos->m_LastResult = code;
    if (text)
        WStrCopy(infos->m_szErrorText, text);
}
