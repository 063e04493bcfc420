// What the end-to-end tests of the menus see of them through the game fixture: the menus, and where an
// element of the current page stands.
#pragma once

#include "tests/support/GameFixture.h"

#include "engine/3d/Container.h"
#include "game/interface/Menus.h"

inline CMenus& Menus(CGameRun& run)
{
    return *run.World().m_pMenus;
}

// Where an element of the current page stands (its world position); false when the page has no such id.
inline bool ElementAt(CGameRun& run, uint32_t id, float* x, float* y)
{
    C3DContainer* items = Menus(run).GetItemContainer();
    C3DContainer* element = items ? items->FindById(id) : nullptr;
    if (!element)
        return false;
    float p[3];
    element->GetPosition(p);
    *x = p[0];
    *y = p[1];
    return true;
}
