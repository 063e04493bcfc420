// The audio callback's arithmetic: one second of 44,100 Hz stereo output from several playing sounds.
#include "platform/dsound/DSoundMixer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

static void BM_MixOneSecond(benchmark::State& state)
{
    const int voices = int(state.range(0));
    std::vector<uint8_t> pcm16(2 * 44100 * 2); // one second of 16-bit stereo
    std::vector<uint8_t> pcm8(22050);          // one second of 8-bit mono at 22,050 Hz
    for (size_t i = 0; i < pcm16.size(); ++i)
        pcm16[i] = uint8_t(i * 31);
    for (size_t i = 0; i < pcm8.size(); ++i)
        pcm8[i] = uint8_t(i * 17);
    std::vector<dsmix::SVoice> list(voices);
    for (int v = 0; v < voices; ++v)
    {
        dsmix::SVoice& voice = list[v];
        const bool stereo = v % 2 == 0;
        voice.m_pData = stereo ? pcm16.data() : pcm8.data();
        voice.m_nFrames = stereo ? 44100 : 22050;
        voice.m_nChannels = stereo ? 2 : 1;
        voice.m_nBits = stereo ? 16 : 8;
        voice.m_Step = dsmix::StepForFrequency(stereo ? 44100 : 22050);
        voice.m_fGainLeft = voice.m_fGainRight = 0.5f;
        voice.m_bLooping = true;
    }
    std::vector<float> accum(2 * 1024);
    std::vector<int16_t> out(2 * 1024);
    for (auto _ : state)
    {
        for (dsmix::SVoice& voice : list)
            voice.m_bPlaying = true;
        for (uint32_t done = 0; done < 44100; done += 1024)
        {
            const uint32_t n = 44100 - done < 1024 ? 44100 - done : 1024;
            std::fill(accum.begin(), accum.begin() + 2 * n, 0.0f);
            for (dsmix::SVoice& voice : list)
                dsmix::MixVoice(voice, accum.data(), n);
            dsmix::ClipToPcm16(accum.data(), out.data(), 2 * n);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixOneSecond)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
