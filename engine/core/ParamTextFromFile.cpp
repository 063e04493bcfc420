#include "engine/core/ParamTextFromFile.h"

#include "base/HostPath.h"

#include <cstdio>
#include <new>
#include <sys/types.h>

CParamTextFromFile::CParamTextFromFile(const char16_t* path) : CParamText(nullptr, 0)
{
    FILE* file = OpenEngineFile(path, "rb");
    if (!file)
        return;
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = ftello(file);
    char* text = nullptr;
    if (size > 0 && static_cast<uint64_t>(size) <= UINT32_MAX && fseeko(file, 0, SEEK_SET) == 0)
        text = new (std::nothrow) char[static_cast<size_t>(size)];
    if (text && fread(text, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size))
    {
        m_pText = text;
        m_dwLength = static_cast<uint32_t>(size);
    }
    else
        delete[] text;
    fclose(file);
}

CParamTextFromFile::~CParamTextFromFile()
{
    delete[] m_pText;
}
