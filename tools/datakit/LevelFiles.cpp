/*
 * Turns the text descriptions of the game's levels into raw level files with their pictures and
 * models. ReadSampleLevel parses the scene, then CLevelReader resolves names to indices, checks
 * ranges and fills an SLevelDesc; problems collect in the shared CSampleText instead of stopping
 * the read. BuildLevels then has the pictures drawn, derives the occluder masks from them and
 * joins the scene body with the bytes of LevelBodyBytes. The reader also writes the step count and
 * mask indices into the scene, so the scene may be serialised only after the level part was read.
 * Reader and writers share the entry form tables.
 */
#include "tools/datakit/LevelFiles.h"

#include "base/BinaryIO.h"
#include "engine/3d/SceneBase.h"
#include "tools/datakit/CloseUpFiles.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/MiniGameFiles.h"
#include "tools/datakit/SampleStrings.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"
#include "tools/datakit/SoundFiles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace
{
// The position of a name is the number of its list, and the name itself ends the section's name:
// STEP_0_HIDDEN fills m_Lists[1] of step 0. Reordering the names would renumber the lists in the
// files.
const char* const kListNames[4] = {"EXTRA", "HIDDEN", "COLLECTION", "BONUS"};
// How many toolbar entries a step shows at once unless it says.
constexpr uint32_t kDefaultRevealLimit = 10;

// The forms of action entries.
enum class EEntry
{
    // Level 127 with object 255 packs to 0x7FFF, the largest value that still has bit 15 clear;
    // hence the lower level limit for this form in Action.
    ObjectReference, // 16-bit: level number << 8 | object index (bit 15 clear: a level)
    // Uses the full 16 bits, so levels go up to 255: level 200 with object 3 is 200 * 256 + 3 =
    // 51203.
    ObjectPair,      // 16-bit level pair: level number << 8 | object index
    // Packs like ObjectPair, but the low byte is a step, given in the text as a number and checked
    // by StepNumber instead of being looked up as an object name.
    StepPair,        // 16-bit level pair: level number << 8 | step index
    CloseUpNumber,   // 8-bit
    // Close-up 2 with object 7 packs to 2 * 65536 + 7 = 131079. The level's number is not part of
    // this entry.
    CloseUpLink,     // 32-bit: close-up number << 16 | object index of the level
};

// Gives the width of one entry in the file, by which WriteAction picks its write call. The default
// covers the three 16-bit forms, so a new form of another width needs its own case here.
uint32_t EntryBytes(EEntry form)
{
    switch (form)
    {
    case EEntry::CloseUpNumber:
        return 1;
    case EEntry::CloseUpLink:
        return 4;
    default:
        return 2;
    }
}

// The entry forms of the action slots, in file order.
constexpr EEntry kEnterForms[6] = {EEntry::ObjectReference, EEntry::ObjectReference, EEntry::ObjectReference,
                                   EEntry::ObjectReference, EEntry::CloseUpNumber,   EEntry::CloseUpNumber};
// Runs parallel to kEnterForms and m_EnterActions: index k is the key, its form and its slot. The
// slots are written one after the other without a tag, so reordering one table alone would put
// entries into another slot's place.
const char* const kEnterKeys[6] = {"ENTER_SHOW_OBJECTS", "ENTER_HIDE_OBJECTS",  "ENTER_DISABLE_ITEMS",
                                   "ENTER_ENABLE_ITEMS", "ENTER_HIDE_TOOLTIPS", "ENTER_SHOW_TOOLTIPS"};
constexpr EEntry kResetForms[7] = {EEntry::CloseUpNumber,   EEntry::CloseUpNumber,   EEntry::StepPair,
                                   EEntry::ObjectReference, EEntry::ObjectReference, EEntry::ObjectReference,
                                   EEntry::ObjectReference};
// Goes with kResetForms index by index. The order differs from the enter tables: the close-up
// numbers come first here and last there, so an index cannot be carried over from one set to the
// other.
const char* const kResetKeys[7] = {"RESET_HIDE_TOOLTIPS", "RESET_SHOW_TOOLTIPS", "RESET_SET_LEVEL_STATE",
                                   "RESET_SHOW_OBJECTS",  "RESET_HIDE_OBJECTS",  "RESET_DISABLE_ITEMS",
                                   "RESET_ENABLE_ITEMS"};
// Slot 0 takes 32-bit close-up:object links and the last slot takes steps, with four slots of
// object names between them. ReadBranch and WriteBranch both look the form up here, so the checked
// range and the written width agree.
constexpr EEntry kBranchForms[6] = {EEntry::CloseUpLink,     EEntry::ObjectReference, EEntry::ObjectReference,
                                    EEntry::ObjectReference, EEntry::ObjectReference, EEntry::StepPair};
// These are only the ends of the keys: ReadAnswer supplies RIGHT_ or WRONG_, so slot 0 of a
// correct answer is read from RIGHT_START_OBJECT.
const char* const kBranchActionKeys[6] = {"START_OBJECT",  "SHOW_OBJECTS", "HIDE_OBJECTS",
                                          "DISABLE_ITEMS", "ENABLE_ITEMS", "SET_LEVEL_STATE"};
// The keys of a branch besides its actions.
const char* const kBranchKeys[4] = {"TEXT", "NEXT_STEP", "NEXT_LEVEL", "SOUND"};

// Reads one level's description part; every problem goes to the text.
class CLevelReader
{
  public:
    // Keeps references to the text, the scene and the context, so they must outlive the reader;
    // ReadLevelDesc uses it as a temporary within one statement. The scene must already have its
    // objects, since the name map is built here and not updated later.
    CLevelReader(CSampleText& text, SSceneDesc& scene, const SLevelContext& context)
        : m_Text(text), m_Scene(scene), m_Context(context)
    {
        // emplace keeps the first entry of a key, so if two objects share a name, references to it
        // resolve to the lower index.
        for (uint32_t i = 0; i < scene.m_Objects.size(); ++i)
            m_Objects.emplace(scene.m_Objects[i].m_Name, i);
    }

    // The order matters. ReadLevel sets the step count and the doors that the later parts check
    // against, and the mini-game readers go through the same STEP_n sections a second time for
    // their own keys, after ReadStep has taken the common ones.
    void Read(SLevelDesc& out)
    {
        // The value is set at the end of this method, so one given in the text would be
        // overwritten. It is reported rather than silently dropped.
        if (m_Text.Has("SCENE", "VALUE"))
            m_Text.Fail("SCENE", "VALUE", "a level's scene value is its step count, [LEVEL] STEPS");
        out.m_dwKind = m_Context.m_dwKind;
        ReadLevel(out);
        // This also numbers the occluders' masks. For the mini-game kinds out.m_Objects stays
        // empty, as their body carries no per-object tables.
        if (HiddenObjects())
            ReadObjects(out);
        // A step is added even when it has problems, so the index in m_Steps keeps matching the
        // number in the section's name.
        for (uint32_t i = 0; i < m_dwSteps; ++i)
        {
            SLevelStepDesc step;
            ReadStep(i, out, step);
            out.m_Steps.push_back(std::move(step));
        }
        if (m_Context.m_dwKind == SCENE_KIND_LEVEL_MATCH3)
            ReadMatch3(out);
        else if (m_Context.m_dwKind == SCENE_KIND_LEVEL_SLIDING)
            ReadSliding(out);
        else if (m_Context.m_dwKind == SCENE_KIND_LEVEL_JIGSAW)
            ReadJigsaw(out);
        else if (m_Context.m_dwKind == SCENE_KIND_LEVEL_SHOOT)
            ReadShoot(out);
        // The scene body is serialised from m_Scene later on, so the count has to be in place
        // before BuildLevels calls SceneBodyBytes.
        m_Scene.m_dwValue = uint32_t(out.m_Steps.size());
    }

  private:
    bool HiddenObjects() const
    {
        return m_Context.m_dwKind == SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
    }
    // A number of minimum to maximum into a field of its own width; a missing key keeps out.
    template <class T>
    void Count(const char* s, const char* key, int64_t minimum, int64_t maximum, T& out, bool required)
    {
        // The current value of out is the starting value, and the cast happens only once Int has
        // accepted the number. The cast itself checks nothing, so the caller's limits must fit T,
        // such as 0 to 255 for a uint8_t.
        int64_t v = int64_t(out);
        if (m_Text.Int(s, key, minimum, maximum, v, required))
            out = T(v);
    }
    void Flag(const char* section, const char* key, uint8_t& out)
    {
        Count(section, key, 0, 1, out, false);
    }
    void Byte(const char* section, const char* key, uint8_t& out)
    {
        Count(section, key, 0, 255, out, false);
    }
    // One word of a key: out stays when the key is absent.
    bool Word(const char* section, const char* key, std::string& out)
    {
        // An absent key is no error here and gives false. A value of no word or of several words
        // is reported and gives false as well, so callers can take false to mean that the default
        // stays.
        std::string value;
        if (!m_Text.String(section, key, value, false))
            return false;
        const std::vector<std::string> words = SplitWords(value);
        if (words.size() != 1)
            return m_Text.Fail(section, key, "needs one word");
        out = words[0];
        return true;
    }
    // A game text by its name, or NONE.
    void Text(const char* section, const char* key, int32_t& out)
    {
        // The stored number is the name's position in the game's string table, so the third name
        // gives 2. Inserting a string therefore shifts the numbers, and the levels must be built
        // again with the table. An unknown name is reported and leaves out as it was.
        std::string name;
        if (!Word(section, key, name))
            return;
        if (name == "NONE")
        {
            out = -1;
            return;
        }
        const std::vector<std::string>& names = *m_Context.m_pTextNames;
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            m_Text.Fail(section, key, "\"" + name + "\" names no string of the game table");
        else
            out = int32_t(found - names.begin());
    }
    // Reads a pair of keys into the one description WriteText stores: the prefix INTRO gives
    // INTRO_TEXT and INTRO_REPEAT. The underscore is added here, so the prefix comes without it.
    void TextGroup(const char* section, const std::string& prefix, SLevelTextDesc& out)
    {
        Text(section, (prefix + "_TEXT").c_str(), out.m_nText);
        Flag(section, (prefix + "_REPEAT").c_str(), out.m_bRepeat);
    }
    // A sound by its sound-list section, or NONE.
    bool SoundName(const char* section, const char* key, const std::string& name, uint16_t& out)
    {
        // NONE becomes kNoSound and not -1 as for the texts, because sound numbers are unsigned.
        // The name comes in as an argument so that DOOR_SOUNDS can resolve several names of a
        // single key.
        if (name == "NONE")
        {
            out = kNoSound;
            return true;
        }
        const std::vector<std::string>& names = *m_Context.m_pSoundNames;
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            return m_Text.Fail(section, key, "\"" + name + "\" is no sound of the sound list");
        out = uint16_t(found - names.begin());
        return true;
    }
    void Sound(const char* section, const char* key, uint16_t& out)
    {
        std::string name;
        if (Word(section, key, name))
            SoundName(section, key, name, out);
    }
    // out is written only on success. Callers that go on to use it as an index into the scene's
    // objects must therefore test the result first, as the door check in ReadLevel does.
    bool Object(const char* section, const char* key, const std::string& name, uint32_t& out)
    {
        const auto found = m_Objects.find(name);
        if (found == m_Objects.end())
            return m_Text.Fail(section, key, "\"" + name + "\" names no object of the level");
        out = found->second;
        return true;
    }
    // Object names, as object indices.
    void Objects(const char* section, const char* key, std::vector<uint32_t>& out, size_t most)
    {
        // Too many names are refused as a whole, while a single unknown name is reported and
        // skipped and the others stay. The limit of 65535 that the hidden-objects lists pass is
        // what the 16-bit count of WriteIndices can hold.
        std::string value;
        if (!m_Text.String(section, key, value, false))
            return;
        const std::vector<std::string> words = SplitWords(value);
        if (words.size() > most)
        {
            m_Text.Fail(section, key, "holds at most " + std::to_string(most) + " objects");
            return;
        }
        for (const std::string& word : words)
        {
            uint32_t object = 0;
            if (Object(section, key, word, object))
                out.push_back(object);
        }
    }
    // A step of this level.
    bool StepNumber(const char* section, const char* key, const std::string& word, uint32_t& out)
    {
        // Depends on m_dwSteps, so ReadLevel has to come first. With 5 steps the words 0 to 4
        // pass.
        int64_t step = 0;
        if (!ParseWholeInt(word, step) || step < 0 || step >= int64_t(m_dwSteps))
            return m_Text.Fail(section, key,
                               "\"" + word + "\" is not a step of the level (0 to " +
                                   std::to_string(int64_t(m_dwSteps) - 1) + ")");
        out = uint32_t(step);
        return true;
    }
    bool CloseUpNumber(const char* section, const char* key, const std::string& word, uint32_t& out)
    {
        // Counts from 0, unlike the CLOSE_UP link of an object, where 0 means none and the numbers
        // start at 1. With 3 close-ups this takes 0 to 2 and the link takes 1 to 3.
        int64_t number = 0;
        if (!ParseWholeInt(word, number) || number < 0 || number >= int64_t(m_Context.m_dwCloseUpCount))
            return m_Text.Fail(section, key,
                               "\"" + word + "\" is not a close-up of the game (it has " +
                                   std::to_string(m_Context.m_dwCloseUpCount) + ")");
        out = uint32_t(number);
        return true;
    }
    // An action's entries in their file form.
    void Action(const char* section, const char* key, EEntry form, std::vector<uint32_t>& out)
    {
        // Entries that do not resolve are reported and left out while the loop goes on, so one run
        // shows the problems of several words. The packed numbers are kept in 32 bits here;
        // WriteAction narrows them to the form's width.
        std::string value;
        if (!m_Text.String(section, key, value, false))
            return;
        const std::vector<std::string> words = SplitWords(value);
        // WriteAction stores the number of entries in a single byte.
        if (words.size() > 255)
        {
            m_Text.Fail(section, key, "an action holds at most 255 entries");
            return;
        }
        const uint32_t level = m_Context.m_dwLevel;
        for (const std::string& word : words)
        {
            uint32_t a = 0, b = 0;
            switch (form)
            {
            case EEntry::ObjectReference:
            case EEntry::ObjectPair:
                if (!Object(section, key, word, a))
                    continue;
                // Both parts must fit their bits, or the level would spill out of the 16-bit entry
                // or the object into the level's part. Object 5 of level 3 becomes 3 * 256 + 5 =
                // 773. In level 130 an ObjectReference is refused while an ObjectPair passes.
                if (a > 255 || level > (form == EEntry::ObjectReference ? 127u : 255u))
                {
                    m_Text.Fail(section, key,
                                "\"" + word + "\": an entry names objects 0 to 255 of levels 0 to " +
                                    (form == EEntry::ObjectReference ? "127" : "255"));
                    continue;
                }
                out.push_back(level << 8 | a);
                break;
            case EEntry::StepPair:
                if (!StepNumber(section, key, word, a))
                    continue;
                if (a > 255 || level > 255)
                {
                    m_Text.Fail(section, key, "\"" + word + "\": an entry names steps 0 to 255 of levels 0 to 255");
                    continue;
                }
                // The level's own number goes into the high byte, so the text can name only steps
                // of the level being read: step 2 of level 4 gives 4 * 256 + 2 = 1026.
                out.push_back(level << 8 | a);
                break;
            case EEntry::CloseUpNumber:
                if (CloseUpNumber(section, key, word, a))
                    out.push_back(a);
                break;
            case EEntry::CloseUpLink: {
                // close-up:object
                const size_t colon = word.find(':');
                if (colon == std::string::npos)
                {
                    m_Text.Fail(section, key, "\"" + word + "\" is not close-up:object");
                    continue;
                }
                // Both halves must resolve before an entry is added. The && stops at a wrong
                // close-up, so the object of that word is not checked in the same run.
                if (CloseUpNumber(section, key, word.substr(0, colon), a) &&
                    Object(section, key, word.substr(colon + 1), b))
                    out.push_back(a << 16 | b);
                break;
            }
            }
        }
    }
    // NONE, or a step of the level.
    void NextStep(const char* section, const char* key, int32_t& out)
    {
        // Stores -1 for NONE. A refused word leaves the caller's default in place, with the
        // problem noted in the text.
        std::string word;
        uint32_t step = 0;
        if (!Word(section, key, word))
            return;
        if (word == "NONE")
            out = -1;
        else if (StepNumber(section, key, word, step))
            out = int32_t(step);
    }
    // NONE, END (the end of the game: the level count), or a level.
    bool LevelWord(const char* section, const char* key, const std::string& word, int32_t& out, bool none)
    {
        // END is stored as the level count, one past the last index: in a game of 12 levels END
        // gives 12, and the numbers 0 to 11 pass. The doors call this with none false, because
        // their target is unsigned and a -1 would turn into a huge number.
        if (none && word == "NONE")
            out = -1;
        else if (word == "END")
            out = int32_t(m_Context.m_dwLevelCount);
        else
        {
            int64_t level = 0;
            if (!ParseWholeInt(word, level) || level < 0 || level >= int64_t(m_Context.m_dwLevelCount))
                return m_Text.Fail(section, key,
                                   "\"" + word + "\" is not " + (none ? "NONE, " : "") +
                                       "END or a level of the game (0 to " +
                                       std::to_string(int64_t(m_Context.m_dwLevelCount) - 1) + ")");
            out = int32_t(level);
        }
        return true;
    }
    void NextLevel(const char* section, const char* key, int32_t& out)
    {
        std::string word;
        if (Word(section, key, word))
            LevelWord(section, key, word, out, true);
    }
    // A list kind: the four lists, DOORS, QUIZ; for a next list also SAME and NONE.
    void ListKind(const char* section, const char* key, int32_t& out, bool next)
    {
        std::string word;
        if (!Word(section, key, word))
            return;
        // The index found here is the one m_Lists is addressed with. SAME and NONE are accepted
        // further down only with next set, so FIRST_LIST, which is read with next false, refuses
        // them.
        for (uint32_t k = 0; k < 4; ++k)
            if (word == kListNames[k])
            {
                out = int32_t(k);
                return;
            }
        if (word == "DOORS")
            out = kListKindDoors;
        else if (word == "QUIZ")
            out = kListKindQuiz;
        else if (next && word == "SAME")
            out = kListKindSame;
        else if (next && word == "NONE")
            out = -1;
        else
            m_Text.Fail(section, key,
                        "\"" + word + "\" is not EXTRA, HIDDEN, COLLECTION, BONUS, DOORS or QUIZ" +
                            (next ? std::string(", SAME or NONE") : std::string()));
    }
    // A number of seconds, kept in ticks.
    void Seconds(const char* section, const char* key, float& ticks)
    {
        // Time is kept at 30 ticks a second, so 2.5 seconds become 75 ticks. The default passed in
        // must be in ticks too, as in ReadMatch3, where 5 seconds are given as 5.0f * 30.0f.
        float seconds = ticks / 30.0f;
        if (!m_Text.Float(section, key, seconds, false))
            return;
        // The range is written as a negation so that a NaN, which fails both comparisons, is
        // refused as well.
        if (!(seconds >= 0.0f && seconds <= 3600.0f))
            m_Text.Fail(section, key, "must be 0 to 3600 seconds");
        else
            ticks = seconds * 30.0f;
    }
    // A short span of seconds, kept as seconds; a missing key keeps out.
    void ShortSeconds(const char* section, const char* key, float& out)
    {
        // Unlike Seconds this converts nothing and refuses 0. The field already holds the number
        // when the range test fails; it is the reported error that keeps the level from being
        // written.
        if (m_Text.Float(section, key, out, false) && !(out > 0.0f && out <= 60.0f))
            m_Text.Fail(section, key, "must be above 0 and at most 60 seconds");
    }

    void ReadLevel(SLevelDesc& out)
    {
        const char* s = "LEVEL";
        int64_t v = 0;
        // A refused STEPS leaves m_dwSteps at 0, so the step loops of the reader do not run.
        if (m_Text.Int(s, "STEPS", 1, 255, v))
            m_dwSteps = uint32_t(v);
        else
        {
            // The step sections are unread, so not reported again.
            m_Text.Declare("STEP_#", {"*"});
            m_Text.Declare("STEP_#_*", {"*"});
        }
        if (m_Text.Int(s, "INITIAL_STEP", 0, 255, v, false))
        {
            // The upper limit depends on STEPS, so it is tested apart from the fixed range of the
            // Int call: with 4 steps 0 to 3 pass and 4 is reported.
            if (v >= int64_t(m_dwSteps))
                m_Text.Fail(s, "INITIAL_STEP", "is not a step of the level");
            else
                out.m_dwInitialStep = uint32_t(v);
        }
        Flag(s, "SHAKE", out.m_bShake);
        int64_t doors = 0;
        m_Text.Int(s, "DOORS", 0, 255, doors, false);
        m_Text.Declare(s, {"DOOR_#_OBJECT", "DOOR_#_TARGET"});
        // Doors are stored by their number, and DOOR_SOUNDS of a step follows that order. A faulty
        // door is still added, so the number of doors stays the one stated and the steps' sound
        // lists are not reported on top of it.
        for (int64_t d = 0; d < doors; ++d)
        {
            const std::string prefix = "DOOR_" + std::to_string(d);
            SLevelDoorDesc door{0, 0};
            std::string word;
            // The order of the conditions is needed: the record is indexed only after Object has
            // delivered a valid index. A missing key or an unknown name ends the chain with its
            // own message.
            if (m_Text.String(s, (prefix + "_OBJECT").c_str(), word) &&
                Object(s, (prefix + "_OBJECT").c_str(), word, door.m_dwObject) &&
                m_Scene.m_Objects[door.m_dwObject].m_Record.m_dwKind != kObjectKindDoor)
                m_Text.Fail(s, (prefix + "_OBJECT").c_str(), "\"" + word + "\" is not a door (KIND 6)");
            int32_t target = 0;
            if (m_Text.String(s, (prefix + "_TARGET").c_str(), word) &&
                LevelWord(s, (prefix + "_TARGET").c_str(), word, target, false))
                door.m_dwTarget = uint32_t(target);
            out.m_Doors.push_back(door);
        }
    }

    void ReadObjects(SLevelDesc& out)
    {
        // One entry per scene object, in the same order. WriteHiddenObjectsStep writes these
        // entries without a count, so the size must stay equal to the number of objects in the
        // scene body.
        out.m_Objects.resize(m_Scene.m_Objects.size());
        uint32_t masks = 0;
        for (uint32_t i = 0; i < m_Scene.m_Objects.size(); ++i)
        {
            const std::string section = "OBJECT_" + std::to_string(i);
            const char* s = section.c_str();
            SLevelObjectDesc& o = out.m_Objects[i];
            Flag(s, "NO_BURST", o.m_bNoBurst);
            Flag(s, "MARKER", o.m_bMarker);
            Flag(s, "NOT_LISTED", o.m_bNotListed);
            Objects(s, "LINKED", o.m_Linked, 65535);
            Objects(s, "DEPENDANTS", o.m_Dependants, 65535);
            // The lists hold indices by now, so a self-reference shows as the object's own index
            // i.
            for (const auto& [key, list] : {std::pair{"LINKED", &o.m_Linked}, std::pair{"DEPENDANTS", &o.m_Dependants}})
                if (std::count(list->begin(), list->end(), i))
                    m_Text.Fail(s, key, "an object cannot name itself");
            // The occluders' masks follow in object order.
            SSceneObject& record = m_Scene.m_Objects[i].m_Record;
            // The link counts from 1, so a link equal to the number of close-ups is still valid,
            // and only a greater one is refused.
            if (record.m_wCloseUpLink > m_Context.m_dwCloseUpCount)
                m_Text.Fail(s, "CLOSE_UP",
                            std::to_string(record.m_wCloseUpLink) + " is no close-up of the game (1 to " +
                                std::to_string(m_Context.m_dwCloseUpCount) + ", 0 none)");
            // The number is assigned below. One from the text could contradict the order in which
            // BuildLevels collects the masks, and the object would then be paired with another's
            // mask.
            if (m_Text.Has(s, "MASK_INDEX"))
                m_Text.Fail(s, "MASK_INDEX", "datakit numbers the occluders' masks in a level");
            // Masks are numbered from 0 in object order, not by object index: with occluders at
            // objects 2 and 5 the numbers are 0 and 1. At most 255 are accepted, giving 0 to 254,
            // so that both the index here and the count in LevelBodyBytes fit a byte.
            if (record.m_dwKind == kObjectKindOccluder)
            {
                if (masks == 255)
                    m_Text.Fail(s, "KIND", "a level holds at most 255 occluders");
                record.m_nMaskIndex = uint8_t(masks++);
            }
        }
    }

    void ReadList(uint32_t step, uint32_t kind, SLevelListDesc& l)
    {
        // Step 2 and kind 3 give the section STEP_2_BONUS. The keys read below are optional, so a
        // list that the text leaves out keeps the defaults of its description.
        const std::string section = "STEP_" + std::to_string(step) + "_" + kListNames[kind];
        const char* s = section.c_str();
        m_Text.Declare(s, {});
        Byte(s, "BURST_SHAPE", l.m_nBurstShape);
        Byte(s, "MARKER_SHAPE", l.m_nMarkerShape);
        TextGroup(s, "START", l.m_Start);
        TextGroup(s, "END", l.m_End);
        Flag(s, "RANDOM_SUBSET", l.m_bRandomSubset);
        int64_t v = 0;
        if (m_Text.Int(s, "EXTRA_SECONDS", 0, 3600, v, false))
            l.m_nExtraSeconds = int32_t(v);
        Flag(s, "FLASHLIGHT", l.m_bFlashlight);
        Flag(s, "KIND_8", l.m_bKind8Member);
        NextStep(s, "NEXT_STEP", l.m_nNextStep);
        NextLevel(s, "NEXT_LEVEL", l.m_nNextLevel);
        ListKind(s, "NEXT_LIST", l.m_nNextList, true);
        Action(s, "END_HIDE_TOOLTIPS", EEntry::CloseUpNumber, l.m_EndHideTooltips);
        Action(s, "END_SHOW_TOOLTIPS", EEntry::CloseUpNumber, l.m_EndShowTooltips);
        Objects(s, "OBJECTS", l.m_Objects, 65535);
        Sound(s, "FIND_SOUND", l.m_wFindSound);
        Sound(s, "COMPLETE_SOUND", l.m_wCompleteSound);
    }

    void ReadBranch(const char* section, const std::string& prefix, SQuizBranchDesc& b)
    {
        // The prefix comes with its underscore, as RIGHT_ or WRONG_; TextGroup, in contrast, adds
        // the underscore itself.
        Text(section, (prefix + "TEXT").c_str(), b.m_nText);
        // The slot number k indexes three things at once: the stored actions, their keys and their
        // forms. The two tables must have an entry for each slot of m_Actions.
        for (size_t k = 0; k < b.m_Actions.size(); ++k)
            Action(section, (prefix + kBranchActionKeys[k]).c_str(), kBranchForms[k], b.m_Actions[k]);
        NextStep(section, (prefix + "NEXT_STEP").c_str(), b.m_nNextStep);
        NextLevel(section, (prefix + "NEXT_LEVEL").c_str(), b.m_nNextLevel);
        Sound(section, (prefix + "SOUND").c_str(), b.m_wSound);
    }

    void ReadAnswer(uint32_t step, uint32_t m, SQuizAnswerDesc& a)
    {
        const std::string section = "STEP_" + std::to_string(step) + "_ANSWER_" + std::to_string(m);
        const char* s = section.c_str();
        m_Text.Declare(s, {});
        // CheckStep later counts an answer as present by its label being 0 or above, which is why
        // an answer that does have keys must also have a label.
        if (m_Text.Keys(s).empty())
            return; // no such answer
        Text(s, "LABEL", a.m_nLabel);
        if (a.m_nLabel < 0)
            m_Text.Fail(s, "LABEL", "an answer needs its text");
        // Has to be read before the branches, since it decides which prefix is read and which one
        // is refused.
        Flag(s, "CORRECT", a.m_bCorrect);
        // Only one branch of an answer is ever taken: the right one of a correct answer, else the wrong one.
        const std::string used = a.m_bCorrect ? "RIGHT_" : "WRONG_";
        const std::string unused = a.m_bCorrect ? "WRONG_" : "RIGHT_";
        ReadBranch(s, used, a.m_bCorrect ? a.m_Right : a.m_Wrong);
        const std::vector<std::string> keys = m_Text.Keys(s);
        // Collects the ten keys of the branch that is not taken, four plain ones and six actions.
        // Naming them one by one gives a message that says why: WRONG_SOUND in a correct answer is
        // reported as a key such an answer does not take.
        std::vector<std::string> unusedKeys;
        for (const char* name : kBranchKeys)
            unusedKeys.push_back(unused + name);
        for (const char* name : kBranchActionKeys)
            unusedKeys.push_back(unused + name);
        for (const std::string& key : unusedKeys)
            if (std::count(keys.begin(), keys.end(), key))
            {
                m_Text.Fail(s, key.c_str(),
                            std::string("a ") + (a.m_bCorrect ? "correct" : "wrong") + " answer takes only " + used +
                                " keys");
                m_Text.Has(s, key.c_str()); // reported once
            }
    }

    void ReadStep(uint32_t index, const SLevelDesc& level, SLevelStepDesc& step)
    {
        // Reads what all level kinds share and returns before the hidden-objects keys for a
        // mini-game. The level passed in is not finished yet: its doors are read, but its list of
        // steps is still growing.
        const std::string section = "STEP_" + std::to_string(index);
        const char* s = section.c_str();
        m_Text.Declare(s, {});
        Flag(s, "MISCLICK_FREE", step.m_bMisclickFree);
        int64_t v = 0;
        if (m_Text.Int(s, "ZOOM_MODE", 0, UINT32_MAX, v, false))
            step.m_dwZoomMode = uint32_t(v);
        Flag(s, "HANDLES_DRAG", step.m_bHandlesDrag);
        Flag(s, "DRAG_INVERTED", step.m_bDragInverted);
        Flag(s, "HUD_HIDDEN", step.m_bHudHidden);
        Flag(s, "TOOLBAR_HIDDEN", step.m_bToolbarHidden);
        // As in Seconds, the negated comparison also refuses a NaN. The same holds for
        // TOOLBAR_SPEED below, which in addition must not be 0.
        if (m_Text.Float(s, "EXTRA_ZOOM", step.m_fExtraZoom, false) && !(step.m_fExtraZoom >= 0.0f))
            m_Text.Fail(s, "EXTRA_ZOOM", "must not be negative");
        if (m_Text.Float(s, "TOOLBAR_SPEED", step.m_fToolbarSpeed, false) && !(step.m_fToolbarSpeed > 0.0f))
            m_Text.Fail(s, "TOOLBAR_SPEED", "must be above 0");
        Flag(s, "START_EDGE_FLIPPED", step.m_bStartEdgeFlipped);
        Sound(s, "INTRO_SOUND", step.m_wIntroSound);
        TextGroup(s, "INTRO", step.m_Intro);
        std::string picture;
        uint32_t object = 0;
        // Object is called for its check only; the index is not used afterwards. What is stored is
        // the texture name built from the level's picture folder and the object's name.
        if (Word(s, "PICTURE", picture) && Object(s, "PICTURE", picture, object))
            step.m_Picture = SceneTextureName(m_Context.m_TextureFolder, picture);
        // WriteCommonStep gives the name a field of 260 characters, which leaves 259 beside the
        // ending zero.
        if (step.m_Picture.size() > 259)
            m_Text.Fail(s, "PICTURE", "the picture's name is longer than 259 characters");
        TextGroup(s, "ENTER", step.m_Enter);
        for (size_t k = 0; k < step.m_EnterActions.size(); ++k)
            Action(s, kEnterKeys[k], kEnterForms[k], step.m_EnterActions[k]);
        Text(s, "FINISH_TEXT", step.m_nFinishText);
        Sound(s, "STEP_SOUND", step.m_wStepSound);
        TextGroup(s, "LEAVE", step.m_Leave);
        for (size_t k = 0; k < step.m_ResetActions.size(); ++k)
            Action(s, kResetKeys[k], kResetForms[k], step.m_ResetActions[k]);
        for (int a = 0; a < 2; ++a)
        {
            const std::string prefix = "AMBIENT_" + std::to_string(a) + "_";
            SLevelAmbientDesc& ambient = step.m_Ambient[a];
            Sound(s, (prefix + "SOUND").c_str(), ambient.m_wSound);
            Seconds(s, (prefix + "MIN_DELAY").c_str(), ambient.m_fMinTicks);
            Seconds(s, (prefix + "MAX_DELAY").c_str(), ambient.m_fMaxTicks);
            Flag(s, (prefix + "ONCE").c_str(), ambient.m_bOnce);
            // Compared after both keys were read, so a step that gives just one of them is still
            // held against the default of the other.
            if (ambient.m_fMinTicks > ambient.m_fMaxTicks)
                m_Text.Fail(s, (prefix + "MAX_DELAY").c_str(), "must not be below the minimum");
        }
        // Filled before the key is looked at, so there is one sound per door even without
        // DOOR_SOUNDS. WriteCommonStep writes these without a count; the number of doors at the
        // start of the body is what tells their length.
        step.m_DoorSounds.assign(level.m_Doors.size(), kNoSound);
        std::string value;
        if (m_Text.String(s, "DOOR_SOUNDS", value, false))
        {
            const std::vector<std::string> words = SplitWords(value);
            if (words.size() != level.m_Doors.size())
                m_Text.Fail(s, "DOOR_SOUNDS", "needs one sound per door ([LEVEL] DOORS)");
            else
                for (size_t d = 0; d < words.size(); ++d)
                    SoundName(s, "DOOR_SOUNDS", words[d], step.m_DoorSounds[d]);
        }
        Flag(s, "DOOR_KIND_8", step.m_bDoorKind8);
        // A mini-game's own keys of the step are read with its section.
        if (!HiddenObjects())
            return;

        step.m_dwRevealLimit = kDefaultRevealLimit;
        if (m_Text.Int(s, "REVEAL_LIMIT", 1, 255, v, false))
            step.m_dwRevealLimit = uint32_t(v);
        if (m_Text.Int(s, "RANDOM_KEEP", 0, 65535, v, false))
            step.m_dwRandomKeep = uint32_t(v);
        int32_t first = -1;
        if (!m_Text.Has(s, "FIRST_LIST"))
            m_Text.Fail(s, "FIRST_LIST", "missing");
        ListKind(s, "FIRST_LIST", first, false);
        // first is still -1 when no valid kind was read. Without the max it would become
        // 0xFFFFFFFF in the unsigned field; the problem itself is already in the text.
        step.m_dwFirstList = uint32_t(std::max(first, 0));
        // These two use ObjectPair, not the ObjectReference of the enter actions, so they work in
        // levels up to 255. WriteHiddenObjectsStep must write them with the same form.
        Action(s, "ALWAYS_WANTED", EEntry::ObjectPair, step.m_AlwaysWanted);
        Action(s, "SCREEN_SPACE", EEntry::ObjectPair, step.m_ScreenSpace);
        NextStep(s, "WANTED_NEXT_STEP", step.m_nWantedNextStep);
        NextLevel(s, "WANTED_NEXT_LEVEL", step.m_nWantedNextLevel);
        ListKind(s, "WANTED_NEXT_LIST", step.m_nWantedNextList, true);
        TextGroup(s, "WANTED", step.m_WantedText);
        for (uint32_t k = 0; k < 4; ++k)
            ReadList(index, k, step.m_Lists[k]);
        Sound(s, "KIND_8_FIND_SOUND", step.m_wKind8FindSound);
        Byte(s, "KIND_8_MARKER_SHAPE", step.m_nKind8MarkerShape);
        Byte(s, "KIND_8_BURST_SHAPE", step.m_nKind8BurstShape);
        Text(s, "QUIZ_QUESTION", step.m_nQuizQuestion);
        if (m_Text.Int(s, "QUIZ_LAYOUT", 1, 2, v, false))
            step.m_dwQuizLayout = uint32_t(v);
        for (uint32_t m = 0; m < 4; ++m)
            ReadAnswer(index, m, step.m_Answers[m]);
        // Comes last because it compares the lists, the quiz and the doors with one another, and
        // these have to be complete by then.
        CheckStep(s, level, step);
    }

    // ---- The mini-games' parts ----

    // An object of the scene by its NAME (required).
    void SceneObject(const char* s, const char* key, uint32_t& out)
    {
        // A missing key is an error here, in contrast to Word. On failure out keeps its former
        // value, so whoever uses it as an index must check it against the number of objects, as
        // ReadJigsaw does for the board.
        std::string name;
        if (m_Text.String(s, key, name))
            Object(s, key, name, out);
    }
    // A picture datakit draws into the level's picture folder: its packer name into the step's field. The
    // same name twice must describe the same picture.
    void GamePicture(const char* s, const char* key, SMiniGamePictureDesc picture, char (&field)[260],
                     SLevelDesc& out, bool required = true)
    {
        // The picture is taken by value, so a caller can alter its own copy and use it for a
        // second picture, as ReadJigsaw does. If an optional key is absent, the field stays as it
        // was.
        std::string word;
        if (!m_Text.String(s, key, word, required))
            return;
        picture.m_Name = SceneTextureName(m_Context.m_TextureFolder, word);
        if (picture.m_Name.size() > 259)
        {
            m_Text.Fail(s, key, "the picture's name is longer than 259 characters");
            return;
        }
        std::copy(picture.m_Name.begin(), picture.m_Name.end(), field);
        field[picture.m_Name.size()] = 0;
        // The size of a tile picture follows from its grid, columns and rows times kMiniGameTile;
        // the other kinds bring their size in pixels.
        const bool tiles = picture.m_Kind == EMiniGamePicture::Tiles;
        const uint32_t width = tiles ? picture.m_dwColumns * kMiniGameTile : picture.m_dwWidth;
        const uint32_t height = tiles ? picture.m_dwRows * kMiniGameTile : picture.m_dwHeight;
        // A power of two has a single bit set, so size & (size - 1) is 0 for it: 256 & 255 is 0,
        // but 384 & 383 is 256. Zero would pass that test as well and is therefore asked for
        // separately.
        for (uint32_t size : {width, height})
            if (!size || (size & (size - 1)))
            {
                const std::string drawn = tiles ? std::to_string(picture.m_dwColumns) + " x " +
                                                      std::to_string(picture.m_dwRows) + " tiles of " +
                                                      std::to_string(kMiniGameTile)
                                                : std::to_string(width) + " x " + std::to_string(height);
                m_Text.Fail(s, key, drawn + " pixels are no power-of-two picture (the game takes only those)");
                return;
            }
        // Steps may share a picture. A second request with the same description is dropped, so the
        // picture stands in the list once; one that differs in size, grid, kind or colours is
        // reported, since one name cannot stand for two drawings.
        for (const SMiniGamePictureDesc& other : out.m_Pictures)
            if (other.m_Name == picture.m_Name)
            {
                if (other.m_dwColumns != picture.m_dwColumns || other.m_dwRows != picture.m_dwRows ||
                    other.m_bGems != picture.m_bGems || other.m_TileColors != picture.m_TileColors ||
                    other.m_Kind != picture.m_Kind || other.m_dwWidth != picture.m_dwWidth ||
                    other.m_dwHeight != picture.m_dwHeight)
                    m_Text.Fail(s, key, "\"" + word + "\" is another step's picture, drawn otherwise");
                return;
            }
        out.m_Pictures.push_back(std::move(picture));
    }

    void ReadMatch3(SLevelDesc& out)
    {
        // This section holds what the steps of the level share, the two objects and the place of
        // the text. The boards themselves come from the STEP_n sections.
        const char* level = "MATCH3";
        m_Text.Declare(level, {});
        SceneObject(level, "BACKGROUND", out.m_Match3.m_dwBackgroundObject);
        SceneObject(level, "BOARD", out.m_Match3.m_dwBoardObject);
        m_Text.Float(level, "TEXT_X", out.m_Match3.m_fAnchorX);
        m_Text.Float(level, "TEXT_Y", out.m_Match3.m_fAnchorY);
        for (uint32_t i = 0; i < m_dwSteps; ++i)
        {
            const std::string section = "STEP_" + std::to_string(i);
            const char* s = section.c_str();
            // Zeroed first, then given the defaults that are not 0. Fields with a meaning for 0,
            // such as the next step or a sound number, need -1 or kNoSound to say that there is
            // none.
            SMatch3Step step = {};
            step.m_nFirstKind = 0;
            step.m_dwHighlightColor = 0xFFFFFF80;
            // In ticks, because Seconds reads this key and converts from seconds; m_fPopupSeconds
            // below goes through ShortSeconds and stays in seconds.
            step.m_fHintDelay = 5.0f * 30.0f;
            step.m_nNextStep = step.m_nNextLevel = -1;
            step.m_nPointsPerGem = 10;
            step.m_fPopupSeconds = 1.0f;
            step.m_wMoveSound = step.m_wGoalSound = step.m_wMatchSound = kNoSound;
            Count(s, "PICTURE_COLUMNS", 1, 255, step.m_nPictureColumns, true);
            Count(s, "PICTURE_ROWS", 1, 255, step.m_nPictureRows, true);
            Count(s, "COLUMNS", 1, 255, step.m_nColumns, true);
            Count(s, "ROWS", 1, 255, step.m_nRows, true);
            Count(s, "KINDS", 1, 255, step.m_nKinds, true);
            Count(s, "FIRST_KIND", 0, 255, step.m_nFirstKind, false);
            // swap starts at 1, so a step that mentions no move lets the player swap. A step that
            // sets SWAP to 0 must allow LINE_SLIDE instead, or it is refused below.
            uint8_t line = 0, held = 0, swap = 1;
            Flag(s, "LINE_SLIDE", line);
            Flag(s, "HELD_TO_ONE", held);
            Flag(s, "SWAP", swap);
            step.m_nMoveFlags =
                uint8_t((line ? kMatch3LineSlide : 0) | (held ? kMatch3HeldToOne : 0) | (swap ? kMatch3Swap : 0));
            if (!line && !swap)
                m_Text.Fail(s, "SWAP", "the player needs a move: SWAP or LINE_SLIDE");
            m_Text.Color(s, "HIGHLIGHT_COLOR", step.m_dwHighlightColor, false);
            Flag(s, "DRAW_BOARD", step.m_bDrawBoard);
            Byte(s, "HINT_SHAPE", step.m_nHintShape);
            Seconds(s, "HINT_DELAY", step.m_fHintDelay);
            NextStep(s, "NEXT_STEP", step.m_nNextStep);
            NextLevel(s, "NEXT_LEVEL", step.m_nNextLevel);
            Count(s, "POINTS_PER_GEM", -1000000, 1000000, step.m_nPointsPerGem, false);
            Count(s, "GOAL", 0, 1000000000, step.m_nGoal, true);
            Count(s, "TUTORIAL_NUMBER", INT32_MIN, INT32_MAX, step.m_nTutorialNumber, false);
            ShortSeconds(s, "POPUP_SECONDS", step.m_fPopupSeconds);
            Sound(s, "MOVE_SOUND", step.m_wMoveSound);
            Sound(s, "GOAL_SOUND", step.m_wGoalSound);
            Sound(s, "MATCH_SOUND", step.m_wMatchSound);
            Count(s, "HINT_REWARD", 0, 65535, step.m_wHintReward, false);
            const uint32_t tiles = uint32_t(step.m_nPictureColumns) * step.m_nPictureRows;
            // A 4 x 2 picture has 8 tiles. FIRST_KIND 2 with KINDS 6 uses tiles 2 to 7 and fits;
            // KINDS 7 would need 9 tiles and is reported.
            if (uint32_t(step.m_nFirstKind) + step.m_nKinds > tiles)
                m_Text.Fail(s, "KINDS", "the gem kinds FIRST_KIND to FIRST_KIND + KINDS - 1 need as many tiles of "
                                        "the picture (it has " + std::to_string(tiles) + ")");
            // One direction of three cells is enough: a board of 3 x 1 passes, one of 2 x 2 does
            // not.
            if (step.m_nColumns < 3 && step.m_nRows < 3)
                m_Text.Fail(s, "COLUMNS", "no run of three can form on a board narrower and lower than three");
            // One colour per gem kind.
            static const uint32_t kGemColors[] = {0xFFE0403C, 0xFF3C8CE0, 0xFF48C050, 0xFFF0C838,
                                                  0xFFB050D8, 0xFFF08838, 0xFF40D0D0, 0xFFF0F0F0};
            SMiniGamePictureDesc picture;
            picture.m_dwColumns = step.m_nPictureColumns;
            picture.m_dwRows = step.m_nPictureRows;
            picture.m_bGems = true;
            picture.m_TileColors.assign(tiles, 0);
            // Tiles outside the kinds' range stay 0. The second condition keeps the writes inside
            // the vector when KINDS was too large, which is reported above but does not end the
            // step. With more than eight kinds the colours repeat, so the ninth has the colour of
            // the first.
            for (uint32_t k = 0; k < step.m_nKinds && step.m_nFirstKind + k < tiles; ++k)
                picture.m_TileColors[step.m_nFirstKind + k] = kGemColors[k % 8];
            GamePicture(s, "GEM_PICTURE", std::move(picture), step.m_szPicture, out);
            out.m_Match3Steps.push_back(step);
        }
    }

    // A layout of rows of letters ('.' empty): each letter a piece, anchored at its first cell (row by row).
    bool ReadLayoutRows(const char* s, const char* key, uint32_t columns, uint32_t rows,
                        std::vector<std::string>& out, bool required)
    {
        // Each word of the value is one row: with COLUMNS 4 and ROWS 2, "AA.. BB.." is a full
        // layout. A result of true means the grid has exactly the asked rows and columns, on which
        // ReadSliding relies when it indexes one grid with the position of another. An absent
        // optional key gives false without a report.
        std::string value;
        if (!m_Text.String(s, key, value, required))
            return false;
        out = SplitWords(value);
        if (out.size() != rows)
            return m_Text.Fail(s, key, "needs ROWS rows (" + std::to_string(rows) + ")");
        for (const std::string& row : out)
        {
            if (row.size() != columns)
                return m_Text.Fail(s, key, "\"" + row + "\": each row needs COLUMNS cells (" +
                                               std::to_string(columns) + ")");
            for (char c : row)
                if (c != '.' && c != 't' && !(c >= 'A' && c <= 'Z'))
                    return m_Text.Fail(s, key, "\"" + row + "\": cells are A to Z, '.' (or 't' in TARGETS)");
        }
        return true;
    }

    void ReadSliding(SLevelDesc& out)
    {
        const char* level = "SLIDING";
        m_Text.Declare(level, {});
        SceneObject(level, "BACKGROUND", out.m_Sliding.m_dwBackgroundObject);
        SceneObject(level, "BOARD", out.m_Sliding.m_dwBoardObject);
        const std::vector<CSampleText::SWord> exits = {{"UP", SLIDING_EXIT_UP},
                                                       {"DOWN", SLIDING_EXIT_DOWN},
                                                       {"LEFT", SLIDING_EXIT_LEFT},
                                                       {"RIGHT", SLIDING_EXIT_RIGHT}};
        // A flag for this reader's use beside the two move flags, so that one PIECE key takes all
        // three words. Its value must not overlap theirs; it is masked out before the moves are
        // stored.
        constexpr uint32_t kKey = 4;
        const std::vector<CSampleText::SWord> pieceWords = {
            {"ACROSS", kSlidingHorizontal}, {"DOWN", kSlidingVertical}, {"KEY", kKey}};
        for (uint32_t i = 0; i < m_dwSteps; ++i)
        {
            const std::string section = "STEP_" + std::to_string(i);
            const char* s = section.c_str();
            m_Text.Declare(s, {"PIECE_*"});
            SSlidingStep step;
            step.m_dwStartExit = SLIDING_EXIT_RIGHT;
            Count(s, "PICTURE_COLUMNS", 1, 64, step.m_wPictureColumns, true);
            Count(s, "PICTURE_ROWS", 1, 64, step.m_wPictureRows, true);
            Count(s, "COLUMNS", 1, 255, step.m_wColumns, true);
            Count(s, "ROWS", 1, 255, step.m_wRows, true);
            std::vector<std::string> start, easier, targets;
            const bool haveStart = ReadLayoutRows(s, "START", step.m_wColumns, step.m_wRows, start, true);
            const bool haveEasier = ReadLayoutRows(s, "EASIER", step.m_wColumns, step.m_wRows, easier, false);
            // After a failed read an empty grid of the right size takes its place, because layout
            // below looks up targets[r][c] for each cell.
            if (!ReadLayoutRows(s, "TARGETS", step.m_wColumns, step.m_wRows, targets, true))
                targets.assign(step.m_wRows, std::string(step.m_wColumns, '.'));
            m_Text.Choice(s, "START_EXIT", exits, step.m_dwStartExit, false);
            // Set between the two reads on purpose: the easier layout inherits the exit of the
            // start layout unless EASIER_EXIT names its own.
            step.m_dwEasierExit = step.m_dwStartExit;
            m_Text.Choice(s, "EASIER_EXIT", exits, step.m_dwEasierExit, false);
            NextStep(s, "NEXT_STEP", step.m_nNextStep);
            NextLevel(s, "NEXT_LEVEL", step.m_nNextLevel);
            Sound(s, "MOVE_SOUND", step.m_wMoveSound);
            Sound(s, "SOLVED_SOUND", step.m_wSolvedSound);
            Count(s, "HINT_REWARD", 0, 65535, step.m_wHintReward, false);
            // Without a start grid there are no pieces to derive anything from. The step is stored
            // all the same, so that m_SlidingSteps keeps one entry per step and the indices still
            // match.
            if (!haveStart)
            {
                out.m_SlidingSteps.push_back(std::move(step));
                continue;
            }
            // Also reached when EASIER was given but malformed. The start layout then serves as
            // both, and the later loops need no special case.
            if (!haveEasier)
                easier = start;

            // Each letter's piece: its cells from its anchor and its moves; its kind is the index of that
            // shape and those moves among the step's kinds.
            const uint32_t tiles = uint32_t(step.m_wPictureColumns) * step.m_wPictureRows;
            // Ordered maps, so the letters are walked alphabetically below and the kinds get the
            // same numbers on each run with the same text.
            std::map<char, std::vector<SSlidingOffset>> shapes;
            std::map<char, uint32_t> flags, kinds;
            // A piece's anchor: its letter's first cell, row by row.
            const auto anchorOf = [](const std::vector<std::string>& grid, char letter) {
                // Scans from the top row down, so the anchor is the leftmost cell of the piece's
                // topmost row. The fallback of 0, 0 cannot be told from a real anchor in the
                // corner, so the result has meaning only for a letter that is in the grid.
                for (size_t r = 0; r < grid.size(); ++r)
                    for (size_t c = 0; c < grid[r].size(); ++c)
                        if (grid[r][c] == letter)
                            return SSlidingOffset{int16_t(c), int16_t(r)};
                return SSlidingOffset{0, 0};
            };
            const auto shapeOf = [&](const std::vector<std::string>& grid, char letter) {
                std::vector<SSlidingOffset> shape;
                // Offsets count from the anchor. For the rows ".B" and "BB" the anchor is column
                // 1, row 0, and the shape is (0, 0), (-1, 1), (0, 1): columns can be negative,
                // rows cannot. Being relative, the shape stays the same wherever the piece stands.
                // A letter that is not in the grid gives an empty shape.
                const SSlidingOffset anchor = anchorOf(grid, letter);
                for (size_t r = 0; r < grid.size(); ++r)
                    for (size_t c = 0; c < grid[r].size(); ++c)
                        if (grid[r][c] == letter)
                            shape.push_back(
                                SSlidingOffset{int16_t(int(c) - anchor.m_nColumn), int16_t(int(r) - anchor.m_nRow)});
                return shape;
            };
            bool key = false;
            for (const std::vector<std::string>* grid : {&start, &easier})
                for (const std::string& row : *grid)
                    for (char letter : row)
                    {
                        // The first sighting of a letter settles it. START is walked first, so its
                        // shape is the reference, and a letter that is only in EASIER takes its
                        // shape from there. It also means that a PIECE key is read once, however
                        // many cells the piece has.
                        if (letter == '.' || shapes.count(letter))
                            continue;
                        shapes[letter] = shapeOf(*grid, letter);
                        uint32_t f = 0;
                        m_Text.Words(s, ("PIECE_" + std::string(1, letter)).c_str(), pieceWords, f, false);
                        flags[letter] = f;
                        key = key || (f & kKey);
                        // Letters map to tiles from A as 0, so piece F needs tile 5, and a picture
                        // of 4 x 1 tiles, 0 to 3, cannot show it.
                        if (uint32_t(letter - 'A') >= tiles)
                            m_Text.Fail(s, "PICTURE_COLUMNS",
                                        std::string("piece ") + letter + " needs tile " +
                                            std::to_string(letter - 'A') + " of the picture (it has " +
                                            std::to_string(tiles) + ")");
                    }
            for (const auto& [letter, shape] : shapes)
            {
                // Comparing the cells pairwise is enough, because shapeOf lists them row by row
                // for both shapes.
                const auto same = [&](const std::vector<SSlidingOffset>& a, const std::vector<SSlidingOffset>& b) {
                    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
                               return x.m_nColumn == y.m_nColumn && x.m_nRow == y.m_nRow;
                           });
                };
                for (const std::vector<std::string>* grid : {&start, &easier})
                {
                    // An empty shape means the letter does not occur in this layout, which is
                    // allowed. If it does occur, it must have the same cells around its anchor,
                    // since a piece has one kind for both layouts.
                    const std::vector<SSlidingOffset> other = shapeOf(*grid, letter);
                    if (!other.empty() && !same(other, shape))
                        m_Text.Fail(s, "EASIER", std::string("piece ") + letter + " has another shape in each layout");
                }
                const uint8_t moves = uint8_t(flags[letter] & (kSlidingHorizontal | kSlidingVertical));
                uint32_t k = 0;
                // Looks for a kind with the same cells and the same moves; k reaching the size
                // means there is none yet. Pieces A and B, both two cells wide and marked ACROSS,
                // share kind 0, while a C of the same shape marked DOWN becomes kind 1.
                while (k < step.m_Kinds.size() &&
                       !(same(step.m_Kinds[k].m_Shape, shape) && step.m_Kinds[k].m_nMoveFlags == moves))
                    ++k;
                if (k == step.m_Kinds.size())
                    step.m_Kinds.push_back(SSlidingKind{shape, moves});
                kinds[letter] = k;
            }
            if (!key)
                m_Text.Fail(s, "", "no piece is the KEY piece");
            // Builds one cell per board field, row by row, with empty fields included, so the
            // result has ROWS times COLUMNS entries. It uses the flags, kinds and targets and so
            // can be called only after the loops above have filled them.
            const auto layout = [&](const std::vector<std::string>& grid) {
                std::vector<SSlidingCell> cells;
                for (uint32_t r = 0; r < grid.size(); ++r)
                    for (uint32_t c = 0; c < grid[r].size(); ++c)
                    {
                        const char letter = grid[r][c];
                        SSlidingCell cell{-1, -1, kSlidingEmpty, kSlidingEmpty, kSlidingEmpty, 0};
                        if (letter != '.')
                        {
                            // Each cell of a piece carries the anchor of the whole piece, looked
                            // up again in the given grid, as the piece may stand elsewhere in the
                            // other layout. For piece C of kind 1 the three numbers after the
                            // anchor are 2, 1 and 3; the last is the letter's number plus one, so
                            // A has 1 there.
                            const SSlidingOffset anchor = anchorOf(grid, letter);
                            cell = SSlidingCell{
                                anchor.m_nColumn,           anchor.m_nRow,
                                uint16_t(letter - 'A'),     uint16_t(kinds[letter]),
                                uint16_t(letter - 'A' + 1), uint16_t((flags[letter] & kKey) ? kSlidingKeyPiece : 0)};
                        }
                        // The target mark belongs to the board field and not to the piece, so
                        // empty cells get it too. It is added with OR to leave the key piece's
                        // mark in place.
                        if (targets[r][c] == 't')
                            cell.m_wFlags |= kSlidingTarget;
                        cells.push_back(cell);
                    }
                return cells;
            };
            step.m_Start = layout(start);
            step.m_Easier = layout(easier);
            // The tiles the pieces show; each piece's its own colour, the key piece's red.
            static const uint32_t kBlockColors[] = {0xFF8C6A48, 0xFF5A7A9A, 0xFF6A8A4A, 0xFF9A8A5A,
                                                    0xFF7A5A8A, 0xFF4A8A8A, 0xFFA07850, 0xFF6A6A7A};
            step.m_TileMask.assign(tiles, 0);
            SMiniGamePictureDesc picture;
            picture.m_dwColumns = step.m_wPictureColumns;
            picture.m_dwRows = step.m_wPictureRows;
            picture.m_TileColors.assign(tiles, 0);
            for (const auto& [letter, f] : flags)
            {
                const uint32_t tile = uint32_t(letter - 'A');
                // Such a letter was reported above, but the step goes on; without the skip the two
                // vectors would be written past their end.
                if (tile >= tiles)
                    continue;
                step.m_TileMask[tile] = 1;
                picture.m_TileColors[tile] = (f & kKey) ? 0xFFD83C30 : kBlockColors[tile % 8];
            }
            GamePicture(s, "BLOCK_PICTURE", std::move(picture), step.m_szPicture, out);
            out.m_SlidingSteps.push_back(std::move(step));
        }
    }

    // Flags of a list of numbers below count (a column's, a row's): not 0 for each one named.
    void NumberFlags(const char* s, const char* key, uint32_t count, std::vector<uint8_t>& out)
    {
        // With count 5 the value "0 4" gives 1, 0, 0, 0, 1. A count of 0, as a refused COLUMNS or
        // ROWS leaves it, would make the upper limit -1, so the key is not read then. out has
        // count entries either way.
        out.assign(count, 0);
        std::vector<int64_t> numbers;
        if (!count || !m_Text.Ints(s, key, 0, int64_t(count) - 1, numbers, false))
            return;
        for (int64_t n : numbers)
            out[size_t(n)] = 1;
    }

    void ReadJigsaw(SLevelDesc& out)
    {
        const char* level = "JIGSAW";
        m_Text.Declare(level, {});
        SceneObject(level, "BACKGROUND", out.m_Jigsaw.m_dwBackgroundObject);
        SceneObject(level, "BOARD", out.m_Jigsaw.m_dwBoardObject);
        // The picture lies over the board's box, whose picture size it takes.
        const SObjectDesc* board =
            out.m_Jigsaw.m_dwBoardObject < m_Scene.m_Objects.size() ? &m_Scene.m_Objects[out.m_Jigsaw.m_dwBoardObject]
                                                                    : nullptr;
        const std::vector<CSampleText::SWord> moveWords = {
            {"HOLE", kJigsawHoleSlides}, {"ACROSS", kJigsawHorizontal}, {"DOWN", kJigsawVertical},
            {"LINES", kJigsawLineShifts}, {"SWAP", kJigsawSwaps},       {"TURN", kJigsawTurns},
            {"MIRROR", kJigsawMirroring}};
        for (uint32_t i = 0; i < m_dwSteps; ++i)
        {
            const std::string section = "STEP_" + std::to_string(i);
            const char* s = section.c_str();
            SJigsawStep step = {};
            step.m_nHoleTile = -1;
            step.m_dwHighlightColor = 0xFFFFFF80;
            step.m_nShuffleLength = 30;
            step.m_nNextStep = step.m_nNextLevel = -1;
            step.m_wMoveSound = step.m_wSolvedSound = kNoSound;
            Count(s, "COLUMNS", 1, 255, step.m_nColumns, true);
            Count(s, "ROWS", 1, 255, step.m_nRows, true);
            NumberFlags(s, "HIDDEN_COLUMNS", step.m_nColumns, step.m_HiddenColumns);
            NumberFlags(s, "HIDDEN_ROWS", step.m_nRows, step.m_HiddenRows);
            const uint32_t tiles = uint32_t(step.m_nColumns) * step.m_nRows;
            std::string hole;
            // Writing NONE has the same effect as leaving the key out: the field keeps its -1.
            if (m_Text.String(s, "HOLE", hole, false) && hole != "NONE")
            {
                int64_t tile = -1;
                // The tiles are numbered from 0, so on a board of 4 x 3 the numbers 0 to 11 pass.
                if (!ParseWholeInt(hole, tile) || tile < 0 || tile >= int64_t(tiles))
                    m_Text.Fail(s, "HOLE", "\"" + hole + "\" is not a tile of the board (0 to " +
                                               std::to_string(int64_t(tiles) - 1) + ") or NONE");
                else
                    step.m_nHoleTile = int16_t(tile);
            }
            uint32_t moves = 0;
            m_Text.Words(s, "MOVES", moveWords, moves);
            step.m_wMoveFlags = uint16_t(moves);
            // What the game would take but the player could never play: a shuffle that cannot mix the board.
            const bool slides =
                ((moves & kJigsawHorizontal) && step.m_nColumns > 1) || ((moves & kJigsawVertical) && step.m_nRows > 1);
            // Sliding into the hole needs a hole tile and a direction in which there is more than
            // one tile. On a 4 x 1 board DOWN alone moves nothing: ROWS is 1, so slides is false.
            const bool holeSlides =
                slides && (moves & kJigsawHoleSlides) && step.m_nHoleTile >= 0 && !(moves & kJigsawLineShifts);
            // The line mode needs a direction as well, but no hole tile.
            const bool lineShifts = slides && (moves & kJigsawHoleSlides) && (moves & kJigsawLineShifts);
            // The chain gives one message for a MOVES value, with the missing partner of LINES or
            // HOLE named before the general case. In the last test SWAP counts only with at least
            // two tiles, while TURN or MIRROR is enough alone, as it changes a tile in its place.
            if ((moves & kJigsawLineShifts) && !(moves & kJigsawHoleSlides))
                m_Text.Fail(s, "MOVES", "LINES come with HOLE (the hole or line mode)");
            else if ((moves & kJigsawHoleSlides) && !(moves & kJigsawLineShifts) && step.m_nHoleTile < 0)
                m_Text.Fail(s, "MOVES", "HOLE without LINES needs a HOLE tile");
            else if (!holeSlides && !lineShifts && !((moves & kJigsawSwaps) && tiles > 1) &&
                     !(moves & (kJigsawTurns | kJigsawMirroring)))
                m_Text.Fail(s, "MOVES", "these moves cannot mix the board");
            m_Text.Color(s, "HIGHLIGHT_COLOR", step.m_dwHighlightColor, false);
            Count(s, "SHUFFLE", 1, 255, step.m_nShuffleLength, false);
            SMiniGamePictureDesc picture;
            picture.m_Kind = EMiniGamePicture::Jigsaw;
            // A board object that could not be resolved gives 0 x 0, which GamePicture refuses.
            // The sizes are rounded up to whole pixels, so a box 511.5 wide asks for a picture of
            // 512.
            picture.m_dwWidth = board ? uint32_t(std::ceil(board->m_fWidth)) : 0;
            picture.m_dwHeight = board ? uint32_t(std::ceil(board->m_fHeight)) : 0;
            GamePicture(s, "JIGSAW_PICTURE", picture, step.m_szPicture, out);
            if (m_Text.Has(s, "MIRRORED_PICTURE") && !(moves & kJigsawMirroring))
                m_Text.Fail(s, "MIRRORED_PICTURE", "only a step with MIRROR shows it");
            // Each tile of the step's board mirrored in its place.
            picture.m_Kind = EMiniGamePicture::JigsawMirrored;
            // The grid now takes part in GamePicture's comparison. Two steps with different boards
            // can share the plain picture, whose description leaves the grid at its default, but
            // not the mirrored one, which depends on where the tiles lie.
            picture.m_dwColumns = step.m_nColumns;
            picture.m_dwRows = step.m_nRows;
            GamePicture(s, "MIRRORED_PICTURE", picture, step.m_szMirroredPicture, out, false);
            Flag(s, "DRAW_BOARD", step.m_bDrawBoard);
            NextStep(s, "NEXT_STEP", step.m_nNextStep);
            NextLevel(s, "NEXT_LEVEL", step.m_nNextLevel);
            Sound(s, "MOVE_SOUND", step.m_wMoveSound);
            Sound(s, "SOLVED_SOUND", step.m_wSolvedSound);
            Count(s, "HINT_REWARD", 0, 65535, step.m_wHintReward, false);
            out.m_JigsawSteps.push_back(std::move(step));
        }
    }

    void ReadShoot(SLevelDesc& out)
    {
        const char* level = "SHOOTING";
        m_Text.Declare(level, {});
        std::vector<uint32_t> objects, disabled;
        // The order of this list is the numbering of the targets. The steps refer to a target by
        // its position here and not by its object index, so reordering the names also changes what
        // TARGET_TYPES applies to.
        Objects(level, "TARGETS", objects, kShootMaxTargets);
        // A key that is there but names nothing known has been reported by Objects already; this
        // adds the report for a key that is absent.
        if (objects.empty() && !m_Text.Has(level, "TARGETS"))
            m_Text.Fail(level, "TARGETS", "missing");
        Objects(level, "DISABLED", disabled, kShootMaxTargets);
        // Each target where its object's centre is: the scene shows at a scale of 1 (its height fits the
        // screen's), so its own place is its centre in scene units.
        for (uint32_t object : objects)
        {
            const SSceneObject& record = m_Scene.m_Objects[object].m_Record;
            SShootTarget target{object, 1, {record.m_vCentre[0], record.m_vCentre[1], 0.0f}};
            // A disabled target stays in the list with its flag cleared instead of being left out,
            // which would shift the positions of those after it.
            if (std::count(disabled.begin(), disabled.end(), object))
                target.m_dwEnabled = 0;
            out.m_Shoot.m_Targets.push_back(target);
        }
        for (uint32_t object : disabled)
            if (!std::count(objects.begin(), objects.end(), object))
                m_Text.Fail(level, "DISABLED", "\"" + m_Scene.m_Objects[object].m_Name + "\" is not one of TARGETS");
        if (!objects.empty() && disabled.size() >= objects.size())
            m_Text.Fail(level, "DISABLED", "no wave could bring a target");
        m_Text.Float(level, "TEXT_X", out.m_Shoot.m_fAnchorX);
        m_Text.Float(level, "TEXT_Y", out.m_Shoot.m_fAnchorY);
        // Turns an object's name into its position in TARGETS: with the targets LAMP, VASE and
        // BOOK, the name BOOK gives 2. A missing key is an error. The parameter out hides the
        // level description of the enclosing method.
        const auto targetIndex = [&](const char* s, const char* key, uint8_t& out) {
            uint32_t object = 0;
            std::string name;
            if (!m_Text.String(s, key, name) || !Object(s, key, name, object))
                return;
            const auto found = std::find(objects.begin(), objects.end(), object);
            if (found == objects.end())
                m_Text.Fail(s, key, "\"" + name + "\" is not one of TARGETS");
            else
                out = uint8_t(found - objects.begin());
        };
        for (uint32_t i = 0; i < m_dwSteps; ++i)
        {
            const std::string section = "STEP_" + std::to_string(i);
            const char* s = section.c_str();
            m_Text.Declare((section + "_TYPE_#").c_str(), {});
            SShootStep step = {};
            step.m_nMinInterval = 1;
            step.m_nMaxInterval = 3;
            step.m_nWaveBound = 3;
            step.m_nMinStay = 2;
            step.m_nMaxStay = 4;
            step.m_nNextStep = step.m_nNextLevel = -1;
            step.m_nLowerBound = INT32_MIN;
            step.m_fSolveSeconds = 1.0f;
            step.m_wMoveSound = step.m_wMissSound = step.m_wGoalSound = kNoSound;
            step.m_nRestartText = -1;
            // Read before the grid's size, because it decides whether GRID_COLUMNS and GRID_ROWS
            // are required.
            Flag(s, "GRID", step.m_bGridMode);
            Count(s, "GRID_COLUMNS", 1, 255, step.m_nGridColumns, step.m_bGridMode != 0);
            Count(s, "GRID_ROWS", 1, 255, step.m_nGridRows, step.m_bGridMode != 0);
            m_Text.Float(s, "GRID_OFFSET", step.m_fGridOffset, false);
            SMiniGamePictureDesc picture;
            picture.m_Kind = EMiniGamePicture::Target;
            picture.m_dwWidth = picture.m_dwHeight = kShootTargetPicture;
            GamePicture(s, "TARGET_PICTURE", picture, step.m_szPicture, out, false);
            Count(s, "MIN_INTERVAL", 0, 255, step.m_nMinInterval, false);
            Count(s, "MAX_INTERVAL", 0, 255, step.m_nMaxInterval, false);
            Count(s, "MIN_STAY", 0, 255, step.m_nMinStay, false);
            Count(s, "MAX_STAY", 0, 255, step.m_nMaxStay, false);
            // A wave brings at most W - 1 targets.
            Count(s, "WAVE_SIZE", 2, 255, step.m_nWaveBound, false);
            // Tested after both were read, so a single key is held against the default of the
            // other: MIN_INTERVAL 5 alone is refused, as the maximum defaults to 3.
            if (step.m_nMinInterval > step.m_nMaxInterval)
                m_Text.Fail(s, "MIN_INTERVAL", "is above MAX_INTERVAL");
            if (step.m_nMinStay > step.m_nMaxStay)
                m_Text.Fail(s, "MIN_STAY", "is above MAX_STAY");
            NextStep(s, "NEXT_STEP", step.m_nNextStep);
            NextLevel(s, "NEXT_LEVEL", step.m_nNextLevel);
            Count(s, "GOAL", 1, 1000000000, step.m_nGoal, true);
            Count(s, "SOLVE_POINTS", -1000000, 1000000, step.m_nSolvePoints, false);
            Count(s, "LOWER_BOUND", INT32_MIN, INT32_MAX, step.m_nLowerBound, false);
            ShortSeconds(s, "SOLVE_SECONDS", step.m_fSolveSeconds);
            Sound(s, "MOVE_SOUND", step.m_wMoveSound);
            Sound(s, "MISS_SOUND", step.m_wMissSound);
            Sound(s, "GOAL_SOUND", step.m_wGoalSound);
            int64_t types = 0;
            m_Text.Int(s, "TYPES", 1, 255, types);
            for (int64_t t = 0; t < types; ++t)
            {
                const std::string typeSection = section + "_TYPE_" + std::to_string(t);
                const char* ts = typeSection.c_str();
                SShootType type = {};
                type.m_wHitSound = kNoSound;
                type.m_fFadeInSeconds = type.m_fFadeOutSeconds = 0.5f;
                type.m_nDescription = -1;
                Count(ts, "ESCAPE_POINTS", -1000000, 1000000, type.m_nEscapePoints, false);
                Count(ts, "HIT_POINTS", -1000000, 1000000, type.m_nHitPoints, false);
                Byte(ts, "BURST_SHAPE", type.m_nBurstShape);
                Sound(ts, "HIT_SOUND", type.m_wHitSound);
                ShortSeconds(ts, "FADE_IN", type.m_fFadeInSeconds);
                ShortSeconds(ts, "FADE_OUT", type.m_fFadeOutSeconds);
                Text(ts, "DESCRIPTION", type.m_nDescription);
                // A type with a description must name its target, since targetIndex reports a
                // missing key. Without a description the key is read only if the text has it.
                if (type.m_nDescription != -1 || m_Text.Has(ts, "TUTORIAL_TARGET"))
                    targetIndex(ts, "TUTORIAL_TARGET", type.m_nTutorialTarget);
                step.m_Types.push_back(type);
            }
            step.m_TargetTypes.assign(objects.size(), 0);
            std::vector<int64_t> kinds;
            // Without this key the targets keep type 0 from the line above. The max holds the
            // upper limit at 0 when no type was read, so the range does not end below its start.
            // With 2 types and 3 targets, "0 0 1" gives the third target type 1.
            if (m_Text.Ints(s, "TARGET_TYPES", 0, std::max<int64_t>(types - 1, 0), kinds, false))
            {
                if (kinds.size() != objects.size())
                    m_Text.Fail(s, "TARGET_TYPES", "needs one type per target (" + std::to_string(objects.size()) +
                                                       ")");
                // Bounded by both sizes, because a wrong number of entries is reported but does
                // not end the step.
                for (size_t k = 0; k < kinds.size() && k < objects.size(); ++k)
                    step.m_TargetTypes[k] = uint8_t(kinds[k]);
            }
            Text(s, "RESTART_TEXT", step.m_nRestartText);
            Flag(s, "NO_RESTART_TEXT", step.m_bNoRestartText);
            Count(s, "HINT_REWARD", 0, 65535, step.m_wHintReward, false);
            out.m_ShootSteps.push_back(std::move(step));
        }
    }

    // What the game would refuse or never reach.
    void CheckStep(const char* s, const SLevelDesc& level, const SLevelStepDesc& step)
    {
        // Gathers the kinds the step can go to: its first list, WANTED_NEXT_LIST and the next list
        // of the four lists. It does not trace which lists are really entered, so a NEXT_LIST of
        // QUIZ asks for a question and an answer even on a list that nothing leads to.
        std::vector<int32_t> kinds = {int32_t(step.m_dwFirstList), step.m_nWantedNextList};
        for (uint32_t k = 0; k < 4; ++k)
        {
            const SLevelListDesc& l = step.m_Lists[k];
            kinds.push_back(l.m_nNextList);
            // RANDOM_KEEP is one number for the whole step, shared by the lists with a random
            // subset, so it can be tested only here and not while a single list is read.
            if (l.m_bRandomSubset && step.m_dwRandomKeep == 0)
                m_Text.Fail(s, "RANDOM_KEEP",
                            std::string("must be at least 1: the ") + kListNames[k] + " list keeps a random subset");
        }
        if (std::count(kinds.begin(), kinds.end(), int32_t(kListKindQuiz)))
        {
            if (step.m_nQuizQuestion < 0)
                m_Text.Fail(s, "QUIZ_QUESTION", "missing: the step plays the quiz");
            if (std::none_of(step.m_Answers.begin(), step.m_Answers.end(),
                             [](const SQuizAnswerDesc& a) { return a.m_nLabel >= 0; }))
                m_Text.Fail(s, "", "the step plays the quiz but has no answer");
        }
        if (std::count(kinds.begin(), kinds.end(), int32_t(kListKindDoors)) && level.m_Doors.empty())
            m_Text.Fail(s, "", "the step enters door mode but the level has no door");
    }

    CSampleText& m_Text;
    // Not const: ReadObjects numbers the occluders' masks in its records, and Read sets its value
    // to the step count.
    SSceneDesc& m_Scene;
    const SLevelContext& m_Context;
    // From an object's name to its index in m_Scene.m_Objects. Built once by the constructor, so
    // the objects must not be added to or reordered while the level is read.
    std::map<std::string, uint32_t> m_Objects;
    // Stays 0 until ReadLevel has accepted STEPS. It is both the number of step sections read and
    // the bound for references to steps.
    uint32_t m_dwSteps = 0;
};

// Takes ten bytes in the file: four for the text, one for repeat, four spare and one for shown.
void WriteText(CBinaryWriter& w, const SLevelTextDesc& text)
{
    // text, repeat, spare, shown (0: not shown yet)
    w.I32(text.m_nText);
    w.U8(text.m_bRepeat);
    w.U32(0);
    w.U8(0);
}

// Writes a count byte and then the entries, so three 2-byte entries take 7 bytes. The form is not
// stored, so whoever loads the file must know it from the slot. It must also be the form Action
// checked the entries with, or the casts would cut bits off.
void WriteAction(CBinaryWriter& w, const std::vector<uint32_t>& entries, EEntry form)
{
    w.U8(uint8_t(entries.size()));
    for (uint32_t e : entries)
        switch (EntryBytes(form))
        {
        case 1:
            w.U8(uint8_t(e));
            break;
        case 2:
            w.U16(uint16_t(e));
            break;
        default:
            w.U32(e);
            break;
        }
}

// Writes a 16-bit count and then 32-bit indices, so two indices take 2 + 8 = 10 bytes. The limit
// of 65535 in the reader's calls of Objects keeps the count from wrapping.
void WriteIndices(CBinaryWriter& w, const std::vector<uint32_t>& indices)
{
    w.U16(uint16_t(indices.size()));
    for (uint32_t i : indices)
        w.U32(i);
}

// The order of the calls is the file's layout. The fields stand back to back without names or
// tags, so adding or moving one shifts what follows and needs the same change in the code that
// loads the level.
void WriteCommonStep(CBinaryWriter& w, const SLevelStepDesc& p)
{
    w.U8(p.m_bMisclickFree);
    w.U32(p.m_dwZoomMode);
    w.U8(p.m_bHandlesDrag);
    w.U8(p.m_bDragInverted);
    w.U8(p.m_bHudHidden);
    w.U8(p.m_bToolbarHidden);
    w.F32(p.m_fExtraZoom);
    w.F32(p.m_fToolbarSpeed);
    w.U8(p.m_bStartEdgeFlipped);
    w.U16(p.m_wIntroSound);
    WriteText(w, p.m_Intro);
    w.Name(p.m_Picture.c_str(), 260);
    WriteText(w, p.m_Enter);
    for (size_t k = 0; k < p.m_EnterActions.size(); ++k)
        WriteAction(w, p.m_EnterActions[k], kEnterForms[k]);
    // FINISH_TEXT has no repeat key, so a 0 is passed to give it the same ten bytes as the other
    // texts.
    WriteText(w, {p.m_nFinishText, 0});
    w.U16(p.m_wStepSound);
    WriteText(w, p.m_Leave);
    for (size_t k = 0; k < p.m_ResetActions.size(); ++k)
        WriteAction(w, p.m_ResetActions[k], kResetForms[k]);
    for (const SLevelAmbientDesc& a : p.m_Ambient)
    {
        w.F32(a.m_fMinTicks);
        w.F32(a.m_fMaxTicks);
        w.U16(a.m_wSound);
        w.U8(a.m_bOnce);
    }
    // No count goes before these. Their number is that of the doors in the level's header, which
    // ReadStep ensures by sizing the vector from m_Doors.
    for (uint16_t sound : p.m_DoorSounds)
        w.U16(sound);
    w.U8(p.m_bDoorKind8);
}

void WriteBranch(CBinaryWriter& w, const SQuizBranchDesc& b, bool actions)
{
    // Without actions not even the count bytes are written, which makes the branch shorter than
    // one whose actions are empty. The branch's text is not written here; the caller puts it in
    // front.
    if (actions)
        for (size_t k = 0; k < b.m_Actions.size(); ++k)
            WriteAction(w, b.m_Actions[k], kBranchForms[k]);
    w.I32(b.m_nNextStep);
    w.I32(b.m_nNextLevel);
    w.U16(b.m_wSound);
}

void WriteHiddenObjectsStep(CBinaryWriter& w, const SLevelStepDesc& p, const SLevelDesc& level)
{
    w.U32(p.m_dwRevealLimit);
    w.U32(p.m_dwRandomKeep);
    w.U32(p.m_dwFirstList);
    WriteAction(w, p.m_AlwaysWanted, EEntry::ObjectPair);
    w.I32(p.m_nWantedNextStep);
    w.I32(p.m_nWantedNextLevel);
    w.I32(p.m_nWantedNextList);
    // These four writes make the same ten bytes as WriteText: text, repeat, spare and shown.
    w.I32(p.m_WantedText.m_nText);
    w.U8(p.m_WantedText.m_bRepeat);
    w.U32(0);
    w.U8(0);
    WriteAction(w, p.m_ScreenSpace, EEntry::ObjectPair);
    for (const SLevelListDesc& l : p.m_Lists)
    {
        w.U8(l.m_nBurstShape);
        w.U8(l.m_nMarkerShape);
        WriteText(w, l.m_Start);
        WriteText(w, l.m_End);
        w.U8(l.m_bRandomSubset);
        w.I32(l.m_nExtraSeconds);
        w.U8(l.m_bFlashlight);
        w.U8(0); // spare
        w.U8(l.m_bKind8Member);
        w.I32(l.m_nNextStep);
        w.I32(l.m_nNextLevel);
        w.I32(l.m_nNextList);
        WriteAction(w, l.m_EndHideTooltips, EEntry::CloseUpNumber);
        WriteAction(w, l.m_EndShowTooltips, EEntry::CloseUpNumber);
        WriteIndices(w, l.m_Objects);
    }
    // These tables belong to the level, yet they are repeated in each step. They have no count in
    // front and rely on the scene's number of objects. The burst flags come as one run over the
    // objects and the marker flags as a second, followed by records that join a flag or a spare
    // with a list.
    for (const SLevelObjectDesc& o : level.m_Objects)
        w.U8(o.m_bNoBurst);
    for (const SLevelObjectDesc& o : level.m_Objects)
        w.U8(o.m_bMarker);
    for (const SLevelObjectDesc& o : level.m_Objects)
    {
        w.U8(o.m_bNotListed);
        WriteIndices(w, o.m_Linked);
    }
    for (const SLevelObjectDesc& o : level.m_Objects)
    {
        w.U16(0); // spare
        WriteIndices(w, o.m_Dependants);
    }
    w.U16(p.m_wKind8FindSound);
    w.U8(p.m_nKind8MarkerShape);
    w.U8(p.m_nKind8BurstShape);
    w.I32(p.m_nQuizQuestion);
    w.U32(p.m_dwQuizLayout);
    // The correct flag goes before the branches because it tells whether the right branch has its
    // actions in the file. The wrong branch has its action lists in both cases; for a correct
    // answer they are empty, since ReadAnswer refuses its WRONG_ keys.
    for (const SQuizAnswerDesc& a : p.m_Answers)
    {
        w.I32(a.m_nLabel);
        w.U8(a.m_bCorrect);
        w.I32(a.m_Right.m_nText);
        WriteBranch(w, a.m_Right, a.m_bCorrect != 0);
        w.I32(a.m_Wrong.m_nText);
        WriteBranch(w, a.m_Wrong, true);
    }
    // The lists' sounds are not part of the list records above. They follow the answers as two
    // runs in list order, first the find sounds and then the complete sounds.
    for (const SLevelListDesc& l : p.m_Lists)
        w.U16(l.m_wFindSound);
    for (const SLevelListDesc& l : p.m_Lists)
        w.U16(l.m_wCompleteSound);
}

// The kind chosen here decides which mini-game reader Read calls. A new word therefore also needs
// its branch there, and its section must join those that ReadSampleLevel declares when the scene
// has no objects.
const std::vector<CSampleText::SWord> kLevelKindWords = {
    {"HIDDEN_OBJECTS", SCENE_KIND_LEVEL_HIDDEN_OBJECTS},
    {"JIGSAW", SCENE_KIND_LEVEL_JIGSAW},
    {"SHOOTING", SCENE_KIND_LEVEL_SHOOT},
    {"SLIDING", SCENE_KIND_LEVEL_SLIDING},
    {"MATCH3", SCENE_KIND_LEVEL_MATCH3},
};
} // namespace

bool ReadLevelDesc(CSampleText& text, SSceneDesc& scene, const SLevelContext& context, SLevelDesc& out)
{
    // Only problems added by this part make it fail: if the scene's reading left 2 errors and
    // there are still 2 at the end, the result is true. Whether the whole text is in order has to
    // be asked from the text itself.
    const size_t before = text.Errors().size();
    SLevelDesc level;
    CLevelReader(text, scene, context).Read(level);
    // out is replaced even when problems were found, so it can hold a partly filled level. The
    // return value tells whether it may be used.
    out = std::move(level);
    return text.Errors().size() == before;
}

std::vector<uint32_t> OccluderMask(const CPicture& picture)
{
    const uint32_t w = uint32_t(picture.Width()), h = uint32_t(picture.Height());
    // One bit per pixel with no padding at the end of a row, rounded up to whole words: a 10 x 5
    // picture has 50 bits, and (50 + 31) / 32 gives 2 words.
    std::vector<uint32_t> words((size_t(w) * h + 31) / 32, 0);
    for (uint32_t row = 0; row < h; ++row)
        for (uint32_t x = 0; x < w; ++x)
            // Opaque from half coverage on, so the antialiased rim goes with the shape it rounds.
            if ((picture.Pixel(int(x), int(row)) >> 24) >= 128)
            {
                // Rows are stored from the bottom up. In a 10 x 5 picture the pixel at x 3 of the
                // lowest row, 4, is bit 3; the one at x 3 of the top row is bit 4 * 10 + 3 = 43,
                // which is bit 11 of word 1.
                const size_t bit = size_t(h - 1 - row) * w + x;
                words[bit / 32] |= 1u << (bit % 32);
            }
    return words;
}

void SilhouetteSize(const SObjectDesc& object, float& width, float& height)
{
    // Scales by the longer side, so that side becomes kSilhouetteBox and the proportions stay: an
    // object of 200 x 100 gets the full box in width and half of it in height. Small objects are
    // enlarged by the same rule.
    const float scale = kSilhouetteBox / std::max(object.m_fWidth, object.m_fHeight);
    width = object.m_fWidth * scale;
    height = object.m_fHeight * scale;
}

std::vector<uint8_t> LevelBodyBytes(const SSceneDesc& scene, const SLevelDesc& level,
                                    const std::vector<std::vector<uint32_t>>& masks)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    // The counts of steps and doors come first because the step records depend on them: they carry
    // no number of their own, and their door sounds have no count either.
    w.U32(uint32_t(level.m_Steps.size()));
    w.U32(level.m_dwInitialStep);
    w.U32(uint32_t(level.m_Doors.size()));
    for (const SLevelDoorDesc& door : level.m_Doors)
    {
        w.U32(door.m_dwObject);
        w.U32(door.m_dwTarget);
    }
    for (const SLevelStepDesc& step : level.m_Steps)
        WriteCommonStep(w, step);
    if (level.m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
    {
        // The mini-game's bytes end the body here. The silhouette sizes, the shake flag and the
        // masks below are written for hidden-objects levels alone.
        const std::vector<uint8_t> game = MiniGameBodyBytes(level);
        sink.m_Bytes.insert(sink.m_Bytes.end(), game.begin(), game.end());
        return sink.m_Bytes;
    }
    for (const SLevelStepDesc& step : level.m_Steps)
        WriteHiddenObjectsStep(w, step, level);
    // One pair of sizes per object in the scene's order, again without a count.
    for (const SObjectDesc& o : scene.m_Objects)
    {
        float width, height;
        SilhouetteSize(o, width, height);
        w.F32(width);
        w.F32(height);
    }
    w.U8(level.m_bShake);
    w.U8(0); // the shake is not done yet
    // The count fits its byte because ReadObjects refuses a level with more than 255 occluders.
    // Masks are found by position, so masks[n] must belong to the occluder whose m_nMaskIndex is
    // n.
    w.U8(uint8_t(masks.size()));
    for (const std::vector<uint32_t>& mask : masks)
    {
        w.U32(uint32_t(mask.size()));
        for (uint32_t word : mask)
            w.U32(word);
    }
    return sink.m_Bytes;
}

bool ReadSampleLevels(CDataKit& kit, std::vector<SSampleLevel>& levels)
{
    return ReadSampleScenes(kit, "LEVELS", "LEVEL", 9999, kLevelKindWords, levels);
}

namespace
{
// Reads level n's description as the levels step does: its scene, then its own part (left unread, and
// unreported, without the scene's objects, which it names). Its problems go to the text; a file that does
// not read is reported only with report set (the levels step reports it once).
bool ReadSampleLevel(CDataKit& kit, uint32_t n, const std::vector<std::string>& soundNames, bool report,
                     std::unique_ptr<CSampleText>& text, SSceneDesc& scene, SLevelDesc& level)
{
    const std::vector<SSampleLevel>* levels = kit.SampleLevels();
    const std::vector<SSampleCloseUp>* closeUps = kit.SampleCloseUps();
    const SSampleStrings* strings = kit.SampleStrings();
    std::string file;
    if (!levels || !closeUps || !strings || n >= levels->size())
        return false;
    if (report ? !kit.ReadSampleFile((*levels)[n].m_File, file)
               : !ReadHostFile(kit.SamplePath((*levels)[n].m_File), file))
        return false;
    const SSampleLevel& entry = (*levels)[n];
    // Created before anything is parsed and handed out even if problems are found, so the caller
    // can pass them on. After one of the earlier returns it is still null, which BuildLevels tests
    // for.
    text = std::make_unique<CSampleText>(file, entry.m_File);
    const SLevelContext context{n,
                                uint32_t(levels->size()),
                                uint32_t(closeUps->size()),
                                &strings->m_Names,
                                &soundNames,
                                LevelTextureFolder(n),
                                entry.m_dwKind};
    ReadSceneDesc(*text, scene);
    if (!scene.m_Objects.empty())
        ReadLevelDesc(*text, scene, context, level);
    else
        for (const char* section : {"LEVEL", "STEP_*", "MATCH3", "SLIDING", "JIGSAW", "SHOOTING"})
            text->Declare(section, {"*"});
    // Must come after the reads and declarations, as it is they that make a key known; called
    // earlier it would report keys that are fine.
    text->CheckKnownKeys();
    return text->Errors().empty();
}
} // namespace

bool SampleLevelListKinds(CDataKit& kit, uint32_t n, std::vector<std::vector<uint32_t>>& out)
{
    // Cleared first, so the returns below with false leave an empty result rather than that of an
    // earlier call.
    out.clear();
    const std::vector<SSampleLevel>* levels = kit.SampleLevels();
    const SSampleSounds* sounds = kit.SampleSounds();
    if (!levels || !sounds || n >= levels->size() || (*levels)[n].m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
        return false;
    std::unique_ptr<CSampleText> text;
    SSceneDesc scene;
    SLevelDesc level;
    // report is false here and the collected problems are dropped with the text; BuildLevels reads
    // the same level again and reports them then.
    if (!ReadSampleLevel(kit, n, SoundNames(*sounds), false, text, scene, level))
        return false;
    for (const SLevelStepDesc& step : level.m_Steps)
    {
        // As the game walks them: a list that comes back to one it passed ends after the four there are.
        std::vector<uint32_t> kinds;
        // An int64_t holds both the unsigned first list and the -1 of NONE without wrapping. A
        // step that starts with EXTRA, goes on to HIDDEN and then has NONE gives 0, 1.
        int64_t kind = step.m_dwFirstList;
        while (kind >= 0 && kind < int64_t(kItemKindCount) && kinds.size() < kItemKindCount)
        {
            kinds.push_back(uint32_t(kind));
            kind = step.m_Lists[size_t(kind)].m_nNextList;
        }
        out.push_back(std::move(kinds));
    }
    return true;
}

bool BuildLevels(CDataKit& kit)
{
    const std::vector<SSampleLevel>* levels = kit.SampleLevels();
    const std::vector<SSampleCloseUp>* closeUps = kit.SampleCloseUps();
    const SSampleStrings* strings = kit.SampleStrings();
    const SSampleSounds* sounds = kit.SampleSounds();
    // Their problems are reported where they are read.
    if (!levels || !closeUps || !strings || !sounds)
        return false;
    const std::vector<std::string> soundNames = SoundNames(*sounds);

    // Failures are gathered here instead of ending the loop, so a faulty level does not hide the
    // problems of those after it.
    bool ok = true;
    const std::string app = kit.ApplicationName();
    for (uint32_t n = 0; n < levels->size(); ++n)
    {
        const SSampleLevel& entry = (*levels)[n];
        const bool hiddenObjects = entry.m_dwKind == SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
        // Only a hidden-objects level gets the name of a silhouette model, which matches the
        // silhouette sizes that LevelBodyBytes writes for this kind alone.
        const SSceneFileNames names{LevelRawName(n),
                                    LevelTextureFolder(n),
                                    LevelDisplayModelName(app, n),
                                    LevelCollisionModelName(app, n),
                                    true,
                                    hiddenObjects ? LevelSilhouetteModelName(app, n) : std::string()};
        std::unique_ptr<CSampleText> text;
        SSceneDesc scene;
        SLevelDesc level;
        const bool read = ReadSampleLevel(kit, n, soundNames, true, text, scene, level);
        if (text)
            for (const std::string& e : text->Errors())
                kit.Error(e);
        if (!read)
        {
            ok = false;
            continue;
        }

        // The pictures, and the occluders' masks from them.
        std::vector<std::vector<uint32_t>> masks;
        // The masks are made from the finished pictures, so this must come before LevelBodyBytes.
        // They are appended in the order the pictures arrive, which has to be the object order
        // ReadObjects numbered them in; otherwise an occluder's index would point at another's
        // mask.
        if (!AddScenePictures(kit, entry.m_File, scene, names, [&](uint32_t i, const CPicture& picture) {
                if (scene.m_Objects[i].m_Record.m_dwKind == kObjectKindOccluder)
                    masks.push_back(OccluderMask(picture));
            }))
        {
            ok = false;
            continue;
        }
        if (!AddMiniGamePictures(kit, entry.m_File, level))
        {
            ok = false;
            continue;
        }
        // The raw file is the header, the scene body and the level body, in this order.
        // ReadSampleLevel has completed the scene by now, with the step count and the mask indices
        // in it.
        std::vector<uint8_t> raw = RawFileHeader(app);
        for (const std::vector<uint8_t>& part : {SceneBodyBytes(scene), LevelBodyBytes(scene, level, masks)})
            raw.insert(raw.end(), part.begin(), part.end());
        // Add stands to the left of && so that it still runs after an earlier level has failed;
        // with ok in front it would be skipped. The models on the next line follow the same
        // pattern.
        ok = kit.Add(names.m_strRaw, std::move(raw)) && ok;
        ok = AddSceneModels(kit, entry.m_File, scene, names) && ok;
    }
    return ok;
}
