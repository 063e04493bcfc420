/*
 * Turns a text description of sounds into loose WAV files and the string table that lists them.
 * ReadSampleSounds parses and checks the description, with ReadSound and ReadVoice filling in one
 * sound and its voices. BuildSounds then takes the parsed set from the kit, renders each distinct
 * file with SynthesiseSound, wraps the samples with WaveFileBytes and adds the list last. The
 * readers carry on after a bad key where they can, so one run reports many problems, and they hand
 * the combined result back as a bool. The synthesis relies on the limits checked while reading.
 */
#include "tools/datakit/SoundFiles.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/StringFiles.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr int64_t kMaxVoices = 8;
// Bounds both a voice's total length and its DECAY. At the highest accepted format, 48000 Hz in
// 16-bit stereo, 60 seconds come to 11,520,000 bytes of samples, far within the 32-bit size fields
// of a WAV file.
constexpr double kMaxSeconds = 60.0;
constexpr double kEdgeSeconds = 0.003; // every note fades in and out over this, so that it never clicks

// A file name as the engine's sound list and its WAV reader take it: printable ASCII without blanks, a path
// inside the data folder, ending in ".wav".
bool IsSoundFileName(const std::string& name, std::string& why)
{
    // Where char is signed, bytes above 0x7F are negative and fail the first test; where it is
    // unsigned, they fail the second. UTF-8 names are refused either way.
    for (const char c : name)
        if (c < 0x21 || c > 0x7E)
        {
            why = "must be printable ASCII without blanks";
            return false;
        }
    // The length test comes first because size() - 4 would wrap around on a shorter name. It also
    // refuses a bare ".wav", so "a.wav" is the shortest name that passes. The comparison is
    // case-sensitive.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".wav") != 0)
    {
        why = "must end in \".wav\"";
        return false;
    }
    if (!IsDataFolderPath(name))
    {
        why = "must be a path inside the data folder";
        return false;
    }
    return true;
}

// An absent key is no error and leaves the caller's default in place. The range test is written as
// a negated "inside", so that a NaN, which fails every comparison, is refused too.
bool OptionalFloat(CSampleText& desc, const char* section, const std::string& key, float minimum, float maximum,
                   float& out)
{
    if (!desc.Has(section, key.c_str()))
        return true;
    if (!desc.Float(section, key.c_str(), out))
        return false;
    if (!(out >= minimum && out <= maximum))
        return desc.Fail(section, key.c_str(),
                         "must lie in " + std::to_string(minimum) + " .. " + std::to_string(maximum));
    return true;
}

// Reads the keys VOICE_{index}_*. WAVE, VOLUME and NOTES are required, while PAN and DECAY keep
// the defaults of SVoiceDesc when absent. A bad value among the first four keys only clears ok, so
// the notes are still checked; a bad note returns at once. The rate must be known already, because
// it limits the frequencies.
bool ReadVoice(CSampleText& desc, const char* section, int64_t index, uint32_t rate, SVoiceDesc& voice)
{
    static const std::vector<CSampleText::SWord> kWaves = {
        {"SINE", uint32_t(EWave::Sine)}, {"SQUARE", uint32_t(EWave::Square)}, {"TRIANGLE", uint32_t(EWave::Triangle)},
        {"SAW", uint32_t(EWave::Saw)},   {"NOISE", uint32_t(EWave::Noise)},
    };
    const std::string prefix = "VOICE_" + std::to_string(index) + "_";
    desc.Declare(section, {(prefix + "WAVE").c_str(), (prefix + "VOLUME").c_str(), (prefix + "PAN").c_str(),
                           (prefix + "DECAY").c_str(), (prefix + "NOTES").c_str()});
    uint32_t wave = 0;
    bool ok = desc.Choice(section, (prefix + "WAVE").c_str(), kWaves, wave);
    voice.m_Wave = EWave(wave);
    const std::string volume = prefix + "VOLUME";
    if (desc.Float(section, volume.c_str(), voice.m_fVolume))
    {
        if (!(voice.m_fVolume >= 0.0f && voice.m_fVolume <= 1.0f))
            ok = desc.Fail(section, volume.c_str(), "must lie in 0 .. 1");
    }
    else
        ok = false;
    ok = OptionalFloat(desc, section, prefix + "PAN", -1.0f, 1.0f, voice.m_fPan) && ok;
    ok = OptionalFloat(desc, section, prefix + "DECAY", 0.0f, float(kMaxSeconds), voice.m_fDecay) && ok;

    const std::string notesKey = prefix + "NOTES";
    std::vector<float> numbers;
    if (!desc.Floats(section, notesKey.c_str(), numbers))
        return false;
    // The numbers are taken in twos: 440, 0.5, 0, 0.25 is half a second at 440 Hz and then a rest
    // of a quarter second. An odd count would make the loop below read past the end.
    if (numbers.empty() || numbers.size() % 2)
        return desc.Fail(section, notesKey.c_str(), "must be pairs of a frequency and a length in seconds");
    double seconds = 0.0;
    for (size_t i = 0; i < numbers.size(); i += 2)
    {
        const SNote note{numbers[i], numbers[i + 1]};
        // Half the rate is the highest frequency that samples can represent; above it a tone would
        // fold back to a lower pitch. At 22050 Hz the limit is 11025 Hz.
        if (!(note.m_fFrequency >= 0.0f && note.m_fFrequency <= rate / 2.0f))
            return desc.Fail(section, notesKey.c_str(),
                             "a frequency must lie in 0 .. " + std::to_string(rate / 2) + " Hz (half the rate)");
        if (!(note.m_fSeconds > 0.0f))
            return desc.Fail(section, notesKey.c_str(), "a length must be above 0");
        seconds += note.m_fSeconds;
        voice.m_Notes.push_back(note);
    }
    if (seconds > kMaxSeconds)
        return desc.Fail(section, notesKey.c_str(), "the notes last more than 60 seconds");
    return ok;
}

// Fills in one sound from the section called name. A sound without a voice counts as failed, even
// if its other keys are good.
bool ReadSound(CSampleText& desc, const std::string& name, SSoundDesc& sound)
{
    const char* section = name.c_str();
    desc.Declare(section, {"FILE", "RATE", "BITS", "CHANNELS", "VOICES"}); // and each voice's keys
    sound = SSoundDesc();
    sound.m_Name = name;
    std::string why;
    int64_t rate = 0, bits = 0, channels = 0, voices = 0;
    bool ok = desc.String(section, "FILE", sound.m_File);
    if (ok && !IsSoundFileName(sound.m_File, why))
        ok = desc.Fail(section, "FILE", "\"" + sound.m_File + "\" " + why);
    // The read stands before "&& ok", so that it still runs, and reports its own problem, after an
    // earlier key has failed. The lines below do the same.
    ok = desc.Int(section, "RATE", 8000, 48000, rate) && ok;
    if (desc.Int(section, "BITS", 8, 16, bits) && bits != 8 && bits != 16)
        ok = desc.Fail(section, "BITS", "must be 8 or 16");
    ok = desc.Int(section, "CHANNELS", 1, 2, channels) && ok;
    ok = desc.Int(section, "VOICES", 1, kMaxVoices, voices) && ok;
    sound.m_dwRate = uint32_t(rate);
    sound.m_wBits = uint16_t(bits);
    sound.m_wChannels = uint16_t(channels);
    // Voices are skipped when the rate is 0, since the frequency limit would then be 0 too and
    // good notes would be reported as wrong.
    for (int64_t v = 0; v < voices && rate; ++v)
    {
        SVoiceDesc voice;
        ok = ReadVoice(desc, section, v, sound.m_dwRate, voice) && ok;
        sound.m_Voices.push_back(std::move(voice));
    }
    if (sound.m_Voices.empty())
        desc.Declare(section, {"VOICE_#_*"}); // unread, so not reported again
    return ok && !sound.m_Voices.empty();
}

// Gives one sample from -1 to 1 for a phase in 0 .. 1, the fraction of the cycle that has passed.
// The triangle starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1. Noise ignores
// the phase and advances the caller's state by one step per call, using its upper 24 bits.
double WaveAt(EWave wave, double phase, uint32_t& noise)
{
    switch (wave)
    {
    case EWave::Square:
        return phase < 0.5 ? 1.0 : -1.0;
    case EWave::Triangle:
        return 4.0 * std::fabs(phase - 0.5) - 1.0;
    case EWave::Saw:
        return 2.0 * phase - 1.0;
    case EWave::Noise:
        noise = noise * 1664525u + 1013904223u; // the same noise on every run
        return double(noise >> 8) / double(1u << 23) - 1.0;
    case EWave::Sine:
    default:
        return std::sin(2.0 * M_PI * phase);
    }
}
} // namespace

std::vector<uint8_t> SynthesiseSound(const SSoundDesc& sound)
{
    const uint32_t channels = sound.m_wChannels == 2 ? 2 : 1;
    const double rate = sound.m_dwRate;
    size_t frames = 0;
    for (const SVoiceDesc& voice : sound.m_Voices)
    {
        double seconds = 0.0;
        for (const SNote& note : voice.m_Notes)
            seconds += note.m_fSeconds;
        // SynthesiseSound makes the buffer as long as the longest voice; shorter voices leave
        // silence after their last note.
        frames = std::max(frames, size_t(std::lround(seconds * rate)));
    }
    std::vector<double> mix(frames * channels, 0.0);
    for (const SVoiceDesc& voice : sound.m_Voices)
    {
        // Linear pan: the centre is full level on both sides.
        const double gains[2] = {channels == 2 ? std::min(1.0, 1.0 - voice.m_fPan) : 1.0,
                                 std::min(1.0, 1.0 + voice.m_fPan)};
        // Noise state and phase belong to the voice and carry on from note to note, so a change of
        // frequency continues the wave where it was.
        uint32_t noise = 0x1234567u;
        double start = 0.0, phase = 0.0;
        for (const SNote& note : voice.m_Notes)
        {
            // Note edges are rounded from the running time, not from each length, so rounding
            // errors do not add up and each note starts where the one before ended. At 8000 Hz,
            // three notes of 0.1003 s end at samples 802, 1605 and 2407.
            const size_t first = size_t(std::lround(start * rate));
            start += note.m_fSeconds;
            const size_t last = std::min(frames, size_t(std::lround(start * rate)));
            const double length = double(last - first) / rate;
            for (size_t n = first; n < last; ++n)
            {
                const double t = double(n - first) / rate;
                // The last sample of a note is silent, so that notes join and sounds loop without a click.
                double envelope = std::min({1.0, t / kEdgeSeconds, (length - t - 1.0 / rate) / kEdgeSeconds});
                if (voice.m_fDecay > 0.0f)
                    envelope *= std::exp(-t / voice.m_fDecay);
                // Frequency 0 is a rest for the pitched waves, but a noise voice sounds at any
                // frequency; its pauses need volume or decay instead.
                const double value = note.m_fFrequency > 0.0f || voice.m_Wave == EWave::Noise
                                         ? WaveAt(voice.m_Wave, phase, noise) * voice.m_fVolume * envelope
                                         : 0.0;
                phase += note.m_fFrequency / rate;
                phase -= std::floor(phase);
                for (uint32_t c = 0; c < channels; ++c)
                    mix[n * channels + c] += value * gains[c];
            }
        }
    }
    CVectorSink pcm;
    pcm.m_Bytes.reserve(mix.size() * (sound.m_wBits / 8));
    CBinaryWriter w(pcm);
    for (const double sample : mix)
    {
        const double s = std::clamp(sample, -1.0, 1.0);
        // 8-bit samples are unsigned around 128 and run from 1 to 255; 16-bit samples run from
        // -32767 to 32767. Both ranges are symmetric, so silence falls exactly on 128 or 0.
        if (sound.m_wBits == 8)
            w.U8(FloatToIntClamp<uint8_t>(std::lround(128.0 + 127.0 * s)));
        else
            w.I16(FloatToIntClamp<int16_t>(std::lround(32767.0 * s)));
    }
    return std::move(pcm.m_Bytes);
}

std::vector<uint8_t> WaveFileBytes(uint32_t rate, uint16_t bits, uint16_t channels, const std::vector<uint8_t>& pcm)
{
    const uint16_t blockAlign = uint16_t(channels * (bits / 8));
    const uint32_t pad = pcm.size() & 1;
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.Bytes("RIFF", 4);
    // The RIFF size counts everything after its own field, pad byte included, while the data size
    // below leaves the pad out. Chunks must start at even offsets: 5 bytes of samples give a data
    // size of 5, one pad byte and a RIFF size of 42.
    w.U32(uint32_t(4 + 8 + 16 + 8 + pcm.size() + pad));
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(16);
    w.U16(1); // PCM
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * blockAlign);
    w.U16(blockAlign);
    w.U16(bits);
    w.Bytes("data", 4);
    w.U32(uint32_t(pcm.size()));
    w.Bytes(pcm.data(), pcm.size());
    if (pad)
        w.U8(0);
    return std::move(sink.m_Bytes);
}

std::vector<std::string> SoundNames(const SSampleSounds& sounds)
{
    std::vector<std::string> names;
    for (const SSoundDesc& sound : sounds.m_List)
        names.push_back(sound.m_Name);
    return names;
}

bool ReadSampleSounds(CDataKit& kit, SSampleSounds& sounds)
{
    sounds = SSampleSounds();
    std::string file, text;
    kit.Sample().Declare("SOUNDS", {"DESCRIPTION"});
    if (!kit.Sample().String("SOUNDS", "DESCRIPTION", file) || !kit.ReadSampleFile(file, text))
        return false;
    CSampleText desc(text, file);
    desc.Declare("SOUNDS", {"COUNT", "MUSIC"}); // and SOUND_0 .. SOUND_{COUNT-1}
    int64_t count = 0;
    bool ok = desc.Int("SOUNDS", "COUNT", 0, 65535, count);
    if (!ok)
    {
        // The sounds the count would have listed are unread, so not reported again.
        desc.Declare("SOUNDS", {"SOUND_#"});
        for (const std::string& key : desc.Keys("SOUNDS"))
        {
            std::string name;
            if (MatchesNamePattern(key, "SOUND_#") && desc.String("SOUNDS", key.c_str(), name, false))
                desc.Declare(name.c_str(), {"*"});
        }
    }
    // A section listed twice is read (and reported) once.
    std::map<std::string, std::pair<bool, SSoundDesc>> read;
    // The verdict is kept with the sound, so a faulty section fails each entry that names it, and
    // the music may name a listed sound.
    auto readSound = [&](const std::string& name, SSoundDesc& out) {
        auto it = read.find(name);
        if (it == read.end())
        {
            SSoundDesc sound;
            const bool good = ReadSound(desc, name, sound);
            it = read.emplace(name, std::make_pair(good, std::move(sound))).first;
        }
        out = it->second.second;
        return it->second.first;
    };
    for (int64_t i = 0; i < count; ++i)
    {
        std::string name;
        SSoundDesc sound;
        if (!desc.String("SOUNDS", ("SOUND_" + std::to_string(i)).c_str(), name) || !readSound(name, sound))
            ok = false;
        // Pushed even after a failure, so that entry i of the list stays SOUND_i.
        sounds.m_List.push_back(std::move(sound));
    }
    std::string music;
    if (!desc.String("SOUNDS", "MUSIC", music) || !readSound(music, sounds.m_Music))
        ok = false;
    // Must follow all the reading, because the keys of each voice are declared only when ReadVoice
    // reaches them.
    ok = desc.CheckKnownKeys() && ok;
    for (const std::string& e : desc.Errors())
        kit.Error(e);
    return ok;
}

bool BuildSounds(CDataKit& kit)
{
    const SSampleSounds* read = kit.SampleSounds();
    if (!read)
        return false;
    const SSampleSounds& sounds = *read;
    // The music is the loose file the engine's parameters name.
    CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
    std::string musicFile;
    bool ok = builtin.String("MUSIC", "MUSIC_FILE_NAME", musicFile);
    if (ok && sounds.m_Music.m_File != musicFile)
        ok = kit.Error(sounds.m_Music.m_Name + ": FILE must be \"" + musicFile +
                       "\", the engine's MUSIC MUSIC_FILE_NAME");
    for (const std::string& e : builtin.Errors())
        kit.Error(e);

    std::vector<std::u16string> names;
    std::vector<const SSoundDesc*> files;
    for (const SSoundDesc& sound : sounds.m_List)
    {
        // Each entry gets its name in the table, repeats included, so that entry numbers match the
        // description; only the files are merged.
        names.push_back(Utf8ToUtf16(sound.m_File));
        // A sound listed twice is written once; two sounds cannot share a file.
        const auto same =
            std::find_if(files.begin(), files.end(), [&](const SSoundDesc* f) { return f->m_File == sound.m_File; });
        if (same == files.end())
            files.push_back(&sound);
        else if ((*same)->m_Name != sound.m_Name)
            ok = kit.Error(sound.m_Name + ": FILE \"" + sound.m_File + "\" is the file of " + (*same)->m_Name);
    }
    files.push_back(&sounds.m_Music);
    for (const SSoundDesc* sound : files)
        ok = kit.AddLooseFile(sound->m_File, WaveFileBytes(sound->m_dwRate, sound->m_wBits, sound->m_wChannels,
                                                           SynthesiseSound(*sound))) &&
             ok;
    std::vector<uint8_t> list;
    if (!StringTableBytes(names, list))
        return kit.Error("the sound list's names are too long for one string table");
    return kit.Add(std::string(kStringsFolder) + "_sounds.ascii.ucs2.raw", std::move(list)) && ok;
}
