// Scene bodies and the two saved-game streams are outside input. Any bytes must be read or refused
// without a crash, and what a scene takes in it must write back unchanged.
#include "engine/3d/Scene.h"
#include "engine/core/GameState.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Collects what a scene writes.
class CCollectStream : public CStream
{
  public:
    CCollectStream() : CStream(STREAM_WRITE)
    {
    }
    RESULT Open() override
    {
        return eOK;
    }
    RESULT Close() override
    {
        return eOK;
    }
    bool Write(const void* buffer, size_t elementSize, size_t count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        m_Bytes.insert(m_Bytes.end(), p, p + elementSize * count);
        return true;
    }
    std::vector<uint8_t> m_Bytes;
};

// Reads a stream from data with op, then checks that writing it with save gives the bytes taken.
template <class Load, class Save> void RoundTrip(const uint8_t* data, size_t size, Load load, Save save)
{
    CMemoryStream in(STREAM_READ, data, uint32_t(size));
    if (Failed(in.Open()) || Failed(load(in)))
        return;
    const size_t taken = size - in.Remaining();
    CCollectStream out;
    if (Failed(save(out)) || out.m_Bytes.size() != taken || std::memcmp(out.m_Bytes.data(), data, taken) != 0)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SSharedInfos infos;
    InitSharedInfos(infos);
    SGameState state{};
    infos.m_pGameState = &state;
    CScene scene(&infos, 0);

    CMemoryStream body(STREAM_READ, data, uint32_t(size));
    if (Succeeded(body.Open()) && Succeeded(scene.ReadRaw(&body)))
    {
        if (state.m_dwSceneObjectTotal != scene.m_dwObjectCount)
            abort();
    }
    else if (state.m_dwSceneObjectTotal != 0)
        abort();

    // The same bytes as the two saved-game streams of the scene just read.
    RoundTrip(
        data, size, [&](CStream& s) { return scene.LoadState(&s); }, [&](CStream& s) { return scene.SaveState(&s); });
    RoundTrip(
        data, size, [&](CStream& s) { return scene.LoadCurrentState(&s); },
        [&](CStream& s) { return scene.SaveCurrentState(&s); });
    // Without models there is nothing to walk, whatever the snapshot says.
    if (scene.FlagObjectCount() != 0 || scene.ApplyFlagChanges(8, 0xFFFFFFFF))
        abort();
    return 0;
}
