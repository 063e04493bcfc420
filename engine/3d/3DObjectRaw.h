// A model in plain arrays: the model readers fill it (.3dx, OBJ, 3DS), C3DObject::LoadFromRaw turns it
// into a mesh, C3DObject::SaveToRaw makes one from a mesh for the .3dx writer, and the procedural shapes
// build meshes through it vertex by vertex (AddGroups, AddVertex, Finish).
#pragma once

#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
struct SPackerFile;

constexpr uint32_t kRawNameBytes = 260; // names inside model files: 8-bit text in fixed fields

using SRawName = char[kRawNameBytes];

// The model record. Every array is owned by the record and zeroed when made.
struct SObjectRawModel
{
    uint32_t m_dwIndexCount;    // N
    uint32_t m_dwVertexCount;   // V
    uint32_t m_dwGroupCount;    // G
    float m_matTransform[16];   // identity after Create; carried, not used by the readers or writers
    uint32_t m_dwIndexType;     // 0 after Create; 1 or 2 when read from a version 16 file or taken from a mesh
    uint32_t* m_pIndices;       // N
    float* m_pPositions;        // V x 3
    uint32_t* m_pDiffuse;       // V, ARGB
    uint32_t* m_pSpecular;      // V, ARGB
    float* m_pTexCoords;        // V x 2 (u, v)
    float* m_pNormals;          // V x 3
    SPrimitiveGroup* m_pGroups; // G
    SMaterial* m_pMaterials;    // G, defaults after Create
    SRawName* m_pGroupNames;    // G
    SRawName* m_pTextureNames;  // G, empty = no texture
    uint32_t* m_pKindFlags;     // G, the texture loaders' two words
    uint32_t* m_pTextureFlags;  // G
    // Room the building operations have made (entries), so appending one vertex is not a copy each time.
    uint32_t m_dwVertexCapacity;
    uint32_t m_dwIndexCapacity;
};

class C3DObjectRaw : public CEngineObject
{
  public:
    explicit C3DObjectRaw(SSharedInfos* sharedInfos);
    C3DObjectRaw(const C3DObjectRaw&) = delete;
    C3DObjectRaw& operator=(const C3DObjectRaw&) = delete;

    // Callers call Release first; a record still held is freed here as well.
    ~C3DObjectRaw() override;
    // A new zeroed record of G groups (default materials), V vertices and N indices; eOUT_OF_MEMORY.
    virtual RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount);
    // Frees every array and the record; 0.
    virtual RESULT Release();
    // Reads a .3dx model held in memory (the model readers' source file).
    virtual RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name);
    // Reads a .3dx model from the packer entry found last.
    virtual RESULT LoadFromPacker(SPackerFile* entry);
    // Reads a .3dx, .obj or .3ds file.
    virtual RESULT LoadFromFile(const char16_t* path);
    // Writes the model as a version 16 .3dx file.
    virtual RESULT SaveToFile(const char16_t* path, uint32_t flags);
    // Appends source group s of a model built with AddVertex as a new group, vertex by index position.
    virtual RESULT AppendGroupFrom(uint32_t sourceGroup, C3DObjectRaw* source);
    // Appends count empty groups with the codes and name (null or empty: none); eOUT_OF_MEMORY.
    virtual RESULT AddGroups(uint32_t count, int32_t primitiveType, int32_t cullMode, const char* name);
    // Appends one vertex (and one index) to group; a caller adds all vertices of a group before the next's.
    virtual RESULT AddVertex(uint32_t group, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                             float ny, float nz, uint32_t specular);
    // The group's texture name and its two loader words; 0.
    virtual RESULT SetGroupTexture(uint32_t group, const char* name, uint32_t kindFlags, uint32_t textureFlags);
    // Primitive counts, start indices and base vertices from the groups' counts, then index k = k per group.
    virtual RESULT Finish();

    // The record; null before Create.
    SObjectRawModel* GetModel() const
    {
        return m_pModel;
    }

  protected:
    // Makes room for count more vertices (and, with indices, count more indices); eOUT_OF_MEMORY.
    RESULT Reserve(uint32_t vertices, uint32_t indices);

    SSharedInfos* m_pSharedInfos;
    SObjectRawModel* m_pModel = nullptr;
};
