// The model file operations of C3DObjectRaw: .3dx from memory, a packer entry or a file, OBJ and 3DS files,
// and the .3dx writer. The readers live in Model3dx.cpp, ObjImporter.cpp and Model3dsImporter.cpp.
#include "engine/3d/3DObjectRaw.h"

#include "engine/3d/ModelFormats.h"
#include "engine/core/FileStream.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/PackerStream.h"

#include <string_view>

namespace
{
bool NameHas(const char16_t* name, const char16_t* lower, const char16_t* upper)
{
    if (!name)
        return false;
    const std::u16string_view n(name);
    return n.find(lower) != std::u16string_view::npos || n.find(upper) != std::u16string_view::npos;
}
} // namespace

RESULT C3DObjectRaw::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    if (!NameHas(name, u".3dx", u".3DX"))
        return eFAILED;
    CMemoryStream stream(STREAM_READ, data, size);
    if (Failed(stream.Open()))
        return eFAILED;
    const RESULT result = Read3DX(*this, m_pSharedInfos, stream);
    stream.Close();
    return result;
}

RESULT C3DObjectRaw::LoadFromPacker(SPackerFile* entry)
{
    if (!entry || !NameHas(entry->m_szName, u".3dx", u".3DX"))
        return eFAILED;
    CPackerStream stream(STREAM_READ, entry);
    if (Failed(stream.Open()))
        return eFAILED;
    const RESULT result = Read3DX(*this, m_pSharedInfos, stream);
    stream.Close();
    return result;
}

RESULT C3DObjectRaw::LoadFromFile(const char16_t* path)
{
    if (NameHas(path, u".3dx", u".3DX"))
    {
        CFileStream stream(STREAM_READ, path);
        if (Failed(stream.Open()))
            return eFAILED;
        const RESULT result = Read3DX(*this, m_pSharedInfos, stream);
        stream.Close();
        return result;
    }
    if (NameHas(path, u".3ds", u".3DS"))
        return Import3DS(*this, m_pSharedInfos, path);
    if (NameHas(path, u".obj", u".OBJ"))
        return LoadOBJ(*this, m_pSharedInfos, path);
    return eFAILED;
}

RESULT C3DObjectRaw::SaveToFile(const char16_t* path, uint32_t flags)
{
    // 3DS is not written; the file is left untouched rather than emptied.
    if (!m_pModel || !NameHas(path, u".3dx", u".3DX"))
        return eFAILED;
    CFileStream stream(STREAM_WRITE, path);
    if (Failed(stream.Open()))
        return eFAILED;
    RESULT result = Write3DX(*this, stream, flags);
    // A buffered write error shows only when the file is closed.
    if (fflush(stream.m_pFile) != 0)
        result = eFAILED;
    stream.Close();
    return result;
}
