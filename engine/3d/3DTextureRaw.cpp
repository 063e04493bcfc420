#include "engine/3d/3DTextureRaw.h"

#include <cstdlib>
#include <cstring>

C3DTextureRaw::C3DTextureRaw(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

RESULT C3DTextureRaw::Init()
{
    return eOK;
}

RESULT C3DTextureRaw::Free()
{
    std::free(m_pPixels);
    m_pPixels = nullptr;
    return eOK;
}

RESULT C3DTextureRaw::CreateCopy(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* source)
{
    m_wWidth = width;
    m_wHeight = height;
    m_nBitsPerPixel = bitsPerPixel;
    // 16-bit sizes and depths up to 255 bits: the product fits in 64 bits without overflow.
    const size_t bytes = size_t(width) * height * bitsPerPixel / 8;
    // A buffer already held is the caller's to Free first (it may be attached).
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!pixels)
        return eFAILED;
    if (bytes && source)
        std::memcpy(pixels, source, bytes);
    m_pPixels = pixels;
    return eOK;
}

RESULT C3DTextureRaw::Attach(uint16_t width, uint16_t height, uint8_t bitsPerPixel, uint8_t* pixels)
{
    m_wWidth = width;
    m_wHeight = height;
    m_nBitsPerPixel = bitsPerPixel;
    m_pPixels = pixels;
    return eOK;
}
