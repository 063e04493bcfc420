#include "tools/datakit/SceneFiles.h"

#include "base/BinaryIO.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DObjectRaw.h"
#include "tools/datakit/LevelFiles.h"

namespace
{
// Vertex positions of a scene lie on its picture plane.
constexpr float kSceneDepth = 0.0f;

// The texture coordinates of a scene point inside an object's box: v runs down the picture, as on every
// quad of the engine (v 0 is the picture's top row).
void BoxUV(const SObjectDesc& o, const SPoint& p, float& u, float& v)
{
    u = (p.x - o.m_fX) / o.m_fWidth;
    v = (p.y - o.m_fY) / o.m_fHeight;
}

bool AddCorner(C3DObjectRaw& raw, uint32_t group, const SObjectDesc& o, const SPoint& p)
{
    float u, v;
    BoxUV(o, p, u, v);
    return Succeeded(raw.AddVertex(group, p.x, p.y, kSceneDepth, 0xFFFFFFFF, u, v, 0, 0, 0, 0));
}

// Finishes a model built vertex by vertex: every group draws itself, indices as small as they can be.
bool Finish(C3DObjectRaw& raw)
{
    if (Failed(raw.Finish()))
        return false;
    SObjectRawModel* m = raw.GetModel();
    for (uint32_t g = 0; g < m->m_dwGroupCount; ++g)
        m->m_pGroups[g].m_nDrawId = int32_t(g);
    m->m_dwIndexType = m->m_dwVertexCount <= 0xFFFF ? INDEX_16 : INDEX_32;
    return true;
}

// Both models hold one group per object, in the scene's order and named after it; fill adds an object's
// triangles to its group.
template <class FFill> bool BuildSceneModel(const SSceneDesc& scene, C3DObjectRaw& raw, FFill&& fill)
{
    if (Failed(raw.Create(0, 0, 0)))
        return false;
    for (uint32_t g = 0; g < scene.m_Objects.size(); ++g)
    {
        const SObjectDesc& o = scene.m_Objects[g];
        if (Failed(raw.AddGroups(1, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, o.m_Name.c_str())) || !fill(g, o))
            return false;
    }
    return Finish(raw);
}
} // namespace

std::vector<uint8_t> RawFileHeader(const std::string& applicationName)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U16(kRawFileVersion);
    w.U32(uint32_t(applicationName.size() + 1));
    w.Bytes(applicationName.c_str(), applicationName.size() + 1);
    return sink.m_Bytes;
}

std::vector<uint8_t> SceneBodyBytes(const SSceneDesc& scene)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.F32(scene.m_fWidth);
    w.F32(scene.m_fHeight);
    w.U32(scene.m_dwValue);
    w.U32(uint32_t(scene.m_Objects.size()));
    for (const SObjectDesc& o : scene.m_Objects)
    {
        const SSceneObject& r = o.m_Record;
        // The file puts the flags before the key.
        w.U8(r.m_nClass);
        w.U32(r.m_dwKind);
        w.U32(r.m_dwFlags);
        w.U32(r.m_dwKey);
        for (float c : r.m_vCentre)
            w.F32(c);
        for (float c : r.m_vTarget)
            w.F32(c);
        w.F32(r.m_fRadius);
        w.U16(r.m_wCloseUpLink);
        w.F32(r.m_fParallaxX);
        w.F32(r.m_fParallaxY);
        w.U8(r.m_nSpare);
        w.U8(r.m_nMaskIndex);
    }
    for (uint16_t i : scene.m_Order)
        w.U16(i);
    return sink.m_Bytes;
}

std::string RawEntryName(const std::string& name)
{
    return "_raw.full.Win32/" + name;
}

std::string SceneFileName(const std::string& prefix, const char* part, uint32_t n, const char* suffix)
{
    return prefix + "_" + part + "_" + std::to_string(n) + suffix;
}

std::string LevelRawName(uint32_t level)
{
    return RawEntryName(SceneFileName("", "level", level, ".raw"));
}

std::string LevelDisplayModelName(const std::string& applicationName, uint32_t level)
{
    return SceneFileName(applicationName, "level", level, ".obj.3dx");
}

std::string LevelCollisionModelName(const std::string& applicationName, uint32_t level)
{
    return SceneFileName(applicationName, "level", level, ".col.3dx");
}

std::string LevelSilhouetteModelName(const std::string& applicationName, uint32_t level)
{
    return SceneFileName(applicationName, "level", level, ".sil.3dx");
}

std::string LevelTextureFolder(uint32_t level)
{
    return "levels/level_" + std::to_string(level);
}

std::string SceneTextureName(const std::string& folder, const std::string& objectName)
{
    return folder + "/" + objectName + ".png";
}

std::string LevelTextureName(uint32_t level, const std::string& objectName)
{
    return SceneTextureName(LevelTextureFolder(level), objectName);
}

namespace
{
// Group g: a quad of the object's picture over the box (x, y, w, h), v running down the picture.
bool AddPictureQuad(C3DObjectRaw& raw, uint32_t g, const SObjectDesc& o, const std::string& textureFolder, float x,
                    float y, float w, float h)
{
    const struct
    {
        float x, y, u, v;
    } corners[] = {{x, y, 0, 0}, {x + w, y, 1, 0}, {x + w, y + h, 1, 1}, {x, y + h, 0, 1}};
    for (int k : {0, 1, 2, 0, 2, 3})
        if (Failed(raw.AddVertex(g, corners[k].x, corners[k].y, kSceneDepth, 0xFFFFFFFF, corners[k].u, corners[k].v, 0,
                                 0, 0, 0)))
            return false;
    // Shared through the texture cache, with the common texture flags.
    raw.SetGroupTexture(g, SceneTextureName(textureFolder, o.m_Name).c_str(), 1, 82);
    return true;
}
} // namespace

bool BuildDisplayModel(const SSceneDesc& scene, const std::string& textureFolder, C3DObjectRaw& raw)
{
    return BuildSceneModel(scene, raw, [&](uint32_t g, const SObjectDesc& o) {
        return AddPictureQuad(raw, g, o, textureFolder, o.m_fX, o.m_fY, o.m_fWidth, o.m_fHeight);
    });
}

bool BuildSilhouetteModel(const SSceneDesc& scene, const std::string& textureFolder, C3DObjectRaw& raw)
{
    return BuildSceneModel(scene, raw, [&](uint32_t g, const SObjectDesc& o) {
        float w, h;
        SilhouetteSize(o, w, h);
        return AddPictureQuad(raw, g, o, textureFolder, -w / 2, -h / 2, w, h);
    });
}

bool BuildCollisionModel(const SSceneDesc& scene, C3DObjectRaw& raw)
{
    return BuildSceneModel(scene, raw, [&](uint32_t g, const SObjectDesc& o) {
        if (!o.m_bCollision)
            return true;
        // The outline is convex: a fan from its first corner covers it.
        const std::vector<SPoint> outline = CollisionOutline(o);
        for (size_t k = 1; k + 1 < outline.size(); ++k)
            for (const SPoint& p : {outline[0], outline[k], outline[k + 1]})
                if (!AddCorner(raw, g, o, p))
                    return false;
        return true;
    });
}
