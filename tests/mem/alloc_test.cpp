// The heap's behaviour over the region that the start-up hands it, each
// test in a program life of its own.
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"

#include "heap_region.h"
#include "life.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

namespace {

void INLIFE(const std::function<void()> &body) {
  // The body runs as a program that returns 0, so any other exit code fails the test and shows
  // what the life printed. A failed ASSERT leaves only the body, not the calling test.
  ytest::LifeResult life = ytest::RunLife([&] {
    body();
    return INT(0);
  });
  EXPECT_EQ(life.exitCode, 0) << life.out;
}

struct BLOCK {
  // Offset of the block's size word, 2 below the pointer a caller holds.
  UWORD AT;
  bool USED;
  // Counts the size word too: a request for 10 bytes shows up here as 12.
  UINT SIZE;
  bool operator==(const BLOCK &) const = default;
};
std::ostream &operator<<(std::ostream &os, const BLOCK &b) {
  return os << (b.USED ? "used " : "free ") << b.AT << "+" << b.SIZE;
}

// Every block, as the walk reports it, with its address.
std::vector<BLOCK> BLOCKS() {
  struct WALKED {
    UWORD AT;
    std::vector<BLOCK> LIST;
  } walked{HEAPREGION().BASE, {}};
  // The walk reports only a use flag and a size, so addresses are summed up from the base. That
  // holds because the blocks lie end to end. The callback has no captures and reaches its state
  // through the context pointer.
  Y_ALLWALK(
      [](void *context, INT used, UINT size) {
        auto *w = static_cast<WALKED *>(context);
        w->LIST.push_back({w->AT, used != 0, size});
        w->AT = UWORD(w->AT + size);
      },
      &walked);
  return walked.LIST;
}

// The heap as one free block, as it is before any allocation.
std::vector<BLOCK> ALLFREE(REGION r) {
  return {{r.BASE, false, UINT(r.TOP - r.BASE)}};
}

TEST(Heap, StartsAsOneFreeBlockBehindTheStaticArea) {
  INLIFE([] {
    REGION r = HEAPREGION();
    EXPECT_EQ(r.BASE, Y_STATICTOP);
    // The guard word takes the last two bytes below STACKFRAMEBASE.
    EXPECT_EQ(r.TOP, STACKFRAMEBASE - 2);
    EXPECT_EQ(Y_PEEKW(r.TOP), 0xA5A5);
    EXPECT_EQ(BLOCKS(), ALLFREE(r));
  });
}

TEST(Heap, InitialisingARegionMakesOneFilledFreeBlock) {
  INLIFE([] {
    constexpr UWORD SIZE = 1000;
    UBYTE *start = Y_DPTR<UBYTE>(Y_STATICTOP);
    // Clears the region first, so that the 0xA5 bytes found later must come from Y_AINIT.
    std::memset(start, 0, SIZE);
    // The guard word takes 2 of the 1000 bytes, which leaves one free block of 998.
    EXPECT_EQ(Y_AINIT(start, start + SIZE), ULONG(SIZE - 2));
    void *base = nullptr;
    EXPECT_EQ(Y_ALLSPACE(&base), SIZE - 2);
    EXPECT_EQ(Y_ALLSPC(&base), SIZE - 2);
    EXPECT_EQ(base, start);
    EXPECT_EQ(Y_ALLCNT(), 0);
    EXPECT_EQ(BLOCKS(), (std::vector<BLOCK>{{Y_STATICTOP, false, SIZE - 2}}));
    // Starts behind the first four bytes of the free block and runs to the region's end, so the
    // guard word at 998 is covered too.
    EXPECT_TRUE(std::all_of(start + 4, start + SIZE,
                            [](UBYTE b) { return b == 0xA5; }));
  });
}

TEST(Heap, InitialisingWithoutARegionForgetsEveryAllocation) {
  INLIFE([] {
    REGION r = HEAPREGION();
    Y_ALLOC(10);
    Y_ALLOC(300);
    Y_POKEW(r.TOP, 0x1234); // left alone: only a fresh region is filled
    EXPECT_EQ(Y_AINIT(nullptr, nullptr), ULONG(r.TOP - r.BASE));
    EXPECT_EQ(Y_PEEKW(r.TOP), 0x1234);
    // Puts the guard word back, since a heap check panics on any other value.
    Y_POKEW(r.TOP, 0xA5A5);
    EXPECT_EQ(BLOCKS(), ALLFREE(r));
  });
}

TEST(Heap, RequestsAreRoundedToEvenBlocks) {
  INLIFE([] {
    // A block is its 2-byte size word plus the data, even in size and at least 4. So 0 still gives
    // 2 usable bytes, and 5 gives 6 in a block of 8.
    struct {
      UINT ASKED;
      UINT USABLE;
    } const cases[] = {{0, 2}, {1, 2}, {2, 2},    {3, 4},
                       {4, 4}, {5, 6}, {101, 102}};
    for (auto c : cases) {
      void *p = Y_ALLOC(c.ASKED);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(Y_ALEN(p), c.USABLE) << c.ASKED;
      // Releasing each block lets the next case start from one large free block again, where no
      // small leftover could be handed out whole.
      Y_FREE(p);
    }
  });
}

TEST(Heap, RequestsBeyondSixteenBitsGetNullRatherThanASmallBlock) {
  INLIFE([] {
    void *p = Y_ALLOC(10);
    // With the size word and rounding, 65533 needs 65536 bytes, which is 0 in 16 bits. A wrapped
    // sum would find a tiny block and hand it out.
    for (UINT n : {UINT(65533), UINT(65534), UINT(65535)}) {
      EXPECT_EQ(Y_ALLOC(n), nullptr) << n;
      EXPECT_EQ(Y_REALLOC(p, n), nullptr) << n;
    }
    EXPECT_EQ(Y_ALLCNT(), 1);
    EXPECT_EQ(Y_ALEN(p), 10);
  });
}

TEST(Heap, ExhaustionGivesNullAndChangesNothing) {
  INLIFE([] {
    REGION r = HEAPREGION();
    // The 2 subtracted are the block's own size word, so this single block takes up the whole
    // heap.
    void *all = Y_ALLOC(UINT(r.TOP - r.BASE - 2));
    ASSERT_NE(all, nullptr);
    std::vector<BLOCK> before = BLOCKS();
    // Even a request for 0 needs a block of 4 bytes.
    EXPECT_EQ(Y_ALLOC(0), nullptr);
    EXPECT_EQ(BLOCKS(), before);
    Y_FREE(all);
    EXPECT_EQ(Y_ALLCNT(), 0);
  });
}

TEST(Heap, AFreeBlockTooSmallToSplitIsHandedOutWhole) {
  INLIFE([] {
    UBYTE *start = Y_DPTR<UBYTE>(Y_STATICTOP);
    Y_AINIT(start, start + 12); // one free block of 10 bytes
    void *p = Y_ALLOC(6);       // a block of 8 would leave 2
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Y_ALEN(p), 8);
    EXPECT_EQ(Y_ALLOC(0), nullptr);
    Y_FREE(p);
    // The 2 bytes that were handed out in excess come back with the block.
    EXPECT_EQ(BLOCKS(), (std::vector<BLOCK>{{Y_STATICTOP, false, 10}}));
  });
}

TEST(Heap, ReleasesInAnyOrderMergeBackIntoOneBlock) {
  INLIFE([] {
    REGION r = HEAPREGION();
    std::vector<int> order{0, 1, 2};
    do {
      // Each round relies on the one before having merged everything, so the three blocks of 12,
      // 22 and 32 bytes lie side by side at the start of the heap. Starting from sorted order,
      // next_permutation goes through all six orders of release.
      void *blocks[] = {Y_ALLOC(10), Y_ALLOC(20), Y_ALLOC(30)};
      for (int i : order)
        Y_FREE(blocks[i]);
      EXPECT_EQ(BLOCKS(), ALLFREE(r)) << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
  });
}

TEST(Heap, ReleasingNullDoesNothingAndResizingNullAllocates) {
  INLIFE([] {
    std::vector<BLOCK> before = BLOCKS();
    Y_FREE(nullptr);
    EXPECT_EQ(BLOCKS(), before);
    void *p = Y_REALLOC(nullptr, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Y_ALEN(p), 8);
    EXPECT_EQ(Y_ALLCNT(), 1);
  });
}

TEST(Heap, WalkReportsBlocksInAddressOrder) {
  INLIFE([] {
    REGION r = HEAPREGION();
    void *a = Y_ALLOC(10);
    Y_ALLOC(20);
    Y_FREE(a);
    // The released block stays apart because its neighbour is in use: 12 free bytes, 22 used ones
    // from offset 12, and the rest from 12 + 22 = 34.
    EXPECT_EQ(BLOCKS(),
              (std::vector<BLOCK>{
                  {r.BASE, false, 12},
                  {UWORD(r.BASE + 12), true, 22},
                  {UWORD(r.BASE + 34), false, UINT(r.TOP - r.BASE - 34)},
              }));
    EXPECT_EQ(Y_ALLCNT(), 1);
  });
}

// Fills the usable bytes of p with 1, 2, 3, ...
void NUMBER(void *p) {
  auto *b = static_cast<UBYTE *>(p);
  // Values wrap at 256, so byte 255 gets 0. Blocks longer than that repeat the pattern.
  for (UINT i = 0; i < Y_ALEN(p); ++i)
    b[i] = UBYTE(i + 1);
}
std::vector<UBYTE> BYTES(const void *p, UINT n) {
  auto *b = static_cast<const UBYTE *>(p);
  return {b, b + n};
}
// The first ten bytes that NUMBER writes.
const std::vector<UBYTE> ONETOTEN{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST(Realloc, GrowsInPlaceOverTheFreeBlockBehind) {
  INLIFE([] {
    void *a = Y_ALLOC(10);
    void *b = Y_ALLOC(30);
    // Keeps the released b from merging with the rest of the heap, so that exactly 32 free bytes
    // lie behind a.
    Y_ALLOC(10);
    Y_FREE(b); // 32 free bytes right behind a
    NUMBER(a);
    struct {
      UINT ASKED;
      UINT USABLE;
    } const cases[] = {
        {20, 20}, // splits the free block
        {40, 42}, // takes what is left, a remainder of 2 being too small
    };
    // The cases build on each other. Growing to 20 takes 10 of the 32 free bytes and leaves 22;
    // growing to 40 takes 20 more and would leave 2, so all 22 go to a, whose block is then 44
    // bytes with 42 usable.
    for (auto c : cases) {
      EXPECT_EQ(Y_REALLOC(a, c.ASKED), a);
      EXPECT_EQ(Y_ALEN(a), c.USABLE);
      EXPECT_EQ(BYTES(a, 10), ONETOTEN);
    }
    EXPECT_EQ(Y_ALLCNT(), 2);
  });
}

TEST(Realloc, MovesWhenTheBlockBehindIsInUse) {
  INLIFE([] {
    void *a = Y_ALLOC(10);
    Y_ALLOC(10);
    NUMBER(a);
    void *q = Y_REALLOC(a, 100);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, a);
    EXPECT_EQ(BYTES(q, 10), ONETOTEN);
    // The old block is released after the move. It stays 12 bytes because the block behind it is
    // still in use.
    EXPECT_EQ(BLOCKS().front(), (BLOCK{BLOCKOF(a), false, 12}));
    EXPECT_EQ(Y_ALLCNT(), 2);
  });
}

TEST(Realloc, FailingToGrowKeepsTheBlock) {
  INLIFE([] {
    REGION r = HEAPREGION();
    void *a = Y_ALLOC(10);
    Y_ALLOC(10);
    NUMBER(a);
    std::vector<BLOCK> before = BLOCKS();
    // With its size word this block would be 2 bytes larger than the whole heap, so neither
    // growing nor moving can succeed.
    EXPECT_EQ(Y_REALLOC(a, UINT(r.TOP - r.BASE)), nullptr);
    EXPECT_EQ(BLOCKS(), before);
    EXPECT_EQ(BYTES(a, 10), ONETOTEN);
  });
}

TEST(Realloc, ShrinkingReleasesTailsOfFourBytesOrMore) {
  INLIFE([] {
    REGION r = HEAPREGION();
    void *a = Y_ALLOC(20);
    std::vector<BLOCK> before = BLOCKS();
    EXPECT_EQ(Y_REALLOC(a, 18), a); // 2 bytes less: nothing changes
    EXPECT_EQ(BLOCKS(), before);
    // 16 bytes need a block of 18 out of the present 22. The tail of 4 is just large enough to be
    // a block of its own, unlike the tail of 2 before.
    EXPECT_EQ(Y_REALLOC(a, 16), a); // the tail merges with the free block
    EXPECT_EQ(BLOCKS(),
              (std::vector<BLOCK>{
                  {r.BASE, true, 18},
                  {UWORD(r.BASE + 18), false, UINT(r.TOP - r.BASE - 18)},
              }));
  });
}

// Asking for the size a block already has moves nothing, so it succeeds
// where no other block could be had.
TEST(Realloc, ToItsOwnSizeKeepsTheBlockOnAFullHeap) {
  INLIFE([] {
    REGION r = HEAPREGION();
    void *a = Y_ALLOC(10);
    // The 12 are a's block and the 2 this block's size word, so no free byte is left.
    ASSERT_NE(Y_ALLOC(UINT(r.TOP - r.BASE - 12 - 2)), nullptr);
    NUMBER(a);
    std::vector<BLOCK> before = BLOCKS();
    // 9 is rounded up to 10, so it too asks for the present size.
    for (UINT n : {UINT(10), UINT(9)}) {
      EXPECT_EQ(Y_REALLOC(a, n), a) << n;
      EXPECT_EQ(BLOCKS(), before) << n;
    }
    EXPECT_EQ(BYTES(a, 10), ONETOTEN);
  });
}

// A block of usable length n holding 1, 2, 3, ...
UBYTE *NUMBERED(UINT n) {
  auto *p = static_cast<UBYTE *>(Y_ALLOC(n));
  // Holds only for an even n of at least 2, and only if no leftover bytes were handed out with the
  // block.
  EXPECT_EQ(Y_ALEN(p), n);
  NUMBER(p);
  return p;
}

TEST(Adjust, InsertingOpensAGap) {
  INLIFE([] {
    struct {
      UINT AT;
      std::vector<UBYTE> BEFORE, AFTER; // around the three gap bytes
    } const cases[] = {
        {2, {1, 2}, {3, 4, 5, 6}},
        {0, {}, {1, 2, 3, 4, 5, 6}},
        {6, {1, 2, 3, 4, 5, 6}, {}},
        {40, {1, 2, 3, 4, 5, 6}, {}}, // beyond the end: at the end
    };
    for (const auto &c : cases) {
      Y_ALLOC(2); // keeps each block from growing in place
      UBYTE *p = NUMBERED(6);
      // With this block in use behind p, going from 6 to 9 bytes forces a move.
      Y_ALLOC(2);
      auto *q = static_cast<UBYTE *>(Y_ADJUST(p, c.AT, 3));
      ASSERT_NE(q, nullptr);
      EXPECT_GE(Y_ALEN(q), 9);
      UINT gap = UINT(c.BEFORE.size());
      EXPECT_EQ(BYTES(q, gap), c.BEFORE) << c.AT;
      // The three gap bytes are skipped: an insertion promises nothing about their contents.
      EXPECT_EQ(BYTES(q + gap + 3, UINT(c.AFTER.size())), c.AFTER) << c.AT;
    }
  });
}

TEST(Adjust, DeletingClosesTheGapWithoutMoving) {
  INLIFE([] {
    struct {
      UINT LENGTH, AT;
      INT DELTA;
      UINT USABLE; // afterwards
      std::vector<UBYTE> KEPT;
    } const cases[] = {
        {6, 2, -3, 6, {1, 2, 6}}, // a shrink by 2 changes nothing
        {10, 2, -4, 6, {1, 2, 7, 8, 9, 10}},
        {10, 8, -4, 6, {1, 2, 3, 4, 5, 6}}, // past the end: the last 4 go
        {10, 10, -10, 2, {1, 2}},
        {10, 3, 0, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto &c : cases) {
      UBYTE *p = NUMBERED(c.LENGTH);
      EXPECT_EQ(Y_ADJUST(p, c.AT, c.DELTA), p);
      EXPECT_EQ(Y_ALEN(p), c.USABLE) << c.AT << " " << c.DELTA;
      EXPECT_EQ(BYTES(p, UINT(c.KEPT.size())), c.KEPT)
          << c.AT << " " << c.DELTA;
    }
  });
}

TEST(Adjust, InsertingThatCannotGrowLeavesTheBlock) {
  INLIFE([] {
    REGION r = HEAPREGION();
    UBYTE *big = NUMBERED(40000);
    Y_ALLOC(2);
    std::vector<UBYTE> before = BYTES(big, 40000);
    struct {
      UINT AT;
      INT DELTA;
    } const cases[] = {
        {0, INT(r.TOP - r.BASE - 40000)}, // no room in the heap
        {0, 30000}, // a length beyond 16 bits, not one wrapped to a shrink
    };
    for (auto c : cases) {
      EXPECT_EQ(Y_ADJUST(big, c.AT, c.DELTA), nullptr) << c.DELTA;
      EXPECT_EQ(Y_ALEN(big), 40000);
      // Compared inside EXPECT_TRUE so that a failure does not print 40000 bytes twice.
      EXPECT_TRUE(BYTES(big, 40000) == before);
    }
  });
}

// Blocks that the test holds, each with the bytes it must read.
struct HELD {
  UBYTE *P;
  std::vector<UBYTE> BYTES; // all of its usable length
};

// A random sequence of allocations, resizes, adjustments and releases
// against a model of what every block must hold; every invariant of the
// heap is checked after every step.
class MODEL {
public:
  // The seed fixes the whole sequence of operations, so a failing run can be repeated.
  explicit MODEL(unsigned seed) : RANDOM(seed) {}

  void STEP() {
    // With nothing held only an allocation is possible, because ANY needs at least one block to
    // pick from. Otherwise 3 steps in 10 allocate, 2 release, 2 resize and 3 adjust.
    switch (HELDBLOCKS.empty() ? 0 : PICK(0, 9)) {
    case 0:
    case 1:
    case 2:
      return ALLOC();
    case 3:
    case 4:
      return RELEASE();
    case 5:
    case 6:
      return REALLOC();
    default:
      return ADJUST();
    }
  }

  void CHECK() const {
    REGION r = HEAPREGION();
    std::vector<BLOCK> blocks = BLOCKS();
    ULONG total = 0;
    std::vector<UWORD> used;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const BLOCK &b = blocks[i];
      ASSERT_TRUE(b.SIZE >= 4 && b.SIZE % 2 == 0) << b;
      if (i > 0) {
        // Two free neighbours would mean that a release or a shrink failed to merge.
        ASSERT_FALSE(!b.USED && !blocks[i - 1].USED) << "adjacent free " << b;
      }
      if (b.USED)
        used.push_back(b.AT);
      total += b.SIZE;
    }
    // The blocks must cover the region without a gap or an overlap, up to the guard word.
    ASSERT_EQ(total, ULONG(r.TOP - r.BASE));
    std::vector<UWORD> held;
    for (const HELD &h : HELDBLOCKS) {
      held.push_back(BLOCKOF(h.P));
      ASSERT_EQ(Y_ALEN(h.P), h.BYTES.size());
      ASSERT_EQ(std::memcmp(h.P, h.BYTES.data(), h.BYTES.size()), 0);
    }
    std::sort(held.begin(), held.end());
    // The walk gives used blocks in address order, so the sorted list of held ones must match it
    // exactly: no block lost and none left over.
    ASSERT_EQ(used, held);
    ASSERT_EQ(Y_ALLCNT(), INT(HELDBLOCKS.size()));
  }

private:
  std::mt19937 RANDOM;
  std::vector<HELD> HELDBLOCKS;

  int PICK(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(RANDOM);
  }
  // Mostly small sizes, some up to 2000, a few up to 20000, and one in a hundred that no 16-bit
  // block can hold.
  UINT SIZE() {
    int kind = PICK(0, 99);
    if (kind < 70)
      return UINT(PICK(0, 64));
    if (kind < 95)
      return UINT(PICK(65, 2000));
    if (kind < 99)
      return UINT(PICK(2001, 20000));
    return UINT(PICK(65533, 65535));
  }
  // HELDBLOCKS must not be empty. The reference is good only until the vector grows or shrinks.
  HELD &ANY() {
    return HELDBLOCKS[std::size_t(PICK(0, int(HELDBLOCKS.size()) - 1))];
  }
  // Writes fresh bytes into the usable bytes of h from `from` on, or into
  // [from, to) when to is given.
  void REFILL(HELD &h, std::size_t from, std::size_t to = SIZE_MAX) {
    // Takes in the whole usable length first, so that CHECK can compare every byte a caller may
    // use.
    h.BYTES.resize(Y_ALEN(h.P));
    to = std::min(to, h.BYTES.size());
    for (std::size_t i = from; i < to; ++i)
      h.P[i] = h.BYTES[i] = UBYTE(PICK(0, 255));
  }
  ULONG LARGESTFREE() const {
    ULONG largest = 0;
    for (const BLOCK &b : BLOCKS())
      if (!b.USED)
        largest = std::max<ULONG>(largest, b.SIZE);
    return largest;
  }
  // The block size a request needs: 2 for the size word and 1 to round up to even, at least 4. So
  // 0 gives 4, 5 gives 8, and 65535 gives 65538 without wrapping.
  static ULONG ROUNDED(UINT n) { return std::max<ULONG>(4, (n + 3UL) & ~1UL); }

  void ALLOC() {
    UINT n = SIZE();
    // Has to be measured before the allocation, which changes the free blocks.
    ULONG largest = LARGESTFREE();
    auto *p = static_cast<UBYTE *>(Y_ALLOC(n));
    if (p == nullptr) {
      // Null is allowed only when no free block was large enough, so the heap may not overlook one
      // that fits.
      ASSERT_TRUE(ROUNDED(n) > largest) << n;
      return;
    }
    ASSERT_GE(Y_ALEN(p), n);
    // The block may be 2 bytes larger than needed, which cancels out the size word. For 6 bytes
    // the need is 8, and a block of 10 gives 8 usable.
    ASSERT_LE(ULONG(Y_ALEN(p)), ROUNDED(n)); // a remainder below 4 stays
    HELDBLOCKS.push_back({p, {}});
    REFILL(HELDBLOCKS.back(), 0);
  }

  void RELEASE() {
    HELD &h = ANY();
    Y_FREE(h.P);
    // The last entry takes the released one's place. Order does not matter, since CHECK sorts.
    h = HELDBLOCKS.back();
    HELDBLOCKS.pop_back();
  }

  void REALLOC() {
    HELD &h = ANY();
    UINT n = SIZE();
    auto *q = static_cast<UBYTE *>(Y_REALLOC(h.P, n));
    // A failed resize must leave the block as it was; the entry is unchanged, so CHECK compares
    // the old bytes.
    if (q == nullptr)
      return;
    ASSERT_GE(Y_ALEN(q), n);
    h.P = q;
    // Only the bytes common to both lengths are promised. Those beyond are refilled so that the
    // model knows them.
    std::size_t kept = std::min<std::size_t>(h.BYTES.size(), Y_ALEN(q));
    h.BYTES.resize(kept);
    ASSERT_EQ(std::memcmp(q, h.BYTES.data(), kept), 0);
    REFILL(h, kept);
  }

  void ADJUST() {
    HELD &h = ANY();
    std::size_t len = h.BYTES.size();
    // Goes up to 4 past the end, to reach the rule that such an insertion lands at the end.
    UINT at = UINT(PICK(0, int(len) + 4));
    // Removes at most the whole length, and no more than 32768, the most that a negative INT can
    // express.
    INT delta = INT(PICK(-int(std::min<std::size_t>(len, 32768)), 3000));
    auto *q = static_cast<UBYTE *>(Y_ADJUST(h.P, at, delta));
    if (q == nullptr) {
      // Only an insertion may fail; removing bytes needs no new room.
      ASSERT_GT(delta, 0);
      return;
    }
    std::size_t from = std::min<std::size_t>(at, len);
    // Works out the result apart from the heap. A range that would run past the end removes the
    // last bytes instead: length 10, position 8 and -4 keep the first 6.
    std::vector<UBYTE> expected = h.BYTES;
    if (delta > 0)
      expected.insert(expected.begin() + from, std::size_t(delta), 0);
    else if (from + std::size_t(-delta) <= len)
      expected.erase(expected.begin() + from,
                     expected.begin() + from + std::size_t(-delta));
    else
      expected.resize(len - std::size_t(-delta));
    h.P = q;
    ASSERT_GE(Y_ALEN(q), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      bool gap = delta > 0 && i >= from && i < from + std::size_t(delta);
      if (!gap) {
        ASSERT_EQ(q[i], expected[i]) << "at " << i;
      }
    }
    h.BYTES = expected;
    if (delta > 0)
      REFILL(h, from, from + std::size_t(delta));
    // Gives known values to usable bytes past the adjusted length, such as the tenth when 9 are
    // rounded to 10. REFILL reads the length through h.P, so the new pointer must already be
    // stored.
    REFILL(h, expected.size());
  }
};

class HeapModel : public testing::TestWithParam<unsigned> {};

TEST_P(HeapModel, RandomOperationsKeepEveryInvariant) {
  unsigned seed = GetParam();
  INLIFE([seed] {
    MODEL model(seed);
    for (int step = 0; step < 1500; ++step) {
      SCOPED_TRACE(step);
      model.STEP();
      // A failed ASSERT inside CHECK or STEP returns only from that method. This line and the test
      // after it stop the run at the first bad step.
      ASSERT_NO_FATAL_FAILURE(model.CHECK());
      if (testing::Test::HasFailure())
        return;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeapModel, testing::Values(1u, 2u, 3u, 4u));

} // namespace
