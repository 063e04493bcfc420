// The game's particle system: stars, pulses and moving stars (kind flags 0xE), with two kinds of burst
// (upwards with gravity, all around) and trails that fly from one point to another leaving sparks and end in
// a burst. Levels burst found objects upwards, mini-games burst solved pieces all around, objects sent to a
// close-up fly there as trails; the levels and mini-games keep their markers and sparkles by emitter id.
#pragma once

#include "game/interface/ParticleSystem.h"

#include <cstdint>

// The game's shape table: the whole texture at sizes 15, 20, 25 and 100 (groups 0 to 3), then the four
// quarters of a 2 x 2 sheet at each of those sizes (groups 4 to 19). Group 4 + 4 k + c - 1 is cut c at size
// k, so adding 4 to a group picks the same cut one size larger.
constexpr SParticleShape kGameParticleShapes[kParticleGroupCount] = {
    {15, 0}, {20, 0}, {25, 0}, {100, 0}, {15, 1}, {15, 2}, {15, 3},  {15, 4},  {20, 1},  {20, 2},
    {20, 3}, {20, 4}, {25, 1}, {25, 2},  {25, 3}, {25, 4}, {100, 1}, {100, 2}, {100, 3}, {100, 4},
};

// One trail in flight.
struct SParticleTrail
{
    float m_fProgress;     // 0 to 1
    D3DVECTOR m_LastSpark; // where the last spark was left
    float m_fSpacing;      // the distance to fly before the next spark
    D3DVECTOR m_Start, m_Target;
    float m_fSideways; // swing across the path
    float m_fVertical; // swing up or down
    uint32_t m_dwTextureIndex, m_dwGroup, m_dwEnvelope;
    float m_fLife; // seconds, of the sparks and of the final burst
    uint32_t m_dwColor;
    const float* m_pMatrix; // of the sparks
};

class CParticules : public CParticleSystem
{
  public:
    explicit CParticules(SSharedInfos* sharedInfos);
    // Frees the trails still flying.
    ~CParticules() override;

    // The system's Unload, then every trail freed.
    RESULT Unload() override;
    // The system's step, then each trail's (a trail takes 40 ticks).
    void Update() override;
    // The system's Load with the shape table, then the PARTICULES burst settings.
    virtual RESULT Init(const SParticleShape* shapes, uint32_t count);
    // Every emitter and every trail.
    void Clear() override;
    // A trail from start to target; eOK.
    virtual RESULT AddTrail(const D3DVECTOR& start, const D3DVECTOR& target, uint32_t textureIndex, uint32_t group,
                            uint32_t envelope, float life, uint32_t color, const float* matrix);
    // Bursts of white moving stars in group + 4 k (k 0 to 2: one of three sizes) living life x 0.5 to 1: upwards
    // with gravity, or all around; the colour is not used. eOK.
    virtual RESULT ExplosionUp(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                               float life, uint32_t color, const float* matrix);
    virtual RESULT ExplosionAround(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                   float life, uint32_t color, const float* matrix);
    // The system's pulse, always white.
    EmitterId SpawnPulse(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                         float life, uint8_t randomStart, uint32_t color, const float* matrix) override;
    // 1 when no trail flies.
    virtual uint32_t IsTrailListEmpty();
    // 1 when no trail flies and no emitter lives.
    virtual uint32_t IsEmpty();

  protected:
    // One trail's step by dt ticks; true when it has ended (with its burst).
    bool StepTrail(SParticleTrail& trail, float dt);
    void FreeTrails();

    CList m_listTrails; // owned SParticleTrail pointers
    uint8_t m_nUpMinCount = 30, m_nUpMaxCount = 60;
    float m_fUpMinGravity = 0.5f, m_fUpMaxGravity = 0.8f;
    float m_fUpMinSpeed = 5.0f, m_fUpMaxSpeed = 10.0f;
    uint8_t m_nAroundMinCount = 15, m_nAroundMaxCount = 30;
    float m_fAroundMinSpeed = 3.0f, m_fAroundMaxSpeed = 8.0f;
};
