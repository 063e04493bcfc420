// The engine's one drawable mesh: vertices in one of four formats, an index list, a table of primitive
// groups, one material and two texture stages per group, a colour word, a point size and a transform.
// A caller makes one with C3DEngine::CreateObject, sizes it with Create, fills vertices, indices and groups
// between Lock and Unlock, sets colour, transform and textures, draws it with Render or RenderGroup, and
// deletes it with C3DEngine::DeleteObject. Models load into it through C3DObjectRaw.
//
// Class chain: C3DTransform <- C3DDrawable <- C3DObject <- C3DObjectPrivate (normals, merging, shapes, texture slots;
// the operations declared "= 0" here) <- the renderer layer (vertex storage, locking, drawing) <- one leaf
// class per vertex format. Only leaves are ever created, always by the renderer.
//
// Texture references: every non-null texture slot holds exactly one engine reference. SetTexture and
// SetGroupTexture take one per slot they fill before dropping the one the slot held; releasing and
// deleting drop one per non-null slot. A caller that took a reference itself drops it after storing.
#pragma once

#include "engine/3d/3DDrawable.h"
#include "engine/core/ResultCodes.h"
#include "engine/core/SharedInfos.h"

#include <cstdint>

class C3DEngine;
class C3DObjectIndex;
class C3DObjectRaw;
class C3DTexture;
struct SPrimitiveGroup;
struct SPackerFile;

// Creation flags beyond the shared and format bits of ECreateObjectFlags.
enum EObjectCreationFlags : uint32_t
{
    OBJECT_FACE_NORMALS = 0x2000,   // compute face normals at the next Unlock
    OBJECT_SMOOTH_NORMALS = 0x4000, // compute smooth normals at the next Unlock (wins over face normals)
    OBJECT_INDEX_16 = 0x8000,       // 16-bit indices whatever the index count
    OBJECT_INDEX_32 = 0x10000,      // 32-bit indices; Create sets it beyond 65535 vertices
    OBJECT_FLAG_20000 = 0x20000,    // copied from the render flags by Reset; read by the OpenGL layer
};

// Render flags that the object core itself reads (the renderer layers act on the others).
enum EObjectRenderFlags : uint32_t
{
    RENDER_CULL_NONE = 0x40, // models, merges and shapes get cull code 0
    RENDER_CULL_CCW = 0x80,  // ... 1
    RENDER_CULL_CW = 0x100,  // ... 2
    RENDER_TEXTURE_STAGE_0 = 0x800,
    RENDER_TEXTURE_STAGE_1 = 0x1000,
    RENDER_COLOR_FACTOR = 0x20000,
};

// The byte layout of the four vertex formats (row 0 is no format): bytes per vertex and the offset of each
// attribute, -1 where the format lacks it.
struct SVertexLayout
{
    uint8_t m_nStride;
    int8_t m_nPosition, m_nNormal, m_nDiffuse, m_nSpecular, m_nUV, m_nUV2;
};
constexpr SVertexLayout kVertexLayouts[5] = {
    {0, -1, -1, -1, -1, -1, -1}, {40, 0, 12, 24, 28, 32, -1}, {48, 0, 12, 24, 28, 32, 40},
    {16, 0, -1, 12, -1, -1, -1}, {24, 0, -1, 12, -1, 16, -1},
};

// A group's material: diffuse, ambient, specular and emissive RGBA, then the specular power.
struct SMaterial
{
    float m_fDiffuse[4];
    float m_fAmbient[4];
    float m_fSpecular[4];
    float m_fEmissive[4];
    float m_fPower;
};
static_assert(sizeof(SMaterial) == 68, "the material record is 17 floats");

// Every new material: diffuse (1, 1, 1, 0) (alpha 0, not 1), ambient (1, 1, 1, 1), specular and
// emissive (0, 0, 0, 1), power 20.
void SetDefaultMaterial(SMaterial& material);

// The vertex format (1 to 4) a creation flags word picks, 0 when none.
uint32_t VertexFormatFromFlags(uint32_t flags);

class C3DObject : public C3DDrawable
{
  public:
    // Leaves the matrix in use null and the own matrix zeroed; CreateObject's Reset makes it usable.
    explicit C3DObject(SSharedInfos* sharedInfos);
    C3DObject(const C3DObject&) = delete;
    C3DObject& operator=(const C3DObject&) = delete;

    // Frees the texture and material tables and the name (Release drops the textures and index object).
    ~C3DObject() override;
    // Point size 1, own matrix set to identity, render flag 0x20000 copied; renderer layers extend it.
    RESULT Reset() override;
    // Drops the index object and the textures, frees the tables: no groups, identity own matrix.
    RESULT Release() override;
    // Unused slot of the interface.
    void Reserved13() override;
    // Draws every group with the object's states, materials and textures.
    void Render() override;
    // Draws one group with states.
    void RenderGroup(uint32_t group) override;
    // SetGroupTexture for every group; returns the group count.
    uint32_t SetTexture(C3DTexture* texture, uint32_t stage) override = 0;
    // Stores texture in (group, stage), taking a reference and dropping the slot's old one.
    RESULT SetGroupTexture(C3DTexture* texture, uint32_t group, uint32_t stage) override = 0;
    // Replaces the top byte of the colour word.
    void SetAlpha(uint32_t alpha) override;
    // Replaces the colour word (the renderers' texture factor).
    void SetColor(uint32_t color) override;
    // Hands the camera's perspective projection to the device; format 4 leaves use the screen projection.
    virtual void ApplyCamera();
    // Draws every group without setting states.
    virtual void DrawGroups();
    // Draws one group without setting states.
    virtual void DrawGroup(uint32_t group);
    // Prepares one group (states, material, textures, indices) for a following DrawRange or DrawGroup.
    virtual void RenderGroupTextured(uint32_t group);
    // Unused slot of the interface.
    virtual void Reserved24(uintptr_t);
    // Draws vertices without indices (Direct3D: the range; OpenGL: the given group record).
    virtual void DrawRange(uint32_t group, uint32_t startVertex, uint32_t primitiveCount, int32_t primitiveType,
                           int32_t cullMode);
    // Closes a sequence begun by RenderGroupTextured.
    virtual void EndGroupTextured();
    // Unused slots of the interface.
    virtual void Reserved27();
    virtual void Reserved28();
    virtual void Reserved29();
    virtual void Reserved30();
    virtual void Reserved31();
    virtual void Reserved32();
    // The index storage of the index object in use and its element size.
    virtual void* GetIndexData(uint8_t* elementSize);
    // The vertex storage and its stride (40, 48, 16 or 24); 0 and null in the base.
    virtual void* GetVertexData(uint8_t* stride);
    // Sizes the object: G groups with default materials and empty texture slots, an index object of the
    // right type for V vertices and N indices; the renderer layers then make the vertex storage.
    virtual RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount);
    // Opens vertex and index writes.
    virtual RESULT Lock();
    // Writes index i of the index object in use.
    virtual void SetIndex(uint32_t i, uint32_t value);
    // Reads index i of the index object in use.
    virtual uint32_t GetIndex(uint32_t i);
    // Writes every attribute of vertex i that the format has.
    virtual void SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                           float ny, float nz, uint32_t specular);
    // Per-attribute setters; an attribute the format lacks is ignored.
    virtual void SetVertexPosition(uint32_t i, const float* position);
    virtual void SetVertexUV(uint32_t i, const float* uv);
    virtual void SetVertexUV2(uint32_t i, const float* uv);
    virtual void SetVertexNormal(uint32_t i, const float* normal);
    virtual void SetVertexColor(uint32_t i, uint32_t color);
    virtual void SetVertexSpecular(uint32_t i, uint32_t color);
    // Reads vertex i into the outputs that are not null.
    virtual void GetVertex(uint32_t i, float* position, uint32_t* diffuse, float* uv, float* normal,
                           uint32_t* specular);
    // Per-attribute getters; an attribute the format lacks reads as zero. They return out.
    virtual float* GetVertexPosition(float* out, uint32_t i);
    virtual float* GetVertexUV(float* out, uint32_t i);
    virtual float* GetVertexUV2(float* out, uint32_t i);
    virtual float* GetVertexNormal(float* out, uint32_t i);
    virtual uint32_t GetVertexColor(uint32_t i);
    virtual uint32_t GetVertexSpecular(uint32_t i);
    // Copies record group of the table; eFAILED when there is no such group.
    virtual RESULT GetGroup(uint32_t group, SPrimitiveGroup* out);
    // Copies record group's fields into the outputs that are not null.
    virtual void GetGroupFields(uint32_t group, int32_t* baseVertex, int32_t* vertexCount, int32_t* startIndex,
                                int32_t* indexCount, int32_t* primitiveCount, int32_t* primitiveType, int32_t* cullMode,
                                int32_t* drawId);
    // Ends writes, computes requested normals and, when rerecord is set, re-records the states.
    virtual RESULT Unlock(uint8_t rerecord) = 0;
    // SetGroupPrimitiveType for every group; returns the group count.
    virtual uint32_t SetPrimitiveType(int32_t type);
    virtual void SetGroupPrimitiveType(uint32_t group, int32_t type);
    virtual int32_t GetGroupPrimitiveType(uint32_t group);
    // SetGroupCullMode for every group; returns the group count.
    virtual uint32_t SetCullMode(int32_t mode);
    virtual void SetGroupCullMode(uint32_t group, int32_t mode);
    virtual int32_t GetGroupCullMode(uint32_t group);
    // Flat normals: every vertex gets the unit sum of the face normals of its triangles.
    virtual void ComputeFaceNormals() = 0;
    // Smooth normals: weighted face normals, then vertices at one position within a group welded.
    virtual void ComputeSmoothNormals() = 0;
    // Point size = (maximum - minimum point-sprite size) x ratio.
    virtual void SetPointSize(float ratio);
    // Texture loaders through the renderer's texture cache, into one stage of every group or of one group
    // (-1 all). A null address, zero size or empty path clears the stage.
    virtual RESULT MakeTextureFromAddress(uint32_t kindFlags, uint32_t textureFlags, const void* data, uint32_t size,
                                          uint32_t stage, const char16_t* name) = 0;
    virtual RESULT MakeOneTextureFromAddress(uint32_t kindFlags, uint32_t textureFlags, const void* data, uint32_t size,
                                             int32_t group, uint32_t stage, const char16_t* name) = 0;
    virtual RESULT LoadTextureFromPacker(uint32_t kindFlags, uint32_t textureFlags, SPackerFile* entry,
                                         uint32_t stage) = 0;
    virtual RESULT LoadOneTextureFromPacker(uint32_t kindFlags, uint32_t textureFlags, SPackerFile* entry,
                                            int32_t group, uint32_t stage) = 0;
    virtual RESULT LoadTextureFromFile(uint32_t kindFlags, uint32_t textureFlags, const char16_t* path,
                                       uint32_t stage) = 0;
    virtual RESULT LoadOneTextureFromFile(uint32_t kindFlags, uint32_t textureFlags, const char16_t* path,
                                          int32_t group, uint32_t stage) = 0;
    // Not implemented by the engine; eFAILED.
    virtual RESULT SaveTextureToFile(const char16_t* path) = 0;
    // The texture in (group, stage), null when none.
    virtual C3DTexture* GetGroupTexture(uint32_t group, uint32_t stage) = 0;
    // Drops the texture of one stage of every group.
    virtual RESULT ReleaseTextures(uint32_t stage) = 0;
    // Drops the texture in (group, stage).
    virtual RESULT ReleaseGroupTexture(uint32_t group, uint32_t stage) = 0;
    // A .3dx model from memory; textures through the shared record's static-resource lookup.
    virtual RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name);
    // A .3dx model from memory; textures through the given packer lookup.
    virtual RESULT MakeFromAddressEx(const void* data, uint32_t size, const char16_t* name,
                                     PFN_GET_RES_PACKER packerLookup);
    // A .3dx model from the packer entry found last; textures through the shared record's packer lookup.
    virtual RESULT LoadFromPacker(SPackerFile* entry);
    // As LoadFromPacker, textures through the given memory lookup.
    virtual RESULT LoadFromPackerEx(SPackerFile* entry, PFN_GET_RES_STATIC memoryLookup);
    // A .3dx, .3ds or .obj file; each texture from the file prefix + the name stored in the model.
    virtual RESULT LoadFromFile(const char16_t* path, const char16_t* texturePrefix);
    // As LoadFromFile with all three texture sources.
    virtual RESULT LoadFromFileEx(const char16_t* path, const char16_t* texturePrefix, PFN_GET_RES_STATIC memoryLookup,
                                  PFN_GET_RES_PACKER packerLookup);
    // Writes the mesh as a .3dx file.
    virtual RESULT SaveToFile(const char16_t* path, uint32_t flags);
    // Turns a raw model into this mesh; textures through the first texture source given.
    virtual RESULT LoadFromRaw(C3DObjectRaw* raw, PFN_GET_RES_STATIC memoryLookup, PFN_GET_RES_PACKER packerLookup,
                               const char16_t* texturePrefix);
    // Makes a raw model from this mesh.
    virtual RESULT SaveToRaw(C3DObjectRaw* raw, uint32_t flags);
    // Fills the object with a generated shape (shape code 1 to 10, its parameter record).
    virtual RESULT CreatePrimitive(uint32_t shape, void* parameters) = 0;
    // Replaces the content by the sources' vertices (transformed), indices and groups.
    virtual RESULT Merge(C3DObject** objects, uint32_t count, const char16_t* texturePrefix) = 0;
    // Replaces the content by a line list showing the sources' normals.
    virtual RESULT MergeEx(C3DObject** objects, uint32_t count, float length, uint32_t color) = 0;
    // Records the render states the object draws with; eFAILED in the base.
    virtual RESULT RecordStates();
    // Applies the recorded states.
    virtual void ApplyStates();
    // Box of all vertex positions; with transformed, both corners transformed by the matrix in use.
    virtual RESULT GetBoundingBox(float* boxMin, float* boxMax, uint8_t transformed);
    virtual RESULT GetGroupBoundingBox(uint32_t group, float* boxMin, float* boxMax, uint8_t transformed);
    // Boxes of the first and second coordinate sets.
    virtual RESULT GetUVBoundingBox(float* boxMin, float* boxMax);
    virtual RESULT GetGroupUVBoundingBox(uint32_t group, float* boxMin, float* boxMax);
    virtual RESULT GetUV2BoundingBox(float* boxMin, float* boxMax);
    virtual RESULT GetGroupUV2BoundingBox(uint32_t group, float* boxMin, float* boxMax);
    // Segment test against the triangle-list triangles: negative distance back from end on a hit, else 0
    // or a non-negative value. cache (three vertex numbers, first -1 when empty) remembers the last hit.
    virtual float Intersect(const float* start, const float* end, int32_t* cache);
    // Re-creates device resources after a device reset; eOK in the base.
    virtual RESULT RestoreDeviceObjects();
    // Frees device resources before a device reset; eOK in the base.
    virtual RESULT ReleaseDeviceObjects();
    // Unused slots of the interface.
    virtual void Reserved98();
    virtual void Reserved99();
    virtual void Reserved100();
    virtual void Reserved101();
    virtual void Reserved102();
    virtual void Reserved103();
    virtual void Reserved104();

    // Index i = i for every index of the index object in use.
    void FillIndices();
    // Index first + k = k for k below count; returns first + count.
    uint32_t FillIndexRange(uint32_t first, uint32_t count);
    // Writes group record group; a draw id of -1 stores the group's own number.
    void SetPrimitiveGroup(uint32_t group, int32_t baseVertex, int32_t vertexCount, int32_t startIndex,
                           int32_t indexCount, int32_t primitiveCount, int32_t primitiveType, int32_t cullMode,
                           int32_t drawId);

    // Set by the renderer when it makes the object, before Reset; the object reaches the renderer through it.
    void SetEngine(C3DEngine* engine)
    {
        m_p3DEngine = engine;
    }
    C3DEngine* GetEngine() const
    {
        return m_p3DEngine;
    }
    // The two words CreateObject stores before Reset.
    void SetFlags(uint32_t flags, uint32_t renderFlags)
    {
        m_dwFlags = flags;
        m_dwRenderFlags = renderFlags;
    }
    uint32_t GetFlags() const
    {
        return m_dwFlags;
    }
    uint32_t GetRenderFlags() const
    {
        return m_dwRenderFlags;
    }
    uint32_t GetColor() const
    {
        return m_dwColor;
    }
    uint32_t GetVertexCount() const
    {
        return m_dwVertexCount;
    }
    uint32_t GetGroupCount() const
    {
        return m_dwGroupCount;
    }
    // The index count of the index object in use; 0 without one.
    uint32_t GetIndexCount() const;
    C3DObjectIndex* GetIndexObject() const
    {
        return m_pIndexInUse;
    }
    const char16_t* GetName() const
    {
        return m_pszName;
    }
    SMaterial* GetMaterial(uint32_t group)
    {
        return (m_pMaterials && group < m_dwGroupCount) ? &m_pMaterials[group] : nullptr;
    }
    float GetPointSize() const
    {
        return m_fPointSize;
    }

  protected:
    // The record a draw or measure of group g uses (record g's draw id); null when out of range.
    const SPrimitiveGroup* DrawRecord(uint32_t g) const;
    // Replaces the name by a copy (null clears it).
    RESULT SetName(const char16_t* name);
    // Reads a model with one of the raw model's readers, then LoadFromRaw with the given sources, and
    // on success keeps name as the object's name.
    enum class ERawSource
    {
        Address,
        Packer,
        File
    };
    RESULT LoadModel(ERawSource source, const void* data, uint32_t size, SPackerFile* entry, const char16_t* path,
                     const char16_t* name, PFN_GET_RES_STATIC memoryLookup, PFN_GET_RES_PACKER packerLookup,
                     const char16_t* texturePrefix);
    // Per-vertex box over vertex numbers given by a callback-free walk: all vertices or one group's.
    RESULT BoundingBox(int32_t group, int which, float* boxMin, float* boxMax, uint8_t transformed);

    uint32_t m_dwColor = 0xFFFFFFFF;
    uint32_t m_dwVertexCount = 0;
    uint32_t m_dwGroupCount = 0;
    char16_t* m_pszName = nullptr;
    uint32_t m_dwFlags = 0;
    uint32_t m_dwRenderFlags = 0;
    C3DObjectIndex* m_pIndex = nullptr;
    C3DObjectIndex* m_pIndexInUse = nullptr;
    C3DTexture** m_pTextures = nullptr; // group count x 2: stage 0 and stage 1 of each group
    SMaterial* m_pMaterials = nullptr;
    float m_fPointSize = 0.0f;
    C3DEngine* m_p3DEngine = nullptr;
};
