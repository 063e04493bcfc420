// The one place that makes the scene objects of the construct file by their kind code: the levels, the
// close-ups, the timer and the labels element. Tests replace it to build worlds of their own scenes.
#pragma once

#include <cstdint>

class CScene;
struct SSharedInfos;

using PFN_CREATE_SCENE = CScene* (*)(SSharedInfos* sharedInfos, uint32_t kind, uint16_t number);

// The scene of a kind code with its scene number, from the factory in use; null for a kind this game does
// not make, or when memory runs out.
CScene* CreateScene(SSharedInfos* sharedInfos, uint32_t kind, uint16_t number);
// The game's own factory: the hidden-object level (0x4001), the jigsaw (0x4002), the shooting gallery
// (0x4003), the sliding puzzle (0x4004), the match-3 (0x4005), the close-ups (0x2001, 0x2002), the timer
// (0x8002) and the labels (0x8003).
CScene* CreateGameScene(SSharedInfos* sharedInfos, uint32_t kind, uint16_t number);

namespace game_test
{
// Replaces the factory; null restores the game's own.
void SetSceneFactory(PFN_CREATE_SCENE factory);
} // namespace game_test
