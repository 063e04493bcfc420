// Drives the sounds manager with arbitrary sound lists: the list is read, every entry gets its sound, the
// first entries are asked for (their names reach the data folder's files: two small WAV files stand there
// under the names of the sample list), played, swept and released, and the list is read again over the old.
#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/core/ResourceLoading.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/AudioEngineDS8.h"
#include "engine/media/SoundsManager.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "tests/support/BareManagedWorld.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const uint8_t* g_pData;
size_t g_nSize;

RESULT GetList(const char16_t*, SStaticResource* resource)
{
    resource->m_pAddress = g_pData;
    resource->m_dwSize = static_cast<uint32_t>(g_nSize);
    return g_nSize ? eOK : eFAILED;
}

// A PCM WAV file of 8-bit mono silence, field by field.
void WriteWave(const std::string& path, uint32_t frames)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.Bytes("RIFF", 4);
    w.U32(36 + frames);
    w.Bytes("WAVEfmt ", 8);
    w.U32(16);
    w.U16(1);
    w.U16(1);
    w.U32(22050);
    w.U32(22050);
    w.U16(1);
    w.U16(8);
    w.Bytes("data", 4);
    w.U32(frames);
    for (uint32_t i = 0; i < frames; ++i)
        w.U8(128);
    if (FILE* f = fopen(path.c_str(), "wb"))
    {
        fwrite(sink.m_Bytes.data(), 1, sink.m_Bytes.size(), f);
        fclose(f);
    }
}

std::string g_Folder;

void RemoveFolder()
{
    for (const char* name : {"sounds/click.wav", "sounds/find.wav"})
        unlink((g_Folder + name).c_str());
    rmdir((g_Folder + "sounds").c_str());
    rmdir(g_Folder.c_str());
}

CBareManagedWorld* World()
{
    static CBareManagedWorld* world = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char pattern[] = "/tmp/grim_soundfuzz_XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        g_Folder = std::string(pattern) + "/";
        mkdir((g_Folder + "sounds").c_str(), 0700);
        WriteWave(g_Folder + "sounds/click.wav", 64);
        WriteWave(g_Folder + "sounds/find.wav", 3);
        atexit(RemoveFolder);

        auto* w = new CBareManagedWorld;
        w->SetResourceMode(RES__STATIC << 12, u"Fuzz", u"Fuzz", Utf8ToUtf16(g_Folder).c_str(), 0);
        w->m_pSharedInfos->pfGetResStatic = GetList;
        auto* audio = new CAudioEngineDS8(w->m_pSharedInfos);
        if (Failed(audio->Load(nullptr)))
            abort();
        dsound_test::HoldDevice(audio->GetData()->m_pDirectSound);
        w->m_pAudioEngine = audio;
        return w;
    }();
    return world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBareManagedWorld* world = World();
    g_pData = data;
    g_nSize = size;
    CSoundsManager sounds(world->m_pSharedInfos);
    // The sounds belong to the audio engine, which lives on from input to input: they are given back.
    auto release = [&] {
        std::vector<CSound*> made;
        for (uint32_t i = 0; i < sounds.m_nSounds; ++i)
            made.push_back(sounds.m_pSounds[i].m_pSound);
        sounds.Unload();
        for (CSound* sound : made)
            world->m_pAudioEngine->DeleteSound(sound);
    };
    if (Failed(sounds.OnRawSounds(u"strings/")))
    {
        release();
        return 0;
    }
    // Every name ends inside the list's text (the address sanitizer watches the walk).
    for (uint32_t i = 0; i < sounds.m_nSounds; ++i)
    {
        const char16_t* name = sounds.GetName(i);
        volatile size_t n = 0;
        while (name[n])
            n = n + 1;
    }
    if (sounds.GetName(sounds.m_nSounds) != nullptr)
        __builtin_trap();
    const uint32_t asked = sounds.m_nSounds < 32 ? sounds.m_nSounds : 32;
    for (uint32_t i = 0; i < asked; ++i)
        if (Succeeded(sounds.AddSound(uint16_t(i), uint8_t(i & 1))))
            sounds.PlaySound(i);
    sounds.PlaySound(0xFFFFu);
    sounds.SetVolume(0.5f);
    sounds.SweepSounds();
    sounds.SweepSounds();
    // The same list again replaces the old one and its sounds.
    sounds.OnRawSounds(u"strings/");
    release();
    return 0;
}
