// The game-state block: the game world allocates it zeroed and hangs it on the shared record, so that
// every engine object reaches the game's settings, counters, view matrices and saved-game records. It is
// plain data and must stay zero-initialisable.
//
// The fields are declared in their order in the block. Only those the engine's scenes read are here so
// far; the game world adds the others in their places (the comments mark where they go).
#pragma once

#include <cstdint>

struct SGameState
{
    // Developer and settings switches, the raw prefix and the more-games parameter file come first.

    // The sum of the object counts of every scene read at load; saved games store it as their element
    // count.
    uint32_t m_dwSceneObjectTotal;

    // The level parameter total, the construction number, font sizes, text colours and the popup
    // text-container setting follow.

    // Row-major, row vectors, translation in the fourth row.
    float m_matLevelView[16]; // scene units to virtual screen units while a level is shown
    float m_matTimerView[16];
    float m_matBackgroundFit[16]; // set once at load
    float m_matOverlayView[16];   // screen-space objects and the interface over a level

    // Written from the pointer while a layered menu is shown; objects move by it times their parallax.
    float m_vMenuParallax[3];

    // The maximum zoom ratio follows.

    // CAMERA BACKGROUND_OBJECT_WIDTH / _HEIGHT and BACKGROUND_TEXTURE_WIDTH / _HEIGHT.
    float m_fBackgroundObjectWidth;
    float m_fBackgroundObjectHeight;
    float m_fBackgroundTextureWidth;
    float m_fBackgroundTextureHeight;

    // The tutorial, penalty, mini-game, fade, quiz, profile, mode, web and logo fields follow.
};
