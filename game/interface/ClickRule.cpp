/*
 * Decides whether a press and the pointer belong to the same target, either an element of a
 * container tree or a plain rectangle.
 */
#include "game/interface/ClickRule.h"

#include "engine/3d/Container.h"
#include "engine/core/SharedInfos.h"

C3DContainer* GetElementAtPressAndPointer(const SSharedInfos* sharedInfos, C3DContainer* root)
{
    if (!sharedInfos || !root)
        return nullptr;
    const float press[2] = {sharedInfos->m_fMousePressX, sharedInfos->m_fMousePressY};
    const float pointer[2] = {sharedInfos->m_fMouseX, sharedInfos->m_fMouseY};
    // Both points are tested against the tree as it stands now, so an element that moved since the
    // press is judged by its present place.
    C3DContainer* pressed = root->HitTestDeep(press);
    return pressed && pressed == root->HitTestDeep(pointer) ? pressed : nullptr;
}

C3DContainer* GetClickedElement(const SSharedInfos* sharedInfos, C3DContainer* root)
{
    if (!sharedInfos || !sharedInfos->m_MouseReleased[0])
        return nullptr;
    return GetElementAtPressAndPointer(sharedInfos, root);
}

bool IsAtPressAndPointer(const SSharedInfos* sharedInfos, float left, float top, float right, float bottom)
{
    if (!sharedInfos)
        return false;
    // Points on an edge are outside: with left 10 and right 20, x = 10 fails and x = 11 passes.
    const auto inside = [&](float x, float y) { return left < x && x < right && top < y && y < bottom; };
    return inside(sharedInfos->m_fMousePressX, sharedInfos->m_fMousePressY) &&
           inside(sharedInfos->m_fMouseX, sharedInfos->m_fMouseY);
}
