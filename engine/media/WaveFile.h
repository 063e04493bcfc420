// Reads the sample data of RIFF WAVE files through the multimedia file calls: the "fmt " record, then the
// "data" chunk from its start as often as asked. Files are outside input: a chunk that claims more bytes
// than the file holds is cut to what is there.
#pragma once

#include "engine/core/ResultCodes.h"
#include "platform/dsound/Mmio.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SSharedInfos;

class CWaveFile
{
  public:
    explicit CWaveFile(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;
    virtual ~CWaveFile();

    // Closes the file; the format goes too unless the data came from memory.
    virtual RESULT Close();
    // Serves raw sample bytes from a block the caller keeps (no format is known then).
    virtual RESULT OpenMemory(const uint8_t* data, uint32_t size);
    // Opens a WAV file (engine path), reads its format and finds its data; a file without sample bytes is
    // refused.
    virtual RESULT Open(const char16_t* path);
    // Reads up to size bytes of sample data at the read position; *bytesRead gets the count (0 at the end).
    virtual RESULT Read(uint8_t* buffer, uint32_t size, uint32_t* bytesRead);

    // Back to the first sample byte.
    RESULT ResetFile();
    // The format record of an open file (null when none).
    const WAVEFORMATEX* GetFormat() const
    {
        return m_pFormat.get();
    }
    // The extra format bytes of a format other than PCM.
    const std::vector<uint8_t>& GetFormatExtra() const
    {
        return m_FormatExtra;
    }
    // Bytes of sample data.
    uint32_t GetSize() const
    {
        return m_dwSize;
    }

  private:
    RESULT ReadFormat();

    [[maybe_unused]] SSharedInfos* m_pSharedInfos;
    std::unique_ptr<WAVEFORMATEX> m_pFormat;
    std::vector<uint8_t> m_FormatExtra;
    HMMIO m_hmmio = nullptr;
    MMCKINFO m_ck{};     // the data chunk; its size counts down as it is read
    MMCKINFO m_ckRiff{}; // the RIFF chunk
    uint32_t m_dwSize = 0;
    bool m_bFromMemory = false;
    const uint8_t* m_pData = nullptr;
    const uint8_t* m_pDataCursor = nullptr;
    uint32_t m_dwDataSize = 0;
};
