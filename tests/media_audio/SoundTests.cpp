#include "AudioEngineFixture.h"

#include "engine/core/PackerFile.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace audio_test;

namespace
{
std::vector<int16_t> Ramp(int frames)
{
    std::vector<int16_t> r(frames);
    for (int i = 0; i < frames; ++i)
        r[i] = int16_t(10 * (i + 1));
    return r;
}
} // namespace

TEST_F(AudioEngineTest, LoadFromFileFillsTheBufferWithTheFile)
{
    Bytes samples(301);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 13);
    CSoundBufferDS* s = Load(Wav(1, 22050, 8, samples));
    ASSERT_NE(s->GetBuffer(), nullptr);
    EXPECT_EQ(s->GetDataSize(), samples.size());
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(s->GetBuffer()->Lock(0, DWORD(samples.size()), &p, &n, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n), samples);
    s->GetBuffer()->Unlock(p, n, nullptr, 0);
    // Loaded at full volume, centred, at the file's own rate, not playing.
    EXPECT_EQ(BufferVolume(s), 0);
    EXPECT_FLOAT_EQ(s->GetPan(), 0.0f);
    EXPECT_FLOAT_EQ(s->GetRate(), 0.5f);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(PlayCursor(s), 0u);
}

TEST_F(AudioEngineTest, VolumeMapsToTwentyDecibels)
{
    CSoundBufferDS* s = Load(Wav(1, 44100, 16, Pcm16(Ramp(10))));
    const struct
    {
        float volume;
        LONG hundredths;
        float kept;
    } cases[] = {
        {1.0f, 0, 1.0f},
        {0.5f, -1000, 0.5f},
        {0.0f, -2000, 0.0f},
        {0.25f, -1500, 0.25f},
        {2.0f, 0, 1.0f},
        {-1.0f, -2000, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), -2000, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.volume);
        s->SetVolume(c.volume);
        EXPECT_EQ(BufferVolume(s), c.hundredths);
        EXPECT_EQ(s->GetVolume(), c.kept);
    }
}

TEST_F(AudioEngineTest, RepeatedPlaysDoNotMoveTheVolume)
{
    // 0.489 is a volume whose whole-hundredths round trip would creep up by one step.
    CSoundBufferDS* s = Load(Wav(1, 44100, 16, Pcm16(Ramp(10))));
    s->SetVolume(0.489f);
    const LONG first = BufferVolume(s);
    for (int i = 0; i < 100; ++i)
    {
        s->Play();
        s->Stop();
    }
    EXPECT_EQ(s->GetVolume(), 0.489f);
    EXPECT_EQ(BufferVolume(s), first);
}

TEST_F(AudioEngineTest, PanAndRate)
{
    CSoundBufferDS* s = Load(Wav(1, 44100, 16, Pcm16(Ramp(10))));
    s->SetPan(-0.25f);
    LONG pan = 0;
    ASSERT_EQ(s->GetBuffer()->GetPan(&pan), DS_OK);
    EXPECT_EQ(pan, -2500);
    EXPECT_FLOAT_EQ(s->GetPan(), -0.25f);
    s->SetPan(5.0f);
    EXPECT_FLOAT_EQ(s->GetPan(), 1.0f);
    s->SetPosition3D(-0.5f, 3.0f, 4.0f); // a 2D sound takes x as its pan
    EXPECT_FLOAT_EQ(s->GetPan(), -0.5f);

    DWORD frequency = 0;
    s->SetRate(0.5f);
    ASSERT_EQ(s->GetBuffer()->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, 22050u);
    EXPECT_FLOAT_EQ(s->GetRate(), 0.5f);
    s->SetRate(2.0f);
    EXPECT_FLOAT_EQ(s->GetRate(), 2.0f);
    s->SetRate(-1.0f); // refused by the buffer: the rate stays
    EXPECT_FLOAT_EQ(s->GetRate(), 2.0f);
}

TEST_F(AudioEngineTest, PauseTwiceThenPlayResumesAtTheFirstPause)
{
    const std::vector<int16_t> ramp = Ramp(400);
    CSoundBufferDS* s = Load(Wav(1, 44100, 16, Pcm16(ramp)));
    s->Play();
    Mix(100);
    s->Pause();
    EXPECT_FALSE(s->IsPlaying());
    s->SetPlayPosition(0);
    s->Pause(); // already paused: the first position stays
    s->Play();
    std::vector<int16_t> out = Mix(1);
    EXPECT_EQ(out[0], ramp[100]);

    // Stop forgets the pause: the next Play starts at the beginning.
    s->Pause();
    s->Stop();
    s->Play();
    out = Mix(1);
    EXPECT_EQ(out[0], ramp[0]);
}

TEST_F(AudioEngineTest, SetLoopOnAPlayingSoundLoopsWithoutRestarting)
{
    const std::vector<int16_t> ramp = Ramp(100);
    CSoundBufferDS* s = Load(Wav(1, 44100, 16, Pcm16(ramp)));
    s->Play();
    Mix(60);
    s->SetLoop(true);
    EXPECT_TRUE(s->GetLoop());
    EXPECT_EQ(PlayCursor(s), 60u * 2);
    const std::vector<int16_t> out = Mix(100);
    EXPECT_EQ(out[0], ramp[60]);
    EXPECT_EQ(out[2 * 40], ramp[0]);
    EXPECT_TRUE(s->IsPlaying());
    s->SetLoop(false);
    Mix(100);
    EXPECT_FALSE(s->IsPlaying());
    // A sound that played to its end plays again from its start.
    s->Play();
    EXPECT_EQ(Mix(1)[0], ramp[0]);
}

TEST_F(AudioEngineTest, TheLoopBitOfTheStateIsPlayed)
{
    CSoundBufferDS* s = Load(Wav(1, 44100, 16, Pcm16(Ramp(10))), 0, kSoundStateLoop);
    s->Play();
    DWORD status = 0;
    ASSERT_EQ(s->GetBuffer()->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    Mix(1000);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(AudioEngineTest, AFileThatDoesNotLoadLeavesTheSoundWithoutData)
{
    const struct
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty data chunk", Riff("WAVE", {Chunk("fmt ", FmtPcm(1, 22050, 8)), Chunk("data", {})})},
        {"not PCM",
         [] {
             Bytes fmt = FmtPcm(1, 22050, 8);
             fmt[0] = 2;
             PutU16(fmt, 0);
             return Riff("WAVE", {Chunk("fmt ", fmt), Chunk("data", Bytes(64, 1))});
         }()},
        {"24-bit", Wav(1, 22050, 24, Bytes(66, 1))},
        {"fewer bytes than a buffer holds", Wav(2, 22050, 16, Bytes(2, 1))},
        {"not a WAV file", Bytes(100, 'x')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSound* sound = m_pEngine->CreateSound(0, 0);
        EXPECT_EQ(sound->LoadFromFile(WriteTemp("bad.wav", c.file).c_str(), false), eFAILED);
        EXPECT_EQ(static_cast<CSoundBufferDS*>(sound)->GetBuffer(), nullptr);
        EXPECT_EQ(static_cast<CSoundBufferDS*>(sound)->GetDataSize(), 0u);
        sound->Play();
        sound->Pause();
        sound->SetVolume(0.2f);
        sound->Stop();
        EXPECT_FALSE(sound->IsPlaying());
        EXPECT_EQ(sound->GetVolume(), 1.0f);
        EXPECT_EQ(m_pEngine->DeleteSound(sound), eOK);
    }
    CSound* missing = m_pEngine->CreateSound(0, 0);
    EXPECT_EQ(missing->LoadFromFile(Utf8ToUtf16(TempFolder() + "/missing.wav").c_str(), false), eFAILED);
    EXPECT_FALSE(missing->IsPlaying());
}

TEST_F(AudioEngineTest, ReloadingReplacesTheData)
{
    CSoundBufferDS* s = Load(Wav(1, 44100, 16, Pcm16(Ramp(10))));
    s->Play();
    ASSERT_EQ(s->LoadFromFile(WriteTemp("second.wav", Wav(2, 22050, 8, Bytes(40, 0x80))).c_str(), false), eOK);
    EXPECT_EQ(s->GetDataSize(), 40u);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->GetRate(), 0.5f);
    EXPECT_EQ(s->Release(), eOK);
    EXPECT_EQ(s->GetBuffer(), nullptr);
    EXPECT_EQ(s->GetDataSize(), 0u);
}

TEST_F(AudioEngineTest, AHugeDeclaredDataSizeGivesTheBytesInTheFile)
{
    const Bytes samples(1000, 0x81);
    CSoundBufferDS* s = Load(Riff("WAVE", {Chunk("fmt ", FmtPcm(1, 22050, 8)), Chunk("data", samples, 0x7FFFFFF0)}));
    ASSERT_NE(s->GetBuffer(), nullptr);
    EXPECT_EQ(s->GetDataSize(), samples.size());
}

TEST_F(AudioEngineTest, ThreeDSounds)
{
    CSound* stereo = m_pEngine->CreateSound(kSoundFlag3D, 0);
    EXPECT_EQ(stereo->LoadFromFile(WriteTemp("stereo3d.wav", Wav(2, 22050, 16, Bytes(64, 0))).c_str(), false), eFAILED);
    EXPECT_EQ(static_cast<CSoundBufferDS*>(stereo)->GetBuffer(), nullptr);

    CSoundBufferDS* s = Load(Wav(1, 22050, 16, Pcm16(Ramp(20))), kSoundFlag3D);
    ASSERT_NE(s->GetBuffer(), nullptr);
    s->SetPan(0.5f); // no pan on a 3D sound
    EXPECT_EQ(s->GetPan(), 0.0f);
    s->SetPosition3D(1.0f, 2.0f, 3.0f);
    s->SetVelocity3D(4.0f, 5.0f, 6.0f);
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(s->GetBuffer()->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
    DS3DBUFFER p{};
    p.dwSize = sizeof p;
    ASSERT_EQ(b3->GetAllParameters(&p), DS_OK);
    b3->Release();
    EXPECT_EQ(p.dwMode, DS3DMODE_HEADRELATIVE);
    EXPECT_EQ(p.vPosition.x, 1.0f);
    EXPECT_EQ(p.vPosition.z, 3.0f);
    EXPECT_EQ(p.vVelocity.y, 5.0f);
    // Mixed at the centre with no distance attenuation.
    s->Play();
    const std::vector<int16_t> out = Mix(2);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 10);
}

TEST_F(AudioEngineTest, ALostBufferIsRestoredBeforeItIsFilled)
{
    const Bytes wav = Wav(1, 22050, 8, Bytes(64, 0xC0));
    dsound_test::SetNewBuffersLost(true, 3);
    CSoundBufferDS* s = Load(wav);
    ASSERT_NE(s->GetBuffer(), nullptr);
    DWORD status = 0;
    ASSERT_EQ(s->GetBuffer()->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_BUFFERLOST, 0u);
    s->Play();
    EXPECT_EQ(Mix(1)[0], 0x40 * 256);

    // A buffer that never comes back is given up; so is one whose restore fails otherwise.
    for (HRESULT final : {DS_OK, DSERR_GENERIC})
    {
        dsound_test::SetNewBuffersLost(true, final == DS_OK ? -1 : 0, final);
        CSound* lost = m_pEngine->CreateSound(0, 0);
        EXPECT_EQ(lost->LoadFromFile(WriteTemp("lost.wav", wav).c_str(), false), eFAILED);
        EXPECT_EQ(static_cast<CSoundBufferDS*>(lost)->GetBuffer(), nullptr);
    }
}

TEST_F(AudioEngineTest, NamesFollowTheResourceWord)
{
    const struct
    {
        int32_t resourceWord;
        bool relative;
        const char16_t* path;
        const char16_t* name;
    } cases[] = {
        {-1, false, u"Data_full_Win32\\sounds/click.wav", u"sounds/click.wav"},
        {-1, false, u"Data_full_Win32/sounds/click.wav", u"click.wav"},
        {-1, false, u"click.wav", u"click.wav"},
        {0, false, u"Data_full_Win32\\sounds\\click.wav", u"Data_full_Win32\\sounds\\click.wav"},
        {16, false, u"Data_full_Win32\\sounds\\click.wav", u"sounds\\click.wav"},
        {-1, true, u"sounds\\click.wav", u"sounds\\click.wav"},
        {500, true, u"short.wav", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.path));
        m_pInfos->m_nResourceWord = c.resourceWord;
        CSound* sound = m_pEngine->CreateSound(0, 0);
        EXPECT_EQ(sound->LoadFromFile(c.path, c.relative), eFAILED); // no such file here
        EXPECT_EQ(sound->GetName(), c.name);
    }

    // Memory blocks and packer entries are not played on this build: only their names are kept.
    CSound* sound = m_pEngine->CreateSound(0, 0);
    const uint8_t block[4] = {};
    EXPECT_EQ(sound->MakeFromAddress(block, 4, u"pack\\sounds\\ding.wav"), eFAILED);
    EXPECT_EQ(sound->GetName(), u"ding.wav");
    SPackerFile packer{};
    memcpy(packer.m_szName, u"sounds/entry.wav", sizeof(u"sounds/entry.wav"));
    EXPECT_EQ(sound->LoadFromPacker(&packer), eFAILED);
    EXPECT_EQ(sound->GetName(), u"sounds/entry.wav");
    EXPECT_EQ(static_cast<CSoundBufferDS*>(sound)->GetBuffer(), nullptr);
}
