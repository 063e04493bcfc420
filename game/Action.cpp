/*
 * Carries out lists of packed entries that change levels, close-ups and their objects in the game
 * world. TAction owns the entries and moves them to and from a stream; each Execute splits an
 * entry into numbers and looks up its target through the helpers at the top. These return null for
 * anything out of range, and the action then logs the entry and goes on with the next, so one bad
 * entry does not stop the rest.
 */
#include "game/Action.h"

#include "base/BinaryIO.h"
#include "engine/core/Log.h"
#include "engine/core/Stream.h"
#include "game/HiddenObjectsWorld.h"
#include "game/Level.h"
#include "game/Tooltip.h"

namespace
{
// Marks a 16-bit entry as naming a close-up. The next seven bits are the scene number and the low
// byte is the object: 0x8305 is object 5 of close-up 3, 0x0305 object 5 of level 3.
constexpr uint16_t kCloseUpBit = 0x8000;

void LogSkipped(const SSharedInfos* si, const char16_t* action, uint32_t entry)
{
    LogMessage(si->m_szLogPath, 0, u"# %s::Execute skipped entry 0x%x: no such scene or object\n", action, entry);
}

// Null stands for a missing world, a number out of range or an empty slot, so callers need one
// test.
CLevel* WorldLevel(const CHiddenObjectsWorld* world, uint32_t number)
{
    return world && world->m_ppLevels && number < world->m_dwLevelCount ? world->m_ppLevels[number] : nullptr;
}

CTooltip* WorldCloseUp(const CHiddenObjectsWorld* world, uint32_t number)
{
    return world && world->m_ppCloseUps && number < world->m_dwCloseUpCount ? world->m_ppCloseUps[number] : nullptr;
}

// Accepts a null scene, so the result of a lookup can be passed straight in.
SSceneObject* SceneObject(CScene* scene, uint32_t object)
{
    return scene && scene->m_pObjects && object < scene->m_dwObjectCount ? &scene->m_pObjects[object] : nullptr;
}

// How an object-reference action changes a close-up's object and a level's object.
struct SFlagChange
{
    // Set bits are applied before clear bits, so a bit named in both ends up cleared.
    uint32_t m_dwCloseUpSet, m_dwCloseUpClear;
    uint32_t m_dwLevelSet, m_dwLevelClear;
};

constexpr uint32_t kFades = SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT;

// Applies the change to the object each entry names. A level object is taken only from a hidden-object
// level; the other levels have no objects these actions mean.
template <class TEntry>
RESULT ChangeObjects(const TAction<TEntry>& action, const char16_t* name, const SFlagChange& change)
{
    CHiddenObjectsWorld* world = GameWorld(action.m_pSharedInfos);
    for (uint32_t i = 0; i < action.m_nCount; ++i)
    {
        const uint16_t entry = action.m_pEntries[i];
        // The mask drops the close-up bit, which leaves scene numbers 0 to 127.
        const uint32_t number = (entry >> 8) & 0x7F;
        const uint32_t index = entry & 0xFF;
        if (entry & kCloseUpBit)
        {
            if (SSceneObject* o = SceneObject(WorldCloseUp(world, number), index))
                o->m_dwFlags = (o->m_dwFlags | change.m_dwCloseUpSet) & ~change.m_dwCloseUpClear;
            else
                LogSkipped(action.m_pSharedInfos, name, entry);
            continue;
        }
        CLevel* level = WorldLevel(world, number);
        // A level of another kind is passed over without a log line; a missing level goes on to
        // the lookup below and is logged there.
        if (level && level->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
            continue;
        if (SSceneObject* o = SceneObject(level, index))
            o->m_dwFlags = (o->m_dwFlags | change.m_dwLevelSet) & ~change.m_dwLevelClear;
        else
            LogSkipped(action.m_pSharedInfos, name, entry);
    }
    return eOK;
}

// The level object a level pair names gets flag, from a level of any kind.
RESULT SetLevelObjectFlag(const TAction<uint16_t>& action, const char16_t* name, uint32_t flag)
{
    CHiddenObjectsWorld* world = GameWorld(action.m_pSharedInfos);
    for (uint32_t i = 0; i < action.m_nCount; ++i)
    {
        const uint16_t entry = action.m_pEntries[i];
        if (SSceneObject* o = SceneObject(WorldLevel(world, entry >> 8), entry & 0xFF))
            o->m_dwFlags |= flag;
        else
            LogSkipped(action.m_pSharedInfos, name, entry);
    }
    return eOK;
}
} // namespace

// ---- Entries ----

template <class TEntry> TAction<TEntry>::~TAction()
{
    delete[] m_pEntries;
}

template <class TEntry> RESULT TAction<TEntry>::Free()
{
    // Pointer and count are reset together, because the loops trust the count alone.
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_nCount = 0;
    return eOK;
}

template <class TEntry> RESULT TAction<TEntry>::Write(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CStreamSink sink(*stream);
    CBinaryWriter w(sink);
    // The count comes first, as one byte, and each entry follows in its own width, in the layout
    // Read expects. Success is judged once, after the last entry.
    w.U8(m_nCount);
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        if constexpr (sizeof(TEntry) == 1)
            w.U8(m_pEntries[i]);
        else if constexpr (sizeof(TEntry) == 2)
            w.U16(m_pEntries[i]);
        else
            w.U32(m_pEntries[i]);
    }
    return w.Ok() ? eOK : eFAILED;
}

template <class TEntry> RESULT TAction<TEntry>::Read(CStream* stream)
{
    // Old entries go first, so a failed read leaves the action empty, not with its former list.
    Free();
    if (!stream)
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint8_t count = 0;
    if (!r.U8(count))
        return eFAILED;
    // An empty list is valid and keeps the null pointer and zero count from Free.
    if (count == 0)
        return eOK;
    // Tested before allocating, so a count the stream cannot back costs no memory.
    if (!r.CanHold(count, sizeof(TEntry)))
        return eFAILED;
    TEntry* entries = new (std::nothrow) TEntry[count]();
    if (!entries)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eFAILED;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if constexpr (sizeof(TEntry) == 1)
            r.U8(entries[i]);
        else if constexpr (sizeof(TEntry) == 2)
            r.U16(entries[i]);
        else
            r.U32(entries[i]);
    }
    // The entries stay in a local array until all have been read; a partial list is deleted and
    // never reaches the members.
    if (!r.Ok())
    {
        delete[] entries;
        return eFAILED;
    }
    m_pEntries = entries;
    m_nCount = count;
    return eOK;
}

// The template bodies are in this source file, so other files can link only against the entry
// types instantiated here.
template class TAction<uint8_t>;
template class TAction<uint16_t>;
template class TAction<uint32_t>;

// Takes the slot by reference to null it after the delete; an empty slot is allowed.
void DeleteAction(CAction*& slot)
{
    delete slot;
    slot = nullptr;
}

// ---- The ten classes ----

RESULT CActionEnableItems::Execute(int32_t)
{
    // A close-up's object starts waiting, while a level's object becomes active and stops waiting.
    return ChangeObjects(*this, u"CActionEnableItems",
                         {SCENE_OBJECT_WAITING, 0, SCENE_OBJECT_ACTIVE, SCENE_OBJECT_WAITING});
}

RESULT CActionDisableItems::Execute(int32_t)
{
    // Takes back what enabling set; a level's object loses the waiting flag as well.
    return ChangeObjects(*this, u"CActionDisableItems",
                         {0, SCENE_OBJECT_WAITING, 0, SCENE_OBJECT_ACTIVE | SCENE_OBJECT_WAITING});
}

RESULT CActionHideObjects::Execute(int32_t)
{
    // The fade flags go along with visibility, so a fade in progress does not outlast the change.
    constexpr uint32_t hide = SCENE_OBJECT_VISIBLE | kFades;
    return ChangeObjects(*this, u"CActionHideObjects", {0, hide, 0, hide});
}

RESULT CActionShowObjects::Execute(int32_t)
{
    return ChangeObjects(*this, u"CActionShowObjects", {SCENE_OBJECT_VISIBLE, kFades, SCENE_OBJECT_VISIBLE, kFades});
}

RESULT CActionSetLevelState::Execute(int32_t)
{
    CHiddenObjectsWorld* world = GameWorld(m_pSharedInfos);
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        const uint16_t entry = m_pEntries[i];
        CLevel* level = WorldLevel(world, entry >> 8);
        const uint32_t step = entry & 0xFF;
        // A level without objects is treated like a missing one. Otherwise 0x0402 puts level 4 at
        // step 2, provided it has at least three steps.
        if (!level || !level->m_pObjects)
            LogSkipped(m_pSharedInfos, u"CActionSetLevelState", entry);
        // A step the level does not have would leave it without a current record.
        else if (step >= level->ParamCount())
            LogMessage(m_pSharedInfos->m_szLogPath, 0,
                       u"# CActionSetLevelState::Execute skipped entry 0x%x: level %d has %d steps\n", entry,
                       static_cast<int32_t>(entry >> 8), static_cast<int32_t>(level->ParamCount()));
        else
            level->m_dwCurrentParam = step;
    }
    return eOK;
}

RESULT CActionStartObject::Execute(int32_t value)
{
    // The value is handed to each close-up's StartObject, so -1 is turned down before any entry is
    // handled.
    if (value == -1)
        return eFAILED;
    CHiddenObjectsWorld* world = GameWorld(m_pSharedInfos);
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        // These entries are 32 bits wide, with the close-up in the high half and the object in the
        // low half: 0x00020007 is object 7 of close-up 2.
        const uint32_t entry = m_pEntries[i];
        if (CTooltip* closeUp = WorldCloseUp(world, entry >> 16))
            closeUp->StartObject(static_cast<uint32_t>(value), entry & 0xFFFF, 1);
        else
            LogSkipped(m_pSharedInfos, u"CActionStartObject", entry);
    }
    return eOK;
}

RESULT CActionShowTooltips::Execute(int32_t)
{
    CHiddenObjectsWorld* world = GameWorld(m_pSharedInfos);
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        // A close-up that is found also proves the world is not null, which the call below relies
        // on.
        if (WorldCloseUp(world, m_pEntries[i]))
            world->ShowCloseUp(m_pEntries[i]);
        else
            LogSkipped(m_pSharedInfos, u"CActionShowTooltips", m_pEntries[i]);
    }
    return eOK;
}

RESULT CActionHideTooltips::Execute(int32_t)
{
    CHiddenObjectsWorld* world = GameWorld(m_pSharedInfos);
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        if (WorldCloseUp(world, m_pEntries[i]))
            world->HideCloseUp(m_pEntries[i]);
        else
            LogSkipped(m_pSharedInfos, u"CActionHideTooltips", m_pEntries[i]);
    }
    return eOK;
}

RESULT CActionSetScreenSpace::Execute(int32_t)
{
    return SetLevelObjectFlag(*this, u"CActionSetScreenSpace", SCENE_OBJECT_SCREEN_SPACE);
}

RESULT CActionSetAlwaysWanted::Execute(int32_t)
{
    return SetLevelObjectFlag(*this, u"CActionSetAlwaysWanted", SCENE_OBJECT_ALWAYS_WANTED);
}
