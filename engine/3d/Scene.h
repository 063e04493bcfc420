// A scene made of two renderer objects and a table of object records. The display object's primitive
// group i draws object i, the collision object's group i is object i's shape (a triangle list), and
// record i says what the object is, whether it is visible, active, waiting or fading, where its effects
// start and how it follows the pointer parallax. The levels, close-ups, timer, labels and layered menus
// derive from it.
//
// Calling order: constructor -> Init -> ReadRaw (while the construct file is read) -> LoadMeshes (when
// the models are wanted) -> the derived Update and Render per frame -> Unload -> ... -> Free -> destructor.
#pragma once

#include "engine/3d/SceneBase.h"

#include <cstdint>

// Object flag bits.
enum ESceneObjectFlags : uint32_t
{
    SCENE_OBJECT_VISIBLE = 0x01,
    SCENE_OBJECT_ACTIVE = 0x02,        // takes part in play (can be clicked)
    SCENE_OBJECT_WAITING = 0x04,       // not clickable until its event key comes
    SCENE_OBJECT_FADING_IN = 0x08,     // fade rises from 0 to 1, then visible is set
    SCENE_OBJECT_FADING_OUT = 0x10,    // fade falls from 1 to 0, then visible is cleared
    SCENE_OBJECT_ALWAYS_WANTED = 0x20, // clickable without being on the toolbar list
    SCENE_OBJECT_SCREEN_SPACE = 0x40,  // drawn and hit-tested through the overlay view
};

// The object kind that matches every event key.
constexpr uint32_t kSceneObjectKindEveryKey = 8;

// Bytes of one object record in a raw body.
constexpr uint32_t kSceneObjectFileBytes = 53;

// The renderer objects' two flag words.
constexpr uint32_t kSceneObjectFlags = 0x28010;          // vertex format 4, 16-bit indices
constexpr uint32_t kSceneDisplayRenderFlags = 0x20C29;   // textured
constexpr uint32_t kSceneCollisionRenderFlags = 0x24429; // not textured

// One object of a scene.
struct SSceneObject
{
    uint8_t m_nClass;        // kept, not interpreted
    uint32_t m_dwKind;       // the object's role, and its event key for ApplyFlagChanges
    uint32_t m_dwKey;        // game-string index of the object's name
    uint32_t m_dwFlags;      // ESceneObjectFlags
    float m_fFade;           // 0..1 progress of the current fade; not stored in the raw body
    float m_vCentre[3];      // where the find burst starts, in scene units
    float m_vTarget[3];      // where the effect linking the object to a close-up starts
    float m_fRadius;         // the object's size around its centre
    uint16_t m_wCloseUpLink; // 1-based close-up the object opens or feeds; 0 none
    float m_fParallaxX;      // drawn offset = parallax times the menu pointer parallax vector
    float m_fParallaxY;
    uint8_t m_nSpare;     // kept, not interpreted
    uint8_t m_nMaskIndex; // for occluders, the index into the level's mask table
};

// Ends a running fade at once: a fade in (below 1) leaves the object visible, a fade out (above 0) hidden,
// and both fade bits are cleared; a fade at its end is left as it is.
void FinishFade(SSceneObject& object);
// Starts a fade towards the other visibility: a visible object fades out from 1, a hidden one in from 0.
void StartToggleFade(SSceneObject& object);
// Moves a running fade by step; past its end the visible bit follows the fade and both fade bits are
// cleared. True when the object was fading.
bool StepFade(SSceneObject& object, float step);

class CScene : public CSceneBase
{
  public:
    // The scene size starts as the background texture size of the game state.
    CScene(SSharedInfos* sharedInfos, uint16_t sceneNumber);
    // Frees the object table, the order list and the snapshot.
    ~CScene() override;

    // Creates the display and the collision object through the renderer; eFAILED when either is not made.
    RESULT Init() override;
    // Deletes both objects through the renderer and frees the three arrays; eOK.
    RESULT Free() override;
    // State stream: the object count, then each object's flags and fade. Loading refuses a count other
    // than the scene's and changes nothing then.
    RESULT SaveState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    // Flags stream: the snapshot's length, then its words. Loading replaces the snapshot.
    RESULT SaveCurrentState(CStream* stream) override;
    RESULT LoadCurrentState(CStream* stream) override;
    // Reads the raw body: size, scene value, the object records and the order list; adds the object count
    // to the game state's scene-object total when the whole body was read.
    RESULT ReadRaw(CStream* stream) override;

    // Level steps; a scene that is not a level keeps these.
    virtual void PreloadSounds();
    virtual RESULT Enter(uint32_t reason);
    virtual void Reset();
    // Takes a copy of the object flags, one word per display group.
    virtual void SnapshotFlags();
    // Among the objects whose flags changed since the snapshot (all but skipped): finishes running fades
    // and releases the waiting objects whose kind is eventKey or matches every key. True when one was
    // released.
    virtual bool ApplyFlagChanges(uint32_t eventKey, uint32_t skipped);
    // Level queries; a scene that is not a level keeps these answers.
    virtual bool IsStartEdgeFlipped();
    virtual bool PinsViewX();
    virtual bool PinsViewY();

    // Whether the virtual screen point (x, y) falls on object i: eOK on a hit, with the texture
    // coordinates of the hit point in u and v when both are given; eFAILED otherwise and for an object
    // index outside the object table or the collision object's groups.
    RESULT HitTest(uint32_t i, float x, float y, float* u, float* v);

    // How many objects the flag bookkeeping walks: the object table, the display groups and the snapshot
    // may disagree (a scene without display groups for its objects, a state loaded while the models are
    // unloaded), so it stays below all three.
    uint32_t FlagObjectCount() const;

    float m_fWidth; // the scene picture's size in scene units
    float m_fHeight;
    float m_fProgress = 0.0f;  // the derived scenes' animation progress
    float m_fProgress2 = 0.0f; // cleared with the progress by the layered menus
    C3DObject* m_pDisplayObject = nullptr;
    C3DObject* m_pCollisionObject = nullptr;
    SSceneObject* m_pObjects = nullptr; // m_dwObjectCount records
    uint16_t* m_pOrder = nullptr;       // m_dwObjectCount object indices: the order to find them in
    uint32_t m_dwObjectCount = 0;
    uint32_t* m_pFlagsSnapshot = nullptr; // m_dwSnapshotCount words, or null
    uint32_t m_dwSnapshotCount = 0;
    uint32_t m_dwSceneValue = 0; // the levels keep their parameter count here

  protected:
    // Frees the object table and the order list.
    void FreeObjects();
    void FreeSnapshot();
};
