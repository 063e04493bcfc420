#include "engine/3d/SceneBase.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectRaw.h"
#include "base/FormatText.h"
#include "engine/core/Languages.h"
#include "engine/world/ManagedWorld.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"
#include "engine/world/World.h"
#include "engine/media/StringsManager.h"

#include <new>

uint32_t GetSceneLanguage(SSharedInfos* sharedInfos)
{
    const auto* world = sharedInfos ? dynamic_cast<const CManagedWorld*>(sharedInfos->m_pWorld) : nullptr;
    return world && world->m_pStringsManager ? world->m_pStringsManager->m_nLanguage : kLanguageNone;
}

RESULT MakeLocalizedName(const char16_t* name, uint32_t languageIndex, char16_t* out)
{
    const char16_t* code = LanguageCode(languageIndex);
    if (!name || !out || !code)
        return eFAILED;
    const char16_t* dot = nullptr;
    for (const char16_t* p = name; *p; ++p)
        if (*p == u'.')
            dot = p;
    if (!dot)
        return eFAILED;
    const std::u16string_view stem(name, size_t(dot - name));
    // A variant cut short to fit the path would name another entry.
    if (stem.size() + 1 + WStrLen(code) + WStrLen(dot) >= kMaxPathChars)
        return eFAILED;
    FormatText(out, kMaxPathChars, u"%s.%s%s", stem, code, dot);
    return eOK;
}

CSceneBase::CSceneBase(SSharedInfos* sharedInfos, uint16_t sceneNumber)
    : m_pSharedInfos(sharedInfos), m_wSceneNumber(sceneNumber)
{
}

CSceneBase::~CSceneBase() = default;

RESULT CSceneBase::Init()
{
    return eOK;
}

RESULT CSceneBase::Free()
{
    return eOK;
}

void CSceneBase::Update()
{
}

void CSceneBase::Render()
{
}

RESULT CSceneBase::OnMouseDown(float, float)
{
    return eFAILED;
}

RESULT CSceneBase::OnMouseMove(float, float, uint32_t)
{
    return eFAILED;
}

RESULT CSceneBase::OnMouseUp(float, float)
{
    return eFAILED;
}

RESULT CSceneBase::OnClick(float, float)
{
    return eFAILED;
}

RESULT CSceneBase::LoadMeshes()
{
    m_bShown = 1;
    return eOK;
}

RESULT CSceneBase::Unload()
{
    m_bShown = 0;
    return eOK;
}

RESULT CSceneBase::LoadObject(C3DObject* object, const char16_t* name)
{
    SSharedInfos* si = m_pSharedInfos;
    if (!object || !si->pfGetResPacker)
        return eFAILED;
    C3DObjectRaw* raw = new (std::nothrow) C3DObjectRaw(si);
    if (!raw)
    {
        si->m_LastResult = eOUT_OF_MEMORY;
        return eFAILED;
    }
    RESULT result = eFAILED;
    if (Succeeded(si->pfGetResPacker(name, &si->m_MainPacker)) && Succeeded(raw->LoadFromPacker(&si->m_MainPacker)))
    {
        // Only the display object is textured.
        if (object->GetRenderFlags() & RENDER_TEXTURE_STAGE_0)
            LoadLocalizedTextures(raw);
        if (Succeeded(object->LoadFromRaw(raw, nullptr, si->pfGetResPacker, nullptr)))
            result = eOK;
    }
    raw->Release();
    delete raw;
    return result;
}

RESULT CSceneBase::SaveState(CStream*)
{
    return eOK;
}

RESULT CSceneBase::SaveCurrentState(CStream*)
{
    return eOK;
}

RESULT CSceneBase::LoadState(CStream*)
{
    return eOK;
}

RESULT CSceneBase::LoadCurrentState(CStream*)
{
    return eOK;
}

RESULT CSceneBase::ReadRaw(CStream*)
{
    return eOK;
}

uint32_t CSceneBase::GetZoomMode()
{
    return 0;
}

bool CSceneBase::IsQuizMode()
{
    return false;
}

float CSceneBase::GetZoomRatio()
{
    return 1.0f;
}

float CSceneBase::GetToolbarSpeed()
{
    return 1.0f;
}

bool CSceneBase::IsMisclickFree()
{
    return false;
}

bool CSceneBase::HandlesDrag()
{
    return false;
}

bool CSceneBase::IsDragInverted()
{
    return false;
}

bool CSceneBase::IsHudHidden()
{
    return false;
}

bool CSceneBase::IsToolbarHidden()
{
    return false;
}

bool CSceneBase::IsHintPaused()
{
    return false;
}

bool CSceneBase::IsHintDisabled()
{
    return false;
}

RESULT CSceneBase::LoadLocalizedTextures(C3DObjectRaw* raw)
{
    SObjectRawModel* model = raw ? raw->GetModel() : nullptr;
    SSharedInfos* si = m_pSharedInfos;
    if (!model || !si->pfGetResPacker)
        return eOK;
    const uint32_t language = GetSceneLanguage(si);
    // Consecutive groups often share one texture: its variant is looked up once. The answer is kept for
    // this load only, so a language change never reuses it.
    char16_t remembered[kMaxPathChars] = {};
    bool rememberedFound = false;
    for (uint32_t g = 0; g < model->m_dwGroupCount; ++g)
    {
        char* field = model->m_pTextureNames[g];
        if (!field[0])
            continue;
        // The field is fixed-size; a name that fills it is cut rather than read past.
        char16_t name[kMaxPathChars];
        NarrowToWide(field, name, kMaxPathChars);
        if (Failed(MakeLocalizedName(name, language, si->m_szScratchPath)))
            continue;
        if (WStrCompare(name, remembered) != 0)
        {
            WStrCopy(remembered, name);
            rememberedFound = Succeeded(si->pfGetResPacker(si->m_szScratchPath, &si->m_MainPacker));
        }
        if (!rememberedFound)
            continue;
        WideToNarrow(si->m_szScratchPath, field, kRawNameBytes);
    }
    return eOK;
}
