// An audio module loaded on the dummy SDL driver, with its device callback held so that tests mix by hand.
#pragma once

#include "engine/core/SharedInfos.h"
#include "engine/media/AudioEngineDS8.h"
#include "engine/media/SoundBufferDS.h"
#include "platform/dsound/DSoundTestHooks.h"

#include "AudioTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

// Exposes the sound list.
class CTestAudioEngine : public CAudioEngineDS8
{
  public:
    using CAudioEngineDS8::CAudioEngineDS8;
    CRefList& Sounds()
    {
        return m_listSounds;
    }
};

class AudioEngineTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_pInfos = std::make_unique<SSharedInfos>();
        InitSharedInfos(*m_pInfos);
        m_pEngine = new CTestAudioEngine(m_pInfos.get());
        ASSERT_EQ(m_pEngine->Load(nullptr), eOK);
        dsound_test::HoldDevice(m_pEngine->GetData()->m_pDirectSound);
    }
    void TearDown() override
    {
        dsound_test::SetNewBuffersLost(false);
        if (m_pEngine)
        {
            EXPECT_EQ(m_pEngine->Unload(), eOK);
            delete m_pEngine;
        }
    }

    // A list sound loaded from a temporary WAV file.
    CSoundBufferDS* Load(const audio_test::Bytes& wav, uint32_t flags = 0, uint32_t stateBits = 0)
    {
        CSound* sound = m_pEngine->CreateSound(flags, stateBits);
        EXPECT_NE(sound, nullptr);
        if (!sound)
            return nullptr;
        EXPECT_EQ(sound->LoadFromFile(audio_test::WriteTemp("sound.wav", wav).c_str(), false), eOK);
        return static_cast<CSoundBufferDS*>(sound);
    }

    std::vector<int16_t> Mix(uint32_t frames)
    {
        std::vector<int16_t> out(2 * frames);
        dsound_test::Mix(m_pEngine->GetData()->m_pDirectSound, out.data(), frames);
        return out;
    }

    static LONG BufferVolume(CSoundBufferDS* s)
    {
        LONG v = 1;
        EXPECT_EQ(s->GetBuffer()->GetVolume(&v), DS_OK);
        return v;
    }
    static DWORD PlayCursor(CSoundBufferDS* s)
    {
        DWORD play = 0;
        EXPECT_EQ(s->GetBuffer()->GetCurrentPosition(&play, nullptr), DS_OK);
        return play;
    }

    std::unique_ptr<SSharedInfos> m_pInfos;
    CTestAudioEngine* m_pEngine = nullptr;
};
