/*
 * Keeps a list of labels read from the scene's raw data and draws one at a time as a group of a
 * single display model. ReadRaw fills the list and LoadMeshes loads the model; RenderLabel needs
 * both. The getters answer from the same list by index. The save and load methods pass straight to
 * the scene, so the labels themselves are not added to a saved state.
 */
#include "game/ScreenLabels.h"

#include "base/BinaryIO.h"
#include "engine/3d/3DObject.h"
#include "engine/core/3DMath.h"
#include "engine/core/GameState.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "game/SceneModel.h"

namespace
{
constexpr int32_t kSideLeft = 1;
constexpr int32_t kSideRight = 3;
} // namespace

CScreenLabels::CScreenLabels(SSharedInfos* sharedInfos, uint16_t number) : CScene(sharedInfos, number)
{
    m_dwKind = SCENE_KIND_LABELS;
}

RESULT CScreenLabels::Init()
{
    return CScene::Init();
}

RESULT CScreenLabels::Free()
{
    m_Labels.clear();
    return CScene::Free();
}

RESULT CScreenLabels::LoadMeshes()
{
    char16_t name[260];
    if (Failed(FormatSceneModelName(*this, u"labels", u".obj.3dx", name)) || Failed(LoadObject(m_pDisplayObject, name)))
        return eFAILED;
    return CScene::LoadMeshes();
}

RESULT CScreenLabels::Unload()
{
    return UnloadSceneModels(*this);
}

RESULT CScreenLabels::SaveState(CStream* stream)
{
    return CScene::SaveState(stream);
}

RESULT CScreenLabels::SaveCurrentState(CStream* stream)
{
    return CScene::SaveCurrentState(stream);
}

RESULT CScreenLabels::LoadState(CStream* stream)
{
    return CScene::LoadState(stream);
}

RESULT CScreenLabels::LoadCurrentState(CStream* stream)
{
    return CScene::LoadCurrentState(stream);
}

RESULT CScreenLabels::ReadRaw(CStream* stream)
{
    if (!stream || Failed(CScene::ReadRaw(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t count = 0;
    // The count comes from the stream, so it is checked against the bytes left before the vector
    // is sized: 10 labels need 220 bytes.
    if (!r.U32(count) || !r.CanHold(count, kScreenLabelBytes))
        return eFAILED;
    std::vector<SScreenLabel> labels(count);
    for (SScreenLabel& l : labels)
        if (!r.U32(l.m_dwGroup) || !r.U16(l.m_wWidth) || !r.F32(l.m_vPosition[0]) || !r.F32(l.m_vPosition[1]) ||
            !r.F32(l.m_vPosition[2]) || !r.I32(l.m_nSide))
            return eFAILED;
    // The list is replaced after the last label has been read, so a short read leaves the earlier
    // labels in place.
    m_Labels = std::move(labels);
    return eOK;
}

uint32_t CScreenLabels::GetLabelCount()
{
    return static_cast<uint32_t>(m_Labels.size());
}

int32_t CScreenLabels::GetLabelSide(uint32_t label)
{
    return label < m_Labels.size() ? m_Labels[label].m_nSide : 0;
}

uint16_t CScreenLabels::GetLabelWidth(uint32_t label)
{
    return label < m_Labels.size() ? m_Labels[label].m_wWidth : 0;
}

void CScreenLabels::GetLabelPosition(uint32_t label, float* position)
{
    if (!position)
        return;
    for (int k = 0; k < 3; ++k)
        position[k] = label < m_Labels.size() ? m_Labels[label].m_vPosition[k] : 0.0f;
}

void CScreenLabels::RenderLabel(uint32_t label, float progress)
{
    C3DObject* display = m_pDisplayObject;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (label >= m_Labels.size() || !display || !gs)
        return;
    const SScreenLabel& l = m_Labels[label];
    display->UseOwnMatrix();
    // The labels share one display object, so its matrix is set afresh for each draw; otherwise
    // the slide of the label drawn before would remain.
    display->SetMatrix(gs->m_matBackgroundFit);
    const float w = l.m_wWidth;
    if (l.m_nSide == kSideLeft || l.m_nSide == kSideRight)
    {
        // With width 200 and progress 0.25 a left label gets -150 and a right one +150; at
        // progress 1 both reach 0.
        const float x = l.m_nSide == kSideLeft ? w * progress - w : w - w * progress;
        const float translation[3] = {x, 0.0f, 0.0f};
        m_pSharedInfos->m_p3DMath->MatrixSetTranslation(display->GetMatrix(), translation);
    }
    // A group the model does not have draws nothing.
    if (l.m_dwGroup < display->GetGroupCount())
        display->RenderGroup(l.m_dwGroup);
}
