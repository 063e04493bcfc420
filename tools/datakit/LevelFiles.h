// A hidden-object level as its description gives it beside its scene: the doors, the steps with their
// texts, sounds, scene actions, lists and quiz, what each object does when it is found, and each occluder's
// mask; and the level body the game reads after the scene body (the common part every level has, then the
// hidden-object part).
//
// Texts are named by the game table's names (strings/strings.params), sounds by their sound-list section
// (sounds/sounds.params), objects by their NAME; datakit turns them into the numbers the file holds.
#pragma once

#include "engine/3d/SceneBase.h"
#include "game/HiddenObjectsParam.h"
#include "game/JigsawRules.h"
#include "game/Match3Rules.h"
#include "game/ShootRules.h"
#include "game/SlidingRules.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleScene.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CDataKit;
class CPicture;
class CSampleText;

// A text of a step: shown the first time, or every time with repeat.
struct SLevelTextDesc
{
    int32_t m_nText = -1; // game-string index, -1 none
    uint8_t m_bRepeat = 0;
};

struct SLevelAmbientDesc
{
    float m_fMinTicks = 0, m_fMaxTicks = 0; // the file holds ticks
    uint16_t m_wSound = kNoSound;
    uint8_t m_bOnce = 0;
};

// One of the four lists of a step (extra, hidden, collection, bonus objects).
struct SLevelListDesc
{
    uint8_t m_nBurstShape = 0, m_nMarkerShape = 0;
    SLevelTextDesc m_Start, m_End;
    uint8_t m_bRandomSubset = 0;
    int32_t m_nExtraSeconds = 0;
    uint8_t m_bFlashlight = 0, m_bKind8Member = 0;
    int32_t m_nNextStep = -1, m_nNextLevel = -1, m_nNextList = -1;
    std::vector<uint32_t> m_EndHideTooltips, m_EndShowTooltips; // close-up numbers
    std::vector<uint32_t> m_Objects;                            // the explicit list, object indices
    uint16_t m_wFindSound = kNoSound, m_wCompleteSound = kNoSound;
};

// What follows choosing a quiz answer: its text, six actions (StartObject as close-up links, ShowObjects,
// HideObjects, DisableItems and EnableItems as object references, SetLevelState as level pairs), the next
// step or level and a sound.
struct SQuizBranchDesc
{
    int32_t m_nText = -1;
    std::array<std::vector<uint32_t>, 6> m_Actions;
    int32_t m_nNextStep = -1, m_nNextLevel = -1;
    uint16_t m_wSound = kNoSound;
};

struct SQuizAnswerDesc
{
    int32_t m_nLabel = -1; // -1: the answer does not exist
    uint8_t m_bCorrect = 0;
    SQuizBranchDesc m_Right, m_Wrong; // the file holds the right actions of a correct answer only
};

struct SLevelStepDesc
{
    // The common part.
    uint8_t m_bMisclickFree = 0;
    uint32_t m_dwZoomMode = 0;
    uint8_t m_bHandlesDrag = 0, m_bDragInverted = 0, m_bHudHidden = 0, m_bToolbarHidden = 0;
    float m_fExtraZoom = 0.0f, m_fToolbarSpeed = 1.0f;
    uint8_t m_bStartEdgeFlipped = 0;
    uint16_t m_wIntroSound = kNoSound;
    SLevelTextDesc m_Intro, m_Enter, m_Leave;
    std::string m_Picture; // packer name of the picture shown while the step loads; empty none
    // ShowObjects, HideObjects, DisableItems, EnableItems (object references), HideTooltips, ShowTooltips
    // (close-up numbers).
    std::array<std::vector<uint32_t>, 6> m_EnterActions;
    int32_t m_nFinishText = -1; // the spare text group's text: queued when the step is finished
    uint16_t m_wStepSound = kNoSound;
    // HideTooltips, ShowTooltips (close-up numbers), SetLevelState (level pairs), ShowObjects, HideObjects,
    // DisableItems, EnableItems (object references).
    std::array<std::vector<uint32_t>, 7> m_ResetActions;
    SLevelAmbientDesc m_Ambient[2];
    std::vector<uint16_t> m_DoorSounds; // one per door
    uint8_t m_bDoorKind8 = 0;

    // The hidden-object part.
    uint32_t m_dwRevealLimit = 0, m_dwRandomKeep = 0, m_dwFirstList = 0;
    std::vector<uint32_t> m_AlwaysWanted, m_ScreenSpace; // level pairs
    int32_t m_nWantedNextStep = -1, m_nWantedNextLevel = -1, m_nWantedNextList = -1;
    SLevelTextDesc m_WantedText;
    std::array<SLevelListDesc, 4> m_Lists;
    uint16_t m_wKind8FindSound = kNoSound;
    uint8_t m_nKind8MarkerShape = 0, m_nKind8BurstShape = 0;
    int32_t m_nQuizQuestion = -1;
    uint32_t m_dwQuizLayout = 1; // 1 one column, else two
    std::array<SQuizAnswerDesc, 4> m_Answers;
};

// What an object does when it is found, the same in every step.
struct SLevelObjectDesc
{
    uint8_t m_bNoBurst = 0, m_bMarker = 0, m_bNotListed = 0;
    std::vector<uint32_t> m_Linked, m_Dependants; // object indices
};

struct SLevelDoorDesc
{
    uint32_t m_dwObject;
    uint32_t m_dwTarget; // a level, or the level count: the end of the game
};

// A picture datakit draws for a mini-game: columns x rows tiles of kMiniGameTile pixels, each tile a gem or a
// block of a colour (0: an empty tile); or a picture of width x height pixels: the jigsaw's (whole, or with
// each of its columns x rows tiles mirrored in its place) or the shooting gallery's target.
constexpr uint32_t kMiniGameTile = 64;
// The shooting gallery's target picture is a square of this many pixels.
constexpr uint32_t kShootTargetPicture = 128;
enum class EMiniGamePicture : uint8_t
{
    Tiles,
    Jigsaw,
    JigsawMirrored,
    Target,
};
struct SMiniGamePictureDesc
{
    std::string m_Name; // in the packer
    uint32_t m_dwColumns = 0, m_dwRows = 0;
    bool m_bGems = false; // gems, else blocks
    std::vector<uint32_t> m_TileColors;
    EMiniGamePicture m_Kind = EMiniGamePicture::Tiles;
    uint32_t m_dwWidth = 0, m_dwHeight = 0; // the pictures other than tiles
};

struct SLevelDesc
{
    uint32_t m_dwKind = SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
    uint32_t m_dwInitialStep = 0;
    std::vector<SLevelDoorDesc> m_Doors;
    std::vector<SLevelStepDesc> m_Steps;
    std::vector<SLevelObjectDesc> m_Objects; // one per scene object (hidden-object levels)
    uint8_t m_bShake = 0;
    // The mini-games' parts, in the game's own terms; their pictures.
    SMatch3Level m_Match3 = {};
    std::vector<SMatch3Step> m_Match3Steps;
    SSlidingLevel m_Sliding = {};
    std::vector<SSlidingStep> m_SlidingSteps;
    SJigsawLevel m_Jigsaw = {};
    std::vector<SJigsawStep> m_JigsawSteps;
    SShootLevel m_Shoot = {};
    std::vector<SShootStep> m_ShootSteps;
    std::vector<SMiniGamePictureDesc> m_Pictures;
};

// What a level's description may name beyond itself.
struct SLevelContext
{
    uint32_t m_dwLevel = 0;
    uint32_t m_dwLevelCount = 0;
    uint32_t m_dwCloseUpCount = 0;
    const std::vector<std::string>* m_pTextNames = nullptr;  // the game table, by index
    const std::vector<std::string>* m_pSoundNames = nullptr; // the sound list, by entry
    std::string m_TextureFolder;                             // where the level's pictures are
    uint32_t m_dwKind = SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
};

// Reads the level's part of its description (the scene's is read already): [LEVEL] and the common keys of
// [STEP_n]; for a hidden-object level the rest of [STEP_n], the list sections [STEP_n_EXTRA],
// [STEP_n_HIDDEN], [STEP_n_COLLECTION] and [STEP_n_BONUS], the answer sections [STEP_n_ANSWER_m] and the
// level keys of the objects (occluders get their mask index, in object order, in the scene's records); for
// a mini-game its section ([MATCH3], [SLIDING], [JIGSAW], [SHOOTING]) and its keys of [STEP_n] (and the
// gallery's target types, [STEP_n_TYPE_m]). The scene value becomes the step
// count. Problems go to the text; false when this part added one.
bool ReadLevelDesc(CSampleText& text, SSceneDesc& scene, const SLevelContext& context, SLevelDesc& out);

// An occluder's mask from its picture's alpha: bit (H - 1 - row) x W + column (row 0 the picture's top) is
// set where the texel is opaque, word bit / 32, bit bit % 32 from the least significant; W x H is the
// picture's (and so its texture's) size.
std::vector<uint32_t> OccluderMask(const CPicture& picture);

// The size of object i's picture in the toolbar's image row (its silhouette group): its box scaled to fit
// kSilhouetteBox, keeping its shape.
constexpr float kSilhouetteBox = 64.0f;
void SilhouetteSize(const SObjectDesc& object, float& width, float& height);

// The level body after the scene body: step count, initial step, doors, the common step records, then the
// hidden-object part with the picture sizes, the shake flags and the masks (one per occluder, in object
// order), or the mini-game's part (MiniGameBodyBytes).
std::vector<uint8_t> LevelBodyBytes(const SSceneDesc& scene, const SLevelDesc& level,
                                    const std::vector<std::vector<uint32_t>>& masks);

// The levels of [LEVELS], as sample.params gives them: each one's description file and kind.
using SSampleLevel = SSampleScene;
bool ReadSampleLevels(CDataKit& kit, std::vector<SSampleLevel>& levels);

// The item-list kinds (0 extra to 3 bonus) each step of hidden-object level n plays, in the order the game
// walks them (the step's first list, then each one's next, while an item kind): the steps whose timed-mode
// seconds the external parameters may give. false when level n is no hidden-object level or its
// description does not read (the levels step reports why).
bool SampleLevelListKinds(CDataKit& kit, uint32_t n, std::vector<std::vector<uint32_t>>& out);
