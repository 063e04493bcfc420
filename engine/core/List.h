// The engine's container: a doubly linked list of non-zero pointer-sized values with a built-in cursor,
// so iteration and removal are operations of the list itself. A stored 0 would end every walk early
// (traversals return 0 for "no more"), so storing 0 is a programming error.
//
// CRefList adds a data word and a reference count to each node; the renderer keeps shared textures in one.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstddef>
#include <cstdint>

struct SListNode
{
    uintptr_t m_Value;
    SListNode* m_pNext;
    SListNode* m_pPrev;
};

struct SRefListNode : SListNode
{
    uint32_t m_dwData;
    int32_t m_nRefCount;
};

class CList : public CEngineObject
{
  public:
    CList() = default;
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    // Frees the nodes that are left, never the objects their values point to.
    ~CList() override;

    // New first node, cursor on it: 0, or eFAILED when no node can be allocated.
    virtual RESULT AddHead(uintptr_t value);
    // Cursor to the first node: its value, or 0 when the list is empty.
    virtual uintptr_t GetFirst();
    // Cursor to the next node: its value, or 0 at the end.
    virtual uintptr_t GetNext();
    // Unlinks and frees the cursor node; the cursor moves to the node after it, whose value is returned.
    virtual uintptr_t RemoveCurrent();
    // New last node, cursor on it: 0 or eFAILED.
    virtual RESULT AddTail(uintptr_t value);
    // Cursor to the last node: its value or 0.
    virtual uintptr_t GetLast();
    // Cursor to the previous node: its value or 0.
    virtual uintptr_t GetPrev();
    // As RemoveCurrent, the cursor moving to the node before instead.
    virtual uintptr_t RemoveCurrentBack();
    // Removes the first node holding value: 0, or eFAILED when absent. The cursor stays where it was,
    // unless it was on the removed node: then it moves to the next node, as with RemoveCurrent.
    virtual RESULT Remove(uintptr_t value);
    // The size of one node of this list.
    virtual size_t GetNodeSize() const;

  protected:
    // Builds a node of this list's kind in raw memory of GetNodeSize() bytes.
    virtual SListNode* ConstructNode(void* memory) const;
    SListNode* NewNode(uintptr_t value) const;
    void LinkHead(SListNode* node);
    void LinkTail(SListNode* node);
    // Unlinks and frees node; returns its neighbour on the requested side.
    SListNode* Unlink(SListNode* node, bool forward);

    SListNode* m_pFirst = nullptr;
    SListNode* m_pLast = nullptr;
    SListNode* m_pCurrent = nullptr;
};

class CRefList : public CList
{
  public:
    size_t GetNodeSize() const override;

    // AddHead, then the new node's data and a count of 1.
    virtual RESULT AddHeadRef(uintptr_t value, uint32_t data);
    // AddTail, then data and a count of 1.
    virtual RESULT AddTailRef(uintptr_t value, uint32_t data);
    // One more reference on the cursor node; returns its new count.
    virtual int32_t AddRef();
    // The cursor node's count.
    virtual int32_t GetRefCount();
    // One reference less on the cursor node. When forced, or when it was the last one, the node is removed
    // (RemoveCurrent's result); otherwise the cursor moves on (GetNext's result).
    virtual uintptr_t Release(bool force);
    // The low 8 bits of the cursor node's data word.
    virtual uint32_t GetData();
    // Finds the first node with value (the cursor moves to it) and drops one reference: 0 when the node
    // went (forced or last reference), eFAILED when it stays or the value is absent.
    virtual RESULT ReleaseByValue(uintptr_t value, bool force);

  protected:
    SListNode* ConstructNode(void* memory) const override;

  private:
    SRefListNode* Current() const
    {
        return static_cast<SRefListNode*>(m_pCurrent);
    }
};
