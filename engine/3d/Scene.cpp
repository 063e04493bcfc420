#include "engine/3d/Scene.h"

#include "base/BinaryIO.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/core/3DMath.h"
#include "engine/core/GameState.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/world/World.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{
// A record in the file followed by its entry in the order list.
constexpr uint64_t kBytesPerObject = kSceneObjectFileBytes + 2;

void ReadObject(CBinaryReader& r, SSceneObject& o)
{
    // The file puts the flags before the key.
    r.U8(o.m_nClass);
    r.U32(o.m_dwKind);
    r.U32(o.m_dwFlags);
    r.U32(o.m_dwKey);
    for (float& c : o.m_vCentre)
        r.F32(c);
    for (float& c : o.m_vTarget)
        r.F32(c);
    r.F32(o.m_fRadius);
    r.U16(o.m_wCloseUpLink);
    r.F32(o.m_fParallaxX);
    r.F32(o.m_fParallaxY);
    r.U8(o.m_nSpare);
    r.U8(o.m_nMaskIndex);
    o.m_fFade = 0.0f;
}

} // namespace

CScene::CScene(SSharedInfos* sharedInfos, uint16_t sceneNumber) : CSceneBase(sharedInfos, sceneNumber)
{
    m_dwKind = SCENE_KIND_PLAIN;
    const SGameState* gs = sharedInfos->m_pGameState;
    m_fWidth = gs ? gs->m_fBackgroundTextureWidth : 0.0f;
    m_fHeight = gs ? gs->m_fBackgroundTextureHeight : 0.0f;
}

CScene::~CScene()
{
    FreeObjects();
    FreeSnapshot();
}

void CScene::FreeObjects()
{
    delete[] m_pObjects;
    m_pObjects = nullptr;
    delete[] m_pOrder;
    m_pOrder = nullptr;
    m_dwObjectCount = 0;
}

void CScene::FreeSnapshot()
{
    delete[] m_pFlagsSnapshot;
    m_pFlagsSnapshot = nullptr;
    m_dwSnapshotCount = 0;
}

RESULT CScene::Init()
{
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (!renderer)
        return eFAILED;
    m_pDisplayObject = renderer->CreateObject(kSceneObjectFlags, kSceneDisplayRenderFlags);
    if (!m_pDisplayObject)
        return eFAILED;
    m_pCollisionObject = renderer->CreateObject(kSceneObjectFlags, kSceneCollisionRenderFlags);
    if (!m_pCollisionObject)
        return eFAILED;
    return eOK;
}

RESULT CScene::Free()
{
    for (C3DObject** object : {&m_pDisplayObject, &m_pCollisionObject})
        if (*object)
        {
            (*object)->GetEngine()->DeleteObject(*object);
            *object = nullptr;
        }
    FreeObjects();
    FreeSnapshot();
    return eOK;
}

RESULT CScene::ReadRaw(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t count = 0;
    if (!r.F32(m_fWidth) || !r.F32(m_fHeight) || !r.U32(m_dwSceneValue) || !r.U32(count))
        return eFAILED;
    // The count comes from the file: it must fit in what is left before anything is allocated.
    if (!r.CanHold(count, kBytesPerObject))
        return eFAILED;
    FreeObjects();
    if (count == 0)
        return eOK;

    // Records and order list in one read, then taken apart field by field.
    std::vector<uint8_t> block;
    SSceneObject* objects = new (std::nothrow) SSceneObject[count]();
    uint16_t* order = new (std::nothrow) uint16_t[count]();
    bool ok = objects && order;
    if (ok)
    {
        block.resize(size_t(count * kBytesPerObject));
        ok = r.Bytes(block.data(), block.size());
    }
    else
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
    m_pObjects = objects;
    m_pOrder = order;
    if (!ok)
    {
        FreeObjects();
        return eFAILED;
    }
    m_dwObjectCount = count;
    CBinaryReader body(block.data(), block.size());
    for (uint32_t i = 0; i < count; ++i)
        ReadObject(body, m_pObjects[i]);
    for (uint32_t i = 0; i < count; ++i)
        body.U16(m_pOrder[i]);
    if (SGameState* gs = m_pSharedInfos->m_pGameState)
        gs->m_dwSceneObjectTotal += count;
    return eOK;
}

RESULT CScene::SaveState(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(m_dwObjectCount);
    for (uint32_t i = 0; i < m_dwObjectCount; ++i)
    {
        w.U32(m_pObjects[i].m_dwFlags);
        w.F32(m_pObjects[i].m_fFade);
    }
    return WriteSink(stream, sink);
}

RESULT CScene::LoadState(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t count = 0;
    if (!r.U32(count) || count != m_dwObjectCount || !r.CanHold(count, 8))
        return eFAILED;
    // Read whole before anything is applied, so a short stream changes nothing.
    std::vector<uint8_t> block(size_t(count) * 8);
    if (!r.Bytes(block.data(), block.size()))
        return eFAILED;
    CBinaryReader body(block.data(), block.size());
    for (uint32_t i = 0; i < count; ++i)
    {
        body.U32(m_pObjects[i].m_dwFlags);
        body.F32(m_pObjects[i].m_fFade);
    }
    return eOK;
}

RESULT CScene::SaveCurrentState(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CVectorSink sink;
    CBinaryWriter w(sink);
    const uint32_t count = m_pFlagsSnapshot ? m_dwSnapshotCount : 0;
    w.U32(count);
    for (uint32_t i = 0; i < count; ++i)
        w.U32(m_pFlagsSnapshot[i]);
    return WriteSink(stream, sink);
}

RESULT CScene::LoadCurrentState(CStream* stream)
{
    FreeSnapshot();
    if (!stream)
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t count = 0;
    if (!r.U32(count))
        return eFAILED;
    if (count == 0)
        return eOK;
    if (!r.CanHold(count, 4))
        return eFAILED;
    uint32_t* snapshot = new (std::nothrow) uint32_t[count];
    if (!snapshot)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eFAILED;
    }
    std::vector<uint8_t> block(size_t(count) * 4);
    if (!r.Bytes(block.data(), block.size()))
    {
        delete[] snapshot;
        return eFAILED;
    }
    for (uint32_t i = 0; i < count; ++i)
        snapshot[i] = ReadLE32(&block[size_t(i) * 4]);
    m_pFlagsSnapshot = snapshot;
    m_dwSnapshotCount = count;
    return eOK;
}

void CScene::PreloadSounds()
{
}

RESULT CScene::Enter(uint32_t)
{
    return eOK;
}

void CScene::Reset()
{
}

void FinishFade(SSceneObject& o)
{
    const bool fadingIn = (o.m_dwFlags & SCENE_OBJECT_FADING_IN) && o.m_fFade < 1.0f;
    const bool fadingOut = !fadingIn && (o.m_dwFlags & SCENE_OBJECT_FADING_OUT) && o.m_fFade > 0.0f;
    if (fadingIn)
        o.m_dwFlags |= SCENE_OBJECT_VISIBLE;
    else if (fadingOut)
        o.m_dwFlags &= ~SCENE_OBJECT_VISIBLE;
    if (fadingIn || fadingOut)
        o.m_dwFlags &= ~(SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT);
}

void StartToggleFade(SSceneObject& o)
{
    if (o.m_dwFlags & SCENE_OBJECT_VISIBLE)
    {
        o.m_dwFlags = (o.m_dwFlags & ~SCENE_OBJECT_FADING_IN) | SCENE_OBJECT_FADING_OUT;
        o.m_fFade = 1.0f;
    }
    else
    {
        o.m_dwFlags = (o.m_dwFlags & ~SCENE_OBJECT_FADING_OUT) | SCENE_OBJECT_FADING_IN;
        o.m_fFade = 0.0f;
    }
}

bool StepFade(SSceneObject& o, float step)
{
    if (o.m_dwFlags & SCENE_OBJECT_FADING_IN)
    {
        o.m_fFade += step;
        if (o.m_fFade > 1.0f)
        {
            o.m_fFade = 1.0f;
            o.m_dwFlags = (o.m_dwFlags | SCENE_OBJECT_VISIBLE) & ~(SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT);
        }
        return true;
    }
    if (o.m_dwFlags & SCENE_OBJECT_FADING_OUT)
    {
        o.m_fFade -= step;
        if (o.m_fFade < 0.0f)
        {
            o.m_fFade = 0.0f;
            o.m_dwFlags &= ~(SCENE_OBJECT_VISIBLE | SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT);
        }
        return true;
    }
    return false;
}

uint32_t CScene::FlagObjectCount() const
{
    const uint32_t groups = m_pDisplayObject ? m_pDisplayObject->GetGroupCount() : 0;
    const uint32_t snapshot = m_pFlagsSnapshot ? m_dwSnapshotCount : 0;
    return std::min({m_dwObjectCount, groups, snapshot});
}

void CScene::SnapshotFlags()
{
    FreeSnapshot();
    const uint32_t groups = m_pDisplayObject ? m_pDisplayObject->GetGroupCount() : 0;
    if (groups == 0)
        return;
    m_pFlagsSnapshot = new (std::nothrow) uint32_t[groups]();
    if (!m_pFlagsSnapshot)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return;
    }
    m_dwSnapshotCount = groups;
    const uint32_t n = std::min(groups, m_dwObjectCount);
    for (uint32_t i = 0; i < n; ++i)
        m_pFlagsSnapshot[i] = m_pObjects[i].m_dwFlags;
}

bool CScene::ApplyFlagChanges(uint32_t eventKey, uint32_t skipped)
{
    bool released = false;
    const uint32_t n = FlagObjectCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        SSceneObject& o = m_pObjects[i];
        if (i == skipped || o.m_dwFlags == m_pFlagsSnapshot[i])
            continue;
        FinishFade(o);

        if ((o.m_dwFlags & SCENE_OBJECT_WAITING) && (o.m_dwKind == eventKey || o.m_dwKind == kSceneObjectKindEveryKey))
        {
            o.m_dwFlags = (o.m_dwFlags | SCENE_OBJECT_ACTIVE) & ~SCENE_OBJECT_WAITING;
            if (o.m_dwFlags & SCENE_OBJECT_VISIBLE)
            {
                o.m_dwFlags |= SCENE_OBJECT_FADING_OUT;
                o.m_fFade = 1.0f;
            }
            else
            {
                o.m_dwFlags |= SCENE_OBJECT_FADING_IN;
                o.m_fFade = 0.0f;
            }
            released = true;
        }
    }
    return released;
}

bool CScene::IsStartEdgeFlipped()
{
    return false;
}

bool CScene::PinsViewX()
{
    return false;
}

bool CScene::PinsViewY()
{
    return false;
}

RESULT CScene::HitTest(uint32_t i, float x, float y, float* u, float* v)
{
    C3DObject* collision = m_pCollisionObject;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    C3DObjectIndex* index = collision ? collision->GetIndexObject() : nullptr;
    // Record i of the group table itself: hit tests do not go through the draw id.
    const SPrimitiveGroup* group =
        (index && i < index->GetGroupCount() && i < collision->GetGroupCount()) ? index->GetGroup(i) : nullptr;
    if (!gs || !group || i >= m_dwObjectCount)
        return eFAILED;
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    const SSceneObject& r = m_pObjects[i];

    float offset[3] = {gs->m_vMenuParallax[0] * r.m_fParallaxX, gs->m_vMenuParallax[1] * r.m_fParallaxY, 0.0f};
    const float* m;
    if (m_dwKind & SCENE_KIND_CLOSE_UP)
        m = collision->GetMatrix(); // the collision model is already placed on screen
    else if (r.m_dwFlags & SCENE_OBJECT_SCREEN_SPACE)
        m = gs->m_matOverlayView;
    else
    {
        m = gs->m_matLevelView;
        // Only the view's scale and rotation act on the parallax offset.
        float moved[3], translation[3];
        math->Vec3TransformCoord(moved, offset, m);
        math->MatrixGetTranslation(translation, m);
        for (int k = 0; k < 3; ++k)
            offset[k] = moved[k] - translation[k];
    }
    const float origin[3] = {x - offset[0], y - offset[1], 1.0f};
    const float direction[3] = {0.0f, 0.0f, -1.0f};

    collision->Lock();
    RESULT result = eFAILED;
    // The group record comes from the model file: its triangles are taken only where they lie inside the
    // index and vertex storage.
    const int64_t start = group->m_nStartIndex;
    const int64_t end = std::min<int64_t>(start + group->m_nIndexCount, collision->GetIndexCount());
    const uint32_t vertexCount = collision->GetVertexCount();
    for (int64_t k = start; start >= 0 && k + 2 < end; k += 3)
    {
        uint32_t corner[3];
        bool inside = true;
        for (int c = 0; c < 3; ++c)
        {
            corner[c] = collision->GetIndex(uint32_t(k + c)) + uint32_t(group->m_nBaseVertex);
            inside = inside && corner[c] < vertexCount;
        }
        if (!inside)
            continue;
        float p[3][3];
        for (int c = 0; c < 3; ++c)
        {
            float position[3];
            collision->GetVertexPosition(position, corner[c]);
            math->Vec3TransformCoord(p[c], position, m);
        }
        float w1 = 0.0f, w2 = 0.0f;
        // The distance is signed; only exactly 0.0 means the ray missed.
        if (math->RayTriangle(origin, direction, p[0], p[1], p[2], &w1, &w2) == 0.0f)
            continue;
        if (u && v)
        {
            float uv[3][2];
            for (int c = 0; c < 3; ++c)
                collision->GetVertexUV(uv[c], corner[c]);
            *u = uv[0][0] + (uv[1][0] - uv[0][0]) * w1 + (uv[2][0] - uv[0][0]) * w2;
            *v = uv[0][1] + (uv[1][1] - uv[0][1]) * w1 + (uv[2][1] - uv[0][1]) * w2;
        }
        result = eOK;
        break;
    }
    collision->Unlock(0);
    return result;
}
