// 3DS files through lib3ds 1.3: one triangle-list group per material of the file, the vertices of each
// group the distinct (mesh, point) pairs its faces use, the x axis mirrored and the triangles turned to
// match. The file is read through the engine's path boundary, its chunk tree walked and checked, and only
// then are its bytes handed to lib3ds, from memory.
#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/HostPath.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/Model3dsChunks.h"
#include "engine/3d/ModelFormats.h"
#include "engine/core/SharedInfos.h"

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace
{
// Group vertex and index counts are 16-bit, as the library's point numbers are.
constexpr size_t kMax3dsCount = 0xFFFF;

// The file's bytes, served to lib3ds from memory once the chunk walk has passed them. Past the end the file
// reads as zeros: lib3ds gives up halfway on a failed read and leaves what it was building unfreed, so a short
// last chunk must not fail its read.
struct SMemoryFile
{
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPosition;
};

Lib3dsBool MemoryError(void*)
{
    return LIB3DS_FALSE;
}

long MemorySeek(void* self, long offset, Lib3dsIoSeek origin)
{
    auto* file = static_cast<SMemoryFile*>(self);
    const long base = origin == LIB3DS_SEEK_CUR   ? long(file->m_nPosition)
                      : origin == LIB3DS_SEEK_END ? long(file->m_nSize)
                                                  : 0;
    if (offset < -base)
        return -1;
    file->m_nPosition = size_t(base + offset);
    return 0;
}

long MemoryTell(void* self)
{
    return long(static_cast<SMemoryFile*>(self)->m_nPosition);
}

size_t MemoryRead(void* self, void* buffer, size_t size)
{
    auto* file = static_cast<SMemoryFile*>(self);
    const size_t left = file->m_nPosition < file->m_nSize ? file->m_nSize - file->m_nPosition : 0;
    const size_t n = std::min(size, left);
    if (n > 0)
        std::memcpy(buffer, file->m_pData + file->m_nPosition, n);
    std::memset(static_cast<uint8_t*>(buffer) + n, 0, size - n);
    file->m_nPosition += size;
    return size;
}

size_t MemoryWrite(void*, const void*, size_t)
{
    return 0; // read only
}

// lib3ds_file_read over the bytes; null when the library does not take them.
Lib3dsFile* Load3dsMemory(const uint8_t* data, size_t size)
{
    SMemoryFile memory{data, size, 0};
    Lib3dsFile* file = lib3ds_file_new();
    Lib3dsIo* io =
        file ? lib3ds_io_new(&memory, MemoryError, MemorySeek, MemoryTell, MemoryRead, MemoryWrite) : nullptr;
    if (!io || !lib3ds_file_read(file, io))
    {
        if (file)
            lib3ds_file_free(file);
        file = nullptr;
    }
    if (io)
        lib3ds_io_free(io);
    return file;
}

// The file's main chunk, read through the engine's path boundary: as many bytes as the chunk says and the
// file holds, so that neither a long file nor a false length makes us keep more than is there.
bool Read3dsFile(const char16_t* path, std::vector<uint8_t>& bytes)
{
    FILE* handle = path ? OpenEngineFile(path, "rb") : nullptr;
    if (!handle)
        return false;
    uint8_t header[6];
    size_t want = 0;
    if (std::fread(header, 1, sizeof header, handle) == sizeof header)
    {
        bytes.assign(header, header + sizeof header);
        want = std::max<size_t>(ReadLE32(header + 2), sizeof header);
    }
    while (bytes.size() < want)
    {
        const size_t at = bytes.size();
        bytes.resize(std::min(want, at + 65536));
        const size_t got = std::fread(bytes.data() + at, 1, bytes.size() - at, handle);
        bytes.resize(at + got);
        if (got == 0)
            break;
    }
    std::fclose(handle);
    return true;
}

struct SPointKey
{
    const Lib3dsMesh* m_pMesh;
    uint32_t m_dwPoint;
    bool operator==(const SPointKey& o) const
    {
        return m_pMesh == o.m_pMesh && m_dwPoint == o.m_dwPoint;
    }
};

struct SPointKeyHash
{
    size_t operator()(const SPointKey& k) const
    {
        return std::hash<const void*>()(k.m_pMesh) * 31 + k.m_dwPoint;
    }
};

// One material's group under construction.
struct SMaterialEntry
{
    Lib3dsMaterial* m_pMaterial;
    std::vector<SPointKey> m_Pairs;                                  // the group's vertices
    std::vector<uint32_t> m_Indices;                                 // the group's indices, local to it
    std::unordered_map<SPointKey, uint32_t, SPointKeyHash> m_Places; // pair -> vertex number
};

// The vertex number of (mesh, point) in the entry's group, the pair appended when it is new.
uint32_t FindOrAddPoint(SMaterialEntry& entry, const Lib3dsMesh* mesh, uint32_t point)
{
    const SPointKey key{mesh, point};
    auto found = entry.m_Places.emplace(key, uint32_t(entry.m_Pairs.size()));
    if (found.second)
        entry.m_Pairs.push_back(key);
    return found.first->second;
}

uint32_t ColorWord(const Lib3dsRgba c)
{
    auto channel = [](float v) { return uint32_t(FloatToIntClamp<uint8_t>(double(v) * 255.0)); };
    return (channel(c[3]) << 24) | (channel(c[0]) << 16) | (channel(c[1]) << 8) | channel(c[2]);
}

RESULT ImportFile(C3DObjectRaw& raw, SSharedInfos* shared, Lib3dsFile* file)
{
    std::vector<SMaterialEntry> entries;
    for (Lib3dsMaterial* m = file->materials; m; m = m->next)
    {
        if (entries.size() == kMax3dsCount)
            return RefuseModel(raw, shared, u"Import3DS", "more than 65535 materials");
        entries.emplace_back();
        entries.back().m_pMaterial = m;
    }

    for (Lib3dsNode* node = file->nodes; node; node = node->next)
    {
        if (node->type != LIB3DS_OBJECT_NODE)
            continue;
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, node->data.object.instance);
        if (!mesh && std::strcmp(node->name, "$$$DUMMY") != 0)
            mesh = lib3ds_file_mesh_by_name(file, node->name);
        if (!mesh)
            continue;
        for (Lib3dsDword f = 0; f < mesh->faces; ++f)
        {
            const Lib3dsFace& face = mesh->faceL[f];
            if (!face.material[0])
                continue;
            Lib3dsMaterial* material = lib3ds_file_material_by_name(file, face.material);
            SMaterialEntry* entry = nullptr;
            for (SMaterialEntry& e : entries)
                if (e.m_pMaterial == material)
                {
                    entry = &e;
                    break;
                }
            if (!entry)
                continue;
            for (int k = 0; k < 3; ++k)
            {
                if (face.points[k] >= mesh->points)
                    return RefuseModel(raw, shared, u"Import3DS", "face point beyond the mesh's points");
                const uint32_t vertex = FindOrAddPoint(*entry, mesh, face.points[k]);
                // The group's counts are 16-bit: a group that would pass them is refused, not wrapped.
                if (entry->m_Pairs.size() > kMax3dsCount || entry->m_Indices.size() == kMax3dsCount)
                    return RefuseModel(raw, shared, u"Import3DS", "more than 65535 vertices or indices in a material");
                entry->m_Indices.push_back(vertex);
            }
        }
    }

    uint64_t vertexTotal = 0, indexTotal = 0;
    for (const SMaterialEntry& e : entries)
    {
        vertexTotal += e.m_Pairs.size();
        indexTotal += e.m_Indices.size();
    }
    if (Failed(raw.Create(uint32_t(entries.size()), uint32_t(vertexTotal), uint32_t(indexTotal))))
        return eFAILED;
    SObjectRawModel& model = *raw.GetModel();
    uint32_t vertexBase = 0, indexBase = 0;
    for (uint32_t i = 0; i < entries.size(); ++i)
    {
        const SMaterialEntry& e = entries[i];
        const Lib3dsMaterial* material = e.m_pMaterial;
        const uint32_t diffuse = ColorWord(material->diffuse), specular = ColorWord(material->specular);
        float su = 1.0f, sv = 1.0f;
        if (material->texture1_map.name[0])
        {
            char name[sizeof material->texture1_map.name + 1] = {};
            std::memcpy(name, material->texture1_map.name, sizeof material->texture1_map.name);
            raw.SetGroupTexture(i, name, 1, 82);
            su = material->texture1_map.scale[0];
            sv = material->texture1_map.scale[1];
        }
        for (uint32_t k = 0; k < e.m_Pairs.size(); ++k)
        {
            const Lib3dsMesh* mesh = e.m_Pairs[k].m_pMesh;
            const uint32_t p = e.m_Pairs[k].m_dwPoint;
            const size_t v = size_t(vertexBase) + k;
            const float* pos = mesh->pointL[p].pos;
            model.m_pPositions[3 * v] = -pos[0]; // the x axis mirrored
            model.m_pPositions[3 * v + 1] = pos[1];
            model.m_pPositions[3 * v + 2] = pos[2];
            model.m_pDiffuse[v] = diffuse;
            model.m_pSpecular[v] = specular;
            // A point without its own texel keeps (0, 0).
            if (p < mesh->texels)
            {
                model.m_pTexCoords[2 * v] = su * mesh->texelL[p][0];
                model.m_pTexCoords[2 * v + 1] = sv * (1.0f - mesh->texelL[p][1]);
            }
        }
        // The mirror turns the triangles: (a, b, c) becomes (a, c, b).
        for (size_t t = 0; t + 2 < e.m_Indices.size(); t += 3)
        {
            model.m_pIndices[indexBase + t] = e.m_Indices[t];
            model.m_pIndices[indexBase + t + 1] = e.m_Indices[t + 2];
            model.m_pIndices[indexBase + t + 2] = e.m_Indices[t + 1];
        }
        SPrimitiveGroup& r = model.m_pGroups[i];
        r.m_nDrawId = int32_t(i);
        r.m_nBaseVertex = int32_t(vertexBase);
        r.m_nVertexCount = int32_t(e.m_Pairs.size());
        r.m_nStartIndex = int32_t(indexBase);
        r.m_nIndexCount = int32_t(e.m_Indices.size());
        r.m_nPrimitiveCount = r.m_nIndexCount / 3;
        r.m_nPrimitiveType = PRIMITIVE_TRIANGLE_LIST;
        r.m_nCullMode = CULL_NONE;
        vertexBase += uint32_t(e.m_Pairs.size());
        indexBase += uint32_t(e.m_Indices.size());
    }
    const char* reason = nullptr;
    if (!ValidateRawModel(model, &reason))
        return RefuseModel(raw, shared, u"Import3DS", reason);
    return eOK;
}
} // namespace

RESULT Import3DSFromMemory(C3DObjectRaw& raw, SSharedInfos* shared, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    const char* reason = nullptr;
    if (!Check3dsChunks(bytes, size, &reason))
        return RefuseModel(raw, shared, u"Import3DS", reason);
    Lib3dsFile* file = Load3dsMemory(bytes, size);
    if (!file)
        return RefuseModel(raw, shared, u"Import3DS", "lib3ds does not read the file");
    RESULT result;
    try
    {
        result = ImportFile(raw, shared, file);
    }
    catch (const std::bad_alloc&)
    {
        raw.Release();
        RaiseError(shared, eOUT_OF_MEMORY);
        result = eOUT_OF_MEMORY;
    }
    lib3ds_file_free(file);
    return result;
}

RESULT Import3DS(C3DObjectRaw& raw, SSharedInfos* shared, const char16_t* path)
{
    std::vector<uint8_t> bytes;
    try
    {
        if (!Read3dsFile(path, bytes))
            return eFAILED;
    }
    catch (const std::bad_alloc&)
    {
        RaiseError(shared, eOUT_OF_MEMORY);
        return eOUT_OF_MEMORY;
    }
    return Import3DSFromMemory(raw, shared, bytes.data(), bytes.size());
}
