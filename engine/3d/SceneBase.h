// The root of every scene the player plays in: levels, mini-games, close-ups, the level timer, the labels
// strip and the layered menus. It holds the slot table that every scene answers (the defaults here), the
// shown flag, the scene number and the kind code, and the model loader that every scene uses: models
// always come from the main packer, and the display model's textures are swapped for their variants in the
// current language when the packer has them.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
class C3DEngine;
class C3DObject;
class C3DObjectRaw;
class CStream;

// Scene kind codes. The high nibble groups them: 0x4 levels, 0x2 close-ups, 0x8 interface scenes.
enum ESceneKind : uint32_t
{
    SCENE_KIND_NONE = 0,
    SCENE_KIND_CLOSE_UP = 0x2000, // close-up base; the bit marks scenes placed on screen by their own matrix
    SCENE_KIND_CLOSE_UP_FIND_ALL = 0x2001,
    SCENE_KIND_CLOSE_UP_USE_ITEMS = 0x2002,
    SCENE_KIND_LEVEL = 0x4000, // level base
    SCENE_KIND_LEVEL_HIDDEN_OBJECTS = 0x4001,
    SCENE_KIND_LEVEL_JIGSAW = 0x4002,
    SCENE_KIND_LEVEL_SHOOT = 0x4003,
    SCENE_KIND_LEVEL_SLIDING = 0x4004,
    SCENE_KIND_LEVEL_MATCH3 = 0x4005,
    SCENE_KIND_PLAIN = 0x8000,
    SCENE_KIND_LAYERED_MENU = 0x8001,
    SCENE_KIND_TIMER = 0x8002,
    SCENE_KIND_LABELS = 0x8003,
};

// The current language (0 to 11) of the world's strings manager; none (12) without a managed world or its
// strings manager, so that no texture is localised.
uint32_t GetSceneLanguage(SSharedInfos* sharedInfos);

// The name a texture is looked for in a language: "%s.%s%s" with the part before the last dot, the
// language code and the dot with the extension (wall.png in French is wall.fr.png). eFAILED for a name
// without a dot, a language outside the table or a result longer than a path; out (kMaxPathChars) is then
// left as it was.
RESULT MakeLocalizedName(const char16_t* name, uint32_t languageIndex, char16_t* out);

class CSceneBase : public CEngineObject
{
  public:
    CSceneBase(SSharedInfos* sharedInfos, uint16_t sceneNumber);
    CSceneBase(const CSceneBase&) = delete;
    CSceneBase& operator=(const CSceneBase&) = delete;

    // Releases nothing of its own.
    ~CSceneBase() override;
    // Makes the scene's renderer objects; eOK here.
    virtual RESULT Init();
    // Deletes the renderer objects and the tables; eOK here.
    virtual RESULT Free();
    // The per-frame step and the drawing; nothing here.
    virtual void Update();
    virtual void Render();
    // Pointer operations in virtual coordinates; eFAILED when the scene does not take them.
    virtual RESULT OnMouseDown(float x, float y);
    virtual RESULT OnMouseMove(float x, float y, uint32_t finger);
    virtual RESULT OnMouseUp(float x, float y);
    virtual RESULT OnClick(float x, float y);
    // Loads the models (the derived scenes, through LoadObject) and marks the scene shown.
    virtual RESULT LoadMeshes();
    // Marks the scene not shown (the derived scenes then release the models' contents).
    virtual RESULT Unload();
    // Fills object with the model entry name of the main packer; a display object's textures are localised
    // first. eFAILED when the entry is missing or any step fails.
    virtual RESULT LoadObject(C3DObject* object, const char16_t* name);
    // The saved game's blocks: every scene's state, and the current level's extra blocks; eOK here.
    virtual RESULT SaveState(CStream* stream);
    virtual RESULT SaveCurrentState(CStream* stream);
    virtual RESULT LoadState(CStream* stream);
    virtual RESULT LoadCurrentState(CStream* stream);
    // Reads the scene's raw-file body, after the raw-file header; eOK here.
    virtual RESULT ReadRaw(CStream* stream);
    // Level queries; a scene that is not a level keeps these answers.
    virtual uint32_t GetZoomMode();
    virtual bool IsQuizMode();
    virtual float GetZoomRatio();
    virtual float GetToolbarSpeed();
    virtual bool IsMisclickFree();
    virtual bool HandlesDrag();
    virtual bool IsDragInverted();
    virtual bool IsHudHidden();
    virtual bool IsToolbarHidden();
    virtual bool IsHintPaused();
    virtual bool IsHintDisabled();
    // Replaces each texture name of the raw model by its variant in the current language when the main
    // packer holds that variant; eOK.
    virtual RESULT LoadLocalizedTextures(C3DObjectRaw* raw);

    SSharedInfos* m_pSharedInfos;
    uint8_t m_bShown = 0;    // 1 while the models are loaded
    uint16_t m_wSceneNumber; // the n of the derived scenes' file names
    uint32_t m_dwKind = SCENE_KIND_NONE;
};
