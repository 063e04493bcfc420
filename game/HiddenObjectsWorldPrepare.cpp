// The construct file and the scenes it lists: load steps 029 and 030.
#include "game/HiddenObjectsWorld.h"

#include "base/BinaryIO.h"
#include "base/FormatText.h"
#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/Random.h"
#include "engine/core/Stream.h"
#include "game/HiddenObjectsParam.h"
#include "game/Level.h"
#include "game/SceneFactory.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"

#include <new>
#include <vector>

namespace
{
// Builds the playable scenes from the construct file, then fills in timed extras from the external
// parameters. OnPrepareGame reads the scene kinds, creates each scene through MakeScene and loads
// it through PrepareScene, then reads the tutorial texts. One stream variable passes through all
// of this and is null whenever nothing is open, so the common end can close what a failure left
// behind. Numbered log steps mark the progress. ReadTimedExtras works on the levels' loaded
// records, so it has nothing to fill before they exist.
constexpr const char16_t* kPrepareStep = u"# CHiddenObjectsWorld::OnPrepareGame %03d\n";
constexpr const char16_t* kPrepareMissing = u"# CHiddenObjectsWorld::OnPrepareGame failed! \"%s\" is missing !!!\n";
// Scene numbers are 16-bit: a longer list could not name its scenes' files.
constexpr uint32_t kMaxScenes = 0x10000;

// The scene of a kind as the class T the world keeps it as; a factory that gives another class gets its
// scene deleted.
template <class T> T* MakeScene(SSharedInfos* sharedInfos, uint32_t kind, uint32_t number)
{
    // The cast loses nothing: ReadKinds caps the count at 65536, so the highest index is 65535.
    CScene* scene = CreateScene(sharedInfos, kind, static_cast<uint16_t>(number));
    T* typed = dynamic_cast<T*>(scene);
    if (!typed)
        delete scene;
    return typed;
}

// The limit is tested before the array is read, so 65536 entries pass and 65537 are refused
// without an allocation.
bool ReadKinds(CBinaryReader& reader, std::vector<uint32_t>& kinds, uint32_t& count)
{
    return reader.U32(count) && count <= kMaxScenes && reader.ArrayU32(kinds, count);
}
} // namespace

// The first failure leaves the do block by break and ends in the shared cleanup. Scenes made up to
// then stay in the world's members; nothing here deletes them.
RESULT CHiddenObjectsWorld::OnPrepareGame()
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    const auto step = [si](int32_t n) { LogMessage(si->m_szLogPath, 0, kPrepareStep, n); };
    CStream* stream = nullptr;
    std::vector<uint32_t> levelKinds, closeUpKinds;
    RESULT result = eFAILED;

    step(1);
    RandomSeed(si, RandomTick());
    step(2);
    do
    {
        if (!OpenRawOrMissing(u"%s_construct.raw", 0, stream))
            break;
        {
            CStreamSource source(*stream);
            CBinaryReader reader(source);
            uint32_t levelCount = 0, closeUpCount = 0;
            // Every count is checked against what remains before anything is allocated.
            if (!reader.U32(gs->m_dwConstructionNumber) || !ReadKinds(reader, levelKinds, levelCount) ||
                !ReadKinds(reader, closeUpKinds, closeUpCount) || !reader.U8(gs->m_ConstructBytes[0]) ||
                !reader.U8(gs->m_ConstructBytes[1]))
                break;
            // The reader and its source still exist here but are not used again. The stream is
            // nulled so that the end does not close it twice.
            CloseStream(stream);
            stream = nullptr;
            step(3);
            step(4);

            // The entries start as null, so a load that stops halfway leaves no wild pointers. A
            // count of zero still gets one entry.
            m_ppLevels = new (std::nothrow) CLevel*[levelCount ? levelCount : 1]();
            m_ppCloseUps = new (std::nothrow) CTooltip*[closeUpCount ? closeUpCount : 1]();
            if (!m_ppLevels || !m_ppCloseUps)
            {
                si->m_LastResult = eOUT_OF_MEMORY;
                break;
            }
            // The counts are set only once both arrays exist, since the loops below index by them.
            m_dwLevelCount = levelCount;
            m_dwCloseUpCount = closeUpCount;
        }

        bool ok = true;
        for (uint32_t i = 0; ok && i < m_dwLevelCount; ++i)
        {
            // The scene is stored before it is prepared, so the world still holds it when loading
            // fails. Level 0 reads the file ending in "_level_0.raw".
            m_ppLevels[i] = MakeScene<CLevel>(si, levelKinds[i], i);
            ok = PrepareScene(m_ppLevels[i], u"%s_level_%d.raw", static_cast<int32_t>(i), stream, false);
        }
        if (!ok)
            break;

        step(5);
        for (uint32_t i = 0; ok && i < m_dwCloseUpCount; ++i)
        {
            const uint32_t kind = closeUpKinds[i];
            // Another kind leaves the entry null, which PrepareScene refuses, so it fails the
            // whole load instead of being skipped.
            if (kind == SCENE_KIND_CLOSE_UP_FIND_ALL || kind == SCENE_KIND_CLOSE_UP_USE_ITEMS)
                m_ppCloseUps[i] = MakeScene<CTooltip>(si, kind, i);
            ok = PrepareScene(m_ppCloseUps[i], u"%s_tooltip_%d.raw", static_cast<int32_t>(i), stream, false);
        }
        if (!ok)
            break;

        step(6);
        // Labels and the timer are single scenes with number 0, and unlike levels and tooltips
        // they load their meshes here.
        m_pLabels = MakeScene<CScreenLabels>(si, SCENE_KIND_LABELS, 0);
        if (!PrepareScene(m_pLabels, u"%s_labels_%d.raw", 0, stream, true))
            break;
        step(7);
        m_pTimer = MakeScene<CScreenTimer>(si, SCENE_KIND_TIMER, 0);
        if (!PrepareScene(m_pTimer, u"%s_timer_%d.raw", 0, stream, true))
            break;

        step(8);
        if (!OpenRawOrMissing(u"%s_menu_tuto.raw", 0, stream))
            break;
        {
            CStreamSource source(*stream);
            CBinaryReader reader(source);
            bool read = true;
            // After the first failed read the remaining texts are left as they were.
            for (uint32_t& text : gs->m_TutorialTexts)
                read = read && reader.U32(text);
            if (!read)
                break;
        }
        step(9);
        result = eOK;
    } while (false);

    // Steps 10 and 11 are logged on failure too; step 9 appears only when everything loaded.
    step(10);
    // Open here after the tutorial texts, read or not, and after a construct file that was cut
    // short.
    if (stream)
        CloseStream(stream);
    step(11);
    return result;
}

// The path logged is the one OpenRaw left in the shared scratch buffer, so nothing may build
// another path in between.
bool CHiddenObjectsWorld::OpenRawOrMissing(const char16_t* format, int32_t index, CStream*& stream)
{
    stream = OpenRaw(format, index);
    if (!stream)
        LogMessage(m_pSharedInfos->m_szLogPath, 0, kPrepareMissing, m_pSharedInfos->m_szScratchPath);
    return stream != nullptr;
}

// Init, the raw file, ReadRaw and, for the elements, the models; false at the first failure. A null scene
// is a kind the factory does not make.
bool CHiddenObjectsWorld::PrepareScene(CScene* scene, const char16_t* format, int32_t index, CStream*& stream,
                                       bool loadMeshes)
{
    if (!scene || Failed(scene->Init()) || !OpenRawOrMissing(format, index, stream))
        return false;
    const RESULT read = scene->ReadRaw(stream);
    // Closed and nulled whether or not the read succeeded, so the caller gets no open stream back.
    CloseStream(stream);
    stream = nullptr;
    return Succeeded(read) && (!loadMeshes || Succeeded(scene->LoadMeshes()));
}

void CHiddenObjectsWorld::ReadTimedExtras()
{
    const CParam* ext = m_pExternalParam;
    for (uint32_t level = 0; m_ppLevels && level < m_dwLevelCount; ++level)
    {
        CLevel* scene = m_ppLevels[level];
        // The cast to SHiddenObjectsParam below relies on this kind test.
        if (!scene || scene->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
            continue;
        for (uint32_t j = 0; j < scene->ParamCount(); ++j)
        {
            auto* param = static_cast<SHiddenObjectsParam*>(scene->GetParam(j));
            if (!param)
                continue;
            // The record's kinds: the first, then each one's next, while an item kind; a chain that comes
            // back to a kind it passed ends after the four kinds there are.
            uint32_t kind = param->m_dwFirstListKind;
            uint32_t walked = 0;
            // With first kind 1, then 3, then 1 again, the walk visits 1, 3, 1, 3 and stops; the
            // repeats write the same values. A next kind of -1 becomes a huge unsigned number and
            // ends the chain.
            for (; kind < kItemKindCount && walked < kItemKindCount; ++walked)
            {
                char16_t key[96];
                // Keys count from one: level index 0 with record index 1 reads
                // LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_ and the kind's code. A missing parameter file
                // gives 0 seconds.
                FormatText(key, u"LEVEL_%d_PARAM_%d_EXTRA_SECONDS_ON_%s", static_cast<int32_t>(level + 1),
                           static_cast<int32_t>(j + 1), kItemKindCodes[kind]);
                SHiddenObjectsList& list = param->m_Lists[kind];
                list.m_dwExtraSeconds = static_cast<uint32_t>(ext ? ext->GetInt(u"TIME_ATTACK", key, 0) : 0);
                kind = static_cast<uint32_t>(list.m_nNextListKind);
            }
            // A record whose first kind is no item kind has no lists, and its zoom is left alone.
            if (walked == 0)
                continue;
            char16_t key[96];
            FormatText(key, u"LEVEL_%d_PARAM_%d_EXTRA_ZOOM", static_cast<int32_t>(level + 1),
                       static_cast<int32_t>(j + 1));
            param->m_fExtraZoom = ext ? ext->GetFloat(u"ZOOM_RATIO", key, 0.0f) : 0.0f;
        }
    }
}
