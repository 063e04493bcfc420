#include "engine/core/List.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uintptr_t> Walk(CList& list)
{
    std::vector<uintptr_t> out;
    for (uintptr_t v = list.GetFirst(); v; v = list.GetNext())
        out.push_back(v);
    return out;
}

void Fill(CList& list, std::initializer_list<uintptr_t> values)
{
    for (uintptr_t v : values)
        ASSERT_EQ(list.AddTail(v), eOK);
}

// Positions the cursor on value.
void SeekTo(CList& list, uintptr_t value)
{
    for (uintptr_t v = list.GetFirst(); v && v != value; v = list.GetNext())
    {
    }
}
} // namespace

TEST(List, EmptyListAndInsertionMoveTheCursor)
{
    CList list;
    EXPECT_EQ(list.GetFirst(), 0u);
    EXPECT_EQ(list.GetNext(), 0u); // no cursor: harmless
    EXPECT_EQ(list.RemoveCurrent(), 0u);
    ASSERT_EQ(list.AddHead(2), eOK);
    ASSERT_EQ(list.AddHead(1), eOK);
    EXPECT_EQ(list.GetNext(), 2u); // the cursor was on the new head
    ASSERT_EQ(list.AddTail(3), eOK);
    EXPECT_EQ(list.GetPrev(), 2u);
    EXPECT_EQ(Walk(list), (std::vector<uintptr_t>{1, 2, 3}));
    EXPECT_EQ(list.GetLast(), 3u);
    EXPECT_EQ(list.GetPrev(), 2u);
    EXPECT_EQ(list.GetPrev(), 1u);
    EXPECT_EQ(list.GetPrev(), 0u);
    EXPECT_EQ(list.GetNodeSize(), sizeof(SListNode));
}

// Each row removes the cursor node at one position, forward or backward.
TEST(List, RemoveCurrentTable)
{
    struct Row
    {
        uintptr_t at;
        bool back;
        uintptr_t result;
        std::vector<uintptr_t> left;
    };
    const Row rows[] = {
        {1, false, 2, {2, 3}}, {2, false, 3, {1, 3}}, {3, false, 0, {1, 2}},
        {1, true, 0, {2, 3}},  {2, true, 1, {1, 3}},  {3, true, 2, {1, 2}},
    };
    for (const Row& r : rows)
    {
        CList list;
        Fill(list, {1, 2, 3});
        SeekTo(list, r.at);
        EXPECT_EQ(r.back ? list.RemoveCurrentBack() : list.RemoveCurrent(), r.result) << r.at << r.back;
        EXPECT_EQ(Walk(list), r.left);
        EXPECT_EQ(list.GetLast(), r.left.back());
    }

    CList single;
    Fill(single, {9});
    single.GetFirst();
    EXPECT_EQ(single.RemoveCurrent(), 0u);
    EXPECT_EQ(single.GetFirst(), 0u);
    EXPECT_EQ(single.GetLast(), 0u);
}

// Removing by value keeps the cursor unless it removes the cursor node, which then moves to the next node.
TEST(List, RemoveByValueTable)
{
    struct Row
    {
        uintptr_t cursor, removed;
        RESULT result;
        uintptr_t next; // what GetNext gives after the removal
    };
    const Row rows[] = {
        {2, 1, eOK, 3},     // head removed, cursor elsewhere stays
        {2, 3, eOK, 0},     // tail removed
        {2, 2, eOK, 0},     // cursor node removed: cursor on 3, so GetNext gives 0
        {1, 1, eOK, 3},     // cursor head removed: cursor on 2
        {1, 7, eFAILED, 2}, // absent
    };
    for (const Row& r : rows)
    {
        CList list;
        Fill(list, {1, 2, 3});
        SeekTo(list, r.cursor);
        EXPECT_EQ(list.Remove(r.removed), r.result);
        EXPECT_EQ(list.GetNext(), r.next) << r.cursor << " " << r.removed;
    }
}

TEST(ListDeathTest, StoringZeroIsRejected)
{
    // Traversals return 0 for "no more", so a stored 0 would end every walk early.
    CList list;
    EXPECT_DEBUG_DEATH(list.AddTail(0), "non-zero");
    EXPECT_DEBUG_DEATH(list.AddHead(0), "non-zero");
}

TEST(RefList, CountsDataAndRelease)
{
    CRefList list;
    ASSERT_EQ(list.AddTailRef(10, 0x1234), eOK);
    ASSERT_EQ(list.AddTailRef(20, 0x77), eOK);
    ASSERT_EQ(list.AddHeadRef(5, 0x1FF), eOK);
    EXPECT_EQ(list.GetNodeSize(), sizeof(SRefListNode));
    EXPECT_EQ(list.GetData(), 0xFFu); // low 8 bits of the head's data
    EXPECT_EQ(list.GetRefCount(), 1);
    EXPECT_EQ(list.AddRef(), 2);

    // Release without force on a count of 2 keeps the node and moves on.
    EXPECT_EQ(list.Release(false), 10u);
    list.GetFirst();
    EXPECT_EQ(list.GetRefCount(), 1);
    // The last reference removes it.
    EXPECT_EQ(list.Release(false), 10u);
    EXPECT_EQ(list.GetFirst(), 10u);
    // Force removes whatever the count.
    list.AddRef();
    EXPECT_EQ(list.Release(true), 20u);
    EXPECT_EQ(list.GetFirst(), 20u);
    EXPECT_EQ(list.GetData(), 0x77u);
}

TEST(RefList, ReleaseByValue)
{
    CRefList list;
    list.AddTailRef(1, 0);
    list.AddTailRef(2, 0);
    SeekTo(list, 2);
    list.AddRef(); // count 2
    EXPECT_EQ(list.ReleaseByValue(2, false), eFAILED); // stays, count 1
    EXPECT_EQ(list.GetRefCount(), 1);
    EXPECT_EQ(list.ReleaseByValue(2, false), eOK); // gone
    EXPECT_EQ(Walk(list), std::vector<uintptr_t>{1});
    EXPECT_EQ(list.ReleaseByValue(42, false), eFAILED);

    list.GetFirst();
    list.AddRef();
    list.AddRef();
    EXPECT_EQ(list.ReleaseByValue(1, true), eOK); // forced
    EXPECT_EQ(list.GetFirst(), 0u);
}
