#include "platform/dsound/DSound.h"
#include "platform/dsound/DSoundMixer.h"
#include "platform/dsound/DSoundTestHooks.h"

#include "AudioTestUtil.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace audio_test;

namespace
{
constexpr DWORD kCtrl2D = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// A device whose callback is held, so that only the test's Mix calls advance its buffers.
class DSoundTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectSoundCreate8(nullptr, &m_pDS, nullptr), DS_OK);
        dsound_test::HoldDevice(m_pDS);
        ASSERT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override
    {
        dsound_test::SetNewBuffersLost(false);
        for (IDirectSoundBuffer* b : m_Buffers)
            b->Release();
        if (m_pDS)
        {
            EXPECT_EQ(m_pDS->Release(), 0u);
        }
    }

    IDirectSoundBuffer* Make(const WAVEFORMATEX& format, const Bytes& data, DWORD flags = kCtrl2D)
    {
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = flags;
        desc.dwBufferBytes = DWORD(data.size());
        WAVEFORMATEX f = format;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        if (!buffer)
            return nullptr;
        void* p = nullptr;
        DWORD n = 0;
        EXPECT_EQ(buffer->Lock(0, DWORD(data.size()), &p, &n, nullptr, nullptr, 0), DS_OK);
        memcpy(p, data.data(), n);
        EXPECT_EQ(buffer->Unlock(p, n, nullptr, 0), DS_OK);
        m_Buffers.push_back(buffer);
        return buffer;
    }

    std::vector<int16_t> Mix(uint32_t frames)
    {
        std::vector<int16_t> out(2 * frames);
        dsound_test::Mix(m_pDS, out.data(), frames);
        return out;
    }

    IDirectSound8* m_pDS = nullptr;
    std::vector<IDirectSoundBuffer*> m_Buffers;
};

int Peak(const std::vector<int16_t>& stereo, int channel, size_t from = 0, size_t to = SIZE_MAX)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, stereo.size() / 2); ++i)
        peak = std::max(peak, std::abs(int(stereo[2 * i + channel])));
    return peak;
}

bool Playing(IDirectSoundBuffer* b)
{
    DWORD status = 0;
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    return status & DSBSTATUS_PLAYING;
}
} // namespace

TEST_F(DSoundTest, ToneAtMinus600IsMixedAtHalfAmplitude)
{
    // 1 kHz at 44,100 Hz, amplitude 20000; -6 dB is a gain of 10^(-600/2000) = 0.5012.
    IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), Pcm16(Sine(4410, 1000.0, 44100.0, 20000.0)));
    ASSERT_EQ(b->SetVolume(-600), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const std::vector<int16_t> out = Mix(4410);
    const int expected = int(std::lround(20000.0 * std::pow(10.0, -600.0 / 2000.0)));
    EXPECT_NEAR(Peak(out, 0), expected, 2);
    EXPECT_NEAR(Peak(out, 1), expected, 2);
}

TEST_F(DSoundTest, VolumeAndPanRules)
{
    const Bytes constant = Pcm16(std::vector<int16_t>(64, 16000));
    const struct
    {
        LONG volume, pan;
        int left, right;
    } cases[] = {
        {0, 0, 16000, 16000},        // full level
        {DSBVOLUME_MIN, 0, 0, 0},    // silence
        {0, DSBPAN_LEFT, 16000, 0},  // the right side is silenced
        {0, DSBPAN_RIGHT, 0, 16000}, // the left side is silenced
        {0, -2000, 16000, 1600},     // -20 dB on the right
        {-2000, 600, 801, 1600},     // both rules together
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), constant);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        const std::vector<int16_t> out = Mix(64);
        EXPECT_NEAR(out[20], c.left, 1);
        EXPECT_NEAR(out[21], c.right, 1);
        b->Stop();
    }
}

TEST_F(DSoundTest, EightBitMonoAt22050PlaysAtItsOwnPitchAndLength)
{
    Bytes samples(300);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(128 + int(100 * std::sin(i * 0.3)));
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 8), samples);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const std::vector<int16_t> out = Mix(700);
    // Each source frame lasts two device frames: the even ones are the source frames themselves.
    for (size_t k = 0; k < samples.size(); ++k)
    {
        ASSERT_EQ(out[2 * (2 * k)], (int(samples[k]) - 128) * 256) << k;
        ASSERT_EQ(out[2 * (2 * k) + 1], out[2 * (2 * k)]) << k;
    }
    // The odd ones lie halfway to the next frame.
    EXPECT_EQ(out[2 * 3], ((int(samples[1]) + int(samples[2]) - 256) * 256) / 2);
    // 600 device frames, then silence, and the buffer stopped with its cursor back at the start.
    EXPECT_EQ(Peak(out, 0, 600), 0);
    EXPECT_FALSE(Playing(b));
    DWORD play = 1;
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 0u);
}

TEST_F(DSoundTest, FrequencyChangesPitchAndLength)
{
    IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), Pcm16(std::vector<int16_t>(100, 1000)));
    ASSERT_EQ(b->SetFrequency(22050), DS_OK);
    DWORD frequency = 0;
    ASSERT_EQ(b->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, 22050u);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Mix(250);
    EXPECT_EQ(out[2 * 199], 1000);
    EXPECT_EQ(out[2 * 200], 0);
    // DSBFREQUENCY_ORIGINAL goes back to the format's rate; out-of-range rates are refused.
    ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    ASSERT_EQ(b->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, 44100u);
    EXPECT_EQ(b->SetFrequency(DSBFREQUENCY_MIN - 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(DSBFREQUENCY_MAX + 1), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, LoopingRestartsAndStopKeepsThePosition)
{
    std::vector<int16_t> ramp(10);
    for (int i = 0; i < 10; ++i)
        ramp[i] = int16_t(100 * (i + 1));
    IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), Pcm16(ramp));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    std::vector<int16_t> out = Mix(35);
    for (int k = 0; k < 35; ++k)
        ASSERT_EQ(out[2 * k], ramp[k % 10]) << k;
    EXPECT_TRUE(Playing(b));

    ASSERT_EQ(b->Stop(), DS_OK);
    DWORD play = 0;
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 5u * 2);
    EXPECT_EQ(Peak(Mix(10), 0), 0);
    // Playing again without the flag continues there and ends at the buffer's end.
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    out = Mix(10);
    EXPECT_EQ(out[0], ramp[5]);
    EXPECT_EQ(out[2 * 4], ramp[9]);
    EXPECT_EQ(out[2 * 5], 0);
}

TEST_F(DSoundTest, TwoSoundsSumAndClip)
{
    IDirectSoundBuffer* a = Make(Pcm(1, 44100, 16), Pcm16(std::vector<int16_t>(32, 10000)));
    IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), Pcm16(std::vector<int16_t>(32, 12000)));
    IDirectSoundBuffer* c = Make(Pcm(1, 44100, 16), Pcm16(std::vector<int16_t>(64, -30000)));
    ASSERT_EQ(a->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Mix(32);
    EXPECT_EQ(out[10], 22000);
    a->Play(0, 0, 0);
    b->Play(0, 0, 0);
    ASSERT_EQ(c->Play(0, 0, 0), DS_OK);
    out = Mix(64);
    EXPECT_EQ(out[10], -8000); // 10000 + 12000 - 30000
    EXPECT_EQ(out[2 * 40], -30000);
    // Two loud sounds clip at the top and at the bottom of the range.
    IDirectSoundBuffer* d = Make(Pcm(2, 44100, 16), Pcm16({30000, -30000, 30000, -30000}));
    IDirectSoundBuffer* e = Make(Pcm(2, 44100, 16), Pcm16({30000, -30000, 30000, -30000}));
    d->Play(0, 0, 0);
    e->Play(0, 0, 0);
    out = Mix(2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST_F(DSoundTest, StereoSidesStayApart)
{
    IDirectSoundBuffer* b = Make(Pcm(2, 44100, 8), {0x80 + 64, 0x80 - 32, 0x80 + 64, 0x80 - 32});
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const std::vector<int16_t> out = Mix(2);
    EXPECT_EQ(out[0], 64 * 256);
    EXPECT_EQ(out[1], -32 * 256);
}

TEST_F(DSoundTest, ALockedBufferIsNotMixed)
{
    IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), Pcm16(std::vector<int16_t>(100, 5000)));
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // A range past the end wraps to the start.
    ASSERT_EQ(b->Lock(150, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 50u);
    EXPECT_EQ(n2, 50u);
    EXPECT_EQ(Peak(Mix(10), 0), 0);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(Peak(Mix(10), 0), 5000);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDCALL);
    EXPECT_EQ(b->Lock(0, 201, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(150, 100, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, CreateSoundBufferRefusesWhatDirectSoundRefuses)
{
    WAVEFORMATEX ok = Pcm(1, 22050, 16);
    WAVEFORMATEX stereo = Pcm(2, 22050, 16);
    WAVEFORMATEX bits24 = Pcm(1, 22050, 24);
    WAVEFORMATEX badAlign = Pcm(2, 22050, 16);
    badAlign.nBlockAlign = 3;
    WAVEFORMATEX adpcm = Pcm(1, 22050, 4);
    adpcm.wFormatTag = 2;
    WAVEFORMATEX slow = Pcm(1, 50, 16);
    const struct
    {
        const char* name;
        DWORD flags, bytes;
        WAVEFORMATEX* format;
        HRESULT expected;
    } cases[] = {
        {"plain", kCtrl2D, 100, &ok, DS_OK},
        {"3D mono", DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 100, &ok, DS_OK},
        {"3D stereo", DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 100, &stereo, DSERR_INVALIDPARAM},
        {"3D with pan", DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 100, &ok, DSERR_INVALIDPARAM},
        {"24-bit", kCtrl2D, 100, &bits24, DSERR_BADFORMAT},
        {"block align", kCtrl2D, 100, &badAlign, DSERR_BADFORMAT},
        {"not PCM", kCtrl2D, 100, &adpcm, DSERR_BADFORMAT},
        {"rate too low", kCtrl2D, 100, &slow, DSERR_BADFORMAT},
        {"no format", kCtrl2D, 100, nullptr, DSERR_INVALIDPARAM},
        {"too small", kCtrl2D, DSBSIZE_MIN - 1, &ok, DSERR_INVALIDPARAM},
        {"too large", kCtrl2D, DSBSIZE_MAX + 1, &ok, DSERR_INVALIDPARAM},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = c.flags;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = c.format;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected);
        EXPECT_EQ(buffer != nullptr, c.expected == DS_OK);
        if (buffer)
            buffer->Release();
    }

    // Controls that were not asked for are unavailable.
    IDirectSoundBuffer* plain = Make(ok, Bytes(100), 0);
    LONG v;
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->GetPan(&v), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(8000), DSERR_CONTROLUNAVAIL);
    IDirectSoundBuffer* full = Make(ok, Bytes(100));
    EXPECT_EQ(full->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(full->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(full->SetPan(DSBPAN_RIGHT + 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(full->SetCurrentPosition(100), DSERR_INVALIDPARAM);
    void* none = nullptr;
    EXPECT_EQ(full->QueryInterface(IID_IDirectSound3DBuffer, &none), DSERR_NOINTERFACE);
}

TEST_F(DSoundTest, PrimaryBufferAndListener)
{
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    WAVEFORMATEX f = Pcm(2, 44100, 16);
    EXPECT_EQ(primary->SetFormat(&f), DS_OK);
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), DS_OK);
    primary->Release(); // the listener outlives the buffer interface
    DS3DLISTENER params{};
    EXPECT_EQ(listener->GetAllParameters(&params), DSERR_INVALIDPARAM); // dwSize not set
    params.dwSize = sizeof params;
    ASSERT_EQ(listener->GetAllParameters(&params), DS_OK);
    EXPECT_EQ(params.flRolloffFactor, DS3D_DEFAULTROLLOFFFACTOR);
    params.flRolloffFactor = 0.0f;
    params.flDopplerFactor = 0.0f;
    ASSERT_EQ(listener->SetAllParameters(&params, DS3D_IMMEDIATE), DS_OK);
    DS3DLISTENER again{};
    again.dwSize = sizeof again;
    ASSERT_EQ(listener->GetAllParameters(&again), DS_OK);
    EXPECT_EQ(again.flRolloffFactor, 0.0f);
    params.flRolloffFactor = 11.0f;
    EXPECT_EQ(listener->SetAllParameters(&params, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    listener->Release();

    // The format of the primary buffer needs the priority level; without 3D control there is no listener.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    void* none = nullptr;
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &none), DSERR_NOINTERFACE);
    ASSERT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
    primary->Release();
}

TEST_F(DSoundTest, LostBuffersAnswerUntilRestored)
{
    dsound_test::SetNewBuffersLost(true, 2);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kCtrl2D;
    desc.dwBufferBytes = 64;
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    dsound_test::SetNewBuffersLost(false);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    void* p;
    DWORD n;
    EXPECT_EQ(b->Lock(0, 64, &p, &n, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DS_OK);
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    b->Release();
}

TEST_F(DSoundTest, ThePlayCountHookCountsEveryPlayCallOfEachSecondaryBuffer)
{
    IDirectSoundBuffer* a = Make(Pcm(1, 44100, 16), Bytes(64));
    IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), Bytes(64));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(dsound_test::PlayCount(a), 0u);
    EXPECT_EQ(a->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(a->Play(1, 0, 0), DSERR_INVALIDPARAM); // refused, still a call
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(dsound_test::PlayCount(a), 3u);
    EXPECT_EQ(dsound_test::PlayCount(b), 1u);

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    primary->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(dsound_test::PlayCount(primary), 0u) << "only secondary buffers are counted";
    EXPECT_EQ(dsound_test::PlayCount(nullptr), 0u);
    primary->Release();
}

TEST_F(DSoundTest, ThreeDBufferKeepsItsParameters)
{
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), Bytes(64), DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME);
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
    DS3DBUFFER p{};
    p.dwSize = sizeof p;
    ASSERT_EQ(b3->GetAllParameters(&p), DS_OK);
    EXPECT_EQ(p.flMinDistance, DS3D_DEFAULTMINDISTANCE);
    EXPECT_EQ(p.dwMode, DS3DMODE_NORMAL);
    p.vPosition = {1.0f, 2.0f, 3.0f};
    p.dwMode = DS3DMODE_HEADRELATIVE;
    ASSERT_EQ(b3->SetAllParameters(&p, DS3D_IMMEDIATE), DS_OK);
    DS3DBUFFER q{};
    q.dwSize = sizeof q;
    ASSERT_EQ(b3->GetAllParameters(&q), DS_OK);
    EXPECT_EQ(q.vPosition.z, 3.0f);
    EXPECT_EQ(q.dwMode, DS3DMODE_HEADRELATIVE);
    p.flMinDistance = 0.0f;
    EXPECT_EQ(b3->SetAllParameters(&p, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    b3->Release();
}

TEST(DSoundDevice, TheSdlCallbackMixesUnderTheDummyDriver)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kCtrl2D;
    desc.dwBufferBytes = 4410 * 2; // 0.1 s
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const auto start = std::chrono::steady_clock::now();
    while (Playing(b) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Playing(b));
    b->Release();
    ds->Release();
}

TEST(DSoundDevice, TheDiskDriverRecordsWhatIsHeard)
{
    const std::string file = TempFolder() + "/heard.raw";
    remove(file.c_str());
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv output("SDL_DISKAUDIOFILE", file.c_str());
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    // 1 kHz at -600 hundredths of a decibel, panned hard left.
    const std::vector<int16_t> tone = Sine(4410, 1000.0, 44100.0, 20000.0);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kCtrl2D;
    desc.dwBufferBytes = DWORD(tone.size() * 2);
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(b->Lock(0, desc.dwBufferBytes, &p, &n, nullptr, nullptr, 0), DS_OK);
    memcpy(p, tone.data(), n);
    b->Unlock(p, n, nullptr, 0);
    b->SetVolume(-600);
    b->SetPan(DSBPAN_LEFT);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const auto start = std::chrono::steady_clock::now();
    while (Playing(b) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Playing(b));
    b->Release();
    ds->Release(); // closing the device flushes the file

    FILE* in = fopen(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<int16_t> heard;
    int16_t frame[2];
    while (fread(frame, sizeof frame, 1, in) == 1)
        heard.insert(heard.end(), frame, frame + 2);
    fclose(in);
    size_t sounding = 0;
    for (size_t i = 0; i < heard.size() / 2; ++i)
        sounding += heard[2 * i] != 0;
    EXPECT_NEAR(double(sounding), 4410.0, 4410.0 * 0.05); // the tone's length, less its zero crossings
    EXPECT_NEAR(Peak(heard, 0), 10024, 2);
    EXPECT_EQ(Peak(heard, 1), 0);
}

TEST(DSoundDevice, CreationFailsWhenSdlAudioCannotStart)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "grimholt-no-such-driver");
    IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST(DSoundMixer, GainTable)
{
    EXPECT_EQ(dsmix::GainFromAttenuation(0), 1.0f);
    EXPECT_EQ(dsmix::GainFromAttenuation(DSBVOLUME_MIN), 0.0f);
    EXPECT_NEAR(dsmix::GainFromAttenuation(-2000), 0.1f, 1e-6f);
    EXPECT_NEAR(dsmix::GainFromAttenuation(-600), 0.501187f, 1e-5f);
    EXPECT_EQ(dsmix::StepForFrequency(22050), uint64_t(1) << 31);
    EXPECT_EQ(dsmix::StepForFrequency(44100), uint64_t(1) << 32);
}
