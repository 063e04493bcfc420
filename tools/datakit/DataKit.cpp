/*
 * Builds the game's data folder from the sample description. Run reads sample.params, calls the
 * steps of DataKitSteps in order and writes the loose files and the packer only if no error was
 * reported. The steps work through the kit: they read description files, hand it packer entries
 * and loose files, and share the texts, sounds, scene lists and glyph table that it reads on first
 * request. The free functions at the end turn one scene description into its raw file, pictures
 * and models. Sample() dereferences what ReadDescription creates, so that call must succeed first.
 */
#include "tools/datakit/DataKit.h"

#include "base/AtomicFile.h"
#include "base/Text.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/3DTextureRaw.h"
#include "engine/core/BuiltinParams.h"
#include "tools/datakit/CloseUpFiles.h"
#include "tools/datakit/CreditsFiles.h"
#include "tools/datakit/FontFiles.h"
#include "tools/datakit/GameFiles.h"
#include "tools/datakit/GlyphTable.h"
#include "tools/datakit/IconGridFiles.h"
#include "tools/datakit/LevelFiles.h"
#include "tools/datakit/MenuFiles.h"
#include "tools/datakit/NewPlayerProfile.h"
#include "tools/datakit/ParticleTextures.h"
#include "tools/datakit/SampleScene.h"
#include "tools/datakit/SampleStrings.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"
#include "tools/datakit/ScreenFiles.h"
#include "tools/datakit/SoundFiles.h"
#include "tools/datakit/StringFiles.h"
#include "tools/datakit/ToolbarPictures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

std::string MainPackerFileName(const std::string& applicationName)
{
    return applicationName + "_full_Win32.pak";
}

const std::vector<SDataKitStep>& DataKitSteps()
{
    static const std::vector<SDataKitStep> steps = {
        {"levels", &BuildLevels},
        {"close-ups", &BuildCloseUps},
        {"fonts", &BuildFonts},
        {"strings", &BuildStrings},
        {"credits", &BuildCredits},
        {"sounds", &BuildSounds},
        {"construct", &BuildConstruct},
        {"tutorial", &BuildTutorial},
        {"external parameters", &BuildExternalParams},
        {"more-games file", &BuildMoreGamesParams},
        {"icon grids", &BuildIconGrids},
        {"menus", &BuildMenus},
        {"hint", &BuildHint},
        {"stars", &BuildStars},
        {"toolbar pictures", &BuildToolbarPictures},
        {"layered menus", &BuildLayeredMenus},
        {"screens", &BuildScreens},
        {"timer", &BuildTimer},
        {"labels", &BuildLabels},
        {"particle textures", &BuildParticleTextures},
    };
    return steps;
}

// The shared infos point at this kit's own m_Math, so they must not be used after the kit is gone.
// The result of reading APP_NAME is not looked at here; ReadDescription refuses to go on with an
// empty name.
CDataKit::CDataKit(std::string sampleFolder, std::string dataFolder)
    : m_SampleFolder(std::move(sampleFolder)), m_DataFolder(std::move(dataFolder))
{
    InitSharedInfos(m_Infos);
    m_Infos.m_p3DMath = &m_Math;
    CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
    builtin.String("PATH", "APP_NAME", m_ApplicationName);
}

// The folder name is set only once StagePath has made the folder, so a kit that staged nothing
// removes nothing. The error_code overload keeps a failed removal from throwing out of the
// destructor.
CDataKit::~CDataKit()
{
    std::error_code ec;
    if (!m_StageFolder.empty())
        fs::remove_all(m_StageFolder, ec);
}

std::string CDataKit::PackerPath() const
{
    return (fs::path(m_DataFolder) / MainPackerFileName(m_ApplicationName)).string();
}

// The constant false lets a caller report and fail in one statement. An entry here also keeps Run
// from writing, even if the step that made it returned true; a warning does not.
bool CDataKit::Error(const std::string& message)
{
    m_Errors.push_back(message);
    return false;
}

void CDataKit::Warning(const std::string& message)
{
    m_Warnings.push_back(message);
}

// With std::filesystem's "/", an absolute right-hand path replaces the left one, so an absolute
// name is used as it stands.
std::string CDataKit::SamplePath(const std::string& relative) const
{
    return (fs::path(m_SampleFolder) / relative).string();
}

bool CDataKit::ReadSampleFile(const std::string& relative, std::string& text)
{
    // Messages name the description's files relative to the sample folder, as the description does.
    if (!ReadHostFile(SamplePath(relative), text))
        return Error(relative + ": cannot be read: " + strerror(errno));
    return true;
}

bool CDataKit::Add(const std::string& name, std::vector<uint8_t> bytes)
{
    std::string error;
    if (!m_Packer.AddData(name, bytes.data(), bytes.size(), &error))
        return Error(error);
    return true;
}

// With prefix "LEVEL", scene 0 is read from LEVEL_0 and LEVEL_0_KIND. A COUNT of 0 is valid and
// adds nothing. Scenes are appended to out, which is not cleared first.
bool ReadSampleScenes(CDataKit& kit, const char* section, const char* prefix, int64_t most,
                      const std::vector<CSampleText::SWord>& kinds, std::vector<SSampleScene>& out)
{
    CSampleText& sample = kit.Sample();
    const std::string number = std::string(prefix) + "_#";
    sample.Declare(section, {"COUNT"}); // and the scenes' keys below COUNT, as they are read
    int64_t count = 0;
    if (!sample.Int(section, "COUNT", 0, most, count))
    {
        // Without a count no scene key gets read, so their patterns are declared here; otherwise
        // CheckKnownKeys would add an unknown-key report for each on top of the real problem.
        sample.Declare(section, {number.c_str(), (number + "_KIND").c_str()});
        return false;
    }
    bool ok = true;
    for (uint32_t n = 0; n < count; ++n)
    {
        const std::string key = std::string(prefix) + "_" + std::to_string(n);
        SSampleScene entry{"", 0};
        ok = sample.String(section, key.c_str(), entry.m_File) && ok;
        ok = sample.Choice(section, (key + "_KIND").c_str(), kinds, entry.m_dwKind) && ok;
        // The entry is kept even when one of its keys failed, so positions still match the scene
        // numbers; the false result tells the caller not to use the list.
        out.push_back(entry);
    }
    return ok;
}

bool IsDataFolderPath(const std::string& name)
{
    if (name.find('\\') != std::string::npos)
        return false;
    // The test is <= so that the empty part after a final "/" is seen, as is an empty name.
    // "sounds/click.wav" gives parts 0 to 6 and 7 to 16, then start is 17 and the loop ends.
    // "sounds/" gives "sounds" and then "", and is refused; a leading "/" fails on its empty first
    // part.
    for (size_t start = 0; start <= name.size();)
    {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool CDataKit::AddLooseFile(const std::string& name, std::vector<uint8_t> bytes)
{
    // The file must land inside the data folder, once.
    if (!IsDataFolderPath(name))
        return Error(name + ": not a path inside the data folder");
    for (const auto& file : m_LooseFiles)
        if (file.first == name)
            return Error(name + ": written twice");
    m_LooseFiles.emplace_back(name, std::move(bytes));
    return true;
}

// Reads on the first call and returns the stored result from then on. The pointer belongs to the
// kit and lives as long as it does.
const SSampleStrings* CDataKit::SampleStrings()
{
    if (!m_bStringsRead)
    {
        // Set before reading, so a failed read is remembered too: later calls return null at once
        // and do not report the same problems again.
        m_bStringsRead = true;
        auto strings = std::make_unique<SSampleStrings>();
        if (ReadSampleStrings(*this, *strings))
            m_pStrings = std::move(strings);
    }
    return m_pStrings.get();
}

// Follows the read-once pattern of SampleStrings, as do the three getters below: the flag records
// the attempt, and the pointer is filled only on success.
const SSampleSounds* CDataKit::SampleSounds()
{
    if (!m_bSoundsRead)
    {
        m_bSoundsRead = true;
        auto sounds = std::make_unique<SSampleSounds>();
        if (ReadSampleSounds(*this, *sounds))
            m_pSounds = std::move(sounds);
    }
    return m_pSounds.get();
}

const std::vector<SSampleScene>* CDataKit::SampleLevels()
{
    if (!m_bLevelsRead)
    {
        m_bLevelsRead = true;
        auto levels = std::make_unique<std::vector<SSampleScene>>();
        if (ReadSampleLevels(*this, *levels))
            m_pLevels = std::move(levels);
    }
    return m_pLevels.get();
}

const std::vector<SSampleScene>* CDataKit::SampleCloseUps()
{
    if (!m_bCloseUpsRead)
    {
        m_bCloseUpsRead = true;
        auto closeUps = std::make_unique<std::vector<SSampleScene>>();
        if (ReadSampleCloseUps(*this, *closeUps))
            m_pCloseUps = std::move(closeUps);
    }
    return m_pCloseUps.get();
}

// Several steps may ask for the table; whichever comes first triggers the read, and a null result
// means its problems have already been dealt with.
const CGlyphTable* CDataKit::GlyphTable()
{
    if (!m_bGlyphTableRead)
    {
        m_bGlyphTableRead = true;
        auto table = std::make_unique<CGlyphTable>();
        if (ReadSampleGlyphTable(*this, *table))
            m_pGlyphTable = std::move(table);
    }
    return m_pGlyphTable.get();
}

// The folder is made on first use and shared by all later calls. The same leaf gives the same path
// each time, so a staged file must be read back before the next one of that name is written.
bool CDataKit::StagePath(const std::string& leaf, std::string& path)
{
    if (m_StageFolder.empty())
    {
        std::error_code ec;
        const fs::path temp = fs::temp_directory_path(ec);
        if (ec)
            return Error("no temporary folder: " + ec.message());
        std::string pattern = (temp / "datakit-XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer itself, so pattern holds the real folder name
        // afterwards. The member is assigned only after success; after a failure the next call
        // tries again.
        if (!mkdtemp(pattern.data()))
            return Error(temp.string() + ": cannot make a folder in it: " + strerror(errno));
        m_StageFolder = pattern;
    }
    path = (fs::path(m_StageFolder) / leaf).string();
    return true;
}

// The engine's writers produce files while the packer takes bytes, so the file is read back whole
// and added under its entry name.
bool CDataKit::AddStaged(const std::string& name, const std::string& path, const char* what)
{
    std::string bytes;
    if (!ReadHostFile(path, bytes))
        return Error(name + ": the written " + what + " cannot be read back");
    return Add(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Every model goes through the same staged file, which AddStaged reads before this returns; the
// next model can then overwrite it.
bool CDataKit::AddModel(const std::string& name, C3DObjectRaw& raw, uint32_t parts)
{
    std::string path;
    if (!StagePath("model.3dx", path))
        return false;
    if (Failed(raw.SaveToFile(Utf8ToUtf16(path).c_str(), parts)))
        return Error(name + ": the engine's .3dx writer refused the model");
    return AddStaged(name, path, "model");
}

bool CDataKit::AddPicture(const std::string& name, uint16_t width, uint16_t height, std::vector<uint8_t> pixels)
{
    std::string path;
    if (!StagePath("picture.png", path))
        return false;
    // Attach receives a pointer and dimensions but no length, so the buffer is measured first: 64
    // by 32 pixels need 8192 bytes. Widening width to size_t keeps the product out of int, which
    // 65535 * 65535 would overflow.
    if (pixels.size() != size_t(width) * height * 4)
        return Error(name + ": the picture's pixels do not match its size");
    // Attached, not adopted: the vector keeps its buffer.
    C3DTextureRaw picture(&m_Infos);
    picture.Attach(width, height, 32, pixels.data());
    if (Failed(picture.SaveToPNG(Utf8ToUtf16(path).c_str())))
        return Error(name + ": the engine's PNG writer refused the picture");
    return AddStaged(name, path, "picture");
}

// Creates the object behind Sample(). A second call replaces it, which invalidates references
// taken earlier, while lists already read by the getters stay as they were.
bool CDataKit::ReadDescription()
{
    if (m_ApplicationName.empty())
        return Error("the engine's game parameters name no application (PATH APP_NAME)");
    std::string text;
    if (!ReadSampleFile("sample.params", text))
        return false;
    m_pSample = std::make_unique<CSampleText>(text, "sample.params");
    return true;
}

bool CDataKit::Run()
{
    if (!ReadDescription())
        return false;
    // Every step runs, so one run reports every problem of the description.
    bool ok = true;
    for (const SDataKitStep& step : DataKitSteps())
        ok = step.m_pfRun(*this) && ok;
    // Unknown keys can be told only now, because the steps declare the sections and keys they use
    // as they run.
    m_pSample->CheckKnownKeys();
    for (const std::string& e : m_pSample->Errors())
        Error(e);
    // Both tests are needed: the key check and the copied description errors fill m_Errors without
    // touching ok.
    if (!ok || !m_Errors.empty())
        return false;

    // The data set is for every user of the machine: its files are written 0644 under the umask.
    std::error_code ec;
    // create_directories also returns false when the folder already exists, so the error code is
    // what tells a failure.
    fs::create_directories(m_DataFolder, ec);
    if (ec)
        return Error(m_DataFolder + ": cannot be made: " + ec.message());
    for (const auto& [name, bytes] : m_LooseFiles)
    {
        // AddLooseFile has let through only relative names without "..", so this join stays below
        // the data folder; the name's own subfolders are made next.
        const fs::path path = fs::path(m_DataFolder) / name;
        fs::create_directories(path.parent_path(), ec);
        if (ec)
            return Error(path.parent_path().string() + ": cannot be made: " + ec.message());
        if (!AtomicWriteFile(path.string(), bytes.data(), bytes.size(), kSharedFileMode))
            return Error(path.string() + ": cannot be written: " + strerror(errno));
    }
    std::string error;
    if (!m_Packer.Write(PackerPath(), &error))
        return Error(error);
    // The new-player file is the game's own, written by it over the data set just made; the packer then
    // holds it too.
    std::vector<uint8_t> profile;
    // The loose files and the first packer are on disk by now, and a failure from here on leaves
    // them there. The second Write goes to the same path, this time with the profile entry added.
    if (!MakeNewPlayerProfile(*this, m_DataFolder, profile) || !Add(NewPlayerProfileName(), std::move(profile)))
        return false;
    if (!m_Packer.Write(PackerPath(), &error))
        return Error(error);
    return true;
}

// Works in two passes: when power-of-two pictures are asked for, all sizes are checked first, and
// one bad size means nothing is drawn. In the second pass an object that fails is reported and
// skipped, so the others still show their problems.
bool AddScenePictures(CDataKit& kit, const std::string& description, const SSceneDesc& scene,
                      const SSceneFileNames& names,
                      const std::function<void(uint32_t object, const CPicture& picture)>& onPicture)
{
    bool ok = true;
    if (names.m_bPowerOfTwoPictures)
        for (size_t i = 0; i < scene.m_Objects.size(); ++i)
        {
            const SObjectDesc& o = scene.m_Objects[i];
            const std::string section = "[OBJECT_" + std::to_string(i) + "] ";
            for (const auto& [key, size] : {std::pair{"WIDTH", o.m_fWidth}, std::pair{"HEIGHT", o.m_fHeight}})
            {
                // A power of two has a single bit set, so clearing its lowest one leaves 0: a
                // width of 63.2 rounds up to 64, and 64 & 63 is 0. A width of 64.5 becomes 65, and
                // 65 & 64 is 64, which is reported.
                const uint32_t pixels = uint32_t(std::ceil(size));
                if (pixels & (pixels - 1))
                    ok = kit.Error(description + ": " + section + key + ": " + std::to_string(pixels) +
                                   " is not a power of two (the game takes only power-of-two pictures)");
            }
        }
    if (!ok)
        return false;

    for (uint32_t i = 0; i < scene.m_Objects.size(); ++i)
    {
        const SObjectDesc& object = scene.m_Objects[i];
        CPicture picture;
        std::string error;
        std::vector<uint8_t> png;
        if (!DrawObjectPicture(object, picture, error) || !picture.EncodePng(png))
        {
            // An empty error here means that no reason came back from the drawing, as when the
            // encoding is what failed.
            ok = kit.Error(description + ": " + object.m_Name + ": " + (error.empty() ? "PNG not written" : error));
            continue;
        }
        // The callback gets the object's index in the scene and runs before the PNG is added;
        // objects that failed above never reach it.
        if (onPicture)
            onPicture(i, picture);
        ok = kit.Add(SceneTextureName(names.m_strTextureFolder, object.m_Name), std::move(png)) && ok;
    }
    return ok;
}

// Every requested model is built before the first is added, so a failed build adds none of them.
// An empty file name means that the model is neither built nor added.
bool AddSceneModels(CDataKit& kit, const std::string& description, const SSceneDesc& scene,
                    const SSceneFileNames& names)
{
    bool ok = true;
    C3DObjectRaw display(kit.SharedInfos()), collision(kit.SharedInfos()), silhouette(kit.SharedInfos());
    const bool withCollision = !names.m_strCollisionModel.empty();
    const bool withSilhouette = !names.m_strSilhouetteModel.empty();
    if (!BuildDisplayModel(scene, names.m_strTextureFolder, display) ||
        (withCollision && !BuildCollisionModel(scene, collision)) ||
        (withSilhouette && !BuildSilhouetteModel(scene, names.m_strTextureFolder, silhouette)))
        ok = kit.Error(description + ": the models cannot be built");
    else
    {
        ok = kit.AddModel(names.m_strDisplayModel, display, kDisplayModelParts) && ok;
        if (withCollision)
            ok = kit.AddModel(names.m_strCollisionModel, collision, kCollisionModelParts) && ok;
        if (withSilhouette)
            ok = kit.AddModel(names.m_strSilhouetteModel, silhouette, kDisplayModelParts) && ok;
    }
    // No branch above returns early, so all three objects are released whether or not they were
    // built.
    display.Release();
    collision.Release();
    silhouette.Release();
    return ok;
}

bool BuildSceneFiles(CDataKit& kit, const std::string& description, const SSceneFileNames& names)
{
    // An empty function tests false and the section list is empty, so the raw file ends after the
    // scene body.
    return BuildSceneFiles(kit, description, names, {}, {});
}

// Reads the whole description and reports its problems before adding anything, then adds the raw
// file, the pictures and the models in that order.
bool BuildSceneFiles(CDataKit& kit, const std::string& description, const SSceneFileNames& names,
                     const FSceneBody& readBody, const std::vector<const char*>& ownSections)
{
    std::string text;
    if (!kit.ReadSampleFile(description, text))
        return false;
    CSampleText t(text, description);
    SSceneDesc scene;
    std::vector<uint8_t> body;
    // The result is not needed: problems gather in t and are tested together once the scene's own
    // part has been read too.
    ReadSceneDesc(t, scene);
    // The scene's own part names its objects: without them it is left unread (and unreported).
    if (readBody && !scene.m_Objects.empty())
        readBody(t, scene, body);
    else
        for (const char* section : ownSections)
            t.Declare(section, {"*"});
    // Runs after the own sections were read or declared with "*"; before that, their keys would
    // count as unknown.
    t.CheckKnownKeys();
    for (const std::string& e : t.Errors())
        kit.Error(e);
    if (!t.Errors().empty())
        return false;

    std::vector<uint8_t> raw = RawFileHeader(kit.ApplicationName());
    // The order is the file's layout: header, scene body, then the scene's own bytes, which are
    // empty when readBody did not run.
    for (const std::vector<uint8_t>& part : {SceneBodyBytes(scene), body})
        raw.insert(raw.end(), part.begin(), part.end());
    bool ok = kit.Add(names.m_strRaw, std::move(raw));
    // Without a display model the scene is just its raw file, and the other names are not looked
    // at.
    if (names.m_strDisplayModel.empty())
        return ok;
    ok = AddScenePictures(kit, description, scene, names) && ok;
    // The models are tried only if the raw file and all the pictures went in.
    return ok && AddSceneModels(kit, description, scene, names);
}
