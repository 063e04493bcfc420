// The renderer interface through which every other part of the program draws. The world creates one
// renderer module (Direct3D 8.1 or OpenGL), both derived from this class. Every drawable and device
// resource is made through the renderer, listed in one of its resource lists and released through it.
// This base does what does not depend on the graphics interface: the lists and their release at unload,
// the shared-texture cache, the containers, the common part of a display-mode change, the release and
// restoration of device resources, the light set-up loop, and the create and delete steps that both
// renderers share (they supply the classes through the New* factories at the end).
//
// Calling order expected of the world: construct, Load(window), FogingInit, PointSpriteInit,
// LightingInit(-1); per frame BeginScene (a negative result skips drawing and presenting), drawing,
// EndScene; around a fullscreen switch ReleaseDeviceObjects(true when the mode changes) then
// SetDisplayMode; at shutdown Unload, then delete.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/List.h"
#include "engine/core/ResultCodes.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

struct SSharedInfos;
struct SPackerFile;
class C3DCamera;
class C3DObject;
class C3DObjectIndex;
class C3DTexture;
class C3DShader;
class C3DStencilShadow;
class C3DContainer;
class C3DObjectContainer;
class C3DCallbackContainer;

// CreateObject's first word (the object's creation flags). The first format bit set, in this order,
// picks the vertex format.
enum ECreateObjectFlags : uint32_t
{
    OBJECT_SHARED = 0x1,
    OBJECT_FORMAT_1 = 0x2,  // position, normal, diffuse, specular, one coordinate set
    OBJECT_FORMAT_2 = 0x4,  // as format 1 with a second coordinate set
    OBJECT_FORMAT_3 = 0x8,  // position, diffuse; also a point object
    OBJECT_FORMAT_4 = 0x10, // position, diffuse, one coordinate set; drawn through the screen projection
    OBJECT_FORMAT_MASK = 0x1E,
};

// CreateTexture's first word (the kind flags).
enum ETextureKindFlags : uint32_t
{
    TEXTURE_SHARED = 0x1, // looked up and kept in the texture cache
    TEXTURE_WRAP_U = 0x2,
    TEXTURE_WRAP_V = 0x4,
};

// The container flags word: the caller's id in the low 24 bits, the kind in the top byte.
enum EContainerKind : uint32_t
{
    CONTAINER_KIND_BASE = 0x00000000,
    CONTAINER_KIND_OBJECT = 0x01000000,
    CONTAINER_KIND_CALLBACK = 0x02000000,
    CONTAINER_KIND_MASK = 0xFF000000,
    CONTAINER_ID_MASK = 0x00FFFFFF,
};

class C3DEngine : public CEngineObject
{
  public:
    explicit C3DEngine(SSharedInfos* sharedInfos);
    C3DEngine(const C3DEngine&) = delete;
    C3DEngine& operator=(const C3DEngine&) = delete;

    // Destroys the lists (Unload has emptied them) and a camera the renderer still holds.
    ~C3DEngine() override;
    // Creates the device or context for the window and the camera, reads the device limits; eOK in the
    // base, which each renderer calls last.
    virtual RESULT Load(HWND window);
    // Releases every listed resource in a fixed order; the renderers release their device first.
    virtual RESULT Unload();
    // Adopts a new window or mode: stores it in the shared record, restores device objects when asked,
    // and resets the camera's viewport; the renderers reset their device first.
    virtual RESULT SetDisplayMode(HWND window, uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t colorDepth,
                                  uint8_t restore);
    // Frees device resources of every object and index object before a mode change or device reset.
    virtual RESULT ReleaseDeviceObjects(uint8_t release);
    // Applies light record index of the shared light table to the device.
    virtual RESULT SetLight(uint32_t index) = 0;
    // SetLight for lights 0 .. count - 1; -1 means 2.
    virtual RESULT LightingInit(int32_t count);
    // Point size limits and attenuation.
    virtual RESULT PointSpriteInit() = 0;
    // Fog colour, range, density and mode.
    virtual RESULT FogingInit() = 0;
    // Clears and begins a frame; a negative result tells the world to skip drawing and presenting.
    virtual RESULT BeginScene();
    // Ends and presents the frame.
    virtual RESULT EndScene();
    // Clears colour, depth and stencil.
    virtual void Clear();
    // A mesh of the format the flags pick, Reset and listed; null (and a stored result) on failure.
    virtual C3DObject* CreateObject(uint32_t flags, uint32_t renderFlags);
    // Unlists, releases and deletes a mesh; eFAILED for null, a formatless or an unlisted object.
    virtual RESULT DeleteObject(C3DObject* object);
    // Index storage of type 1 (16-bit) or 2 (32-bit), initialised and listed; null otherwise.
    virtual C3DObjectIndex* CreateObjectIndex(uint32_t ignored, uint32_t type);
    // Unlists, releases and deletes index storage; eOK without doing anything when it is not listed.
    virtual RESULT DeleteObjectIndex(C3DObjectIndex* index);
    // One more user of a shared, listed texture: the texture itself, else null.
    virtual C3DTexture* ShareTexture(C3DTexture* texture);
    // An empty listed texture with its two flag words and one reference; null on failure.
    virtual C3DTexture* CreateTexture(uint32_t kindFlags, uint32_t textureFlags);
    // Drops one reference; the last one releases and deletes the texture.
    virtual RESULT DeleteTexture(C3DTexture* texture);
    // An empty listed pixel or fragment shader; null on failure.
    virtual C3DShader* CreateShader(uint32_t flags, uint32_t ignored);
    // Drops one reference; the last one releases and deletes the shader.
    virtual RESULT DeleteShader(C3DShader* shader);
    // A listed stencil shadow initialised with its item count and shadow colour; null on failure.
    virtual C3DStencilShadow* CreateStencilShadow(uint32_t itemCount, uint32_t shadowColor);
    // As DeleteShader, for a stencil shadow.
    virtual RESULT DeleteStencilShadow(C3DStencilShadow* shadow);
    // A listed grouping container (kind 0) with the caller's id and boundary byte.
    virtual C3DContainer* CreateContainer(uint32_t id, uint8_t boundary);
    // A listed container that draws an attached object (kind 1).
    virtual C3DObjectContainer* CreateObjectContainer(uint32_t id, uint8_t boundary);
    // A listed container that calls its owner's function at its world position (kind 2).
    virtual C3DCallbackContainer* CreateCallbackContainer(uint32_t id, uint8_t boundary);
    // Deletes a container that is nobody's child, and its whole subtree, deepest first.
    virtual RESULT DeleteContainer(C3DContainer* container);
    // Deletes every child subtree of a container and keeps the container.
    virtual RESULT DetachContainerChildren(C3DContainer* container);
    // Device capability test; nothing calls it.
    virtual RESULT CheckCaps() = 0;

    // The texture cache. With kind flag 0x1, a listed shared texture of equal kind flags, texture flags
    // and (non-empty, case-sensitive) name gets one more reference and is returned; otherwise a new
    // texture is created and loaded. Null when creation or loading fails.
    C3DTexture* MakeTextureFromAddress(uint32_t kindFlags, uint32_t textureFlags, const void* data, uint32_t size,
                                       const char16_t* name);
    C3DTexture* LoadTextureFromPacker(uint32_t kindFlags, uint32_t textureFlags, SPackerFile* entry);
    C3DTexture* LoadTextureFromFile(uint32_t kindFlags, uint32_t textureFlags, const char16_t* path);
    // One more reference on a listed texture, shared or not (objects take one per texture slot they
    // fill); eFAILED for null or an unlisted texture.
    RESULT AddTextureRef(C3DTexture* texture);
    // The reference count of a listed texture; 0 when it is not listed.
    int32_t GetTextureRefCount(C3DTexture* texture);

    C3DCamera* GetCamera() const
    {
        return m_pCamera;
    }
    SSharedInfos* GetSharedInfos() const
    {
        return m_pSharedInfos;
    }

  protected:
    // The renderer's classes. Each returns a constructed, not yet initialised resource, or null when the
    // allocation fails (allocate with new (std::nothrow)). format is 1 to 4, type 1 or 2.
    virtual C3DObject* NewObject(uint32_t format) = 0;
    virtual C3DObjectIndex* NewObjectIndex(uint32_t type) = 0;
    virtual C3DTexture* NewTexture() = 0;
    virtual C3DShader* NewShader() = 0;
    virtual C3DStencilShadow* NewStencilShadow() = 0;

    // Deletes a container's subtree as DeleteContainer's child step does (decrement the attach count,
    // delete at zero, the caller unlinks it).
    RESULT DeleteContainerTree(C3DContainer* container);
    // Finds texture in the texture list and leaves the list's cursor on its node; false when absent.
    bool FindTextureNode(C3DTexture* texture);
    // The cache walk shared by the three loaders: a match with one more reference, or null.
    C3DTexture* FindSharedTexture(uint32_t kindFlags, uint32_t textureFlags, const char16_t* name);
    // The body of the three loaders: the cached match when kindFlags ask for a shared texture, else a new
    // texture that load fills, deleted again when load fails.
    template <class Loader>
    C3DTexture* FindOrLoadTexture(uint32_t kindFlags, uint32_t textureFlags, const char16_t* name, Loader&& load);

    SSharedInfos* m_pSharedInfos;
    C3DCamera* m_pCamera = nullptr; // made by the renderer's Load; a renderer that deletes it clears this

    CRefList m_plistObjects;   // every C3DObject; data word = the shared flag; one reference
    CList m_plistObjectsIndex; // every C3DObjectIndex
    CRefList m_plistTextures;  // every C3DTexture; data word = the shared flag; count = its users
    CRefList m_plistShaders;   // every C3DShader (data word = shared flag) and C3DStencilShadow (0)
    CList m_listStencilShadow; // emptied at unload; nothing adds to it
    CList m_listContainer;     // every container, children included
};
