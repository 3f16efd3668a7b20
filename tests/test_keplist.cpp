#include <gtest/gtest.h>

#include <type_traits>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <valgrind/valgrind.h>

#include "game/itempool.h"
#include "game/keplist.h"

namespace {

std::vector<std::string> Texts(const KepList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < KepListCount(list); ++i) out.push_back(static_cast<const char*>(KepListGet(list, i)));
    return out;
}

// A copy would free the same items twice: the list cannot be copied.
static_assert(!std::is_copy_constructible_v<KepList> && !std::is_copy_assignable_v<KepList>);

TEST(KepList, StartsEmptyAndFreeIsHarmless)
{
    KepList list;
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.sortColumn, 1);
    EXPECT_EQ(list.sortOrder, 'a');
    EXPECT_EQ(list.items, nullptr);
    KepListFree(list);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.sortColumn, 1);
    EXPECT_EQ(list.sortOrder, 'a');
    EXPECT_EQ(KepListGet(list, 0), nullptr);
}

TEST(KepList, GrowsByFiftySlots)
{
    KepList list;
    struct Step {
        int count;
        int capacity;
    } steps[] = {{1, 50}, {50, 50}, {51, 100}, {100, 100}, {101, 150}};
    int added = 0;
    for (Step s : steps) {
        while (added < s.count) {
            ASSERT_EQ(KepListAdd(list, &added, sizeof added), 0);
            ++added;
        }
        EXPECT_EQ(KepListCount(list), s.count);
        EXPECT_EQ(list.capacity, s.capacity) << "after " << s.count;
    }
    for (int i = 0; i < added; ++i) ASSERT_EQ(*static_cast<int*>(KepListGet(list, i)), i);
    KepListFree(list);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.count, 0);
}

TEST(KepList, AllocGrowsInStepsOfFiftyToWhatIsNeeded)
{
    struct Case {
        int before, needed, after;
    } cases[] = {
        {0, 0, 0}, {0, 1, 50}, {0, 50, 50}, {0, 1000, 1000}, {0, 1001, 1050}, {50, 50, 50}, {50, 51, 100}, {100, 2345, 2350}};
    for (const Case& c : cases) {
        KepList list;
        for (int i = 0; i < c.before; ++i) ASSERT_EQ(KepListAdd(list, &i, sizeof i), 0);
        ASSERT_EQ(list.capacity, c.before);
        void** slots = KepListAlloc(list, c.needed);
        EXPECT_EQ(list.capacity, c.after) << c.before << " then " << c.needed;
        EXPECT_EQ(slots, list.items);
        // The slots it had are kept, and every new one can be filled.
        for (int i = 0; i < c.before; ++i) ASSERT_EQ(*static_cast<int*>(KepListGet(list, i)), i);
        for (int i = c.before; i < c.needed; ++i) KepListAdd(list, &i, sizeof i);
        EXPECT_EQ(list.capacity, c.after);
        KepListFree(list);
    }
}

TEST(KepList, OwnsCopiesThatStayPutWhileTheListGrowsAndSorts)
{
    struct Record {
        int number;
        double value;
        char text[12];
    };
    KepList list;
    KepListInit(list, 1, 'd');
    Record r;
    std::memset(&r, 0, sizeof r);
    r.number = 7;
    r.value = 2.5;
    std::strcpy(r.text, "seven");
    KepListAdd(list, &r, sizeof r);
    Record* first = static_cast<Record*>(KepListGet(list, 0));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % alignof(std::max_align_t), 0u);
    r.number = 99;
    std::strcpy(r.text, "changed");
    EXPECT_EQ(first->number, 7);
    EXPECT_STREQ(first->text, "seven");

    for (int i = 0; i < 120; ++i) {
        // The sort compares whole items, padding included: set every byte.
        Record other;
        std::memset(&other, 0, sizeof other);
        other.number = i;
        std::strcpy(other.text, "x");
        KepListAdd(list, &other, sizeof other);
    }
    KepListSort(list);
    bool found = false;
    for (int i = 0; i < KepListCount(list); ++i) found |= KepListItem(list, i) == first;
    EXPECT_TRUE(found);
    EXPECT_EQ(first->number, 7);
    EXPECT_DOUBLE_EQ(first->value, 2.5);
    KepListFree(list);
    EXPECT_EQ(list.sortOrder, 'a');
}

TEST(KepList, AbsentDataAddsNothing)
{
    KepList list;
    EXPECT_EQ(KepListAdd(list, nullptr, 4), 1);
    EXPECT_EQ(KepListAddString(list, nullptr), 1);
    EXPECT_EQ(KepListCount(list), 0);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(KepListAddString(list, ""), 0);
    EXPECT_STREQ(static_cast<const char*>(KepListGet(list, 0)), "");
    KepListFree(list);
}

TEST(KepList, IndexOutsideTheItemsGivesNone)
{
    KepList list;
    KepListAddString(list, "a");
    KepListAddString(list, "b");
    for (int index : {-1, 2, 50, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(KepListGet(list, index), nullptr) << index;
        EXPECT_EQ(KepListItem(list, index), nullptr) << index;
    }
    EXPECT_STREQ(static_cast<const char*>(KepListItem(list, 1)), "b");
    KepListFree(list);
}

TEST(KepList, SortsTextsByBytesBothWays)
{
    const std::vector<std::string> input = {"beta", "Alpha", "\xBD"
                                                             "half",
                                            "alpha", "Beta", "a", "alp"};
    const std::vector<std::string> ascending = {"Alpha", "Beta", "a", "alp", "alpha", "beta", "\xBD"
                                                                                              "half"};
    for (char order : {'a', 'd'}) {
        KepList list;
        KepListInit(list, 1, order);
        for (const std::string& s : input) KepListAddString(list, s.c_str());
        KepListSort(list);
        std::vector<std::string> expect = ascending;
        if (order == 'd') expect.assign(ascending.rbegin(), ascending.rend());
        EXPECT_EQ(Texts(list), expect) << order;
        KepListFree(list);
    }
}

TEST(KepList, SortsByTheColumnOnly)
{
    // Key from byte 4 on: the first three characters take no part.
    KepList list;
    KepListInit(list, 4, 'a');
    for (const char* s : {"zz-c", "aa-b", "mm-a", "00-d"}) KepListAddString(list, s);
    KepListSort(list);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"mm-a", "aa-b", "zz-c", "00-d"}));
    list.sortOrder = 'd';
    KepListSort(list);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"00-d", "zz-c", "aa-b", "mm-a"}));
    KepListFree(list);
    EXPECT_EQ(list.sortColumn, 1);
}

// Items that differ only where one of them has ended, or only after 80 key
// bytes, are equal to the sort: any order of them is right, but everything
// else must come out in order.
TEST(KepList, SortOfMixedLengthsIsOrderedWhereItMatters)
{
    // Each item is a length byte and its payload; the key starts after the
    // length byte, so the payload can be read back.
    auto keyLess = [](const std::string& a, const std::string& b, size_t start) {
        for (size_t i = start; i < a.size() && i < b.size() && i < start + 80; ++i)
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        return false;
    };
    std::mt19937 rng(1234);
    for (int keyStart : {0, 2}) {
        for (char order : {'a', 'd'}) {
            std::vector<std::string> payloads;
            for (int i = 0; i < 400; ++i) {
                std::string s(rng() % 6, 'a');
                for (char& c : s) c = "ab\xF0"[rng() % 3];
                payloads.push_back(s);
            }
            payloads.push_back(std::string(80 + keyStart, 'x') + "b");
            payloads.push_back(std::string(80 + keyStart, 'x') + "a");
            payloads.push_back(std::string(79 + keyStart, 'x') + "a");

            KepList list;
            KepListInit(list, keyStart + 2, order);
            for (const std::string& p : payloads) {
                std::string item(1, static_cast<char>(p.size()));
                item += p;
                KepListAdd(list, item.data(), item.size());
            }
            KepListSort(list);
            ASSERT_EQ(KepListCount(list), static_cast<int>(payloads.size()));
            std::vector<std::string> sorted;
            for (int i = 0; i < KepListCount(list); ++i) {
                const unsigned char* item = static_cast<const unsigned char*>(KepListGet(list, i));
                sorted.emplace_back(reinterpret_cast<const char*>(item + 1), item[0]);
            }
            KepListFree(list);

            for (size_t i = 0; i < sorted.size(); ++i)
                for (size_t j = i + 1; j < sorted.size(); ++j) {
                    bool wrong = order == 'a' ? keyLess(sorted[j], sorted[i], keyStart)
                                              : keyLess(sorted[i], sorted[j], keyStart);
                    ASSERT_FALSE(wrong) << "column " << keyStart + 1 << " order " << order << ": \""
                                        << sorted[i] << "\" before \"" << sorted[j] << '"';
                }
            std::vector<std::string> a = payloads, b = sorted;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
        }
    }
}

TEST(KepList, JoinedTextsAreOneItem)
{
    struct Case {
        std::string_view first, second;
        const char* item;
    } cases[] = {
        {"12:34  ", "Shot by Rudd", "12:34  Shot by Rudd"},
        {"", "second only", "second only"},
        {"first only", "", "first only"},
        {"", "", ""},
        {std::string_view("ab\0", 2), std::string_view(), "ab"},  // an empty view may have no data
    };
    KepList list;
    for (const Case& c : cases) KepListAddJoined(list, c.first, c.second);
    ASSERT_EQ(KepListCount(list), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const char* item = static_cast<const char*>(KepListGet(list, static_cast<int>(i)));
        EXPECT_STREQ(item, cases[i].item);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(item) % alignof(std::max_align_t), 0u);
    }
    // The item is as long as the joined text with its terminator: it sorts
    // as the same text added whole would.
    KepList sorted;
    KepListAddString(sorted, "ab");
    KepListAddJoined(sorted, "a", "b");
    KepListAddString(sorted, "a");
    KepListAddJoined(sorted, "ab", "c");
    KepListSort(sorted);
    EXPECT_EQ(Texts(sorted), (std::vector<std::string>{"a", "ab", "ab", "abc"}));
    KepListFree(sorted);
    KepListFree(list);
}

// ---- items and the small-item pool behind them

// Every size from none to past the largest the pool serves, in a mixed order.
std::vector<size_t> MixedSizes()
{
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 600; ++size) sizes.push_back(size);
    std::mt19937 random(16);
    std::shuffle(sizes.begin(), sizes.end(), random);
    return sizes;
}

// Fills list with one item per size, each byte a function of seed, its index
// and its place, so that an item written over by another shows.
void Fill(KepList& list, const std::vector<size_t>& sizes, int seed)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < sizes.size(); ++i) {
        bytes.resize(sizes[i]);
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(seed * 31 + i * 7 + k);
        ASSERT_EQ(KepListAdd(list, bytes.data(), bytes.size()), 0);
    }
}

// The first item of list whose bytes are not what Fill wrote, or -1.
int FirstSpoiled(const KepList& list, const std::vector<size_t>& sizes, int seed)
{
    if (KepListCount(list) != static_cast<int>(sizes.size())) return 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const auto* item = static_cast<const unsigned char*>(KepListGet(list, static_cast<int>(i)));
        if (reinterpret_cast<uintptr_t>(item) % alignof(std::max_align_t) != 0) return static_cast<int>(i);
        for (size_t k = 0; k < sizes[i]; ++k)
            if (item[k] != static_cast<unsigned char>(seed * 31 + i * 7 + k)) return static_cast<int>(i);
    }
    return -1;
}

TEST(KepItemPool, ItemsOfEverySizeKeepTheirBytesWhileOtherListsAreFreedAndRefilled)
{
    const std::vector<size_t> sizes = MixedSizes();
    KepList kept, changing[3];
    Fill(kept, sizes, 1);
    for (int round = 0; round < 6; ++round) {
        KepList& list = changing[round % 3];
        KepListFree(list);
        Fill(list, sizes, 10 + round);
        EXPECT_EQ(FirstSpoiled(kept, sizes, 1), -1) << "round " << round;
        EXPECT_EQ(FirstSpoiled(list, sizes, 10 + round), -1) << "round " << round;
    }
    for (KepList& list : changing) KepListFree(list);
    EXPECT_EQ(FirstSpoiled(kept, sizes, 1), -1);
    KepListFree(kept);
}

// Under memcheck a freed block waits in a quarantine of a few thousand
// before it is handed out again: the pool grows until the quarantine is
// full, which these rounds of MixedSizes fill.
int QuarantineRounds()
{
    return RUNNING_ON_VALGRIND ? 10 : 0;
}

TEST(KepItemPool, FreedBlocksAreTakenAgainSoTheHeapHeldStaysAtThePeak)
{
    const std::vector<size_t> sizes = MixedSizes();
    KepList list;
    Fill(list, sizes, 2);
    for (int round = 0; round < QuarantineRounds(); ++round) {
        KepListFree(list);
        Fill(list, sizes, 2);
    }
    std::vector<void*> first(list.items, list.items + list.count);
    const size_t held = KepItemPoolBytes();
    for (int round = 0; round < 20; ++round) {
        KepListFree(list);
        Fill(list, sizes, 3);
        ASSERT_EQ(FirstSpoiled(list, sizes, 3), -1);
        ASSERT_EQ(KepItemPoolBytes(), held) << "round " << round;
    }
    // The pooled sizes went back into the blocks the first filling used.
    std::vector<void*> again(list.items, list.items + list.count);
    std::vector<void*> pooledFirst, pooledAgain;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] > 512) continue;
        pooledFirst.push_back(first[i]);
        pooledAgain.push_back(again[i]);
    }
    std::sort(pooledFirst.begin(), pooledFirst.end());
    std::sort(pooledAgain.begin(), pooledAgain.end());
    if (!RUNNING_ON_VALGRIND) {
        EXPECT_EQ(pooledAgain, pooledFirst);
    }
    KepListFree(list);
}

// A list as large as a huge game's plays: entries and texts of many sizes.
void FillHuge(KepList& list, int seed)
{
    std::vector<size_t> sizes;
    for (int i = 0; i < 60000; ++i) sizes.push_back(i % 2 ? 48 : 20 + static_cast<size_t>(i * 7 % 200));
    Fill(list, sizes, seed);
}

TEST(KepItemPool, ChunksThatHeldAHugeLoadGoBackWhenALoadFarSmallerFollows)
{
    // What earlier tests freed goes first: nothing is live.
    KepItemPoolTrim();
    const std::vector<size_t> sizes = MixedSizes();
    KepList small, huge;
    Fill(small, sizes, 50);
    const size_t beforeHuge = KepItemPoolBytes();
    FillHuge(huge, 51);
    const size_t withHuge = KepItemPoolBytes();
    ASSERT_GE(withHuge, beforeHuge + 4 * 1024 * 1024);

    // While most of what it holds is live, the pool keeps it: a reload of
    // the same load finds its blocks in place.
    KepItemPoolTrim();
    EXPECT_EQ(KepItemPoolBytes(), withHuge);
    KepListFree(huge);
    FillHuge(huge, 52);
    const size_t reloaded = KepItemPoolBytes();
    KepItemPoolTrim();
    EXPECT_EQ(KepItemPoolBytes(), reloaded);

    // Freed, the huge load's chunks go back; the small one's items stay put.
    KepListFree(huge);
    KepItemPoolTrim();
    EXPECT_LE(KepItemPoolBytes(), beforeHuge);
    EXPECT_EQ(FirstSpoiled(small, sizes, 50), -1);

    // The pool goes on serving from what it kept.
    FillHuge(huge, 53);
    EXPECT_EQ(FirstSpoiled(small, sizes, 50), -1);
    KepListFree(huge);
    FillHuge(huge, 54);
    KepList again;
    Fill(again, sizes, 55);
    EXPECT_EQ(FirstSpoiled(small, sizes, 50), -1);
    EXPECT_EQ(FirstSpoiled(again, sizes, 55), -1);
    KepListFree(huge);
    KepListFree(again);
    KepListFree(small);
}

TEST(KepItemPool, ItemsMayBeFreedOnAnotherThreadWithoutTheirBlocksBeingLost)
{
    const std::vector<size_t> sizes = MixedSizes();
    // Added on this thread, the pool's, and freed on another: the blocks
    // come back to this thread's lists, so filling and freeing so again and
    // again does not make the pool grow.
    KepList list;
    Fill(list, sizes, 4);
    for (int round = 0; round <= QuarantineRounds(); ++round) {
        std::thread([&] { KepListFree(list); }).join();
        Fill(list, sizes, 5);
    }
    const size_t held = KepItemPoolBytes();
    for (int seed = 6; seed < 26; ++seed) {
        std::thread([&] {
            EXPECT_EQ(FirstSpoiled(list, sizes, seed - 1), -1);
            KepListFree(list);
        }).join();
        Fill(list, sizes, seed);
        ASSERT_EQ(FirstSpoiled(list, sizes, seed), -1) << "seed " << seed;
        ASSERT_EQ(KepItemPoolBytes(), held) << "seed " << seed;
    }

    // Added on threads that end, read and freed here; and threads side by
    // side, each with lists of its own, which the pool does not serve.
    KepList fromThread;
    std::thread([&] { Fill(fromThread, sizes, 30); }).join();
    EXPECT_EQ(FirstSpoiled(fromThread, sizes, 30), -1);
    KepListFree(fromThread);
    std::vector<std::thread> threads;
    std::vector<int> spoiled(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            KepList lists[2];
            for (int round = 0; round < 8; ++round) {
                KepList& mine = lists[round % 2];
                KepListFree(mine);
                Fill(mine, sizes, 40 + t * 10 + round);
                if (FirstSpoiled(mine, sizes, 40 + t * 10 + round) != -1) ++spoiled[t];
            }
            for (KepList& mine : lists) KepListFree(mine);
        });
    // This thread frees and fills its own list beside them.
    for (int round = 0; round < 8; ++round) {
        KepListFree(list);
        Fill(list, sizes, 80 + round);
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(spoiled, std::vector<int>(4, 0));
    EXPECT_EQ(FirstSpoiled(list, sizes, 87), -1);
    EXPECT_EQ(KepItemPoolBytes(), held);
    KepListFree(list);
}

TEST(KepListDeathTest, FatalEndsWithFailureAndTheErrorText)
{
    EXPECT_EXIT(
        {
            errno = ENOMEM;
            KepFatal("KepItemAlloc");
        },
        ::testing::ExitedWithCode(1), "^KepItemAlloc: DOS error 12: Not enough core\n$");
    EXPECT_EXIT(
        {
            errno = 99;
            KepFatal("KepListAlloc");
        },
        ::testing::ExitedWithCode(1), "KepListAlloc: DOS error 99");
}

// One item in two slots of a list is freed twice by KepListFree.
void FreeTwice(size_t size)
{
    KepList list;
    const std::string item(size, 'x');
    KepListAddString(list, item.c_str());
    KepListAlloc(list, 2);
    list.items[list.count++] = list.items[0];
    KepListFree(list);
}

TEST(KepListDeathTest, AnItemFreedTwiceEndsTheProgramBeforeItsBlockIsHandedOutTwice)
{
    // Freed twice, the block would go on its free list twice, be handed to
    // two lists at once, and leave a free list that runs in a circle.
    // Memcheck reports the second free itself and ends with its own status.
    const int status = RUNNING_ON_VALGRIND ? 99 : 1;
    EXPECT_EXIT(FreeTwice(5), ::testing::ExitedWithCode(status), "KepListFree: item 0x[0-9a-f]+ freed twice");
    // An item too large for the pool is a heap block, told apart the same way.
    EXPECT_EXIT(FreeTwice(2000), ::testing::ExitedWithCode(status), "freed twice");
}

// Bytes written just before an item of size bytes, then the item freed.
void WriteBeforeAndFree(size_t size, size_t bytes, unsigned char value)
{
    KepList list;
    const std::string item(size, 'x');
    KepListAddString(list, item.c_str());
    std::memset(static_cast<char*>(KepListGet(list, 0)) - bytes, value, bytes);
    KepListFree(list);
}

TEST(KepListDeathTest, AWriteJustBeforeAnItemIsReportedAsADamagedHeaderAndNotAsASecondFree)
{
    // Memcheck reports the write itself and ends with its own status.
    const int status = RUNNING_ON_VALGRIND ? 99 : 1;
    // A heap block's header, once freed, is the heap's: that tells nothing.
    const char* pooled = "KepListFree: item 0x[0-9a-f]+ has a damaged header\n";
    const char* heap = "KepListFree: item 0x[0-9a-f]+ freed twice or has a damaged header\n";
    struct Case {
        size_t size, bytes;
        unsigned char value;
        const char* report;
    } cases[] = {
        {5, 1, 'x', pooled}, {5, 1, 0, pooled}, {5, 4, 0xFF, pooled}, {5, 8, 0, pooled}, {300, 16, 'y', pooled}, {2000, 1, 'x', heap}};
    for (const Case& c : cases)
        EXPECT_EXIT(WriteBeforeAndFree(c.size, c.bytes, c.value), ::testing::ExitedWithCode(status), c.report)
            << c.size << " " << c.bytes;
}

TEST(KepListDeathTest, ItemThatCannotBeAllocatedIsFatal)
{
    char byte = 0;
    // Out of the compiler's sight: copying that many bytes is what it
    // warns of, and the allocation ends the program before the copy.
    volatile size_t huge = SIZE_MAX - 8;
    EXPECT_EXIT(
        {
            KepList list;
            KepListAdd(list, &byte, huge);
        },
        ::testing::ExitedWithCode(1), "KepItemAlloc: DOS error 12: Not enough core");
    EXPECT_EXIT(
        {
            KepList list;
            KepListAlloc(list, INT32_MAX);
        },
        ::testing::ExitedWithCode(1), "KepListAlloc: DOS error 12: Not enough core");
}

}  // namespace

namespace {

// Two lists grown in turn, one item each at a time, as the loader grows a
// period's plays and the play texts: their arrays keep standing in each
// other's way.
void GrowSideBySide(KepList& a, KepList& b, int count)
{
    char text[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "a%d", i);
        KepListAddString(a, text);
        std::snprintf(text, sizeof text, "b%d", i);
        KepListAddString(b, text);
    }
}

int FirstWrongSideBySide(const KepList& list, char side, int count)
{
    char text[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%c%d", side, i);
        if (std::strcmp(static_cast<const char*>(KepListGet(list, i)), text) != 0) return i;
    }
    return -1;
}

}  // namespace

TEST(KepList, ArraysGrownSideBySideKeepEverySlotAndAreCopiedOnlyAFewTimes)
{
    // Below, at and past the growth steps, and arrays of many megabytes
    // (too slow for memcheck).
    std::vector<int> counts = {1, 49, 50, 51, 63, 64, 65, 2000, 4381, 40000};
    if (!RUNNING_ON_VALGRIND) counts.push_back(2100000);
    for (int count : counts) {
        for (int round = 0; round < 2; ++round) {
            KepList a, b;
            const size_t movedBefore = KepSlotBytesMoved();
            GrowSideBySide(a, b, count);
            const int capacity = (count + 49) / 50 * 50;
            EXPECT_EQ(a.capacity, capacity) << count;
            EXPECT_EQ(b.capacity, capacity) << count;
            EXPECT_EQ(FirstWrongSideBySide(a, 'a', count), -1) << count << " round " << round;
            EXPECT_EQ(FirstWrongSideBySide(b, 'b', count), -1) << count << " round " << round;
            // One copy per doubling of the array: at most about the array's
            // own size for each list, where a copy at every step of 50 slots
            // would copy count * count / 100 slots.
            EXPECT_LE(KepSlotBytesMoved() - movedBefore, 2 * 2 * size_t(capacity) * sizeof(void*)) << count;
            KepListFree(a);
            KepListFree(b);
            EXPECT_EQ(a.items, nullptr);
        }
    }
}

TEST(KepList, ArraysOutliveTheThreadThatGrewThemAndAreFreedOnAnyThread)
{
    KepList a, b;
    std::thread([&] { GrowSideBySide(a, b, 3000); }).join();
    EXPECT_EQ(FirstWrongSideBySide(a, 'a', 3000), -1);
    KepListFree(a);  // joins this thread's blocks
    std::thread([&] {
        KepListFree(b);  // the block goes back to the heap when the thread ends
        KepList c, d;
        GrowSideBySide(c, d, 1000);
        EXPECT_EQ(FirstWrongSideBySide(d, 'b', 1000), -1);
        KepListFree(c);
        KepListFree(d);
    }).join();
    GrowSideBySide(a, b, 3000);
    EXPECT_EQ(FirstWrongSideBySide(a, 'a', 3000), -1);
    EXPECT_EQ(FirstWrongSideBySide(b, 'b', 3000), -1);
    KepListFree(a);
    KepListFree(b);
}
