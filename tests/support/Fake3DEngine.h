// A renderer without a device for the tests of everything that draws: memory meshes that record every draw
// (the vertices of each group drawn, the group records, colour, matrix and stage-0 textures), textures that
// keep the pixels they are made from and "decode" the names the test declares, the base camera, and
// counters that show what was made and freed.
#pragma once

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObjectMemory.h"
#include "engine/3d/3DShader.h"
#include "engine/3d/3DStencilShadow.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/Container.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CFake3DEngine;

// One vertex as a draw saw it.
struct SDrawnVertex
{
    float x, y, u, v;
    uint32_t color;
};

// One group of one draw.
struct SDrawnGroup
{
    uint32_t m_dwGroup;
    SPrimitiveGroup m_Record;
    C3DTexture* m_pTexture;
    std::vector<SDrawnVertex> m_Vertices; // the group's vertex range, from its base vertex
};

// One Render call.
struct SDraw
{
    uint32_t m_dwColor;
    uint32_t m_dwRenderFlags;
    float m_Matrix[16];
    std::vector<SDrawnGroup> m_Groups;
    uint32_t m_dwSequence; // its place among every draw of the renderer's meshes
    // The quads drawn (groups' primitive counts / 2).
    uint32_t Quads() const;
};

// One RenderGroup call: the group, the colour, a copy of the matrix in use, its stage-0 texture, and its
// place among every draw of the renderer's meshes.
struct SGroupDraw
{
    uint32_t m_dwGroup;
    uint32_t m_dwColor;
    float m_Matrix[16];
    C3DTexture* m_pTexture;
    uint32_t m_dwSequence;
};

// A memory mesh that records each Render, and each RenderGroup apart.
class CRecordingMesh : public C3DObjectMemory
{
  public:
    using C3DObjectMemory::C3DObjectMemory;
    void Render() override;
    void RenderGroup(uint32_t group) override;
    std::vector<SDraw> m_Drawn;
    std::vector<SGroupDraw> m_GroupsDrawn;
};

// A texture whose loaders succeed for the names its engine knows, making a white picture of the size the
// engine gives it (1 x 1 unless told); a texture made from pixels keeps them.
class CFakeTexture : public C3DTexture
{
  public:
    explicit CFakeTexture(CFake3DEngine* engine);
    ~CFakeTexture() override;

    RESULT CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                            const char16_t* name) override;
    RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name) override;
    RESULT LoadFromPacker(SPackerFile* entry) override;
    RESULT LoadFromFile(const char16_t* path) override;

    std::vector<uint8_t> m_Pixels;

  private:
    RESULT Decode(const char16_t* name);
    CFake3DEngine* m_pEngine;
};

class CFake3DEngine : public C3DEngine
{
  public:
    explicit CFake3DEngine(SSharedInfos* sharedInfos) : C3DEngine(sharedInfos)
    {
    }

    RESULT Load(HWND window) override;
    RESULT Unload() override;
    RESULT SetLight(uint32_t index) override
    {
        m_Lights.push_back(index);
        return eOK;
    }
    RESULT PointSpriteInit() override
    {
        return eOK;
    }
    RESULT FogingInit() override
    {
        return eOK;
    }
    RESULT CheckCaps() override
    {
        return eOK;
    }

    // Lists a container made by the test itself, as the three creators would.
    void AdoptContainer(C3DContainer* container)
    {
        m_listContainer.AddTail(reinterpret_cast<uintptr_t>(container));
    }
    bool IsContainerListed(C3DContainer* container);
    bool IsObjectListed(C3DObject* object);

    // Names the fake decoder accepts (compared as given to the loader).
    std::set<std::u16string> m_KnownPictures;
    // The size a known picture decodes to; 1 x 1 for the others.
    std::map<std::u16string, std::pair<uint16_t, uint16_t>> m_PictureSizes;
    // The next allocation of that kind fails.
    bool m_bFailNextObject = false;
    bool m_bFailNextTexture = false;
    // Draws so far, counted across the meshes (each group draw takes the next number).
    uint32_t m_dwDraws = 0;
    // Texture objects alive and ever made.
    int m_nTexturesAlive = 0;
    int m_nTexturesMade = 0;
    std::vector<CFakeTexture*> m_Made; // every texture made, in order (pointers may dangle once freed)
    std::vector<uint32_t> m_Lights;

  protected:
    C3DObject* NewObject(uint32_t format) override;
    C3DObjectIndex* NewObjectIndex(uint32_t type) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override;
    C3DStencilShadow* NewStencilShadow() override;
};

// The shared record and math helper a test runs on, and a loaded fake renderer.
struct S3DTestWorld
{
    S3DTestWorld();
    ~S3DTestWorld();

    C3DMath m_Math;
    SSharedInfos m_Infos;
    CFake3DEngine* m_pEngine;
};

// The recording mesh behind an object the fake renderer made.
inline CRecordingMesh* Recording(C3DObject* object)
{
    return static_cast<CRecordingMesh*>(object);
}

// Reads a memory mesh back through the renderer interface.
inline C3DObjectMemory* AsMemory(C3DObject* object)
{
    return static_cast<C3DObjectMemory*>(object);
}
