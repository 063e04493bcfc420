// What the scene tests share: a shared record with a fake renderer reached through a world, a game-state
// block, the world's strings manager that gives the current language, raw bodies written field by field.
#pragma once

#include "tests/support/BareManagedWorld.h"
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/Scene.h"
#include "engine/core/GameState.h"
#include "engine/core/Stream.h"
#include "engine/core/VectorStream.h"
#include "engine/media/StringsManager.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Little-endian bytes appended field by field.
struct SBytes
{
    std::vector<uint8_t> m_Bytes;

    SBytes& U8(uint8_t v)
    {
        m_Bytes.push_back(v);
        return *this;
    }
    SBytes& U16(uint16_t v)
    {
        return U8(uint8_t(v)).U8(uint8_t(v >> 8));
    }
    SBytes& U32(uint32_t v)
    {
        return U16(uint16_t(v)).U16(uint16_t(v >> 16));
    }
    SBytes& F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
};

// One object record as the file holds it.
struct SObjectFields
{
    uint8_t m_nClass = 0;
    uint32_t m_dwKind = 0;
    uint32_t m_dwFlags = 0;
    uint32_t m_dwKey = 0;
    float m_vCentre[3] = {};
    float m_vTarget[3] = {};
    float m_fRadius = 0.0f;
    uint16_t m_wCloseUpLink = 0;
    float m_fParallaxX = 0.0f;
    float m_fParallaxY = 0.0f;
    uint8_t m_nSpare = 0;
    uint8_t m_nMaskIndex = 0;
};

// A raw body: width, height, scene value, the count, the records (flags before key), the order list.
inline std::vector<uint8_t> SceneBody(float width, float height, uint32_t value,
                                      const std::vector<SObjectFields>& objects, const std::vector<uint16_t>& order)
{
    SBytes b;
    b.F32(width).F32(height).U32(value).U32(uint32_t(objects.size()));
    for (const SObjectFields& o : objects)
    {
        b.U8(o.m_nClass).U32(o.m_dwKind).U32(o.m_dwFlags).U32(o.m_dwKey);
        for (float c : o.m_vCentre)
            b.F32(c);
        for (float c : o.m_vTarget)
            b.F32(c);
        b.F32(o.m_fRadius)
            .U16(o.m_wCloseUpLink)
            .F32(o.m_fParallaxX)
            .F32(o.m_fParallaxY)
            .U8(o.m_nSpare)
            .U8(o.m_nMaskIndex);
    }
    for (uint16_t i : order)
        b.U16(i);
    return b.m_Bytes;
}

// The shared record, a fake renderer and a zeroed game state with identity views and the 1024 x 768
// background; a world whose renderer is the fake one and whose strings manager holds the current language
// (m_Strings.m_nLanguage, English at first).
struct SSceneTestWorld : S3DTestWorld
{
    SSceneTestWorld()
    {
        m_Infos.m_pGameState = &m_GameState;
        m_GameState.m_fBackgroundTextureWidth = 1024.0f;
        m_GameState.m_fBackgroundTextureHeight = 768.0f;
        m_Math.MatrixIdentity(m_GameState.m_matLevelView);
        m_Math.MatrixIdentity(m_GameState.m_matOverlayView);
        m_Math.MatrixIdentity(m_GameState.m_matTimerView);
        m_Math.MatrixIdentity(m_GameState.m_matBackgroundFit);
        m_Host.m_p3DEngine = m_pEngine;
        m_Strings.m_nLanguage = 0;
        m_Host.m_pStringsManager = &m_Strings;
        m_Infos.m_pWorld = &m_Host;
    }
    ~SSceneTestWorld()
    {
        // Both are the test's, not the world's.
        m_Host.m_p3DEngine = nullptr;
        m_Host.m_pStringsManager = nullptr;
    }

    CBareManagedWorld m_Host; // reaches the fake renderer; its own shared record is not used
    CStringsManager m_Strings{&m_Infos};
    SGameState m_GameState{};
};
