#include "AudioEngineFixture.h"

using namespace audio_test;

TEST_F(AudioEngineTest, LoadOpensTheDeviceWithAQuietListener)
{
    SAudioDataDS8* data = m_pEngine->GetData();
    EXPECT_EQ(m_pInfos->m_pAudioData, data);
    ASSERT_NE(data->m_pDirectSound, nullptr);
    ASSERT_NE(data->m_pListener, nullptr);
    EXPECT_EQ(data->m_dwApplyMode, DS3D_IMMEDIATE);
    DS3DLISTENER params{};
    params.dwSize = sizeof params;
    ASSERT_EQ(data->m_pListener->GetAllParameters(&params), DS_OK);
    EXPECT_EQ(params.flRolloffFactor, 0.0f);
    EXPECT_EQ(params.flDopplerFactor, 0.0f);
    EXPECT_EQ(params.flDistanceFactor, DS3D_DEFAULTDISTANCEFACTOR);

    EXPECT_EQ(m_pEngine->Unload(), eOK);
    EXPECT_EQ(data->m_pDirectSound, nullptr);
    EXPECT_EQ(data->m_pListener, nullptr);
    delete m_pEngine;
    m_pEngine = nullptr;
    EXPECT_EQ(m_pInfos->m_pAudioData, nullptr);
}

TEST_F(AudioEngineTest, CreateSoundListsAnEmptySound)
{
    CSound* music = m_pEngine->CreateSound(kSoundFlagMusic | 1, kSoundStateLoop);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetFlags(), kSoundFlagMusic | 1);
    EXPECT_TRUE(music->GetLoop());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(static_cast<CSoundBufferDS*>(music)->GetBuffer(), nullptr);
    CRefList& list = m_pEngine->Sounds();
    EXPECT_EQ(list.GetFirst(), reinterpret_cast<uintptr_t>(music));
    EXPECT_EQ(list.GetRefCount(), 1);
    EXPECT_EQ(list.GetData(), 1u); // flags bit 0
}

TEST_F(AudioEngineTest, DeleteSoundDropsOneReference)
{
    EXPECT_EQ(m_pEngine->DeleteSound(nullptr), eFAILED);

    CSound* shared = m_pEngine->CreateSound(0, 0);
    CRefList& list = m_pEngine->Sounds();
    ASSERT_EQ(list.GetFirst(), reinterpret_cast<uintptr_t>(shared));
    list.AddRef();
    EXPECT_EQ(m_pEngine->DeleteSound(shared), eOK); // still referenced: stays
    ASSERT_EQ(list.GetFirst(), reinterpret_cast<uintptr_t>(shared));
    EXPECT_EQ(list.GetRefCount(), 1);
    EXPECT_EQ(m_pEngine->DeleteSound(shared), eOK); // the last reference: released and deleted
    EXPECT_EQ(list.GetFirst(), 0u);

    // A sound that is not in the list stays as it is.
    CSoundBufferDS stranger(m_pInfos.get(), 0, 0);
    EXPECT_EQ(m_pEngine->DeleteSound(&stranger), eOK);
}

TEST_F(AudioEngineTest, UnloadDeletesTheSoundsLeft)
{
    const Bytes wav = Wav(1, 22050, 8, Bytes(100, 0x90));
    Load(wav)->Play();
    Load(wav);
    m_pEngine->CreateSound(0, 0);
    EXPECT_EQ(m_pEngine->Unload(), eOK);
    EXPECT_EQ(m_pEngine->Sounds().GetFirst(), 0u);
    // Sanitizers report any sound or buffer left behind.
}

TEST(AudioEngineDrop, LoadFailsWithoutASoundDeviceAndTheModuleGoesCleanly)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "grimholt-no-such-driver");
    SSharedInfos infos;
    InitSharedInfos(infos);
    // As the world does with an audio module: create, load, and on failure unload and destroy.
    CEngineObject* module = CreateAudioEngineDS8(&infos);
    ASSERT_NE(module, nullptr);
    CAudioEngine* audio = static_cast<CAudioEngineDS8*>(module);
    EXPECT_EQ(audio->Load(nullptr), eFAILED);
    EXPECT_EQ(static_cast<SAudioDataDS8*>(infos.m_pAudioData)->m_pDirectSound, nullptr);
    EXPECT_EQ(audio->Unload(), eOK);
    delete module;
    EXPECT_EQ(infos.m_pAudioData, nullptr);
}

TEST(AudioEngineDrop, SoundsOfAnEngineWithoutDeviceLoadNothing)
{
    SSharedInfos infos;
    InitSharedInfos(infos);
    CAudioEngineDS8 engine(&infos); // never loaded
    CSound* sound = engine.CreateSound(0, 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->LoadFromFile(WriteTemp("nodevice.wav", Wav(1, 22050, 8, Bytes(8, 0x80))).c_str(), false), eFAILED);
    sound->Play();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(engine.Unload(), eOK);
}
