#include "engine/3d/3DObject.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/ResourceName.h"
#include "engine/core/3DMath.h"
#include "base/FormatText.h"
#include "engine/core/Log.h"
#include "engine/core/PackerFile.h"
#include "base/Text.h"

#include <cassert>
#include <cstring>
#include <new>

namespace
{
// The corners a box starts from: the largest float and the smallest normal float.
constexpr float kBoxStartMin = 3.4028235e38f;
constexpr float kBoxStartMax = 1.1754944e-38f;
} // namespace

void SetDefaultMaterial(SMaterial& m)
{
    const SMaterial def = {
        {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 20.0f};
    m = def;
}

uint32_t VertexFormatFromFlags(uint32_t flags)
{
    if (flags & 0x2)
        return 1;
    if (flags & 0x4)
        return 2;
    if (flags & 0x8)
        return 3;
    if (flags & 0x10)
        return 4;
    return 0;
}

C3DObject::C3DObject(SSharedInfos* sharedInfos) : C3DDrawable(sharedInfos)
{
    m_pMatrix = nullptr;
    std::memset(m_matOwn, 0, sizeof(m_matOwn));
}

C3DObject::~C3DObject()
{
    delete[] m_pTextures;
    delete[] m_pMaterials;
    delete[] m_pszName;
}

RESULT C3DObject::Reset()
{
    SetPointSize(1.0f);
    UseOwnMatrix();
    Identity();
    if (m_dwRenderFlags & OBJECT_FLAG_20000)
        m_dwFlags |= OBJECT_FLAG_20000;
    return eOK;
}

RESULT C3DObject::Release()
{
    m_pIndexInUse = nullptr;
    if (m_pIndex)
    {
        if (!m_p3DEngine || Failed(m_p3DEngine->DeleteObjectIndex(m_pIndex)))
            return eFAILED;
        m_pIndex = nullptr;
    }
    if (m_pTextures && m_p3DEngine)
        for (uint32_t i = 0; i < m_dwGroupCount * 2; ++i)
            if (m_pTextures[i])
                m_p3DEngine->DeleteTexture(m_pTextures[i]);
    delete[] m_pTextures;
    delete[] m_pMaterials;
    m_pTextures = nullptr;
    m_pMaterials = nullptr;
    m_dwGroupCount = 0;
    UseOwnMatrix();
    Identity();
    return eOK;
}

void C3DObject::Reserved13()
{
}

void C3DObject::Render()
{
}

void C3DObject::RenderGroup(uint32_t)
{
}

void C3DObject::SetAlpha(uint32_t alpha)
{
    m_dwColor = (alpha << 24) | (m_dwColor & 0x00FFFFFFu);
}

void C3DObject::SetColor(uint32_t color)
{
    m_dwColor = color;
}

void C3DObject::ApplyCamera()
{
    if (m_p3DEngine && m_p3DEngine->GetCamera())
        m_p3DEngine->GetCamera()->ApplyProjection();
}

void C3DObject::DrawGroups()
{
}

void C3DObject::DrawGroup(uint32_t)
{
}

void C3DObject::RenderGroupTextured(uint32_t)
{
}

void C3DObject::Reserved24(uintptr_t)
{
}

void C3DObject::DrawRange(uint32_t, uint32_t, uint32_t, int32_t, int32_t)
{
}

void C3DObject::EndGroupTextured()
{
}

void C3DObject::Reserved27()
{
}
void C3DObject::Reserved28()
{
}
void C3DObject::Reserved29()
{
}
void C3DObject::Reserved30()
{
}
void C3DObject::Reserved31()
{
}
void C3DObject::Reserved32()
{
}

void* C3DObject::GetIndexData(uint8_t* elementSize)
{
    if (!m_pIndexInUse)
    {
        if (elementSize)
            *elementSize = 0;
        return nullptr;
    }
    return m_pIndexInUse->GetIndexData(elementSize);
}

void* C3DObject::GetVertexData(uint8_t* stride)
{
    if (stride)
        *stride = 0;
    return nullptr;
}

RESULT C3DObject::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    if (vertexCount > 65535)
    {
        m_dwFlags |= OBJECT_INDEX_32;
        m_dwFlags &= ~OBJECT_INDEX_16;
    }
    // Textures held by the old table are not released here: callers Release or ReleaseTextures first.
    C3DTexture** textures = nullptr;
    SMaterial* materials = nullptr;
    if (groupCount)
    {
        textures = new (std::nothrow) C3DTexture*[size_t(groupCount) * 2]();
        materials = new (std::nothrow) SMaterial[groupCount];
        if (!textures || !materials)
        {
            delete[] textures;
            delete[] materials;
            return eFAILED;
        }
        for (uint32_t g = 0; g < groupCount; ++g)
            SetDefaultMaterial(materials[g]);
    }
    delete[] m_pTextures;
    delete[] m_pMaterials;
    m_pTextures = textures;
    m_pMaterials = materials;
    m_dwVertexCount = vertexCount;
    m_dwGroupCount = groupCount;

    if (!m_p3DEngine)
        return eFAILED;
    if (m_pIndex)
    {
        if (m_pIndexInUse == m_pIndex)
            m_pIndexInUse = nullptr;
        if (Failed(m_p3DEngine->DeleteObjectIndex(m_pIndex)))
            return eFAILED;
        m_pIndex = nullptr;
    }
    uint32_t type;
    if (m_dwFlags & OBJECT_INDEX_16)
        type = INDEX_16;
    else if (m_dwFlags & OBJECT_INDEX_32)
        type = INDEX_32;
    else
        type = indexCount <= 65535 ? INDEX_16 : INDEX_32;
    m_pIndex = m_p3DEngine->CreateObjectIndex(indexCount, type);
    if (!m_pIndex)
        return eFAILED;
    m_pIndexInUse = m_pIndex;
    return Failed(m_pIndexInUse->Create(groupCount, indexCount)) ? eFAILED : eOK;
}

RESULT C3DObject::Lock()
{
    return m_pIndexInUse ? m_pIndexInUse->Lock() : eOK;
}

void C3DObject::SetIndex(uint32_t i, uint32_t value)
{
    if (m_pIndexInUse)
        m_pIndexInUse->SetIndex(i, value);
}

uint32_t C3DObject::GetIndex(uint32_t i)
{
    return m_pIndexInUse ? m_pIndexInUse->GetIndex(i) : 0xFFFFFFFFu;
}

void C3DObject::SetVertex(uint32_t, float, float, float, uint32_t, float, float, float, float, float, uint32_t)
{
}

void C3DObject::SetVertexPosition(uint32_t, const float*)
{
}

void C3DObject::SetVertexUV(uint32_t, const float*)
{
}

void C3DObject::SetVertexUV2(uint32_t, const float*)
{
}

void C3DObject::SetVertexNormal(uint32_t, const float*)
{
}

void C3DObject::SetVertexColor(uint32_t, uint32_t)
{
}

void C3DObject::SetVertexSpecular(uint32_t, uint32_t)
{
}

void C3DObject::GetVertex(uint32_t, float*, uint32_t*, float*, float*, uint32_t*)
{
}

float* C3DObject::GetVertexPosition(float* out, uint32_t)
{
    out[0] = out[1] = out[2] = 0.0f;
    return out;
}

float* C3DObject::GetVertexUV(float* out, uint32_t)
{
    out[0] = out[1] = 0.0f;
    return out;
}

float* C3DObject::GetVertexUV2(float* out, uint32_t)
{
    out[0] = out[1] = 0.0f;
    return out;
}

float* C3DObject::GetVertexNormal(float* out, uint32_t)
{
    out[0] = out[1] = out[2] = 0.0f;
    return out;
}

uint32_t C3DObject::GetVertexColor(uint32_t)
{
    return 0;
}

uint32_t C3DObject::GetVertexSpecular(uint32_t)
{
    return 0;
}

RESULT C3DObject::GetGroup(uint32_t group, SPrimitiveGroup* out)
{
    const SPrimitiveGroup* r = m_pIndexInUse ? m_pIndexInUse->GetGroup(group) : nullptr;
    if (!r || !out)
        return eFAILED;
    *out = *r;
    return eOK;
}

void C3DObject::GetGroupFields(uint32_t group, int32_t* baseVertex, int32_t* vertexCount, int32_t* startIndex,
                               int32_t* indexCount, int32_t* primitiveCount, int32_t* primitiveType, int32_t* cullMode,
                               int32_t* drawId)
{
    if (m_pIndexInUse)
        m_pIndexInUse->GetGroupFields(group, baseVertex, vertexCount, startIndex, indexCount, primitiveCount,
                                      primitiveType, cullMode, drawId);
}

uint32_t C3DObject::SetPrimitiveType(int32_t type)
{
    for (uint32_t g = 0; g < m_dwGroupCount; ++g)
        SetGroupPrimitiveType(g, type);
    return m_dwGroupCount;
}

void C3DObject::SetGroupPrimitiveType(uint32_t group, int32_t type)
{
    if (SPrimitiveGroup* r = m_pIndexInUse ? m_pIndexInUse->GetGroup(group) : nullptr)
        r->m_nPrimitiveType = type;
}

int32_t C3DObject::GetGroupPrimitiveType(uint32_t group)
{
    const SPrimitiveGroup* r = m_pIndexInUse ? m_pIndexInUse->GetGroup(group) : nullptr;
    return r ? r->m_nPrimitiveType : 0;
}

uint32_t C3DObject::SetCullMode(int32_t mode)
{
    for (uint32_t g = 0; g < m_dwGroupCount; ++g)
        SetGroupCullMode(g, mode);
    return m_dwGroupCount;
}

void C3DObject::SetGroupCullMode(uint32_t group, int32_t mode)
{
    if (SPrimitiveGroup* r = m_pIndexInUse ? m_pIndexInUse->GetGroup(group) : nullptr)
        r->m_nCullMode = mode;
}

int32_t C3DObject::GetGroupCullMode(uint32_t group)
{
    const SPrimitiveGroup* r = m_pIndexInUse ? m_pIndexInUse->GetGroup(group) : nullptr;
    return r ? r->m_nCullMode : 0;
}

void C3DObject::SetPointSize(float ratio)
{
    m_fPointSize = (m_pSharedInfos->m_fPointSpriteMax - m_pSharedInfos->m_fPointSpriteMin) * ratio;
}

RESULT C3DObject::SetName(const char16_t* name)
{
    char16_t* copy = CopyName(name);
    if (name && !copy)
        return eOUT_OF_MEMORY;
    delete[] m_pszName;
    m_pszName = copy;
    return eOK;
}

RESULT C3DObject::LoadModel(ERawSource source, const void* data, uint32_t size, SPackerFile* entry,
                            const char16_t* path, const char16_t* name, PFN_GET_RES_STATIC memoryLookup,
                            PFN_GET_RES_PACKER packerLookup, const char16_t* texturePrefix)
{
    C3DObjectRaw* raw = new (std::nothrow) C3DObjectRaw(m_pSharedInfos);
    if (!raw)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }
    RESULT result;
    switch (source)
    {
    case ERawSource::Address:
        result = raw->MakeFromAddress(data, size, name);
        break;
    case ERawSource::Packer:
        result = entry ? raw->LoadFromPacker(entry) : eFAILED;
        break;
    default:
        result = raw->LoadFromFile(path);
        break;
    }
    if (Succeeded(result))
    {
        result = LoadFromRaw(raw, memoryLookup, packerLookup, texturePrefix);
        if (Succeeded(result))
        {
            if (source == ERawSource::Address)
            {
                if (name)
                    SetName(name);
            }
            else if (source == ERawSource::Packer)
                SetName(entry->m_szName);
            else
                SetName(ResourceName(m_pSharedInfos, path));
        }
    }
    raw->Release();
    delete raw;
    return result;
}

RESULT C3DObject::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    return LoadModel(ERawSource::Address, data, size, nullptr, nullptr, name, m_pSharedInfos->pfGetResStatic, nullptr,
                     nullptr);
}

RESULT C3DObject::MakeFromAddressEx(const void* data, uint32_t size, const char16_t* name,
                                    PFN_GET_RES_PACKER packerLookup)
{
    return LoadModel(ERawSource::Address, data, size, nullptr, nullptr, name, nullptr, packerLookup, nullptr);
}

RESULT C3DObject::LoadFromPacker(SPackerFile* entry)
{
    return LoadModel(ERawSource::Packer, nullptr, 0, entry, nullptr, nullptr, nullptr, m_pSharedInfos->pfGetResPacker,
                     nullptr);
}

RESULT C3DObject::LoadFromPackerEx(SPackerFile* entry, PFN_GET_RES_STATIC memoryLookup)
{
    return LoadModel(ERawSource::Packer, nullptr, 0, entry, nullptr, nullptr, memoryLookup, nullptr, nullptr);
}

RESULT C3DObject::LoadFromFile(const char16_t* path, const char16_t* texturePrefix)
{
    return LoadModel(ERawSource::File, nullptr, 0, nullptr, path, nullptr, nullptr, nullptr, texturePrefix);
}

RESULT C3DObject::LoadFromFileEx(const char16_t* path, const char16_t* texturePrefix, PFN_GET_RES_STATIC memoryLookup,
                                 PFN_GET_RES_PACKER packerLookup)
{
    return LoadModel(ERawSource::File, nullptr, 0, nullptr, path, nullptr, memoryLookup, packerLookup, texturePrefix);
}

RESULT C3DObject::SaveToFile(const char16_t* path, uint32_t flags)
{
    if (!m_pIndexInUse)
        return eFAILED;
    C3DObjectRaw* raw = new (std::nothrow) C3DObjectRaw(m_pSharedInfos);
    if (!raw)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }
    RESULT result = SaveToRaw(raw, flags);
    if (Succeeded(result))
        result = raw->SaveToFile(path, flags);
    raw->Release();
    delete raw;
    return result;
}

RESULT C3DObject::LoadFromRaw(C3DObjectRaw* raw, PFN_GET_RES_STATIC memoryLookup, PFN_GET_RES_PACKER packerLookup,
                              const char16_t* texturePrefix)
{
    const SObjectRawModel* model = raw ? raw->GetModel() : nullptr;
    if (!model)
        return eFAILED;
    if (Failed(Create(model->m_dwGroupCount, model->m_dwVertexCount, model->m_dwIndexCount)))
        return eFAILED;
    Lock();
    // The model readers have checked every count, index and group against the arrays.
    for (uint32_t i = 0; i < model->m_dwIndexCount; ++i)
        SetIndex(i, model->m_pIndices[i]);
    for (uint32_t i = 0; i < model->m_dwVertexCount; ++i)
    {
        const float* p = model->m_pPositions + 3 * i;
        const float* uv = model->m_pTexCoords + 2 * i;
        const float* n = model->m_pNormals + 3 * i;
        SetVertex(i, p[0], p[1], p[2], model->m_pDiffuse[i], uv[0], uv[1], n[0], n[1], n[2], model->m_pSpecular[i]);
    }

    RESULT result = eOK;
    SSharedInfos* si = m_pSharedInfos;
    const bool texturesWanted = (m_dwRenderFlags & (RENDER_TEXTURE_STAGE_0 | RENDER_TEXTURE_STAGE_1)) != 0;
    for (uint32_t i = 0; i < model->m_dwGroupCount; ++i)
    {
        const SPrimitiveGroup& g = model->m_pGroups[i];
        int32_t cull = g.m_nCullMode;
        if (m_dwRenderFlags & RENDER_CULL_NONE)
            cull = CULL_NONE;
        else if (m_dwRenderFlags & RENDER_CULL_CCW)
            cull = CULL_CCW;
        else if (m_dwRenderFlags & RENDER_CULL_CW)
            cull = CULL_CW;
        // The model readers refuse groups outside the arrays; models built here stay inside them.
        assert(g.m_nDrawId >= 0 && uint32_t(g.m_nDrawId) < model->m_dwGroupCount);
        assert(g.m_nBaseVertex >= 0 && int64_t(g.m_nBaseVertex) + g.m_nVertexCount <= model->m_dwVertexCount);
        assert(g.m_nStartIndex >= 0 && int64_t(g.m_nStartIndex) + g.m_nIndexCount <= model->m_dwIndexCount);
        SetPrimitiveGroup(i, g.m_nBaseVertex, g.m_nVertexCount, g.m_nStartIndex, g.m_nIndexCount, g.m_nPrimitiveCount,
                          g.m_nPrimitiveType, cull, g.m_nDrawId);
        m_pMaterials[i] = model->m_pMaterials[i];

        if (!model->m_pTextureNames[i][0] || !texturesWanted)
            continue;
        // The name field is fixed-size; a name that fills it is cut rather than read past.
        char narrow[kRawNameBytes];
        std::memcpy(narrow, model->m_pTextureNames[i], kRawNameBytes);
        narrow[kRawNameBytes - 1] = 0;
        char16_t name[kMaxPathChars];
        NarrowToWide(narrow, name);
        const uint32_t kind = model->m_pKindFlags[i];
        const uint32_t flags = model->m_pTextureFlags[i];

        const char16_t* failedName = nullptr;
        const char16_t* line = nullptr;
        char16_t path[kMaxPathChars];
        if (texturePrefix)
        {
            FormatText(path, u"%s%s", texturePrefix, name);
            if (Failed(LoadOneTextureFromFile(kind, flags, path, int32_t(i), 0)))
            {
                failedName = path;
                line = u"# C3DObject::LoadFromRaw LoadOneTextureFromFile failed! \"%s\"\n";
            }
        }
        else if (memoryLookup)
        {
            if (Failed(memoryLookup(name, &si->m_StaticResource)) ||
                Failed(MakeOneTextureFromAddress(kind, flags, si->m_StaticResource.m_pAddress,
                                                 si->m_StaticResource.m_dwSize, int32_t(i), 0, name)))
            {
                failedName = name;
                line = u"# C3DObject::LoadFromRaw MakeOneTextureFromAddress failed! \"%s\"\n";
            }
        }
        else if (packerLookup)
        {
            if (Failed(packerLookup(name, &si->m_MainPacker)) ||
                Failed(LoadOneTextureFromPacker(kind, flags, &si->m_MainPacker, int32_t(i), 0)))
            {
                failedName = name;
                line = u"# C3DObject::LoadFromRaw LoadOneTextureFromPacker failed! \"%s\"\n";
            }
        }
        else
            result = eFAILED;

        if (failedName)
        {
            LogMessage(si->m_szLogPath, 0, line, failedName);
            FormatText(si->m_szErrorText, u"Missing file: %s", failedName);
            si->m_LastResult = eMISSING_FILE;
            result = eMISSING_FILE;
        }
    }
    Unlock(1);
    return result;
}

RESULT C3DObject::SaveToRaw(C3DObjectRaw* raw, uint32_t)
{
    if (!raw)
        return eFAILED;
    Lock();
    const uint32_t indexCount = GetIndexCount();
    if (Failed(raw->Create(m_dwGroupCount, m_dwVertexCount, indexCount)))
    {
        // The object stays usable: the lock taken above is given back.
        Unlock(0);
        return eFAILED;
    }
    SObjectRawModel* model = raw->GetModel();
    model->m_dwIndexType = m_pIndexInUse ? m_pIndexInUse->GetIndexType() : 0;
    for (uint32_t i = 0; i < indexCount; ++i)
        model->m_pIndices[i] = GetIndex(i);
    for (uint32_t i = 0; i < m_dwVertexCount; ++i)
        GetVertex(i, model->m_pPositions + 3 * i, model->m_pDiffuse + i, model->m_pTexCoords + 2 * i,
                  model->m_pNormals + 3 * i, model->m_pSpecular + i);
    for (uint32_t g = 0; g < m_dwGroupCount; ++g)
    {
        GetGroup(g, &model->m_pGroups[g]);
        model->m_pMaterials[g] = m_pMaterials[g];
        if (const C3DTexture* texture = m_pTextures[2 * g])
        {
            WideToNarrow(texture->GetName() ? texture->GetName() : u"", model->m_pTextureNames[g]);
            model->m_pKindFlags[g] = texture->GetKindFlags();
            model->m_pTextureFlags[g] = texture->GetTextureFlags();
        }
    }
    Unlock(1);
    return eOK;
}

RESULT C3DObject::RecordStates()
{
    return eFAILED;
}

void C3DObject::ApplyStates()
{
}

RESULT C3DObject::BoundingBox(int32_t group, int which, float* boxMin, float* boxMax, uint8_t transformed)
{
    // which: 0 positions, 1 first coordinate set, 2 second coordinate set.
    const int n = which == 0 ? 3 : 2;
    for (int k = 0; k < n; ++k)
    {
        boxMin[k] = kBoxStartMin;
        boxMax[k] = kBoxStartMax;
    }
    Lock();
    bool first = true;
    auto add = [&](uint32_t vertex) {
        float p[3];
        if (which == 0)
            GetVertexPosition(p, vertex);
        else if (which == 1)
            GetVertexUV(p, vertex);
        else
            GetVertexUV2(p, vertex);
        for (int k = 0; k < n; ++k)
        {
            if (first || p[k] < boxMin[k])
                boxMin[k] = p[k];
            if (first || p[k] > boxMax[k])
                boxMax[k] = p[k];
        }
        first = false;
    };
    if (group < 0)
    {
        for (uint32_t i = 0; i < m_dwVertexCount; ++i)
            add(i);
    }
    else if (const SPrimitiveGroup* g = DrawRecord(uint32_t(group)))
    {
        for (int32_t k = g->m_nStartIndex; k < g->m_nStartIndex + g->m_nIndexCount; ++k)
            add(GetIndex(uint32_t(k)) + uint32_t(g->m_nBaseVertex));
    }
    if (which == 0 && transformed && m_pMatrix)
    {
        C3DMath* math = m_pSharedInfos->m_p3DMath;
        math->Vec3TransformCoord(boxMin, boxMin, m_pMatrix);
        math->Vec3TransformCoord(boxMax, boxMax, m_pMatrix);
    }
    return Unlock(0);
}

RESULT C3DObject::GetBoundingBox(float* boxMin, float* boxMax, uint8_t transformed)
{
    return BoundingBox(-1, 0, boxMin, boxMax, transformed);
}

RESULT C3DObject::GetGroupBoundingBox(uint32_t group, float* boxMin, float* boxMax, uint8_t transformed)
{
    return BoundingBox(int32_t(group), 0, boxMin, boxMax, transformed);
}

RESULT C3DObject::GetUVBoundingBox(float* boxMin, float* boxMax)
{
    return BoundingBox(-1, 1, boxMin, boxMax, 0);
}

RESULT C3DObject::GetGroupUVBoundingBox(uint32_t group, float* boxMin, float* boxMax)
{
    return BoundingBox(int32_t(group), 1, boxMin, boxMax, 0);
}

RESULT C3DObject::GetUV2BoundingBox(float* boxMin, float* boxMax)
{
    return BoundingBox(-1, 2, boxMin, boxMax, 0);
}

RESULT C3DObject::GetGroupUV2BoundingBox(uint32_t group, float* boxMin, float* boxMax)
{
    return BoundingBox(int32_t(group), 2, boxMin, boxMax, 0);
}

float C3DObject::Intersect(const float* start, const float* end, int32_t* cache)
{
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    Lock();
    float d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    math->Vec3Normalize(d, d);

    auto test = [&](uint32_t a, uint32_t b, uint32_t c) {
        float p[3][3];
        const uint32_t v[3] = {a, b, c};
        for (int k = 0; k < 3; ++k)
        {
            float q[3];
            GetVertexPosition(q, v[k]);
            math->Vec3TransformCoord(p[k], q, m_pMatrix);
        }
        return math->RayTriangle(end, d, p[0], p[1], p[2], nullptr, nullptr);
    };

    if (cache && cache[0] != -1)
    {
        const float t = test(uint32_t(cache[0]), uint32_t(cache[1]), uint32_t(cache[2]));
        if (t < 0.0f)
        {
            Unlock(0);
            return t;
        }
        cache[0] = -1;
    }
    float t = 0.0f;
    for (uint32_t slot = 0; slot < m_dwGroupCount; ++slot)
    {
        const SPrimitiveGroup* g = DrawRecord(slot);
        if (!g || g->m_nPrimitiveType != PRIMITIVE_TRIANGLE_LIST)
            continue;
        const int32_t endIndex = g->m_nStartIndex + g->m_nIndexCount;
        for (int32_t k = g->m_nStartIndex; k + 2 < endIndex; k += 3)
        {
            const uint32_t a = GetIndex(uint32_t(k)) + uint32_t(g->m_nBaseVertex);
            const uint32_t b = GetIndex(uint32_t(k + 1)) + uint32_t(g->m_nBaseVertex);
            const uint32_t c = GetIndex(uint32_t(k + 2)) + uint32_t(g->m_nBaseVertex);
            t = test(a, b, c);
            if (t < 0.0f)
            {
                if (cache)
                {
                    cache[0] = int32_t(a);
                    cache[1] = int32_t(b);
                    cache[2] = int32_t(c);
                }
                Unlock(0);
                return t;
            }
        }
    }
    Unlock(0);
    return t;
}

RESULT C3DObject::RestoreDeviceObjects()
{
    return eOK;
}

RESULT C3DObject::ReleaseDeviceObjects()
{
    return eOK;
}

void C3DObject::Reserved98()
{
}
void C3DObject::Reserved99()
{
}
void C3DObject::Reserved100()
{
}
void C3DObject::Reserved101()
{
}
void C3DObject::Reserved102()
{
}
void C3DObject::Reserved103()
{
}
void C3DObject::Reserved104()
{
}

void C3DObject::FillIndices()
{
    const uint32_t n = GetIndexCount();
    for (uint32_t i = 0; i < n; ++i)
        SetIndex(i, i);
}

uint32_t C3DObject::FillIndexRange(uint32_t first, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k)
        SetIndex(first + k, k);
    return first + count;
}

void C3DObject::SetPrimitiveGroup(uint32_t group, int32_t baseVertex, int32_t vertexCount, int32_t startIndex,
                                  int32_t indexCount, int32_t primitiveCount, int32_t primitiveType, int32_t cullMode,
                                  int32_t drawId)
{
    if (m_pIndexInUse)
        m_pIndexInUse->SetPrimitiveGroup(group, baseVertex, vertexCount, startIndex, indexCount, primitiveCount,
                                         primitiveType, cullMode, drawId);
}

uint32_t C3DObject::GetIndexCount() const
{
    return m_pIndexInUse ? m_pIndexInUse->GetIndexCount() : 0;
}

const SPrimitiveGroup* C3DObject::DrawRecord(uint32_t g) const
{
    return m_pIndexInUse ? m_pIndexInUse->GetDrawGroup(g) : nullptr;
}
