// The game world's files beside its scenes: the construct file (how many levels and close-ups the game has,
// and of which kind), the tutorial's text table, the external parameter file and the more-games file, and
// the interface's raw files (the hint, the stars, the two layered menus, the level timer and the labels; the
// menu dialog's are MenuFiles.h's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDataKit;

struct SConstructDesc
{
    uint32_t m_dwNumber = 0; // the construction number the credits show
    std::vector<uint32_t> m_LevelKinds;
    std::vector<uint32_t> m_CloseUpKinds;
    uint8_t m_nByteA = 1, m_nByteB = 1; // kept by the game, read nowhere
};

// The construct body: number, level count, the level kinds, close-up count, the close-up kinds, the two
// bytes; 32-bit little-endian words but for the bytes.
std::vector<uint8_t> ConstructBodyBytes(const SConstructDesc& construct);

// The tutorial file's body is this many 32-bit string numbers.
constexpr uint32_t kTutorialTextCount = 50;

// The packer names of the files made here.
extern const char* const kConstructEntry;
extern const char* const kTutorialEntry;
extern const char* const kExternalDesktopEntry;
extern const char* const kMoreGamesEntry;
extern const char* const kHintEntry;
extern const char* const kStarsEntry;
std::string LayeredMenuEntry(uint32_t index);
extern const char* const kTimerEntry;
extern const char* const kLabelsEntry;
// The timer's and the labels' display models, and the folders of their pictures.
std::string TimerModelName(const std::string& applicationName);
std::string LabelsModelName(const std::string& applicationName);
extern const char* const kTimerTextureFolder;
extern const char* const kLabelsTextureFolder;

// The level timer's part after its scene body: where its text stands and the text's size (the spare word
// between them is 0).
struct STimerDesc
{
    float m_fTextX = 0, m_fTextY = 0, m_fTextSize = 0;
};
std::vector<uint8_t> TimerBodyBytes(const STimerDesc& timer);

// One label of the labels element: the display group that draws it (its object), how far it slides, where
// a popup places its text, and its side (1 from the left, 2 inside the menu dialog, 3 from the right).
struct SLabelDesc
{
    uint32_t m_dwGroup = 0;
    uint16_t m_wWidth = 0;
    float m_vPosition[3] = {};
    int32_t m_nSide = 0;
};
// The label count, then 22 bytes per label: group, width, position, side.
std::vector<uint8_t> LabelsBodyBytes(const std::vector<SLabelDesc>& labels);

class CSampleText;
struct SSceneDesc;
// [TIMER] TEXT_X, TEXT_Y, TEXT_SIZE; [LABELS] COUNT and LABEL_n_OBJECT, _WIDTH, _X, _Y, _Z, _SIDE. Problems go
// to the text; false when this part added one.
bool ReadTimerDesc(CSampleText& text, STimerDesc& out);
bool ReadLabelsDesc(CSampleText& text, const SSceneDesc& scene, std::vector<SLabelDesc>& out);

// The hint's and the stars' body: the sound list's entry of their sound, one 32-bit word.
std::vector<uint8_t> SoundIndexBodyBytes(uint32_t sound);

// The steps: [CONSTRUCT], [TUTORIAL], [EXTERNAL] and the files of [INTERFACE] (the layered menus' are
// ScreenFiles.h's).
bool BuildConstruct(CDataKit& kit);
bool BuildTutorial(CDataKit& kit);
bool BuildExternalParams(CDataKit& kit);
// [EXTERNAL] MORE_GAMES: the more-games file, its switches and addresses checked.
bool BuildMoreGamesParams(CDataKit& kit);
bool BuildHint(CDataKit& kit);
bool BuildStars(CDataKit& kit);
bool BuildTimer(CDataKit& kit);
bool BuildLabels(CDataKit& kit);
