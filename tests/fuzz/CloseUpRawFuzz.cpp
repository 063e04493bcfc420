// Close-up, timer and labels bodies and their saved states are outside input. Any bytes must be read or
// refused without a crash; a saved state read back must write the same bytes each time.
#include "tests/support/BareManagedWorld.h"

#include "base/Text.h"
#include "engine/core/GameState.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/VectorStream.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"
#include "game/TooltipFindAll.h"
#include "game/TooltipUseItems.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A close-up whose models are taken on trust, so that a whole body reads.
template <class TBase> class TFuzzCloseUp : public TBase
{
  public:
    using TBase::TBase;
    RESULT LoadObject(C3DObject*, const char16_t*) override
    {
        return eOK;
    }
};

// The saved state read from data, written, read again and written again: the two writes agree.
void SavedStateSettles(CScene& scene, const uint8_t* data, size_t size)
{
    CMemoryStream in(STREAM_READ, data, uint32_t(size));
    if (Failed(in.Open()) || Failed(scene.LoadState(&in)))
        return;
    CVectorStream first;
    if (Failed(scene.SaveState(&first)))
        abort();
    CMemoryStream again(STREAM_READ, first.m_Bytes.data(), uint32_t(first.m_Bytes.size()));
    CVectorStream second;
    if (Failed(again.Open()) || Failed(scene.LoadState(&again)) || again.Remaining() != 0 ||
        Failed(scene.SaveState(&second)) || second.m_Bytes != first.m_Bytes)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses what reads the rest.
    const uint8_t which = data[0] % 4;
    ++data;
    --size;
    CBareManagedWorld world;
    SSharedInfos infos;
    InitSharedInfos(infos);
    SGameState state{};
    infos.m_pGameState = &state;
    infos.m_pWorld = &world;
    WStrCopy(world.m_szApplicationName, 32, u"Grimholt");

    std::unique_ptr<CScene> scene;
    switch (which)
    {
    case 0:
        scene = std::make_unique<TFuzzCloseUp<CTooltipFindAll>>(&infos, 0);
        break;
    case 1:
        scene = std::make_unique<TFuzzCloseUp<CTooltipUseItems>>(&infos, 0);
        break;
    case 2:
        scene = std::make_unique<CScreenTimer>(&infos, 0);
        break;
    default:
        scene = std::make_unique<CScreenLabels>(&infos, 0);
        break;
    }
    CMemoryStream body(STREAM_READ, data, uint32_t(size));
    if (Succeeded(body.Open()) && Succeeded(scene->ReadRaw(&body)))
        SavedStateSettles(*scene, data, size);
    scene->Free();
    return 0;
}
