// The game's sounds, synthesised from the description: each sound is a few voices, each a wave playing a
// row of notes, written as a PCM WAV file of its own rate, sample size and channels. The sounds are loose
// files of the data folder; the sound list (a string table of their names, "strings/_sounds.ascii.ucs2.raw"
// in the packer) gives each its entry number, and the music is the file the engine's MUSIC
// MUSIC_FILE_NAME names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDataKit;

enum class EWave : uint32_t
{
    Sine,
    Square,
    Triangle,
    Saw,
    Noise, // the note's frequency is not used
};

struct SNote
{
    float m_fFrequency; // Hz; 0 is a rest
    float m_fSeconds;
};

struct SVoiceDesc
{
    EWave m_Wave = EWave::Sine;
    float m_fVolume = 1.0f; // 0 to 1
    float m_fPan = 0.0f;    // -1 (left) to 1 (right); stereo sounds only
    float m_fDecay = 0.0f;  // seconds for a note to fade to 1/e; 0 holds it
    std::vector<SNote> m_Notes;
};

struct SSoundDesc
{
    std::string m_Name; // its section
    std::string m_File; // its path in the data folder
    uint32_t m_dwRate = 0;
    uint16_t m_wBits = 0;
    uint16_t m_wChannels = 0;
    std::vector<SVoiceDesc> m_Voices;
};

struct SSampleSounds
{
    std::vector<SSoundDesc> m_List; // entry n of the sound list
    SSoundDesc m_Music;
};

// The sound list's entries by their section names, in entry order.
std::vector<std::string> SoundNames(const SSampleSounds& sounds);

// Reads the sounds description that [SOUNDS] DESCRIPTION names; every problem goes to the kit.
bool ReadSampleSounds(CDataKit& kit, SSampleSounds& sounds);

// The sound's PCM data, channels interleaved: 8-bit unsigned or 16-bit signed little-endian samples, as
// long as its longest voice. Voices are summed and clipped.
std::vector<uint8_t> SynthesiseSound(const SSoundDesc& sound);

// A RIFF WAVE file of PCM data: "fmt " (16 bytes) and "data".
std::vector<uint8_t> WaveFileBytes(uint32_t rate, uint16_t bits, uint16_t channels, const std::vector<uint8_t>& pcm);

// The sounds step: the sound files, the sound list and the music.
bool BuildSounds(CDataKit& kit);
