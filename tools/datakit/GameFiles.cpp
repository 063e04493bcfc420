/*
 * Builds the game's small data files from the description: the construct and tutorial tables, the
 * two parameter texts, the hint and star sound entries, the timer and the labels. Each Build
 * function reads and checks its keys, and a file is added to the kit only once those checks pass.
 * The BodyBytes functions only lay out bytes, and AddRaw puts the common header before a body. The
 * parameter texts are checked key by key but shipped as text, not rebuilt from the values read.
 * The timer and the labels go through BuildSceneFiles, which takes a callback that fills in their
 * body.
 */
#include "tools/datakit/GameFiles.h"

#include "base/BinaryIO.h"
#include "engine/3d/SceneBase.h"
#include "tools/datakit/CloseUpFiles.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/LevelFiles.h"
#include "tools/datakit/MenuFiles.h"
#include "tools/datakit/SampleStrings.h"
#include "tools/datakit/SceneFiles.h"

#include <algorithm>

const char* const kConstructEntry = "_raw.full.Win32/_construct.raw";
const char* const kTutorialEntry = "_raw.full.Win32/_menu_tuto.raw";
const char* const kExternalDesktopEntry = "HiddenObjects.External.Desktop.ini";
const char* const kMoreGamesEntry = "HiddenObjects.MoreGames.Win32.ini";
const char* const kHintEntry = "_raw.full.Win32/_menu_hint.raw";
const char* const kStarsEntry = "_raw.full.Win32/_menu_stars.raw";
const char* const kTimerEntry = "_raw.full.Win32/_timer_0.raw";
const char* const kLabelsEntry = "_raw.full.Win32/_labels_0.raw";
const char* const kTimerTextureFolder = "interface/timer_0";
const char* const kLabelsTextureFolder = "interface/labels_0";

namespace
{
// A raw file: the header every raw file carries, then the body.
bool AddRaw(CDataKit& kit, const std::string& name, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> raw = RawFileHeader(kit.ApplicationName());
    raw.insert(raw.end(), body.begin(), body.end());
    return kit.Add(name, std::move(raw));
}

// A web address the game may open: the platform opens only http and https addresses of printable ASCII, and
// the game keeps 259 characters of it.
bool WebAddress(CSampleText& t, const char* section, const char* key)
{
    std::string value;
    if (!t.String(section, key, value))
        return false;
    const bool web = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
    const bool printable = std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 127; });
    if (!web || !printable || value.size() > 259)
        return t.Fail(section, key, "\"" + value + "\" is not an http or https address of at most 259 characters");
    return true;
}

// Checks that a key holds 0 or 1. The value is dropped, because the file's own text is what ships.
bool Switch(CSampleText& t, const char* section, const char* key)
{
    int64_t v;
    return t.Int(section, key, 0, 1, v);
}
} // namespace

// Index 2 makes _menu_2.raw, which RawEntryName turns into the full entry name.
std::string LayeredMenuEntry(uint32_t index)
{
    return RawEntryName("_menu_" + std::to_string(index) + ".raw");
}

std::string TimerModelName(const std::string& applicationName)
{
    return applicationName + "_timer_0.obj.3dx";
}

std::string LabelsModelName(const std::string& applicationName)
{
    return applicationName + "_labels_0.obj.3dx";
}

// Each list is preceded by its length, and the two single bytes come last. Two levels and one
// close-up take 4 + (4 + 8) + (4 + 4) + 2 = 26 bytes.
std::vector<uint8_t> ConstructBodyBytes(const SConstructDesc& construct)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(construct.m_dwNumber);
    w.U32(uint32_t(construct.m_LevelKinds.size()));
    for (uint32_t kind : construct.m_LevelKinds)
        w.U32(kind);
    w.U32(uint32_t(construct.m_CloseUpKinds.size()));
    for (uint32_t kind : construct.m_CloseUpKinds)
        w.U32(kind);
    w.U8(construct.m_nByteA);
    w.U8(construct.m_nByteB);
    return sink.m_Bytes;
}

// Kinds are written in the order of the kit's lists, so entry i belongs to level i or close-up i.
// Reordering either list changes what the game reads.
bool BuildConstruct(CDataKit& kit)
{
    CSampleText& t = kit.Sample();
    SConstructDesc construct;
    int64_t v = 0;
    bool ok = t.Int("CONSTRUCT", "NUMBER", 0, UINT32_MAX, v);
    construct.m_dwNumber = uint32_t(v);
    // The read stands before "&& ok" so that it still runs after an earlier failure, and one run
    // reports every bad key. The ranges make the narrowing casts lossless.
    ok = t.Int("CONSTRUCT", "BYTE_A", 0, 255, v) && ok;
    construct.m_nByteA = uint8_t(v);
    ok = t.Int("CONSTRUCT", "BYTE_B", 0, 255, v) && ok;
    construct.m_nByteB = uint8_t(v);
    // Every level the levels step builds, with its kind.
    const std::vector<SSampleLevel>* levels = kit.SampleLevels();
    // A missing list fails the step, yet the close-ups are still asked for below, so their
    // problems come out in the same run.
    if (!levels)
        ok = false;
    else
        for (const SSampleLevel& level : *levels)
            construct.m_LevelKinds.push_back(level.m_dwKind);
    // And every close-up of [CLOSE_UPS].
    const std::vector<SSampleCloseUp>* closeUps = kit.SampleCloseUps();
    if (!closeUps)
        ok = false;
    else
        for (const SSampleCloseUp& closeUp : *closeUps)
            construct.m_CloseUpKinds.push_back(closeUp.m_dwKind);
    return ok && AddRaw(kit, kConstructEntry, ConstructBodyBytes(construct));
}

// Writes one string index per tutorial text. Every entry starts as the string DEFAULT names, and a
// TEXT_ key replaces the entry of its number.
bool BuildTutorial(CDataKit& kit)
{
    CSampleText& t = kit.Sample();
    t.Declare("TUTORIAL", {"DEFAULT", "TEXT_#"});
    // Their problems are reported by the strings step.
    const SSampleStrings* strings = kit.SampleStrings();
    if (!strings)
        return false;
    const std::vector<std::string>& names = strings->m_Names;
    // Turns a string's name into its position in the game table, the first one if a name occurs
    // twice. An absent optional key counts as success and leaves out untouched, which is what
    // keeps the fallback in place.
    auto text = [&](const char* key, uint32_t& out, bool required) {
        std::string name;
        if (!t.String("TUTORIAL", key, name, required))
            return !required;
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            return t.Fail("TUTORIAL", key, "\"" + name + "\" names no string of the game table");
        out = uint32_t(found - names.begin());
        return true;
    };
    uint32_t fallback = 0;
    bool ok = text("DEFAULT", fallback, true);
    // DEFAULT has to be resolved before this line, since the table copies its index into every
    // entry.
    std::vector<uint32_t> texts(kTutorialTextCount, fallback);
    for (uint32_t i = 0; i < kTutorialTextCount; ++i)
        ok = text(("TEXT_" + std::to_string(i)).c_str(), texts[i], false) && ok;
    // A key beyond the table would be lost.
    for (const std::string& key : t.Keys("TUTORIAL"))
    {
        int64_t n = 0;
        // Numbers inside the table were read by the loop above, so only those at or past its end
        // are refused here. A suffix that is not a whole number is passed over.
        if (key.rfind("TEXT_", 0) == 0 && ParseWholeInt(key.substr(5), n) && n >= int64_t(kTutorialTextCount))
            ok =
                t.Fail("TUTORIAL", key.c_str(), "the table has entries 0 to " + std::to_string(kTutorialTextCount - 1));
    }
    if (!ok)
        return false;
    // No count precedes the indices: the body is always kTutorialTextCount words long.
    CVectorSink sink;
    CBinaryWriter w(sink);
    for (uint32_t index : texts)
        w.U32(index);
    return AddRaw(kit, kTutorialEntry, sink.m_Bytes);
}

// The parameter file [EXTERNAL] key names, as the game will read it: ASCII, its last line ended.
bool ReadExternalText(CDataKit& kit, const char* key, std::string& file, std::string& text)
{
    if (!kit.Sample().String("EXTERNAL", key, file) || !kit.ReadSampleFile(file, text))
        return false;
    // The game sees the text byte by byte, and drops a last line without its line end.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c < 127; }))
        return kit.Error(file + ": the game reads it byte by byte; keep it to ASCII");
    // An empty file stays empty. The added line end is part of both the text that is checked and
    // the text that ships.
    if (!text.empty() && text.back() != '\n')
        text.push_back('\n');
    return true;
}

// The checks done, its problems reported: the file's entry.
bool AddCheckedText(CDataKit& kit, CSampleText& t, const char* entry, const std::string& text)
{
    // Comes after the caller has read and declared its keys. The problems are then copied to the
    // kit, because t lives only as long as the caller.
    t.CheckKnownKeys();
    for (const std::string& e : t.Errors())
        kit.Error(e);
    if (!t.Errors().empty())
        return false;
    return kit.Add(entry, std::vector<uint8_t>(text.begin(), text.end()));
}

// The results of the single checks are ignored on purpose: problems gather in t, and
// AddCheckedText decides at the end whether the file is added. That way one run shows them all.
bool BuildExternalParams(CDataKit& kit)
{
    std::string file, text;
    if (!ReadExternalText(kit, "DESKTOP", file, text))
        return false;

    // What the game reads from it.
    CSampleText t(text, file);
    // Receives each number only so that its range can be checked.
    int64_t v;
    Switch(t, "TIME_ATTACK", "ENABLE_TIME_ATTACK");
    for (const char* key : {"SECONDS_PER_EXTRA_OBJECT", "SECONDS_PER_HIDDEN_OBJECT", "SECONDS_PER_COLLECTION_OBJECT",
                            "SECONDS_PER_BONUS_OBJECT"})
        t.Int("TIME_ATTACK", key, 0, 3600, v);
    t.Int("BRIGHTNESS", "DEFAULT_BRIGHTNESS", 0, 255, v);
    t.Int("WEB_SCORING", "NORMAL_MODE_VERSION", 0, INT32_MAX, v);
    t.Int("WEB_SCORING", "TIMED_MODE_VERSION", 0, INT32_MAX, v);
    WebAddress(t, "WEB_SCORING", "MAIN_WEB_SITE_URL");
    WebAddress(t, "WEB_SCORING", "WEB_SCORING_SERVER_URL");
    Switch(t, "FACEBOOK", "ENABLE_FACEBOOK");
    WebAddress(t, "FACEBOOK", "FACEBOOK_URL");
    Switch(t, "TWITTER", "ENABLE_TWITTER");
    WebAddress(t, "TWITTER", "TWITTER_URL");
    // The score requests' salt, when the data set has one of its own: the game signs with nothing else.
    std::string salt;
    // Has comes first so that a file without this key passes. When present, the value must be
    // exactly three letters from A to Z.
    if (t.Has("WEB_SCORING", "WEB_SCORING_SALT") && t.String("WEB_SCORING", "WEB_SCORING_SALT", salt) &&
        (salt.size() != 3 || !std::all_of(salt.begin(), salt.end(), [](char c) { return c >= 'A' && c <= 'Z'; })))
        t.Fail("WEB_SCORING", "WEB_SCORING_SALT", "\"" + salt + "\" is not three capital letters");
    return AddCheckedText(kit, t, kExternalDesktopEntry, text);
}

bool BuildMoreGamesParams(CDataKit& kit)
{
    std::string file, text;
    if (!ReadExternalText(kit, "MORE_GAMES", file, text))
        return false;
    CSampleText t(text, file);
    t.Declare("MORE_GAMES", {"MORE_GAMES_#_ENABLE", "MORE_GAMES_#_URL"});
    Switch(t, "MORE_GAMES", "ENABLE_MORE_GAMES");
    // Goes by the keys present rather than by a count, so entries may be numbered with gaps.
    // MORE_GAMES_3_ENABLE is checked as a switch and MORE_GAMES_3_URL as a web address.
    for (const std::string& key : t.Keys("MORE_GAMES"))
    {
        // The length tests keep the subtraction from wrapping below zero on short keys.
        const bool enable = key.size() > 7 && key.compare(key.size() - 7, 7, "_ENABLE") == 0;
        const bool url = key.size() > 4 && key.compare(key.size() - 4, 4, "_URL") == 0;
        if (key.rfind("MORE_GAMES_", 0) == 0 && enable && key != "ENABLE_MORE_GAMES")
            Switch(t, "MORE_GAMES", key.c_str());
        else if (key.rfind("MORE_GAMES_", 0) == 0 && url)
            WebAddress(t, "MORE_GAMES", key.c_str());
    }
    return AddCheckedText(kit, t, kMoreGamesEntry, text);
}

std::vector<uint8_t> SoundIndexBodyBytes(uint32_t sound)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(sound);
    return sink.m_Bytes;
}

namespace
{
// A raw file whose body is the sound list's entry of the sound [INTERFACE] key names.
bool BuildSoundIndexRaw(CDataKit& kit, const char* key, const char* entry)
{
    CSampleText& t = kit.Sample();
    std::string sound;
    if (!t.String("INTERFACE", key, sound))
        return false;
    const int64_t index = SoundEntry(kit, sound);
    // Only -1 means that the list lacks the sound, and it is reported against the key. Any other
    // negative index fails at the return below without a message from here.
    if (index == -1)
        return t.Fail("INTERFACE", key, "\"" + sound + "\" is not a sound of the sound list");
    return index >= 0 && AddRaw(kit, entry, SoundIndexBodyBytes(uint32_t(index)));
}
} // namespace

bool BuildHint(CDataKit& kit)
{
    return BuildSoundIndexRaw(kit, "HINT_SOUND", kHintEntry);
}

bool BuildStars(CDataKit& kit)
{
    return BuildSoundIndexRaw(kit, "STARS_SOUND", kStarsEntry);
}

// The field order is the file's: the spare word sits between the position and the size, which
// makes four words, 16 bytes.
std::vector<uint8_t> TimerBodyBytes(const STimerDesc& timer)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.F32(timer.m_fTextX);
    w.F32(timer.m_fTextY);
    w.U32(0); // the spare word
    w.F32(timer.m_fTextSize);
    return sink.m_Bytes;
}

// A count, then for each label its group, a 16-bit width, the position and the side. With three
// coordinates a label takes 4 + 2 + 12 + 4 = 22 bytes, so two labels make a body of 48.
std::vector<uint8_t> LabelsBodyBytes(const std::vector<SLabelDesc>& labels)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(uint32_t(labels.size()));
    for (const SLabelDesc& l : labels)
    {
        w.U32(l.m_dwGroup);
        w.U16(l.m_wWidth);
        for (float c : l.m_vPosition)
            w.F32(c);
        w.I32(l.m_nSide);
    }
    return sink.m_Bytes;
}

bool ReadTimerDesc(CSampleText& t, STimerDesc& out)
{
    t.Declare("TIMER", {"TEXT_X", "TEXT_Y", "TEXT_SIZE"});
    bool ok = t.Float("TIMER", "TEXT_X", out.m_fTextX);
    ok = t.Float("TIMER", "TEXT_Y", out.m_fTextY) && ok;
    // The negated comparison refuses NaN as well as zero and negative sizes.
    if (t.Float("TIMER", "TEXT_SIZE", out.m_fTextSize) && !(out.m_fTextSize > 0.0f))
        ok = t.Fail("TIMER", "TEXT_SIZE", "must be above 0");
    return ok;
}

// Reads COUNT labels, numbered from 0, and ties each to an object of the scene. A label with a
// problem is still appended and the loop goes on, so that all problems are reported; out is
// therefore usable only when the result is true.
bool ReadLabelsDesc(CSampleText& t, const SSceneDesc& scene, std::vector<SLabelDesc>& out)
{
    static const std::vector<CSampleText::SWord> kSides = {{"LEFT", 1}, {"DIALOG", 2}, {"RIGHT", 3}};
    t.Declare("LABELS", {"COUNT"});
    int64_t count = 0;
    if (!t.Int("LABELS", "COUNT", 0, 255, count))
    {
        // Without a count the label keys are never read. Declaring them as a pattern keeps them
        // from being taken for unknown keys on top of the COUNT problem.
        t.Declare("LABELS", {"LABEL_#_*"});
        return false;
    }
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const std::string key = "LABEL_" + std::to_string(i) + "_";
        SLabelDesc label;
        std::string name;
        if (t.String("LABELS", (key + "OBJECT").c_str(), name))
        {
            // The group is the object's position in the scene's list, the first one if names
            // repeat. Reordering the objects changes the numbers written.
            const auto found = std::find_if(scene.m_Objects.begin(), scene.m_Objects.end(),
                                            [&](const SObjectDesc& o) { return o.m_Name == name; });
            if (found == scene.m_Objects.end())
                ok = t.Fail("LABELS", (key + "OBJECT").c_str(), "\"" + name + "\" names no object of the labels");
            else
                label.m_dwGroup = uint32_t(found - scene.m_Objects.begin());
        }
        else
            ok = false;
        int64_t width = 0;
        ok = t.Int("LABELS", (key + "WIDTH").c_str(), 0, 65535, width) && ok;
        label.m_wWidth = uint16_t(width);
        ok = t.Float("LABELS", (key + "X").c_str(), label.m_vPosition[0]) && ok;
        ok = t.Float("LABELS", (key + "Y").c_str(), label.m_vPosition[1]) && ok;
        // Z may be left out, so its result does not count towards ok.
        t.Float("LABELS", (key + "Z").c_str(), label.m_vPosition[2], false);
        uint32_t side = 0;
        // The word becomes the number kSides gives it: DIALOG is written as 2.
        ok = t.Choice("LABELS", (key + "SIDE").c_str(), kSides, side) && ok;
        label.m_nSide = int32_t(side);
        out.push_back(label);
    }
    return ok;
}

// Without a file name the && stops before BuildSceneFiles. The callback reads [TIMER] from the
// text it is given and sets the body only when that read succeeds.
bool BuildTimer(CDataKit& kit)
{
    std::string file;
    return kit.Sample().String("INTERFACE", "TIMER", file) &&
           BuildSceneFiles(kit, file,
                           {kTimerEntry, kTimerTextureFolder, TimerModelName(kit.ApplicationName()), "", true},
                           [](CSampleText& t, SSceneDesc&, std::vector<uint8_t>& body) {
                               STimerDesc timer;
                               if (ReadTimerDesc(t, timer))
                                   body = TimerBodyBytes(timer);
                           },
                           {"TIMER"});
}

// Works like BuildTimer, except that the callback also needs the scene: its objects must already
// be read when the callback runs, because each label looks its object up there by name.
bool BuildLabels(CDataKit& kit)
{
    std::string file;
    return kit.Sample().String("INTERFACE", "LABELS", file) &&
           BuildSceneFiles(kit, file,
                           {kLabelsEntry, kLabelsTextureFolder, LabelsModelName(kit.ApplicationName()), "", true},
                           [](CSampleText& t, SSceneDesc& scene, std::vector<uint8_t>& body) {
                               std::vector<SLabelDesc> labels;
                               if (ReadLabelsDesc(t, scene, labels))
                                   body = LabelsBodyBytes(labels);
                           },
                           {"LABELS"});
}
