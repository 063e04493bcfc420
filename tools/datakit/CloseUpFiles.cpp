/*
 * Turns the close-up part of a scene description into the bytes of a close-up body, and builds the
 * files of the listed close-ups. BuildCloseUps gathers the text, sound and level tables, then for
 * each close-up has BuildSceneFiles call back with the parsed text and scene. The callback runs
 * ReadCloseUpDesc, which resolves names to indices and packs references into an SCloseUpDesc, and
 * CloseUpBodyBytes writes that description out. Problems collect in the shared CSampleText rather
 * than stopping the read, and a body is produced only when this part added none. The limits
 * checked while reading are what let the writer narrow counts and entries to 8 and 16 bits.
 */
#include "tools/datakit/CloseUpFiles.h"

#include "base/BinaryIO.h"
#include "engine/3d/SceneBase.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/LevelFiles.h"
#include "tools/datakit/SampleStrings.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/SoundFiles.h"

#include <algorithm>
#include <map>

namespace
{
// The close-up object kinds the game clicks.
constexpr uint32_t kZoneKind = 2;
// Same number as kZoneKind but tested on other objects: kZoneKind on the close-up's own scene
// objects, this one on objects of a level.
constexpr uint32_t kCollectionKind = 2;

// The order is the file order: Actions stores key a in list a and WriteActions writes the lists as
// they stand. Index 0 must stay the level state, because Actions picks the level:step syntax by a
// == 0.
const char* const kActionKeys[5] = {"SET_LEVEL_STATE", "SHOW_OBJECTS", "HIDE_OBJECTS", "DISABLE_ITEMS", "ENABLE_ITEMS"};

// Reads one close-up. It keeps references to the text, scene and context, so these must outlive
// it. A failed lookup is reported and the field keeps its default, so one run can report several
// problems.
class CCloseUpReader
{
  public:
    CCloseUpReader(CSampleText& text, const SSceneDesc& scene, const SCloseUpContext& context, uint32_t kind)
        : m_Text(text), m_Scene(scene), m_Context(context), m_dwKind(kind)
    {
        // The index stored here is the object number written to the file. emplace keeps the first
        // entry, so a repeated name resolves to the lowest index.
        for (uint32_t i = 0; i < scene.m_Objects.size(); ++i)
            m_Objects.emplace(scene.m_Objects[i].m_Name, i);
    }

    // Expects a freshly constructed description: a key that is absent or does not read leaves the
    // field as it was, so the struct's initializers act as the defaults.
    void Read(SCloseUpDesc& out)
    {
        out.m_dwKind = m_dwKind;
        const bool items = m_dwKind == SCENE_KIND_CLOSE_UP_USE_ITEMS;
        const char* s = "CLOSE_UP";
        m_Text.Declare(s, {});
        if (m_Text.Has("SCENE", "VALUE"))
            m_Text.Fail("SCENE", "VALUE", "a close-up's scene value is not used");
        int64_t v = 0;
        if (m_Text.Int(s, "HIDDEN", 0, 1, v, false))
            out.m_bHidden = uint8_t(v);
        uint32_t state = 1;
        if (m_Text.Choice(s, "STATE", {{"CLOSED", 1}, {"OPEN", 0}}, state, false))
            out.m_dwState = state;
        m_Text.Float(s, "PANEL_X", out.m_fPanelX);
        Sound(s, "CLICK_SOUND", out.m_wClickSound);
        // Without a ZONES key the count stays 0 and no zone is read.
        int64_t zones = 0;
        // A count that does not read numbers nothing: its sections are not reported again.
        if (m_Text.Has(s, "ZONES") && !m_Text.Int(s, "ZONES", 0, 65535, zones))
            m_Text.Declare("ZONE_#", {"*"});
        // Sections are numbered from 0: ZONES = 3 reads ZONE_0, ZONE_1 and ZONE_2. The position in
        // m_Zones is the zone number that groups refer to.
        for (uint32_t z = 0; z < zones; ++z)
            out.m_Zones.push_back(ReadZone(z, items));
        // Groups come after the zones because ReadGroup checks its zone numbers against the zone
        // count.
        if (items)
        {
            int64_t groups = 0;
            if (m_Text.Has(s, "GROUPS") && !m_Text.Int(s, "GROUPS", 0, 65535, groups))
                m_Text.Declare("GROUP_#", {"*"});
            for (uint32_t g = 0; g < groups; ++g)
                out.m_Groups.push_back(ReadGroup(g, uint32_t(zones)));
        }
        else
        {
            Text(s, "COMPLETION_TEXT", out.m_nCompletionText);
            Sound(s, "COMPLETION_SOUND", out.m_wCompletionSound);
            // The prefix is joined to each action key, giving COMPLETION_SET_LEVEL_STATE,
            // COMPLETION_SHOW_OBJECTS and so on.
            Actions(s, "COMPLETION_", out.m_Completion);
        }
    }

  private:
    // False covers both a value that was not obtained and one that is not exactly one word; out
    // changes only on success, so callers can keep a default in it.
    bool Word(const char* section, const char* key, std::string& out)
    {
        std::string value;
        if (!m_Text.String(section, key, value, false))
            return false;
        const std::vector<std::string> words = SplitWords(value);
        if (words.size() != 1)
            return m_Text.Fail(section, key, "needs one word");
        out = words[0];
        return true;
    }
    // A name of list, or NONE (-1).
    bool Named(const char* section, const char* key, const std::vector<std::string>& names, const char* what,
               int32_t& out)
    {
        std::string name;
        if (!Word(section, key, name))
            return false;
        // Tested before the list, so an entry that is itself called NONE cannot be reached by
        // name.
        if (name == "NONE")
        {
            out = -1;
            return true;
        }
        // The position in the list is the number the file holds, so reordering the list changes
        // the output. A repeated name gives its first position.
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            return m_Text.Fail(section, key, "\"" + name + "\" " + what);
        out = int32_t(found - names.begin());
        return true;
    }
    // The result is dropped on purpose: on failure out keeps its -1, and a name that is not found
    // has already been reported to the text.
    void Text(const char* section, const char* key, int32_t& out)
    {
        Named(section, key, *m_Context.m_pTextNames, "names no string of the game table", out);
    }
    void Sound(const char* section, const char* key, uint16_t& out)
    {
        // Read through a signed value because Named gives -1 for NONE, while the 16-bit field
        // marks no sound with 0xFFFF.
        int32_t sound = -1;
        if (Named(section, key, *m_Context.m_pSoundNames, "is no sound of the sound list", sound))
            out = sound < 0 ? uint16_t(0xFFFF) : uint16_t(sound);
    }
    // One of the close-up's own objects.
    bool OwnObject(const char* section, const char* key, const std::string& name, uint32_t& out)
    {
        const auto found = m_Objects.find(name);
        if (found == m_Objects.end())
            return m_Text.Fail(section, key, "\"" + name + "\" names no object of the close-up");
        out = found->second;
        return true;
    }
    // level:NAME, an object of a level of the game.
    bool LevelObject(const char* section, const char* key, const std::string& word, uint32_t& level, uint32_t& object)
    {
        // Split at the first colon: "2:lamp" is object "lamp" of level 2, and a later colon would
        // belong to the name. The missing colon is tested first, since substr would otherwise take
        // the whole word as the level number, and the range is tested before levels is indexed.
        const size_t colon = word.find(':');
        int64_t n = 0;
        const std::vector<SLevelNames>& levels = *m_Context.m_pLevels;
        if (colon == std::string::npos || !ParseWholeInt(word.substr(0, colon), n) || n < 0 ||
            n >= int64_t(levels.size()))
            return m_Text.Fail(section, key,
                               "\"" + word + "\" is not level:object with a level of the game (0 to " +
                                   std::to_string(int64_t(levels.size()) - 1) + ")");
        // A level whose description could not be read has no names here, so a reference to one of
        // its objects is reported as unknown.
        const std::vector<std::string>& names = levels[size_t(n)].m_Objects;
        const std::string name = word.substr(colon + 1);
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            return m_Text.Fail(section, key, "\"" + name + "\" names no object of level " + std::to_string(n));
        level = uint32_t(n);
        object = uint32_t(found - names.begin());
        return true;
    }
    // An action's entries: object references (an own object, or level:object) or, for the level state,
    // level:step pairs.
    void Action(const char* section, const char* key, bool levelState, std::vector<uint32_t>& out)
    {
        // An absent key leaves the list empty, which is written as a count of 0.
        std::string value;
        if (!m_Text.String(section, key, value, false))
            return;
        const std::vector<std::string> words = SplitWords(value);
        // The count is written as one byte, so a longer list is refused whole rather than cut.
        if (words.size() > 255)
        {
            m_Text.Fail(section, key, "an action holds at most 255 entries");
            return;
        }
        // A bad word is reported and left out, and the words after it are still checked.
        for (const std::string& word : words)
        {
            uint32_t level = 0, index = 0;
            if (levelState)
            {
                const size_t colon = word.find(':');
                int64_t l = 0, step = 0;
                const std::vector<SLevelNames>& levels = *m_Context.m_pLevels;
                // The order matters: l is known to be within levels before levels[l] is read for
                // its step count. The limits of 255 keep each half within one byte. A level with 0
                // steps accepts no step.
                if (colon == std::string::npos || !ParseWholeInt(word.substr(0, colon), l) ||
                    !ParseWholeInt(word.substr(colon + 1), step) || l < 0 || l >= int64_t(levels.size()) || l > 255 ||
                    step < 0 || step >= int64_t(levels[size_t(l)].m_dwSteps) || step > 255)
                    m_Text.Fail(section, key, "\"" + word + "\" is not level:step of a step of the game");
                else
                    out.push_back(uint32_t(l) << 8 | uint32_t(step));
                continue;
            }
            // The colon alone decides: a plain word is looked up in the close-up, a word with a
            // colon in a level. An own object whose name holds a colon could therefore not be
            // named here.
            const bool own = word.find(':') == std::string::npos;
            if (own ? !OwnObject(section, key, word, index) : !LevelObject(section, key, word, level, index))
                continue;
            // An own object carries the close-up's number where a level object carries its level.
            // Scene numbers stop at 127 because bit 15 of the entry tells the two apart.
            const uint32_t scene = own ? m_Context.m_dwCloseUp : level;
            if (index > 255 || scene > 127)
            {
                m_Text.Fail(section, key, "\"" + word + "\": an entry names objects 0 to 255 of scenes 0 to 127");
                continue;
            }
            // Object 4 of close-up 3 gives 0x8000 | 0x0300 | 4 = 0x8304; object 4 of level 3 gives
            // 0x0304.
            out.push_back((own ? 0x8000u : 0u) | scene << 8 | index);
        }
    }
    void Actions(const char* section, const std::string& prefix, SCloseUpActionsDesc& out)
    {
        for (uint32_t a = 0; a < 5; ++a)
            Action(section, (prefix + kActionKeys[a]).c_str(), a == 0, out[a]);
    }

    STooltipZoneDesc ReadZone(uint32_t z, bool items)
    {
        const std::string section = "ZONE_" + std::to_string(z);
        // Points into section, which must stay alive and unchanged while s is used.
        const char* s = section.c_str();
        m_Text.Declare(s, {});
        STooltipZoneDesc zone;
        std::string word;
        uint32_t object = 0, level = 0, levelObject = 0;
        // A missing OBJECT and NONE both leave 0xFFFF, and the checks on the object's record are
        // then skipped.
        if (Word(s, "OBJECT", word) && word != "NONE" && OwnObject(s, "OBJECT", word, object))
        {
            zone.m_wObject = uint16_t(object);
            const SSceneObject& record = m_Scene.m_Objects[object].m_Record;
            if (items && record.m_dwKind != kZoneKind)
                m_Text.Fail(s, "OBJECT", "\"" + word + "\": an item close-up takes items on objects of KIND 2 only");
            if (!items && (record.m_dwFlags & SCENE_OBJECT_VISIBLE))
                m_Text.Fail(s, "OBJECT",
                            "\"" + word + "\": a collecting close-up's zone starts hidden (the find shows it)");
        }
        // NONE has no special meaning for this key: it holds no colon, so LevelObject reports it.
        // Leaving the key out is what keeps 0xFFFF.
        if (Word(s, "LEVEL_OBJECT", word) && LevelObject(s, "LEVEL_OBJECT", word, level, levelObject))
        {
            zone.m_wLevel = uint16_t(level);
            zone.m_wLevelObject = uint16_t(levelObject);
            // Only a collection object's find reaches the close-ups.
            if (!items && (*m_Context.m_pLevels)[level].m_Kinds[levelObject] != kCollectionKind)
                m_Text.Fail(s, "LEVEL_OBJECT", "\"" + word + "\" is no collection object (KIND 2)");
        }
        // The keys below belong to item close-ups; a collecting zone ends here with its own text.
        if (!items)
        {
            Text(s, "TEXT", zone.m_nText);
            return zone;
        }
        std::string value;
        if (m_Text.String(s, "ITEMS", value, false))
        {
            const std::vector<std::string> words = SplitWords(value);
            // The item count is written in 16 bits. Reading goes on after the report, but the
            // added error makes ReadCloseUpDesc return false.
            if (words.size() > 65535)
                m_Text.Fail(s, "ITEMS", "a zone takes at most 65535 items");
            for (const std::string& w : words)
                if (LevelObject(s, "ITEMS", w, level, levelObject))
                {
                    // The level object is picked up for this close-up only when it links to it.
                    if ((*m_Context.m_pLevels)[level].m_Links[levelObject] != m_Context.m_dwCloseUp + 1)
                        m_Text.Fail(s, "ITEMS",
                                    "\"" + w + "\" does not link to this close-up (its CLOSE_UP is not " +
                                        std::to_string(m_Context.m_dwCloseUp + 1) + ")");
                    // Level in the upper half, object in the lower: object 7 of level 2 is
                    // 0x00020007.
                    zone.m_Items.push_back(level << 16 | levelObject);
                }
        }
        // Starts from the field's default of 1, so a zone without USES can be used once; an
        // explicit 0 is accepted.
        int64_t uses = zone.m_wUses;
        if (m_Text.Int(s, "USES", 0, 65535, uses, false))
            zone.m_wUses = uint16_t(uses);
        Text(s, "USE_TEXT", zone.m_nUseText);
        Sound(s, "USE_SOUND", zone.m_wUseSound);
        Text(s, "WRONG_TEXT", zone.m_nWrongText);
        Sound(s, "WRONG_SOUND", zone.m_wWrongSound);
        Text(s, "USED_UP_TEXT", zone.m_nUsedUpText);
        return zone;
    }

    SCloseUpGroupDesc ReadGroup(uint32_t g, uint32_t zones)
    {
        const std::string section = "GROUP_" + std::to_string(g);
        const char* s = section.c_str();
        m_Text.Declare(s, {});
        SCloseUpGroupDesc group;
        std::vector<int64_t> indices;
        if (m_Text.Ints(s, "ZONES", 0, 65535, indices))
            for (int64_t i : indices)
            {
                // Valid numbers run from 0 to zones - 1, so with no zones every number is refused.
                // The signed casts keep the message's upper bound at -1 in that case instead of
                // wrapping.
                if (i >= int64_t(zones))
                    m_Text.Fail(s, "ZONES",
                                std::to_string(i) + " is no zone of the close-up (0 to " +
                                    std::to_string(int64_t(zones) - 1) + ")");
                else
                    group.m_Zones.push_back(uint16_t(i));
            }
        Text(s, "TEXT", group.m_nText);
        Sound(s, "SOUND", group.m_wSound);
        // The prefix is empty, so a group's section uses the bare action keys.
        Actions(s, "", group.m_Actions);
        return group;
    }

    CSampleText& m_Text;
    const SSceneDesc& m_Scene;
    const SCloseUpContext& m_Context;
    uint32_t m_dwKind;
    // Object name to its index in m_Scene.m_Objects, filled once by the constructor.
    std::map<std::string, uint32_t> m_Objects;
};

// Writes all five lists, each as a count byte and 16-bit entries, so a set without actions still
// takes five zero bytes. The casts lose nothing for lists built by Action, which limits both the
// count and the entry's parts.
void WriteActions(CBinaryWriter& w, const SCloseUpActionsDesc& actions)
{
    for (const std::vector<uint32_t>& entries : actions)
    {
        w.U8(uint8_t(entries.size()));
        for (uint32_t e : entries)
            w.U16(uint16_t(e));
    }
}

// The words a close-up's kind may have in the sample's list; the value chosen decides which keys
// are read and which body layout is written.
const std::vector<CSampleText::SWord> kCloseUpKindWords = {
    {"FIND_ALL", SCENE_KIND_CLOSE_UP_FIND_ALL},
    {"USE_ITEMS", SCENE_KIND_CLOSE_UP_USE_ITEMS},
};

// Each level's object names, kinds, links and step count, read from its description; what it cannot give is
// reported by the levels step.
std::vector<SLevelNames> ReadLevelNames(CDataKit& kit, const std::vector<SSampleLevel>& levels)
{
    std::vector<SLevelNames> out;
    for (const SSampleLevel& level : levels)
    {
        SLevelNames names;
        std::string text;
        if (ReadHostFile(kit.SamplePath(level.m_File), text))
        {
            // This text is local to the loop, so problems found in a level here are dropped with
            // it and do not fail the close-ups.
            CSampleText t(text, level.m_File);
            SSceneDesc scene;
            ReadSceneDesc(t, scene);
            // The three lists grow together, so one object index is good for name, kind and link.
            for (const SObjectDesc& o : scene.m_Objects)
            {
                names.m_Objects.push_back(o.m_Name);
                names.m_Kinds.push_back(o.m_Record.m_dwKind);
                names.m_Links.push_back(o.m_Record.m_wCloseUpLink);
            }
            int64_t steps = 0;
            if (t.Int("LEVEL", "STEPS", 0, UINT32_MAX, steps))
                names.m_dwSteps = uint32_t(steps);
        }
        // Added even when the file could not be read: the position in the result is the level
        // number, and skipping one would shift the levels after it.
        out.push_back(std::move(names));
    }
    return out;
}
} // namespace

bool ReadCloseUpDesc(CSampleText& text, const SSceneDesc& scene, const SCloseUpContext& context, uint32_t kind,
                     SCloseUpDesc& out)
{
    // The text may already hold errors from the scene part; comparing counts makes the result
    // depend on this part alone.
    const size_t before = text.Errors().size();
    SCloseUpDesc closeUp;
    CCloseUpReader(text, scene, context, kind).Read(closeUp);
    // out is replaced even on failure, then holding whatever could be read, so the return value
    // must be checked before it is used.
    out = std::move(closeUp);
    return text.Errors().size() == before;
}

// The order and width of the writes are the file format. The kind itself is not written, so a
// reader has to know it to choose between the two endings. A collecting close-up without zones,
// texts or actions takes 15 bytes for the common part and 11 for its completion; each zone adds
// 10.
std::vector<uint8_t> CloseUpBodyBytes(const SCloseUpDesc& c)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U8(c.m_bHidden);
    w.U32(c.m_dwState);
    w.F32(c.m_fPanelX);
    w.U32(uint32_t(c.m_Zones.size()));
    w.U16(c.m_wClickSound);
    // The part common to both kinds is written for all zones first; the kind's own fields follow
    // in a second pass over the same zones, so a zone's data is not contiguous.
    for (const STooltipZoneDesc& z : c.m_Zones)
    {
        w.U16(z.m_wObject);
        w.U16(z.m_wLevel);
        w.U16(z.m_wLevelObject);
    }
    if (c.m_dwKind == SCENE_KIND_CLOSE_UP_USE_ITEMS)
    {
        for (const STooltipZoneDesc& z : c.m_Zones)
        {
            w.U16(uint16_t(z.m_Items.size()));
            for (uint32_t item : z.m_Items)
                w.U32(item);
            w.U16(z.m_wUses);
            w.I32(z.m_nUseText);
            w.U16(z.m_wUseSound);
            w.I32(z.m_nWrongText);
            w.U16(z.m_wWrongSound);
            w.I32(z.m_nUsedUpText);
        }
        w.U32(uint32_t(c.m_Groups.size()));
        for (const SCloseUpGroupDesc& g : c.m_Groups)
        {
            w.U16(uint16_t(g.m_Zones.size()));
            for (uint16_t z : g.m_Zones)
                w.U16(z);
            w.I32(g.m_nText);
            WriteActions(w, g.m_Actions);
            w.U16(g.m_wSound);
        }
    }
    else
    {
        for (const STooltipZoneDesc& z : c.m_Zones)
            w.I32(z.m_nText);
        w.I32(c.m_nCompletionText);
        WriteActions(w, c.m_Completion);
        w.U16(c.m_wCompletionSound);
    }
    return sink.m_Bytes;
}

std::string CloseUpRawName(uint32_t closeUp)
{
    return RawEntryName(SceneFileName("", "tooltip", closeUp, ".raw"));
}

std::string CloseUpDisplayModelName(const std::string& applicationName, uint32_t closeUp)
{
    return SceneFileName(applicationName, "tooltip", closeUp, ".obj.3dx");
}

std::string CloseUpCollisionModelName(const std::string& applicationName, uint32_t closeUp)
{
    return SceneFileName(applicationName, "tooltip", closeUp, ".col.3dx");
}

std::string CloseUpTextureFolder(uint32_t closeUp)
{
    return "closeups/closeup_" + std::to_string(closeUp);
}

bool ReadSampleCloseUps(CDataKit& kit, std::vector<SSampleCloseUp>& closeUps)
{
    return ReadSampleScenes(kit, "CLOSE_UPS", "CLOSE_UP", 255, kCloseUpKindWords, closeUps);
}

bool BuildCloseUps(CDataKit& kit)
{
    const std::vector<SSampleCloseUp>* closeUps = kit.SampleCloseUps();
    const std::vector<SSampleLevel>* levels = kit.SampleLevels();
    const SSampleStrings* strings = kit.SampleStrings();
    const SSampleSounds* sounds = kit.SampleSounds();
    // Their problems are reported where they are read.
    if (!closeUps || !levels || !strings || !sounds)
        return false;
    // These tables must outlive the loop, because each context holds pointers to them. Level names
    // are read once and shared by all close-ups.
    const std::vector<std::string> soundNames = SoundNames(*sounds);
    const std::vector<SLevelNames> levelNames = ReadLevelNames(kit, *levels);

    bool ok = true;
    const std::string app = kit.ApplicationName();
    for (uint32_t n = 0; n < closeUps->size(); ++n)
    {
        const SSampleCloseUp& entry = (*closeUps)[n];
        // n, the position in the list, is the close-up's number everywhere: in the file names, in
        // the entries for own objects and, plus 1, in the links of level objects.
        const SCloseUpContext context{n, &strings->m_Names, &soundNames, &levelNames};
        const SSceneFileNames names{CloseUpRawName(n), CloseUpTextureFolder(n), CloseUpDisplayModelName(app, n),
                                    CloseUpCollisionModelName(app, n), true};
        // The call stands before && ok so that it still runs after an earlier close-up failed; the
        // other order would skip the rest and their reports.
        ok = BuildSceneFiles(kit, entry.m_File, names,
                             [&](CSampleText& t, SSceneDesc& scene, std::vector<uint8_t>& body) {
                                 SCloseUpDesc closeUp;
                                 // On failure body is left as it came, and the problems are
                                 // already in t.
                                 if (ReadCloseUpDesc(t, scene, context, entry.m_dwKind, closeUp))
                                     body = CloseUpBodyBytes(closeUp);
                             },
                             {"CLOSE_UP", "ZONE_*", "GROUP_*"}) &&
             ok;
    }
    return ok;
}
