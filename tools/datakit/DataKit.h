// datakit turns the sample game's description (sample/) into the data folder the game plays
// (Data_full_Win32/): the main packer with every entry the game reads, made with the engine's own writers
// where the engine has them.
//
// The work is a list of steps, one per kind of data; each reads its part of the description and adds its
// packer entries and loose files (sounds and music). Nothing is written unless every step succeeded, so a
// broken description never replaces a working data folder.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "tools/datakit/SampleText.h"
#include "tools/pak/PackerWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class C3DObjectRaw;
class CGlyphTable;
struct SSampleSounds;
struct SSampleStrings;

// A scene of the lists of sample.params ([LEVELS], [CLOSE_UPS]): its description file and its kind code.
struct SSampleScene
{
    std::string m_File;
    uint32_t m_dwKind;
};

class CDataKit
{
  public:
    CDataKit(std::string sampleFolder, std::string dataFolder);
    ~CDataKit();
    CDataKit(const CDataKit&) = delete;
    CDataKit& operator=(const CDataKit&) = delete;

    // Runs every step, then writes the packer; false, with the reasons in Errors, when anything failed.
    bool Run();
    // Reads sample.params alone, for a reader of the description that runs no step (Run reads it first).
    bool ReadDescription();

    // For the steps.
    // Adds a packer entry.
    bool Add(const std::string& name, std::vector<uint8_t> bytes);
    // Adds a model through the engine's .3dx writer, with the given parts.
    bool AddModel(const std::string& name, C3DObjectRaw& raw, uint32_t parts);
    // Adds a picture of 32-bit pixels (R, G, B, A, top row first) through the engine's PNG writer.
    bool AddPicture(const std::string& name, uint16_t width, uint16_t height, std::vector<uint8_t> pixels);
    // Adds a loose file of the data folder, by its path there ("sounds/click.wav": relative, "/" between
    // folders, no ".." part); it is written beside the packer.
    bool AddLooseFile(const std::string& name, std::vector<uint8_t> bytes);
    // The description's texts and glyph-code table, read once for every step that uses them; null when they
    // do not read (their problems are then reported once).
    const SSampleStrings* SampleStrings();
    const CGlyphTable* GlyphTable();
    // Likewise the sounds description and the levels of [LEVELS] (their files and kinds).
    const SSampleSounds* SampleSounds();
    const std::vector<SSampleScene>* SampleLevels();
    // And the close-ups of [CLOSE_UPS] (their files and kinds).
    const std::vector<SSampleScene>* SampleCloseUps();
    // Reads a file of the description, by its path relative to the sample folder.
    bool ReadSampleFile(const std::string& relative, std::string& text);
    // The host path of a file the description names (relative to the sample folder, or absolute).
    std::string SamplePath(const std::string& relative) const;
    // A path in a private folder for the files the engine's writers make (removed with the kit).
    bool StagePath(const std::string& leaf, std::string& path);
    // The description's top file, sample.params.
    CSampleText& Sample()
    {
        return *m_pSample;
    }
    bool Error(const std::string& message);
    void Warning(const std::string& message);

    // The engine's application name (PATH APP_NAME of its built-in game parameters): it names the packer
    // and the models and is the build text of every raw file.
    const std::string& ApplicationName() const
    {
        return m_ApplicationName;
    }
    // The main packer's host path.
    std::string PackerPath() const;
    SSharedInfos* SharedInfos()
    {
        return &m_Infos;
    }
    const std::vector<std::string>& Errors() const
    {
        return m_Errors;
    }
    const std::vector<std::string>& Warnings() const
    {
        return m_Warnings;
    }
    size_t EntryCount() const
    {
        return m_Packer.Count();
    }
    size_t LooseFileCount() const
    {
        return m_LooseFiles.size();
    }

  private:
    // Adds the file an engine writer made in the private folder.
    bool AddStaged(const std::string& name, const std::string& path, const char* what);

    std::string m_SampleFolder;
    std::string m_DataFolder;
    std::string m_ApplicationName;
    std::unique_ptr<CSampleText> m_pSample;
    CPackerWriter m_Packer;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_LooseFiles;
    std::unique_ptr<SSampleStrings> m_pStrings;
    std::unique_ptr<CGlyphTable> m_pGlyphTable;
    std::unique_ptr<SSampleSounds> m_pSounds;
    std::unique_ptr<std::vector<SSampleScene>> m_pLevels;
    std::unique_ptr<std::vector<SSampleScene>> m_pCloseUps;
    bool m_bStringsRead = false, m_bGlyphTableRead = false, m_bSoundsRead = false, m_bLevelsRead = false;
    bool m_bCloseUpsRead = false;
    std::vector<std::string> m_Errors;
    std::vector<std::string> m_Warnings;
    std::string m_StageFolder;
    C3DMath m_Math;
    SSharedInfos m_Infos;
};

// One kind of data.
using PFN_DATAKIT_STEP = bool (*)(CDataKit& kit);
struct SDataKitStep
{
    const char* m_szName;
    PFN_DATAKIT_STEP m_pfRun;
};
const std::vector<SDataKitStep>& DataKitSteps();

// The files made of one scene description: its raw file (the header, then the scene body); with a display
// model named, the pictures of its objects in the picture folder and the model; with a collision model
// named, that model too.
struct SSceneFileNames
{
    std::string m_strRaw;
    std::string m_strTextureFolder;
    std::string m_strDisplayModel;   // empty: no pictures and no models
    std::string m_strCollisionModel; // empty: none
    // The game asks for power-of-two textures: each picture's size (its box, rounded up) must be one.
    bool m_bPowerOfTwoPictures = false;
    // The toolbar's pictures of the objects (a level's), or empty: none.
    std::string m_strSilhouetteModel{};
};
bool BuildSceneFiles(CDataKit& kit, const std::string& description, const SSceneFileNames& names);
// A scene whose raw body goes on after the scene body: readBody reads the description's own sections (their
// problems go to the text) and gives the bytes that follow; it runs only when the scene has objects.
struct SSceneDesc;
using FSceneBody = std::function<void(CSampleText& text, SSceneDesc& scene, std::vector<uint8_t>& body)>;
bool BuildSceneFiles(CDataKit& kit, const std::string& description, const SSceneFileNames& names,
                     const FSceneBody& readBody, const std::vector<const char*>& ownSections);

// The parts of BuildSceneFiles: the objects' pictures (each handed to onPicture once drawn, when given), and
// the models. false when anything failed (reported).
class CPicture;
bool AddScenePictures(CDataKit& kit, const std::string& description, const SSceneDesc& scene,
                      const SSceneFileNames& names,
                      const std::function<void(uint32_t object, const CPicture& picture)>& onPicture = {});
bool AddSceneModels(CDataKit& kit, const std::string& description, const SSceneDesc& scene,
                    const SSceneFileNames& names);

// The levels of [LEVELS]: for level n, its raw file (the scene body and the level body), the pictures of its
// objects, its display, collision and silhouette models.
bool BuildLevels(CDataKit& kit);

// Reads a list of sample.params: [section] COUNT (at most most) and, for each n below it, <prefix>_n (the
// description file) and <prefix>_n_KIND (one of kinds). Problems go to sample.params; false when one came.
bool ReadSampleScenes(CDataKit& kit, const char* section, const char* prefix, int64_t most,
                      const std::vector<CSampleText::SWord>& kinds, std::vector<SSampleScene>& out);

// Whether name is a relative path inside the data folder: "/" between folders, no empty, "." or ".." part,
// no "\\".
bool IsDataFolderPath(const std::string& name);

// The packer file name for an application: "%s_full_Win32.pak".
std::string MainPackerFileName(const std::string& applicationName);
