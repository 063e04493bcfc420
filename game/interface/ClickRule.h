// The interface's one rule for what the pointer acts on: an element counts only when the topmost element at
// the press point and the topmost one under the pointer are the same (so a press that slides off a button
// and is released elsewhere presses nothing). The menus' items, navigation buttons, in-game buttons and
// credits logos and the toolbar and hint buttons all ask through it.
#pragma once

struct SSharedInfos;
class C3DContainer;

// The element of root's tree found (HitTestDeep) both at the last press and at the pointer; null when they
// differ or nothing is there.
C3DContainer* GetElementAtPressAndPointer(const SSharedInfos* sharedInfos, C3DContainer* root);
// The same rule for a rectangle that is no container: whether the last press and the pointer both lie
// strictly inside (left, top) to (right, bottom).
bool IsAtPressAndPointer(const SSharedInfos* sharedInfos, float left, float top, float right, float bottom);
// The element clicked this frame: with the left button released this frame, the element at the press and at
// the pointer; else null.
C3DContainer* GetClickedElement(const SSharedInfos* sharedInfos, C3DContainer* root);
