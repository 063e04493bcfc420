// The sound list and its sounds loaded on demand, the sweep, the volumes, the names that cannot be sounds,
// and the music: on the audio module over SDL's dummy driver.
#include "StringsTestSupport.h"

#include "base/Text.h"
#include "engine/media/AudioEngineDS8.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundBufferDS.h"
#include "engine/media/SoundsManager.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "tests/support/TempFolder.h"

#include <cmath>

namespace
{
// A PCM WAV file of one channel and frames silent 8-bit samples, field by field.
Bytes Wav(uint32_t frames, uint32_t rate = 22050)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.Bytes("RIFF", 4);
    w.U32(36 + frames + (frames & 1));
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(16);
    w.U16(1);    // PCM
    w.U16(1);    // channels
    w.U32(rate); // samples per second
    w.U32(rate); // bytes per second
    w.U16(1);    // block align
    w.U16(8);    // bits
    w.Bytes("data", 4);
    w.U32(frames);
    for (uint32_t i = 0; i < frames + (frames & 1); ++i)
        w.U8(128);
    return sink.m_Bytes;
}

bool Loaded(const CSound* sound)
{
    return static_cast<const CSoundBufferDS*>(sound)->GetBuffer() != nullptr;
}

class SoundsManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        UseBlocks(m_World, Utf8ToUtf16(m_Folder.Host("data/")).c_str());
        // The world's audio module, made and loaded by hand; the world's Unload deletes it.
        auto* audio = new CAudioEngineDS8(m_World.m_pSharedInfos);
        ASSERT_EQ(audio->Load(nullptr), eOK);
        m_World.m_pAudioEngine = audio;
        // Nothing plays on by itself: a sound that was started stays playing.
        dsound_test::HoldDevice(audio->GetData()->m_pDirectSound);
    }
    void TearDown() override
    {
        m_Sounds.Unload();
        m_Music.Unload();
        m_World.Unload();
    }

    // The sound list of the names, in the packer folder "strings/".
    void List(const std::vector<std::u16string>& names)
    {
        Blocks()[u"strings/_sounds.ascii.ucs2.raw"] = Table(names);
    }
    void File(const std::string& name, const Bytes& bytes = Wav(2205))
    {
        m_Folder.Write("data/" + name, bytes);
    }
    CSound* Sound(uint32_t index) const
    {
        return m_Sounds.m_pSounds[index].m_pSound;
    }
    uint32_t State(uint32_t index) const
    {
        return m_Sounds.m_pSounds[index].m_dwState;
    }

    CTempFolder m_Folder;
    CBareManagedWorld m_World;
    CSoundsManager m_Sounds{m_World.m_pSharedInfos};
    CMusicManager m_Music{m_World.m_pSharedInfos};
};

TEST_F(SoundsManagerTest, ListedSoundsAreMadeEmptyAndLoadedWhenAskedFor)
{
    List({u"sounds/click.wav", u"sounds/find.wav", u"sounds/door.wav"});
    File("sounds/click.wav");
    File("sounds/find.wav");
    ASSERT_EQ(m_Sounds.OnRawSounds(u"strings/"), eOK);
    ASSERT_EQ(m_Sounds.m_nSounds, 3);
    EXPECT_EQ(std::u16string(m_Sounds.GetName(1)), u"sounds/find.wav");
    EXPECT_EQ(m_Sounds.GetName(3), nullptr);
    for (uint32_t i = 0; i < 3; ++i)
    {
        ASSERT_NE(Sound(i), nullptr);
        EXPECT_EQ(State(i), SOUND_NOT_LOADED);
        EXPECT_FALSE(Loaded(Sound(i)));
    }

    ASSERT_EQ(m_Sounds.AddSound(1, 1), eOK);
    EXPECT_EQ(State(1), SOUND_ASKED);
    EXPECT_TRUE(Loaded(Sound(1)));
    EXPECT_TRUE(Sound(1)->GetLoop());
    EXPECT_FALSE(Sound(1)->IsPlaying()); // the caller plays it
    EXPECT_FALSE(Loaded(Sound(0)));

    // A missing file is reported; the entry stays, unloaded, and the next call tries again.
    EXPECT_EQ(m_Sounds.AddSound(2, 0), eFAILED);
    EXPECT_EQ(State(2), SOUND_NOT_LOADED);
    EXPECT_FALSE(Loaded(Sound(2)));
    File("sounds/door.wav");
    EXPECT_EQ(m_Sounds.AddSound(2, 0), eOK);
    EXPECT_TRUE(Loaded(Sound(2)));

    // An index equal to the count is not in the list.
    EXPECT_EQ(m_Sounds.AddSound(3, 0), eFAILED);
}

TEST_F(SoundsManagerTest, TheSweepReleasesASoundTwoSweepsAfterItWasLastAskedFor)
{
    List({u"a.wav", u"b.wav"});
    File("a.wav");
    File("b.wav");
    ASSERT_EQ(m_Sounds.OnRawSounds(u"strings/"), eOK);
    ASSERT_EQ(m_Sounds.AddSound(0, 0), eOK);
    ASSERT_EQ(m_Sounds.AddSound(0, 0), eOK); // twice in one screen: still asked for
    EXPECT_EQ(State(0), SOUND_ASKED);
    m_Sounds.SweepSounds();
    EXPECT_EQ(State(0), SOUND_NOT_ASKED);
    EXPECT_TRUE(Loaded(Sound(0)));
    Sound(0)->Play();
    EXPECT_TRUE(Sound(0)->IsPlaying());
    m_Sounds.SweepSounds();
    EXPECT_EQ(State(0), SOUND_NOT_LOADED);
    EXPECT_FALSE(Loaded(Sound(0)));
    EXPECT_FALSE(Sound(0)->IsPlaying());

    // Asked for again after the first sweep, it waits for the next two; the loop setting follows the ask.
    ASSERT_EQ(m_Sounds.AddSound(1, 0), eOK);
    m_Sounds.SweepSounds();
    ASSERT_EQ(m_Sounds.AddSound(1, 1), eOK);
    EXPECT_TRUE(Sound(1)->GetLoop());
    m_Sounds.SweepSounds();
    EXPECT_TRUE(Loaded(Sound(1)));
    // A player that marks its sound in use again keeps it through a sweep as well.
    m_Sounds.m_pSounds[1].m_dwState = SOUND_ASKED_AGAIN;
    m_Sounds.SweepSounds();
    EXPECT_EQ(State(1), SOUND_NOT_ASKED);
    EXPECT_TRUE(Loaded(Sound(1)));
    // Unload stops the sounds; the audio engine still holds them.
    Sound(1)->Play();
    CSound* kept = Sound(1);
    EXPECT_EQ(m_Sounds.Unload(), eOK);
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_EQ(m_Sounds.m_nSounds, 0);
}

TEST_F(SoundsManagerTest, VolumesReachTheSoundsNotAskedForSinceTheLastSweep)
{
    List({u"a.wav", u"b.wav"});
    File("a.wav");
    File("b.wav");
    ASSERT_EQ(m_Sounds.OnRawSounds(u"strings/"), eOK);
    m_Sounds.SetVolume(0.5f);
    ASSERT_EQ(m_Sounds.AddSound(0, 0), eOK);
    EXPECT_NEAR(Sound(0)->GetVolume(), 0.5f, 1e-3f);
    m_Sounds.SweepSounds(); // sound 0 not asked for since
    ASSERT_EQ(m_Sounds.AddSound(1, 0), eOK);

    m_Sounds.SetVolume(0.8f);
    EXPECT_FLOAT_EQ(m_Sounds.m_fVolume, 0.8f);
    EXPECT_NEAR(Sound(0)->GetVolume(), 0.8f, 1e-3f);
    EXPECT_NEAR(Sound(1)->GetVolume(), 0.5f, 1e-3f); // until its next AddSound
    ASSERT_EQ(m_Sounds.AddSound(1, 0), eOK);
    EXPECT_NEAR(Sound(1)->GetVolume(), 0.8f, 1e-3f);

    // A fade applies without storing; -1 puts the stored volume back.
    m_Sounds.ApplyVolume(0.2f);
    EXPECT_NEAR(Sound(0)->GetVolume(), 0.2f, 1e-3f);
    EXPECT_FLOAT_EQ(m_Sounds.m_fVolume, 0.8f);
    m_Sounds.SetVolume(-1.0f);
    EXPECT_NEAR(Sound(0)->GetVolume(), 0.8f, 1e-3f);
    EXPECT_FLOAT_EQ(m_Sounds.m_fVolume, 0.8f);
}

TEST_F(SoundsManagerTest, PlayingAListSoundFallsBackToTheFirstAndNeverPlaysAtVolume0)
{
    List({u"a.wav", u"b.wav"});
    File("a.wav", Wav(22050));
    File("b.wav", Wav(22050));
    ASSERT_EQ(m_Sounds.OnRawSounds(u"strings/"), eOK);
    ASSERT_EQ(m_Sounds.AddSound(0, 0), eOK);
    ASSERT_EQ(m_Sounds.AddSound(1, 0), eOK);
    m_Sounds.PlaySound(1);
    EXPECT_TRUE(Sound(1)->IsPlaying());
    EXPECT_FALSE(Sound(0)->IsPlaying());
    EXPECT_EQ(m_Sounds.ListedSound(0xFFFF), Sound(0));
    m_Sounds.PlaySound(0xFFFF);
    EXPECT_TRUE(Sound(0)->IsPlaying());
    Sound(0)->Stop();
    Sound(1)->Stop();
    m_Sounds.SetVolume(0.0f);
    m_Sounds.PlaySound(1);
    EXPECT_FALSE(Sound(1)->IsPlaying());
}

TEST_F(SoundsManagerTest, AnEmptyListHoldsNothingToPlay)
{
    Blocks()[u"strings/_sounds.ascii.ucs2.raw"] = TableBytes(0, 0, u"", {});
    ASSERT_EQ(m_Sounds.OnRawSounds(u"strings/"), eOK);
    EXPECT_EQ(m_Sounds.m_nSounds, 0);
    EXPECT_EQ(m_Sounds.ListedSound(0), nullptr);
    m_Sounds.PlaySound(0);
    m_Sounds.PlaySound(0xFFFF);
    EXPECT_EQ(m_Sounds.AddSound(0, 0), eFAILED);
    m_Sounds.SweepSounds();
    m_Sounds.SetVolume(0.3f);
}

TEST_F(SoundsManagerTest, AMissingOrRefusedListFails)
{
    EXPECT_EQ(m_Sounds.OnRawSounds(u"strings/"), eFAILED);
    Blocks()[u"strings/_sounds.ascii.ucs2.raw"] = TableBytes(4, 1, u"a.wa", {0});
    EXPECT_EQ(m_Sounds.OnRawSounds(u"strings/"), eFAILED);
    EXPECT_EQ(m_Sounds.m_nSounds, 0);
}

TEST_F(SoundsManagerTest, ANameOutsideTheDataFolderIsAMissingFile)
{
    // Each of these names a file that exists; none is opened.
    m_Folder.Write("outside.wav", Wav(100));
    const std::string outside = m_Folder.Host("outside.wav");
    const std::vector<std::u16string> names = {
        Utf8ToUtf16(outside),           u"../outside.wav", u"sounds/../../outside.wav",
        u"sounds\\..\\..\\outside.wav", u"C:outside.wav",  u"..",
    };
    List(names);
    File("C:outside.wav");
    ASSERT_EQ(m_Sounds.OnRawSounds(u"strings/"), eOK);
    for (uint16_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(m_Sounds.AddSound(i, 0), eFAILED) << Utf16ToUtf8(names[i]);
        EXPECT_EQ(State(i), SOUND_NOT_LOADED);
        EXPECT_FALSE(Loaded(Sound(i)));
    }
    // Dots inside a name are no parent folder.
    List({u"sounds/..x/a..wav"});
    File("sounds/..x/a..wav");
    ASSERT_EQ(m_Sounds.OnRawSounds(u"strings/"), eOK);
    EXPECT_EQ(m_Sounds.AddSound(0, 0), eOK);
}

TEST_F(SoundsManagerTest, TheMusicStartsWithAVolumeAndStopsAt0)
{
    CTestParamText param("[MUSIC]\nMUSIC_FILE_NAME = tunes/theme.wav\n");
    m_World.m_pSharedInfos->m_pGameParam = param.Get();
    File("tunes/theme.wav", Wav(22050));
    ASSERT_EQ(m_Music.Load(), eOK);
    ASSERT_NE(m_Music.m_pSound, nullptr);
    EXPECT_TRUE(m_Music.m_pSound->GetLoop());
    EXPECT_FALSE(m_Music.m_pSound->IsPlaying());

    m_Music.SetVolume(0.5f, 0);
    EXPECT_TRUE(m_Music.m_pSound->IsPlaying());
    EXPECT_NEAR(m_Music.m_pSound->GetVolume(), 0.5f, 1e-3f);
    m_Music.SetVolume(0.7f, 0); // playing on, at the new volume
    EXPECT_TRUE(m_Music.m_pSound->IsPlaying());
    EXPECT_NEAR(m_Music.m_pSound->GetVolume(), 0.7f, 1e-3f);
    // Volume 0 is 20 dB down, not silence: the music stops, with the stop flag or without.
    for (const uint8_t stop : {0, 1})
    {
        m_Music.SetVolume(0.0f, stop);
        EXPECT_FALSE(m_Music.m_pSound->IsPlaying()) << int(stop);
        m_Music.SetVolume(-1.0f, stop);
        EXPECT_FALSE(m_Music.m_pSound->IsPlaying()) << int(stop);
        m_Music.SetVolume(0.4f, stop);
        EXPECT_TRUE(m_Music.m_pSound->IsPlaying()) << int(stop);
    }
    m_World.m_pSharedInfos->m_pGameParam = nullptr;
    EXPECT_EQ(m_Music.Unload(), eOK);
    EXPECT_EQ(m_Music.m_pSound, nullptr);
}

TEST_F(SoundsManagerTest, AMissingMusicFileFailsAndKeepsTheSound)
{
    // Without the key the file is music.wav of the data folder.
    ASSERT_EQ(m_Music.Load(), eFAILED);
    ASSERT_NE(m_Music.m_pSound, nullptr);
    m_Music.SetVolume(1.0f, 0);
    EXPECT_FALSE(m_Music.m_pSound->IsPlaying());
    File("music.wav");
    EXPECT_EQ(m_Music.Load(), eOK);
}

TEST(SoundsManagerWithoutAudio, EveryOperationDoesNothingOrFails)
{
    CBareManagedWorld world;
    UseBlocks(world);
    Blocks()[u"strings/_sounds.ascii.ucs2.raw"] = Table({u"a.wav"});
    CSoundsManager sounds(world.m_pSharedInfos);
    CMusicManager music(world.m_pSharedInfos);
    EXPECT_EQ(sounds.OnRawSounds(u"strings/"), eFAILED);
    EXPECT_EQ(sounds.AddSound(0, 0), eFAILED);
    sounds.PlaySound(0);
    sounds.SweepSounds();
    sounds.SetVolume(0.25f);
    EXPECT_FLOAT_EQ(sounds.m_fVolume, 0.25f);
    EXPECT_EQ(music.Load(), eFAILED);
    EXPECT_EQ(music.m_pSound, nullptr);
    music.SetVolume(0.5f, 1);
    EXPECT_FLOAT_EQ(music.m_fVolume, 0.5f);
    EXPECT_EQ(sounds.Unload(), eOK);
    EXPECT_EQ(music.Unload(), eOK);
}
} // namespace
