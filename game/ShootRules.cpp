/*
 * Plays a shooting gallery: targets fade into slots, stay a while and leave, and clicks on them
 * bring points. ReadShootLevel and ReadShootStep fill the data that the rules index later, relying
 * on the range checks made there. Restart or ReadState sizes the slots for the current step,
 * without which Ready holds the frame back. EndOfFrame launches waves, moves the slots through
 * their states and steps the popups, which are handed the score; CheckScore then decides between
 * playing on, restarting and finishing. Hits, escapes and the solve button all bring their points
 * as popups.
 */
#include "game/ShootRules.h"

#include "base/BinaryIO.h"
#include "engine/3d/Scene.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bytes of a saved slot.
constexpr uint64_t kSavedSlotBytes = 16;
// The hit burst: particle texture 1, envelope 3, one second; its shape is the type's + 4.
constexpr uint32_t kBurstTexture = 1;
constexpr uint32_t kBurstEnvelope = 3;
constexpr float kBurstLife = 1.0f;
constexpr double kTwoToThe32 = 4294967296.0;

bool ReadType(CBinaryReader& r, SShootType& t)
{
    r.I32(t.m_nEscapePoints);
    r.I32(t.m_nHitPoints);
    r.U8(t.m_nBurstShape);
    r.U16(t.m_wHitSound);
    r.F32(t.m_fFadeInSeconds);
    r.F32(t.m_fFadeOutSeconds);
    r.I32(t.m_nDescription);
    r.U8(t.m_nUnused8);
    r.U32(t.m_dwUnused9);
    r.U8(t.m_nUnused10);
    return r.U8(t.m_nTutorialTarget);
}

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
} // namespace

bool ReadShootLevel(CBinaryReader& r, SShootLevel& level, const char16_t** reason)
{
    uint32_t count = 0;
    if (!r.U32(count))
        return RefusePart(reason, u"short");
    // The limit keeps a target's index within the byte in which a slot stores it.
    if (count > kShootMaxTargets)
        return RefusePart(reason, u"more than 255 targets");
    if (!r.CanHold(count, kShootTargetBytes))
        return RefusePart(reason, u"short");
    level.m_Targets.assign(count, SShootTarget{});
    // The data comes in two runs: object and enabled flag of all targets first, then all
    // positions. Merging the loops would read the wrong bytes.
    for (SShootTarget& target : level.m_Targets)
    {
        r.U32(target.m_dwObject);
        r.U32(target.m_dwEnabled);
    }
    for (SShootTarget& target : level.m_Targets)
        for (float& c : target.m_vPosition)
            r.F32(c);
    r.F32(level.m_fAnchorX);
    if (!r.F32(level.m_fAnchorY))
        return RefusePart(reason, u"short");
    return true;
}

bool ReadShootStep(CBinaryReader& r, SShootStep& s, uint32_t targetCount, uint32_t stepCount, uint32_t levelCount,
                   const char16_t** reason)
{
    r.U8(s.m_bGridMode);
    r.U8(s.m_nGridColumns);
    r.U8(s.m_nGridRows);
    r.F32(s.m_fGridOffset);
    r.Name(s.m_szPicture, false);
    r.U8(s.m_nMinInterval);
    r.U8(s.m_nMaxInterval);
    r.U8(s.m_nWaveBound);
    r.U8(s.m_nMinStay);
    r.U8(s.m_nMaxStay);
    r.U32(s.m_dwUnused11);
    r.I32(s.m_nNextStep);
    r.I32(s.m_nNextLevel);
    r.U32(s.m_dwUnused14);
    r.I32(s.m_nGoal);
    r.I32(s.m_nSolvePoints);
    r.I32(s.m_nLowerBound);
    r.F32(s.m_fSolveSeconds);
    r.U16(s.m_wMoveSound);
    r.U16(s.m_wMissSound);
    r.U16(s.m_wGoalSound);
    uint8_t types = 0;
    if (!r.U8(types) || !r.CanHold(types, kShootTypeBytes))
        return RefusePart(reason, u"short");
    s.m_Types.assign(types, SShootType{});
    for (SShootType& type : s.m_Types)
        ReadType(r, type);
    if (!r.Ok() || !r.ArrayU8(s.m_TargetTypes, targetCount))
        return RefusePart(reason, u"short");
    r.I32(s.m_nRestartText);
    r.U8(s.m_nUnused26);
    r.U32(s.m_dwUnused27);
    r.U8(s.m_bNoRestartText);
    if (!r.U16(s.m_wHintReward))
        return RefusePart(reason, u"short");
    // TypeOf indexes by these values without a check of its own, so a bad one has to be refused
    // here. With 3 types the values 0 to 2 pass; with no types, a level that has targets is
    // refused.
    for (uint8_t type : s.m_TargetTypes)
        if (type >= types)
            return RefusePart(reason, u"a target of a type the step does not have");
    for (const SShootType& type : s.m_Types)
        if (type.m_nTutorialTarget >= targetCount)
            return RefusePart(reason, u"a type whose tutorial target is not a target of the level");
    return CheckStepFlow(s.m_nNextStep, s.m_nNextLevel, stepCount, levelCount, reason);
}

CShootRules::CShootRules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode)
    : CMiniGameRules(host, random, mode, kShootButtons)
{
}

void CShootRules::SetViewOffset(const float* offset)
{
    std::copy(offset, offset + 3, m_vViewOffset);
}

void CShootRules::SetSolvePopupPosition(const float* position)
{
    std::copy(position, position + 3, m_vSolvePopup);
}

uint32_t CShootRules::SlotCount() const
{
    if (!m_pStep)
        return 0;
    return m_pStep->m_bGridMode ? uint32_t(m_pStep->m_nGridColumns) * m_pStep->m_nGridRows : TargetCount();
}

bool CShootRules::Ready() const
{
    // The slots have to match the step in use: after a change of step their number may be wrong
    // until Restart or ReadState sizes them anew.
    return m_pLevel && m_pStep && m_pStep->m_TargetTypes.size() == TargetCount() && m_Slots.size() == SlotCount();
}

const SShootType& CShootRules::TypeOf(uint32_t target) const
{
    // The step's reader keeps every target's type below the type count.
    return m_pStep->m_Types[m_pStep->m_TargetTypes[target]];
}

bool CShootRules::ComputeGrid(float screenWidth, float screenHeight, float menubar, float levelWidth, float levelHeight,
                              float textureWidth, float textureHeight)
{
    m_GridPositions.clear();
    if (!m_pStep || !m_pStep->m_bGridMode)
        return true;
    if (!(levelWidth > 0.0f) || !(levelHeight > 0.0f))
        return false;
    const uint32_t columns = m_pStep->m_nGridColumns, rows = m_pStep->m_nGridRows;
    const float sx = (screenWidth - menubar) / levelWidth, sy = screenHeight / levelHeight;
    // Dividing by one more than the count leaves a margin at both ends. With a texture and level
    // 800 wide, a screen of 900 and a menubar of 100, sx is 1 and three columns stand at 300, 500
    // and 700.
    const float stepX = textureWidth / float(columns + 1) * sx, stepY = textureHeight / float(rows + 1) * sy;
    m_GridPositions.assign(size_t(columns) * rows * 3, 0.0f);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            float* at = &m_GridPositions[(size_t(r) * columns + c) * 3];
            at[0] = float(c + 1) * stepX + menubar;
            at[1] = sy * m_pStep->m_fGridOffset + float(r + 1) * stepY;
        }
    return true;
}

void CShootRules::SlotPosition(uint32_t slot, float* out) const
{
    if (m_pStep->m_bGridMode)
    {
        const bool known = m_GridPositions.size() >= (size_t(slot) + 1) * 3;
        for (int k = 0; k < 3; ++k)
            out[k] = known ? m_GridPositions[size_t(slot) * 3 + k] : 0.0f;
        return;
    }
    // Outside a grid the slot must hold a target, since its place is the target's own; the mark of
    // a free slot is no index into the targets.
    const float* p = m_pLevel->m_Targets[m_Slots[slot].m_nTarget].m_vPosition;
    for (int k = 0; k < 3; ++k)
        out[k] = m_vViewOffset[k] + p[k];
}

// ---- Play ----

void CShootRules::Restart(bool full)
{
    ResetButtons(full);
    m_Slots.assign(SlotCount(), SShootSlot{});
    m_fWaveTimer = kShootFirstWaveTicks;
    m_nDescribed = -1;
    m_bFinished = 0;
    m_nScore = 0;
    ClearPopups();
    m_Mode = kMiniGameModePlaying;
    if (full)
        RearmFinishRule();
    m_Host.FillHintTimer();
}

void CShootRules::Update(float dt)
{
    UpdateCharges(dt);
}

void CShootRules::EndOfFrame(float dt, bool levelHeld)
{
    if (!Ready())
        return;
    if (!InDoorMode())
    {
        // A finished gallery does nothing more than the finish rule; it does not wait for the level menu.
        if (FinishRuleHolds(levelHeld, false))
        {
            RunFinishRule(m_pStep->m_nNextStep, m_pStep->m_nNextLevel);
            return;
        }
        m_fWaveTimer -= dt;
        if (m_fWaveTimer < 0.0f)
            SpawnWave();
    }
    StepSlots(dt);
    // AddTargetPopup and Solve do not touch the score themselves: it is handed to StepPopups
    // together with the goal and the check that judges it.
    StepPopups(dt, m_nScore, m_pStep->m_nGoal, [this] { return CheckScore(); });
}

bool CShootRules::HasEnabledTarget() const
{
    return std::any_of(m_pLevel->m_Targets.begin(), m_pLevel->m_Targets.end(),
                       [](const SShootTarget& t) { return t.m_dwEnabled != 0; });
}

void CShootRules::SpawnWave()
{
    if (!Ready())
        return;
    const uint32_t free = uint32_t(std::count_if(m_Slots.begin(), m_Slots.end(),
                                                 [](const SShootSlot& s) { return s.m_nTarget == kShootFreeSlot; }));
    const double shortest = m_pStep->m_nMinInterval, longest = m_pStep->m_nMaxInterval;
    // Bounds of 2 and 6 seconds with a draw of 2^31 give 4 seconds, or 120 ticks. The timer is set
    // before the early return below, so a gallery without enabled targets waits a full interval
    // instead of coming back each frame.
    m_fWaveTimer = float((shortest + Random() * (longest - shortest) / kTwoToThe32) * 30.0);
    // Without a target to bring, the draw of one would never end.
    if (!HasEnabledTarget())
        return;
    // The cap leaves PlaceTarget uncalled when no slot is free, a grid without cells included. A
    // target that fails all its attempts is given up, so a wave can be smaller than drawn.
    const uint32_t size = std::min(RandomBelow(m_pStep->m_nWaveBound), free);
    for (uint32_t k = 0; k < size; ++k)
        for (uint32_t attempt = 0; attempt < kShootAttempts && !PlaceTarget(); ++attempt)
        {
        }
}

bool CShootRules::PlaceTarget()
{
    const uint32_t targets = TargetCount(), slots = SlotCount();
    uint32_t target = 0, tries = 0;
    // The number of draws is bounded, so this loop and the slot loop below may both stop on an
    // unusable pick; that is why the pick is tested again after each.
    do
        target = RandomBelow(targets);
    while (!m_pLevel->m_Targets[target].m_dwEnabled && ++tries < kShootDrawTries);
    if (!m_pLevel->m_Targets[target].m_dwEnabled)
        return false;
    uint32_t slot = 0;
    tries = 0;
    do
        slot = RandomBelow(slots);
    while (m_Slots[slot].m_nTarget != kShootFreeSlot && ++tries < kShootDrawTries);
    // Overlaps has to run before the slot is filled; afterwards the target would be compared with
    // itself.
    if (m_Slots[slot].m_nTarget != kShootFreeSlot || Overlaps(target))
        return false;
    const double shortest = m_pStep->m_nMinStay, longest = m_pStep->m_nMaxStay;
    const double stay = std::floor(Random() * (longest - shortest) / kTwoToThe32 + shortest);
    SShootSlot& s = m_Slots[slot];
    s.m_nTarget = uint8_t(target);
    s.m_nStay = uint8_t(std::clamp(stay, 0.0, 255.0));
    s.m_dwState = SHOOT_APPEARING;
    s.m_fProgress = 0.0f;
    return true;
}

bool CShootRules::Overlaps(uint32_t target) const
{
    const SSceneObject* a = m_pScene ? m_pScene->TargetObject(m_pLevel->m_Targets[target].m_dwObject) : nullptr;
    if (!a)
        return false;
    for (const SShootSlot& slot : m_Slots)
    {
        if (slot.m_nTarget == kShootFreeSlot)
            continue;
        const SSceneObject* b = m_pScene->TargetObject(m_pLevel->m_Targets[slot.m_nTarget].m_dwObject);
        // The larger radius is the limit, not the sum: radii 10 and 6 overlap with centres 9 apart
        // but not at 10. A target already on show has distance 0 to itself, so with a positive
        // radius it cannot come up in a second slot.
        if (b && Distance(a->m_vCentre, b->m_vCentre) < std::max(a->m_fRadius, b->m_fRadius))
            return true;
    }
    return false;
}

void CShootRules::StepSlots(float dt)
{
    if (!Ready())
        return;
    for (uint32_t i = 0; i < m_Slots.size(); ++i)
    {
        SShootSlot& slot = m_Slots[i];
        if (slot.m_nTarget == kShootFreeSlot)
            continue;
        const SShootType& type = TypeOf(slot.m_nTarget);
        switch (slot.m_dwState)
        {
        case SHOOT_APPEARING:
            slot.m_fProgress += PhaseStep(dt, type.m_fFadeInSeconds);
            if (slot.m_fProgress > 1.0f)
            {
                slot.m_dwState = SHOOT_SHOWN;
                slot.m_fProgress = 1.0f;
            }
            break;
        case SHOOT_SHOWN:
            // Here the progress is the share of the stay still left, running from 1 down to 0. It
            // is set back to 1 afterwards so that the fade-out starts from the full value.
            slot.m_fProgress -= PhaseStep(dt, float(slot.m_nStay));
            if (slot.m_fProgress < 0.0f)
            {
                slot.m_dwState = SHOOT_LEAVING;
                slot.m_fProgress = 1.0f;
            }
            break;
        default:
            slot.m_fProgress -= PhaseStep(dt, type.m_fFadeOutSeconds);
            if (slot.m_fProgress < 0.0f)
            {
                // A hit target got its popup when clicked, so the end of its fade pays nothing.
                // The popup comes before the slot is emptied because AddTargetPopup reads the
                // target from it.
                if (slot.m_dwState == SHOOT_LEAVING && !InDoorMode())
                    AddTargetPopup(i);
                slot = SShootSlot{};
            }
            break;
        }
    }
}

void CShootRules::AddTargetPopup(uint32_t slot)
{
    const SShootSlot& s = m_Slots[slot];
    const SShootType& type = TypeOf(s.m_nTarget);
    // The slot's state picks the points: ClickTarget sets SHOOT_HIT before calling, even for a
    // target that was already leaving, which then brings its hit points.
    const int32_t points = s.m_dwState == SHOOT_LEAVING ? type.m_nEscapePoints : type.m_nHitPoints;
    if (points == 0)
        return;
    float at[3];
    SlotPosition(slot, at);
    at[2] = 0.0f;
    AddPopup(at, points, type.m_fFadeOutSeconds);
}

bool CShootRules::CheckScore()
{
    // A gallery already finished waits for its finish rule: its goal counts once.
    if (!m_pStep || m_bFinished)
        return false;
    if (m_nScore < m_pStep->m_nGoal)
    {
        // With a goal of 10 and a lower bound of -5, a score of 3 plays on, -5 restarts and 10
        // finishes.
        if (m_nScore > m_pStep->m_nLowerBound)
            return false;
        if (m_pStep->m_nRestartText != -1 && !m_pStep->m_bNoRestartText)
            m_Host.QueueText(m_pStep->m_nRestartText);
        Restart(false);
        return true;
    }
    m_bFinished = 1;
    m_Host.PlaySound(m_pStep->m_wGoalSound);
    m_Host.AddHints(m_pStep->m_wHintReward);
    return true;
}

void CShootRules::Solve()
{
    // Solving does not set the finished flag itself; the points still have to bring the score to
    // the goal in CheckScore.
    if (m_pStep && m_pStep->m_nSolvePoints != 0)
        AddPopup(m_vSolvePopup, m_pStep->m_nSolvePoints, m_pStep->m_fSolveSeconds);
}

bool CShootRules::PressButton(uint32_t code)
{
    if (!m_pStep || InDoorMode() || m_bFinished)
        return false;
    switch (code)
    {
    case MINI_BUTTON_RESTART:
        Restart(false);
        break;
    case MINI_BUTTON_SOLVE:
        RestartSolveCharge();
        Solve();
        break;
    case MINI_BUTTON_SKIP:
        // Skipping sets the flag directly, so CheckScore returns early and neither the goal sound
        // nor the hint reward follows.
        m_bFinished = 1;
        break;
    default:
        return false;
    }
    m_Host.PlaySound(m_pStep->m_wMoveSound);
    return true;
}

bool CShootRules::ClickTarget(float x, float y)
{
    if (InDoorMode() || m_bFinished || !Ready())
        return false;
    const float point[3] = {x, y, 0.0f};
    for (uint32_t i = 0; m_pScene && i < m_Slots.size(); ++i)
    {
        SShootSlot& slot = m_Slots[i];
        // A target already hit is passed over, so it pays once and the click can still reach
        // another target at the same place.
        if (slot.m_nTarget == kShootFreeSlot || slot.m_dwState == SHOOT_HIT)
            continue;
        const SShootTarget& target = m_pLevel->m_Targets[slot.m_nTarget];
        const SSceneObject* object = m_pScene->TargetObject(target.m_dwObject);
        if (!object)
            continue;
        float at[3];
        SlotPosition(i, at);
        if (!(Distance(at, point) < object->m_fRadius))
            continue;
        // In a grid slot the target shows moved by (slot - own place): the point is moved back before the
        // scene, which places the object through the level's view, is asked.
        float testX = x, testY = y;
        if (m_pStep->m_bGridMode)
        {
            // Take a slot at 300, a target placed at 100 and a view offset of -20: a click at 310
            // becomes 90, ten to the right of 80, where the view puts the target.
            testX = x - (at[0] - target.m_vPosition[0]) + m_vViewOffset[0];
            testY = y - (at[1] - target.m_vPosition[1]) + m_vViewOffset[1];
        }
        if (!m_pScene->HitTest(target.m_dwObject, testX, testY))
            continue;
        // A shown target's progress is its stay left, so it is put to 1 for a full fade-out; one
        // still appearing or leaving fades on from where it is.
        if (slot.m_dwState == SHOOT_SHOWN)
            slot.m_fProgress = 1.0f;
        slot.m_dwState = SHOOT_HIT;
        AddTargetPopup(i);
        const SShootType& type = TypeOf(slot.m_nTarget);
        m_Host.ExplosionAround(point, kBurstTexture, uint32_t(type.m_nBurstShape) + 4, kBurstEnvelope, kBurstLife);
        m_Host.PlaySound(type.m_wHitSound);
        return true;
    }
    m_Host.PlaySound(m_pStep->m_wMissSound);
    return false;
}

// ---- Tutorial ----

uint32_t CShootRules::DescribedCount() const
{
    if (!m_pStep)
        return 0;
    return uint32_t(std::count_if(m_pStep->m_Types.begin(), m_pStep->m_Types.end(),
                                  [](const SShootType& t) { return t.m_nDescription != -1; }));
}

int32_t CShootRules::DescribedType(uint32_t n) const
{
    // The description is tested first, so n falls at described types alone: with descriptions 7,
    // -1, 9, an n of 1 gives type 2. An n past the last described type yields -1.
    for (uint32_t i = 0; m_pStep && i < m_pStep->m_Types.size(); ++i)
        if (m_pStep->m_Types[i].m_nDescription != -1 && n-- == 0)
            return int32_t(i);
    return -1;
}

bool CShootRules::IsTutorialStepPassed(uint32_t tutorialStep)
{
    // 25 would show the solve points beside the hint timer; 26 is the stars', and a mini-game has none.
    return tutorialStep == 25 || tutorialStep == 26;
}

// ---- Saved state ----

void CShootRules::WriteState(CBinaryWriter& w)
{
    // No slot count is written: ReadState takes it from the step and level in use, so these must
    // give the same count as at saving. A slot takes 16 bytes, padding included.
    for (const SShootSlot& slot : m_Slots)
    {
        w.U8(slot.m_nTarget);
        w.U8(0);
        w.U16(0);
        w.F32(slot.m_fProgress);
        w.U8(slot.m_nStay);
        w.U8(0);
        w.U16(0);
        w.U32(slot.m_dwState);
    }
    w.I32(m_nScore);
    w.U8(m_bFinished);
    w.I32(m_pStep ? m_pStep->m_nRestartText : -1);
    w.U8(m_pStep ? m_pStep->m_nUnused26 : 0);
    w.U32(m_pStep ? m_pStep->m_dwUnused27 : 0);
    w.U8(m_pStep ? m_pStep->m_bNoRestartText : 0);
    WriteButtonsAndCountdowns(w);
}

bool CShootRules::ReadState(CBinaryReader& r)
{
    if (!m_pStep || !m_pLevel)
        return false;
    const uint32_t count = SlotCount(), targets = TargetCount();
    if (!r.CanHold(count, kSavedSlotBytes))
        return false;
    // Everything is read into locals first, so a refused state leaves the running game and the
    // step untouched.
    std::vector<SShootSlot> slots(count);
    for (SShootSlot& slot : slots)
    {
        uint8_t pad8 = 0;
        uint16_t pad16 = 0;
        r.U8(slot.m_nTarget);
        r.U8(pad8);
        r.U16(pad16);
        r.F32(slot.m_fProgress);
        r.U8(slot.m_nStay);
        r.U8(pad8);
        r.U16(pad16);
        if (!r.U32(slot.m_dwState))
            return false;
        if ((slot.m_nTarget != kShootFreeSlot && slot.m_nTarget >= targets) || slot.m_dwState > SHOOT_HIT)
            return false;
    }
    int32_t score = 0, restartText = -1;
    uint8_t finished = 0, unused26 = 0, noRestartText = 0;
    uint32_t unused27 = 0;
    uint8_t buttons[kMiniGameMaxButtons] = {};
    float countdowns[2] = {};
    r.I32(score);
    r.U8(finished);
    r.I32(restartText);
    r.U8(unused26);
    r.U32(unused27);
    r.U8(noRestartText);
    if (!ReadButtonsAndCountdowns(r, buttons, countdowns))
        return false;

    m_Slots = std::move(slots);
    m_nScore = score;
    m_bFinished = finished;
    // These four values belong to the step but are saved with the play, so loading writes them
    // back into the step's own data.
    m_pStep->m_nRestartText = restartText;
    m_pStep->m_nUnused26 = unused26;
    m_pStep->m_dwUnused27 = unused27;
    m_pStep->m_bNoRestartText = noRestartText;
    ApplyButtonsAndCountdowns(buttons, countdowns);
    // Not saved: the popups and the described type.
    ClearPopups();
    m_nDescribed = -1;
    RearmFinishRule();
    return true;
}
