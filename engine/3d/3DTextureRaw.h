// A picture in main memory: a pixel buffer with its width, height and bits per pixel, filled by one of the
// decoders (PNG, JPEG, TGA, raw) from a memory block, a packer entry or a file, brought to the size the
// renderer can use, and handed to a texture. Rows follow one another without padding, channels in R, G,
// B, A order (grey, alpha for 16 bits); row 0 is the bottom row, except for the formats and sources the
// decoders name.
//
// The buffer belongs to the object once a decoder or CreateCopy made it; Free releases it. Attach hands the
// object a caller's buffer; whoever attached it decides who frees it (Free releases with std::free, so a
// buffer Free is to release comes from std::malloc, as the decoders' buffers do).
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
struct SPackerFile;

class C3DTextureRaw : public CEngineObject
{
  public:
    explicit C3DTextureRaw(SSharedInfos* sharedInfos);
    C3DTextureRaw(const C3DTextureRaw&) = delete;
    C3DTextureRaw& operator=(const C3DTextureRaw&) = delete;

    // Callers call Free first; the destructor leaves the buffer alone (it may be attached).
    ~C3DTextureRaw() override = default;
    // Prepares a new picture; 0.
    virtual RESULT Init();
    // Frees the pixel buffer; 0.
    virtual RESULT Free();
    // An owned copy of width x height pixels of the given depth; eFAILED when it cannot be made.
    virtual RESULT CreateCopy(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* source);
    // Uses the caller's buffer without copying; 0.
    virtual RESULT Attach(uint16_t width, uint16_t height, uint8_t bitsPerPixel, uint8_t* pixels);
    // Decodes a picture held in memory, the decoder chosen by the name.
    virtual RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name);
    // Decodes the packer entry found last.
    virtual RESULT LoadFromPacker(SPackerFile* entry);
    // Decodes a picture file.
    virtual RESULT LoadFromFile(const char16_t* path);
    // Writes the buffer as a PNG file, row 0 first.
    virtual RESULT SaveToPNG(const char16_t* path);

    uint8_t GetBitsPerPixel() const
    {
        return m_nBitsPerPixel;
    }
    uint16_t GetWidth() const
    {
        return m_wWidth;
    }
    uint16_t GetHeight() const
    {
        return m_wHeight;
    }
    uint8_t* GetPixels() const
    {
        return m_pPixels;
    }

  protected:
    SSharedInfos* m_pSharedInfos;
    uint8_t m_nBitsPerPixel = 0;
    uint16_t m_wWidth = 0;
    uint16_t m_wHeight = 0;
    uint8_t* m_pPixels = nullptr;
};
