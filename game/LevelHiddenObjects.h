// The hidden-object level: the player finds the objects of a picture. Each step plays lists of objects of
// the four item kinds; the toolbar shows the objects of the current list, a click on a listed object finds
// it (it fades, bursts or flies to a close-up, drops out of the toolbar and may find or reveal further
// objects), and an empty list leads to the next list, step or level, to door mode, to a quiz, or to the end
// of the game.
//
// Its sources: LevelHiddenObjects.cpp (the file part, the click and the find chain, markers, drawing, hints
// and saved state) and LevelHiddenObjectsLists.cpp (the list sequence, the quiz and the tutorial steps).
#pragma once

#include "game/HiddenObjectsParam.h"
#include "game/Level.h"

#include <cstdint>
#include <vector>

class C3DObject;
class CHiddenObjectsWorld;
class CTooltip;

// A picture size the toolbar's images mode draws an object at.
struct SPictureSize
{
    float m_fWidth, m_fHeight;
};

class CLevelHiddenObjects : public CLevel
{
  public:
    CLevelHiddenObjects(SSharedInfos* sharedInfos, uint16_t levelNumber);
    ~CLevelHiddenObjects() override;

    // The base, then the silhouette object (eFAILED when it is not made).
    RESULT Init() override;
    // Every action and table of every step, the masks and the silhouette, then the base.
    RESULT Free() override;
    void Update() override;
    void Render() override;
    // Forwarded to the flashlight while the current list is played under it; else eFAILED.
    RESULT OnMouseDown(float x, float y) override;
    RESULT OnMouseMove(float x, float y, uint32_t finger) override;
    RESULT OnMouseUp(float x, float y) override;
    // A released click: eOK when it was taken (found, door, star, swallowed), eFAILED for a miss.
    RESULT OnClick(float x, float y) override;
    // The base, then the silhouette model.
    RESULT LoadMeshes() override;
    RESULT Unload() override;
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrentState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    RESULT LoadCurrentState(CStream* stream) override;
    // The common level body, then each step's hidden-object part and the level's picture sizes, shake and
    // occluder masks.
    RESULT ReadRaw(CStream* stream) override;
    bool IsQuizMode() override;
    bool IsHintPaused() override;
    bool IsHintDisabled() override;
    void PreloadSounds() override;
    // 14 starts the current step, 0 to 3 a list of that kind, 6 door mode, 7 the quiz; eFAILED when the
    // list asked for has nothing to find (the caller then asks for the next list kind).
    RESULT Enter(uint32_t reason) override;
    void Reset() override;
    bool ApplyFlagChanges(uint32_t eventKey, uint32_t skipped) override;
    bool PinsViewY() override;
    uint32_t GetTutorialIndex() override;
    bool IsStarDisabled() override;
    bool IsTimedStarDisabled() override;
    RESULT AllocParams(uint32_t count) override;
    void StopTimer() override;
    // The base's, then in a list the countdown for the extra seconds and every object still to find.
    void StopTimer(uint32_t extraSeconds);
    void SetFinished() override;
    // 3 while objects fade (the world waits), else 0; moves on to the next list when the list is empty.
    int32_t IsBusy() override;
    void OnLeave() override;
    void OnHintUsed() override;
    uint32_t GetFirstTutorialStep() override;
    uint32_t GetLastTutorialStep() override;
    bool IsTutorialStepUsed(uint32_t step) override;
    void ShowTutorialStep() override;
    void RenderTutorialStep() override;
    bool CanPan() override;

    // Finds object index: linked finds play no sound and find no further links; source is the object whose
    // find found this one (0xFFFF none), where a linked trail starts.
    void FindObject(uint32_t index, uint8_t linked, uint32_t source);
    // Moves the running fades and the shake; 3 while an object was fading and the toolbar is shown.
    int32_t UpdateObjectFades();
    void RenderScene();
    // The pulsing markers of the objects that can be found now.
    void CreateMarkers();
    // The fade back of the always-wanted object has ended: the step's always-wanted outcome follows.
    void CompleteTransition(uint32_t object);
    // What follows the current list: start set, the current step again from its start; else the list's next
    // level, next step or next list kind.
    void NextList(uint8_t start, const SHiddenObjectsList* list);
    // 6 in quiz mode, else the current list's next list kind (-1 without a current list).
    int32_t GetNextListKind();
    // The question and answers wrapped into the game state's buffers and the answers placed.
    void QuizSetup();
    int32_t UpdateQuiz();
    // The quiz's drawing and input, every frame while it is shown; eOK when a click was used.
    RESULT RunQuiz();
    // Takes the branch of the selected answer; eFAILED when none is selected.
    RESULT AnswerQuiz();

    // The hidden-object record of a step, or null.
    SHiddenObjectsParam* HoParam(uint32_t index);
    SHiddenObjectsParam* CurrentHoParam()
    {
        return HoParam(m_dwCurrentParam);
    }
    // The record of the list being played, or null outside the item kinds.
    SHiddenObjectsList* CurrentList();

    uint8_t m_AnswerOrder[kQuizAnswerCount] = {0, 1, 2, 3}; // the answer shown at each quiz place
    uint8_t m_nSelectedAnswer = kNoAnswer;
    uint8_t m_bAnswerPending = 0;
    int32_t m_nTransitionObject = -1; // an always-wanted object whose find animation runs
    uint8_t m_bBusy = 0;
    uint8_t m_bTransitionWasVisible = 1;
    C3DObject* m_pSilhouette = nullptr; // group i: the picture of object i in the toolbar's images mode
    std::vector<SPictureSize> m_PictureSizes;
    float m_fShakeTimer = 0.0f; // 0..1
    uint8_t m_bShake = 0;
    uint8_t m_bShakeDone = 0;
    std::vector<std::vector<uint32_t>> m_Masks; // occluder masks, bit per texel, bottom row last
    CTooltip* m_pFlightCloseUp = nullptr;       // the item close-up the selected object belongs to
    int32_t m_nFlightObject = -1;
    // The quiz appear progress is the scene's progress.

  private:
    uint32_t LevelCount() const;
    bool IsTimedMode() const;
    bool IsDeveloper() const;
    // Reads one step's hidden-object part.
    bool ReadParamPart(CStream* stream, SHiddenObjectsParam& param);
    bool ReadLevelPart(CStream* stream);

    // The click's parts.
    bool HitBoth(uint32_t object);
    bool OccluderAbsorbs(uint32_t object);
    bool IsCandidate(uint32_t object, const SHiddenObjectsParam& param);
    bool IsOnStrip(uint32_t object, const SHiddenObjectsParam& param);
    // The close-up rule: true when the object went to its item close-up instead of being found.
    bool SelectForCloseUp(uint32_t object);
    void DestroyMarker(SHiddenObjectsParam& param, uint32_t object);
    void ToggleWithFade(SSceneObject& object);
    // The burst point of an object: its centre moved by the parallax.
    void BurstPoint(uint32_t object, float* point) const;
    // The offset an object is drawn at: the parallax, or the shake's sway while it runs.
    void DrawOffset(const SSceneObject& object, float* offset) const;
    bool Shaking() const;
    void DrawGroup(C3DObject* display, uint32_t object);

    // The list sequence's parts.
    bool FillList(SHiddenObjectsParam& param, uint32_t kind, uint8_t startingStep);
    // Enter (k), then the next list kinds while entering fails, until a kind comes again or the chain ends.
    void EnterChain(int32_t kind);
    // A next level or step from the data, -1 when it names none that exists.
    int32_t CheckedNextLevel(int32_t level, const char16_t* where);
    int32_t CheckedNextParam(int32_t param, const char16_t* where);
    // Leaves for another level or the end of the game; false when level is -1.
    bool GoToLevel(int32_t level);
    void PlayDoorSoundTo(int32_t level);
    void WrapQuizText(int32_t stringIndex, char16_t* buffer, int32_t width);
    bool TutorialFlag(uint32_t index) const;
};
