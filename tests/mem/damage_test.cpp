// Every kind of heap damage ends the program with the heap's panic, the
// reason in HEAPSTAT and the place in BAD_HEAP.
#include "io/y_io.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "pc.h"

#include "heap_region.h"
#include "life.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Where the damage is expected to be found, checked by an exit routine once
// the panic is on its way out; the routine then shows HEAPSTAT.
struct {
  bool CHECKPLACE;
  UWORD PLACE;
} EXPECTED;
void FOUNDAT(UWORD place) { EXPECTED = {true, place}; }

// The record given to Y_ONEXIT has static storage, so it still exists when the exit routines run.
Y_EXITREC SHOWREC;
void SHOWHEAPSTAT() {
  if (EXPECTED.CHECKPLACE) {
    EXPECT_EQ(BAD_HEAP, EXPECTED.PLACE);
  }
  static std::string line;
  // DOS function 09h prints up to the dollar sign, which itself does not appear in the output.
  line = "\r\nHEAPSTAT " + std::to_string(HEAPSTAT) + "$";
  Y_REGS r{};
  r.DX = Y_PTRARG(line.data());
  Y_DOSCALL(0x09, r);
}

struct DAMAGE {
  const char *NAME;
  INT REASON;    // 0: no heap fault recorded
  void (*ACT)(); // damages the heap and makes the call that must panic
  const char *PANIC = "21 10";
};

// Overwrites the guard word, where the damage is then to be found.
void SMASHGUARD() {
  UWORD guard = HEAPREGION().TOP;
  // One bit away from the intact 0xA5A5, so the whole word has to be compared.
  Y_POKEW(guard, 0xA5A4);
  FOUNDAT(guard);
}

const DAMAGE CASES[] = {
    {"ReleaseBelowTheHeap", HEAP_BADBLOCK,
     [] {
       // The size word would lie two bytes below the pointer, at 0x00FE, and that is the place
       // reported.
       FOUNDAT(0x00FE);
       Y_FREE(Y_DPTR(0x0100));
     }},
    {"LengthOfAnOddSize", HEAP_BADBLOCK,
     [] {
       void *p = Y_ALLOC(10);
       Y_POKEW(BLOCKOF(p), 13);
       FOUNDAT(BLOCKOF(p));
       Y_ALEN(p);
     }},
    {"ReleaseOfASizeBelowFour", HEAP_BADBLOCK,
     [] {
       void *p = Y_ALLOC(10);
       Y_POKEW(BLOCKOF(p), 2);
       FOUNDAT(BLOCKOF(p));
       Y_FREE(p);
     }},
    {"ResizeOfABlockEndingBeyondTheGuard", HEAP_BADBLOCK,
     [] {
       void *p = Y_ALLOC(10);
       // With this size the block would end at TOP + 2, just behind the guard word.
       Y_POKEW(BLOCKOF(p), UWORD(HEAPREGION().TOP - BLOCKOF(p) + 2));
       FOUNDAT(BLOCKOF(p));
       Y_REALLOC(p, 20);
     }},
    {"ReleaseOfASizeWrappingTheSegment", HEAP_BADBLOCK,
     [] {
       void *p = Y_ALLOC(10);
       // Added to the offset in 16 bits this gives 2 less than the block's start, so a check of
       // the wrapped end alone would find it below the guard.
       Y_POKEW(BLOCKOF(p), 0xFFFE);
       FOUNDAT(BLOCKOF(p));
       Y_FREE(p);
     }},
    {"ReleaseOfAnOddPointerThatLooksLikeABlock", HEAP_BADBLOCK,
     [] {
       auto *p = static_cast<UBYTE *>(Y_ALLOC(10));
       // The size word 12 is stored as 0x0C, 0x00. Read one byte later, its zero and this 0x04
       // make 0x0400, an even and believable size, so only the odd address gives the pointer away.
       p[0] = 0x04; // with the size's high byte: 0x0400 at p - 1
       FOUNDAT(UWORD(Y_OFF(p) - 1));
       Y_FREE(p + 1);
     }},
    {"AdjustOfAPointerOutsideTheSegment", HEAP_BADBLOCK,
     [] { Y_ADJUST(reinterpret_cast<void *>(std::uintptr_t(16)), 0, 1); }},
    {"ReleaseJustPastTheSegment", HEAP_BADBLOCK,
     [] {
       // Cut to 16 bits this would become offset 2 of the segment, so the full pointer has to be
       // checked.
       Y_FREE(reinterpret_cast<void *>(
           reinterpret_cast<std::uintptr_t>(Y_DSEG) + 0x10002));
     }},
    {"ReleasingTwice", HEAP_FREEOVERLAP,
     [] {
       void *a = Y_ALLOC(10);
       Y_ALLOC(10);
       Y_FREE(a);
       // The overlap is recorded at the end of a, 12 bytes on, and not at its start.
       FOUNDAT(UWORD(BLOCKOF(a) + 12));
       Y_FREE(a);
     }},
    {"ReleasingTwiceAfterAMerge", HEAP_PREVOVERLAP,
     [] {
       void *a = Y_ALLOC(10);
       void *b = Y_ALLOC(10);
       Y_ALLOC(10);
       Y_FREE(a);
       Y_FREE(b);
       // After the merge one free block of 24 bytes starts at a, so b now lies inside it.
       FOUNDAT(BLOCKOF(b));
       Y_FREE(b);
     }},
    {"GrowingIntoTheFreeBlockBehind", HEAP_GROWOVERLAP,
     [] {
       void *a = Y_ALLOC(10);
       void *b = Y_ALLOC(10);
       Y_ALLOC(10);
       Y_FREE(b);
       // The true size is 12, so the block now seems to end 4 bytes inside the free block that was
       // b.
       Y_POKEW(BLOCKOF(a), 16);
       FOUNDAT(UWORD(BLOCKOF(a) + 16));
       Y_REALLOC(a, 40);
     }},
    {"FreeEntryLinkingBackwards", HEAP_BADFREE,
     [] {
       void *a = Y_ALLOC(10);
       UWORD rest = UWORD(BLOCKOF(a) + 12);
       // The second word of a free block is its link. Here it points into the block itself instead
       // of beyond its end.
       Y_POKEW(UWORD(rest + 2), UWORD(rest + 2));
       FOUNDAT(rest);
       Y_ALLCHK();
     }},
    {"FreeEntryAboveTheHeap", HEAP_BADFREE,
     [] {
       void *a = Y_ALLOC(10);
       UWORD rest = UWORD(BLOCKOF(a) + 12);
       UWORD late = UWORD(HEAPREGION().TOP - 2);
       // A size of 4 keeps this entry valid, so the check follows the link to late, where only 2
       // bytes remain before the guard.
       Y_POKEW(rest, 4);
       Y_POKEW(UWORD(rest + 2), late);
       FOUNDAT(late);
       Y_ALLCHK();
     }},
    {"AllocationOverACircularFreeList", HEAP_BADFREE,
     [] {
       void *a = Y_ALLOC(10);
       UWORD rest = UWORD(BLOCKOF(a) + 12);
       // The entry names itself as the next one. A search that trusted the link could go round for
       // ever, so the allocation must panic instead.
       Y_POKEW(UWORD(rest + 2), rest);
       FOUNDAT(rest);
       Y_ALLOC(60000);
     }},
    {"UsedBlockOfAnOddSize", HEAP_BADSIZE,
     [] {
       void *a = Y_ALLOC(10);
       Y_POKEW(BLOCKOF(a), 11);
       FOUNDAT(BLOCKOF(a));
       Y_ALLCHK();
     }},
    {"UsedBlockRunningIntoAFreeBlock", HEAP_OVERRUN,
     [] {
       void *a = Y_ALLOC(10);
       void *b = Y_ALLOC(10);
       Y_ALLOC(10);
       Y_FREE(b);
       // At 16 bytes the used block reaches 4 bytes into b, and the fault is placed at the free
       // block it runs into.
       Y_POKEW(BLOCKOF(a), 16);
       FOUNDAT(BLOCKOF(b));
       Y_ALLCNT();
     }},
    {"UsedBlockRunningPastTheGuard", HEAP_OVERRUN,
     [] {
       REGION r = HEAPREGION();
       // One block fills the region, so adding 2 to its size carries the walk past the guard.
       void *all = Y_ALLOC(UINT(r.TOP - r.BASE - 2));
       Y_POKEW(BLOCKOF(all), UWORD(r.TOP - r.BASE + 2));
       FOUNDAT(r.TOP);
       Y_ALLCHK();
     }},
    {"FreeBlockRunningOverTheNextOne", HEAP_BADFREE,
     [] {
       Y_ALLOC(10);
       void *b = Y_ALLOC(10);
       Y_ALLOC(10);
       Y_FREE(b);
       // The free block starts at 12 and would end at 52, beyond the next free block at 36.
       Y_POKEW(BLOCKOF(b), 40);
       FOUNDAT(BLOCKOF(b));
       Y_ALLCHK();
     }},
    {"AllocationFromAFreeBlockOfAnOddSize", HEAP_BADFREE,
     [] {
       void *a = Y_ALLOC(10);
       UWORD rest = UWORD(BLOCKOF(a) + 12);
       Y_POKEW(rest, UWORD(Y_PEEKW(rest) - 1));
       FOUNDAT(rest);
       Y_ALLOC(10);
     }},
    {"WalkOverASmashedGuard", HEAP_WALKGUARD,
     [] {
       SMASHGUARD();
       Y_ALLCHK();
     }},
    {"ReleaseOverASmashedGuard", HEAP_BLOCKGUARD,
     [] {
       void *p = Y_ALLOC(10);
       SMASHGUARD();
       Y_FREE(p);
     }},
    {"LengthOverASmashedGuard", HEAP_BLOCKGUARD,
     [] {
       void *p = Y_ALLOC(10);
       SMASHGUARD();
       Y_ALEN(p);
     }},
    {"ResizeOverASmashedGuard", HEAP_BLOCKGUARD,
     [] {
       void *p = Y_ALLOC(10);
       SMASHGUARD();
       Y_REALLOC(p, 4);
     }},
    {"DeletingMoreThanTheBlockHolds", 0, [] { Y_ADJUST(Y_ALLOC(6), 0, -7); },
     "21 11"},
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes.
void PrintTo(const DAMAGE &damage, std::ostream *os) { *os << damage.NAME; }

class HeapDamage : public testing::TestWithParam<DAMAGE> {};

TEST_P(HeapDamage, EndsInThePanicWithItsReason) {
  const DAMAGE &damage = GetParam();
  ytest::LifeResult life = ytest::RunLife([&] {
    // Registered before the damage, as the case does not return from its panic.
    Y_ONEXIT(&SHOWREC, SHOWHEAPSTAT);
    damage.ACT();
    // Reached only if no panic came; the exit code of 0 then fails the test.
    return INT(0);
  });
  EXPECT_EQ(life.exitCode, 1);
  // The whole output must match: the panic's line first, then the line from the exit routine.
  EXPECT_EQ(life.out, std::string("\r\nYLIB UNRECOVERABLE ERROR ") +
                          damage.PANIC + "\r\nHEAPSTAT " +
                          std::to_string(damage.REASON));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeapDamage, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<DAMAGE> &info) {
                           // Each name becomes part of a test name, so it must be unique and hold
                           // only letters, digits or underscores.
                           return std::string(info.param.NAME);
                         });

} // namespace
