// What the end-to-end tests of the menus see of them through the game fixture: the menus (where an element
// of the current page stands is the fixture's ElementAt).
#pragma once

#include "tests/support/GameFixture.h"

#include "engine/3d/Container.h"
#include "game/interface/Menus.h"

inline CMenus& Menus(CGameRun& run)
{
    return *run.World().m_pMenus;
}
