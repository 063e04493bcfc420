// Small hand-made WAV files and temporary files for the audio tests.
#pragma once

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace audio_test
{
using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint32_t v)
{
    b.resize(b.size() + 2);
    WriteLE16(&b[b.size() - 2], uint16_t(v));
}
inline void PutU32(Bytes& b, uint32_t v)
{
    b.resize(b.size() + 4);
    WriteLE32(&b[b.size() - 4], v);
}
inline void PutTag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}

// The 16 bytes of a PCM "fmt " record, field by field.
inline Bytes FmtPcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes b;
    PutU16(b, 1);                               // wFormatTag: PCM
    PutU16(b, channels);                        // nChannels
    PutU32(b, rate);                            // nSamplesPerSec
    PutU32(b, rate * channels * (bits / 8));    // nAvgBytesPerSec
    PutU16(b, uint16_t(channels * (bits / 8))); // nBlockAlign
    PutU16(b, bits);                            // wBitsPerSample
    return b;
}

// A chunk: its tag, the size (declared, or the payload's), the payload and the pad byte of an odd size.
inline Bytes Chunk(const char* tag, const Bytes& payload, int64_t declaredSize = -1)
{
    Bytes b;
    PutTag(b, tag);
    PutU32(b, declaredSize < 0 ? uint32_t(payload.size()) : uint32_t(declaredSize));
    b.insert(b.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        b.push_back(0);
    return b;
}

// "RIFF", the size of what follows, the form type and the chunks.
inline Bytes Riff(const char* form, const std::vector<Bytes>& chunks)
{
    Bytes body;
    PutTag(body, form);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    PutTag(b, "RIFF");
    PutU32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes Wav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples)
{
    return Riff("WAVE", {Chunk("fmt ", FmtPcm(channels, rate, bits)), Chunk("data", samples)});
}

// 16-bit little-endian samples.
inline Bytes Pcm16(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        PutU16(b, uint16_t(s));
    return b;
}

inline std::vector<int16_t> Sine(uint32_t frames, double frequency, double rate, double amplitude)
{
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * i / rate)));
    return s;
}

// A folder of its own for each test program run (ctest runs each test as one), removed with its files
// when the program ends.
inline const std::string& TempFolder()
{
    static const CTempFolder folder;
    return folder.Path();
}

// Writes bytes to a file of the temporary folder; returns its path as an engine path.
inline std::u16string WriteTemp(const std::string& name, const Bytes& bytes)
{
    const std::string path = TempFolder() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f)
    {
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return Utf8ToUtf16(path);
}

// Sets an environment variable for one scope.
class ScopedEnv
{
  public:
    ScopedEnv(const char* name, const char* value) : m_Name(name)
    {
        const char* old = getenv(name);
        m_bHad = old != nullptr;
        if (old)
            m_Old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_bHad)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

  private:
    std::string m_Name;
    std::string m_Old;
    bool m_bHad = false;
};
} // namespace audio_test
