#include "engine/core/ParamTextFromPacker.h"

#include "engine/core/PackerStream.h"

#include <new>

CParamTextFromPacker::CParamTextFromPacker(const char16_t* name, PFN_GET_RES_PACKER lookup, SPackerFile* packer)
    : CParamText(nullptr, 0)
{
    if (!lookup || !packer || Failed(lookup(name, packer)) || packer->m_dwSize == 0)
        return;
    char* text = new (std::nothrow) char[packer->m_dwSize];
    if (!text)
        return;
    CPackerStream stream(STREAM_READ, packer);
    if (Failed(stream.Open()) || !stream.Read(text, 1, packer->m_dwSize))
    {
        delete[] text;
        return;
    }
    stream.Close();
    m_pText = text;
    m_dwLength = packer->m_dwSize;
}

CParamTextFromPacker::~CParamTextFromPacker()
{
    delete[] m_pText;
}
