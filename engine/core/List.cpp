#include "engine/core/List.h"

#include <cassert>
#include <new>

CList::~CList()
{
    SListNode* node = m_pFirst;
    while (node)
    {
        SListNode* next = node->m_pNext;
        ::operator delete(node);
        node = next;
    }
}

SListNode* CList::ConstructNode(void* memory) const
{
    return new (memory) SListNode{};
}

size_t CList::GetNodeSize() const
{
    return sizeof(SListNode);
}

SListNode* CList::NewNode(uintptr_t value) const
{
    assert(value != 0 && "lists hold non-zero values only");
    void* memory = ::operator new(GetNodeSize(), std::nothrow);
    if (!memory)
        return nullptr;
    SListNode* node = ConstructNode(memory);
    node->m_Value = value;
    return node;
}

void CList::LinkHead(SListNode* node)
{
    node->m_pPrev = nullptr;
    node->m_pNext = m_pFirst;
    if (m_pFirst)
        m_pFirst->m_pPrev = node;
    else
        m_pLast = node;
    m_pFirst = node;
    m_pCurrent = node;
}

void CList::LinkTail(SListNode* node)
{
    node->m_pNext = nullptr;
    node->m_pPrev = m_pLast;
    if (m_pLast)
        m_pLast->m_pNext = node;
    else
        m_pFirst = node;
    m_pLast = node;
    m_pCurrent = node;
}

SListNode* CList::Unlink(SListNode* node, bool forward)
{
    SListNode* next = node->m_pNext;
    SListNode* prev = node->m_pPrev;
    if (prev)
        prev->m_pNext = next;
    else
        m_pFirst = next;
    if (next)
        next->m_pPrev = prev;
    else
        m_pLast = prev;
    ::operator delete(node);
    return forward ? next : prev;
}

RESULT CList::AddHead(uintptr_t value)
{
    SListNode* node = NewNode(value);
    if (!node)
        return eFAILED;
    LinkHead(node);
    return eOK;
}

RESULT CList::AddTail(uintptr_t value)
{
    SListNode* node = NewNode(value);
    if (!node)
        return eFAILED;
    LinkTail(node);
    return eOK;
}

uintptr_t CList::GetFirst()
{
    m_pCurrent = m_pFirst;
    return m_pCurrent ? m_pCurrent->m_Value : 0;
}

uintptr_t CList::GetLast()
{
    m_pCurrent = m_pLast;
    return m_pCurrent ? m_pCurrent->m_Value : 0;
}

uintptr_t CList::GetNext()
{
    if (!m_pCurrent)
        return 0;
    m_pCurrent = m_pCurrent->m_pNext;
    return m_pCurrent ? m_pCurrent->m_Value : 0;
}

uintptr_t CList::GetPrev()
{
    if (!m_pCurrent)
        return 0;
    m_pCurrent = m_pCurrent->m_pPrev;
    return m_pCurrent ? m_pCurrent->m_Value : 0;
}

uintptr_t CList::RemoveCurrent()
{
    if (!m_pCurrent)
        return 0;
    m_pCurrent = Unlink(m_pCurrent, true);
    return m_pCurrent ? m_pCurrent->m_Value : 0;
}

uintptr_t CList::RemoveCurrentBack()
{
    if (!m_pCurrent)
        return 0;
    m_pCurrent = Unlink(m_pCurrent, false);
    return m_pCurrent ? m_pCurrent->m_Value : 0;
}

RESULT CList::Remove(uintptr_t value)
{
    for (SListNode* node = m_pFirst; node; node = node->m_pNext)
    {
        if (node->m_Value != value)
            continue;
        SListNode* next = Unlink(node, true);
        if (m_pCurrent == node)
            m_pCurrent = next;
        return eOK;
    }
    return eFAILED;
}

// ---- CRefList ----

SListNode* CRefList::ConstructNode(void* memory) const
{
    return new (memory) SRefListNode{};
}

size_t CRefList::GetNodeSize() const
{
    return sizeof(SRefListNode);
}

RESULT CRefList::AddHeadRef(uintptr_t value, uint32_t data)
{
    RESULT r = AddHead(value);
    if (r < 0)
        return r;
    Current()->m_dwData = data;
    Current()->m_nRefCount = 1;
    return eOK;
}

RESULT CRefList::AddTailRef(uintptr_t value, uint32_t data)
{
    RESULT r = AddTail(value);
    if (r < 0)
        return r;
    Current()->m_dwData = data;
    Current()->m_nRefCount = 1;
    return eOK;
}

int32_t CRefList::AddRef()
{
    if (!m_pCurrent)
        return 0;
    return ++Current()->m_nRefCount;
}

int32_t CRefList::GetRefCount()
{
    return m_pCurrent ? Current()->m_nRefCount : 0;
}

uintptr_t CRefList::Release(bool force)
{
    if (!m_pCurrent)
        return 0;
    int32_t before = Current()->m_nRefCount--;
    if (force || before == 1)
        return RemoveCurrent();
    return GetNext();
}

uint32_t CRefList::GetData()
{
    return m_pCurrent ? (Current()->m_dwData & 0xFF) : 0;
}

RESULT CRefList::ReleaseByValue(uintptr_t value, bool force)
{
    for (SListNode* node = m_pFirst; node; node = node->m_pNext)
    {
        if (node->m_Value != value)
            continue;
        m_pCurrent = node;
        int32_t before = Current()->m_nRefCount--;
        if (force || before == 1)
        {
            RemoveCurrent();
            return eOK;
        }
        return eFAILED;
    }
    return eFAILED;
}
