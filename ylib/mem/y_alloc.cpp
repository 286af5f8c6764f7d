// The heap: first-fit blocks in the data segment, an address-ordered free
// list that merges at once, and checks that stop the process at the first
// sign of damage.
#include "mem/y_mem.h"

#include "msdos/y_msdos.h"
#include "str/y_str.h"

INT HEAPSTAT;
UWORD BAD_HEAP;

namespace {

constexpr UWORD GUARD = 0xA5A5;
constexpr INT FILLBYTE = 0xA5;
constexpr UWORD MINBLOCK = 4;
constexpr ULONG LARGEST = 0xFFFF;

UWORD HEAPBASE; // first block
UWORD HEAPTOP;  // the guard word, the end of the last block

// FREELIST is the pseudo block of size 0 heading the free list. Only its
// next field needs storage, kept here rather than in the data segment so that
// nothing else can overwrite it; as a list element it is offset 0, which is
// never a block (the null-pointer check word is there, below every heap).
constexpr UWORD FREELIST = 0;
UWORD FREEHEAD;

UWORD SIZE(UWORD block) { return block == FREELIST ? 0 : Y_PEEKW(block); }
void SETSIZE(UWORD block, UWORD size) { Y_POKEW(block, size); }
UWORD NEXT(UWORD block) {
  return block == FREELIST ? FREEHEAD : Y_PEEKW(UWORD(block + 2));
}
void SETNEXT(UWORD block, UWORD next) {
  if (block == FREELIST)
    FREEHEAD = next;
  else
    Y_POKEW(UWORD(block + 2), next);
}
// Computed wide, so that a damaged size cannot wrap around the segment.
ULONG END(UWORD block) { return ULONG(block) + SIZE(block); }
void *DATA(UWORD block) { return Y_DPTR(UWORD(block + 2)); }
bool BADSIZE(UWORD size) { return size < MINBLOCK || size % 2 != 0; }

[[noreturn]] void HEAPFAIL(INT reason, ULONG address) {
  HEAPSTAT = reason;
  BAD_HEAP = UWORD(address);
  Y_PANIC(Y_PANIC_HEAP);
}

// Block size for a request of n bytes: its data and the size word, even,
// at least MINBLOCK; above LARGEST when it does not fit in 16 bits.
ULONG ROUNDED(UINT n) {
  ULONG size = ULONG(n) + 2;
  size += size & 1;
  return size < MINBLOCK ? MINBLOCK : size;
}

// The block of a caller's pointer, or a panic. A pointer outside the data
// segment is refused before anything is read through it.
UWORD BLOCKCHK(const void *p) {
  if (Y_PEEKW(HEAPTOP) != GUARD)
    HEAPFAIL(HEAP_BLOCKGUARD, HEAPTOP);
  std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) -
                          reinterpret_cast<std::uintptr_t>(Y_DSEG) - 2;
  if (offset > LARGEST)
    HEAPFAIL(HEAP_BADBLOCK, offset);
  UWORD block = UWORD(offset);
  if (block < HEAPBASE || (block - HEAPBASE) % 2 != 0)
    HEAPFAIL(HEAP_BADBLOCK, block);
  UWORD size = SIZE(block);
  if (BADSIZE(size) || END(block) > HEAPTOP)
    HEAPFAIL(HEAP_BADBLOCK, block);
  return block;
}

// A free-list entry lies inside the heap with room for its two words, has
// a sound size, ends before the entry after it (or HEAPTOP) and that entry
// lies at least MINBLOCK bytes above it. Checking every entry visited keeps
// each walk of the list finite and every carve inside the heap.
UWORD NEXTFREE(UWORD entry) {
  UWORD next = NEXT(entry);
  if (next == 0)
    return 0;
  UWORD after = NEXT(next);
  UWORD size = SIZE(next);
  if (next < HEAPBASE || next > HEAPTOP - MINBLOCK ||
      (after != 0 && after < ULONG(next) + MINBLOCK) || BADSIZE(size) ||
      END(next) > (after != 0 ? after : HEAPTOP))
    HEAPFAIL(HEAP_BADFREE, next);
  return next;
}

// The first free block at or above block (0 when none) and the list
// element before it.
struct PLACE {
  UWORD PREV;
  UWORD NEXT;
};
PLACE FINDFREE(UWORD block) {
  PLACE at{FREELIST, NEXTFREE(FREELIST)};
  while (at.NEXT != 0 && at.NEXT < block)
    at = {at.NEXT, NEXTFREE(at.NEXT)};
  return at;
}

// Hands out the first need bytes of a free area of total bytes at block,
// whose list predecessor is prev and successor next. A remainder too small
// to be a block stays with the allocation.
void CARVE(UWORD prev, UWORD block, ULONG total, UWORD next, ULONG need) {
  if (total - need < MINBLOCK) {
    need = total;
    SETNEXT(prev, next);
  } else {
    UWORD rest = UWORD(block + need);
    SETSIZE(rest, UWORD(total - need));
    SETNEXT(rest, next);
    SETNEXT(prev, rest);
  }
  SETSIZE(block, UWORD(need));
}

void SHRINK(UWORD block, UWORD need) {
  UWORD old = SIZE(block);
  if (old - need < MINBLOCK)
    return;
  SETSIZE(block, need);
  UWORD tail = UWORD(block + need);
  SETSIZE(tail, UWORD(old - need));
  Y_FREE(DATA(tail));
}

// Grows block to need bytes over the free block right behind it, if there
// is one large enough.
bool GROWINPLACE(UWORD block, ULONG need) {
  PLACE at = FINDFREE(block);
  if (at.NEXT == 0)
    return false;
  ULONG end = END(block);
  if (end > at.NEXT)
    HEAPFAIL(HEAP_GROWOVERLAP, end);
  ULONG total = SIZE(block) + ULONG(SIZE(at.NEXT));
  if (end != at.NEXT || total < need)
    return false;
  CARVE(at.PREV, block, total, NEXT(at.NEXT), need);
  return true;
}

// Links b behind a on the free list (b may be 0, the list's end), merging
// it into a when a ends where b starts.
void JOIN(UWORD a, UWORD b) {
  if (b != 0 && END(a) == b) {
    SETSIZE(a, UWORD(SIZE(a) + SIZE(b)));
    SETNEXT(a, NEXT(b));
  } else {
    SETNEXT(a, b);
  }
}

void *MOVETONEW(void *p, UWORD old, ULONG need) {
  void *q = Y_ALLOC(UINT(need - 2));
  if (q == nullptr)
    return nullptr;
  Y_BCPY(q, p, UINT(old - 2));
  Y_FREE(p);
  return q;
}

// Reports the allocated blocks from pos up to stop, the next free block or
// HEAPTOP; one that runs past stop is an overrun.
void WALKUSED(ULONG pos, UWORD stop, Y_WALKFN callback, void *context) {
  while (pos != stop) {
    if (pos > stop)
      HEAPFAIL(HEAP_OVERRUN, stop);
    UWORD block = UWORD(pos);
    UWORD size = SIZE(block);
    if (BADSIZE(size))
      HEAPFAIL(HEAP_BADSIZE, block);
    if (callback)
      callback(context, 1, size);
    pos += size;
  }
}

void COUNTUSED(void *context, INT used, UINT) {
  if (used)
    ++*static_cast<INT *>(context);
}

} // namespace

ULONG Y_AINIT(void *start, void *end) {
  HEAPSTAT = 0;
  if (start != nullptr) {
    Y_BFIL(start, UINT(static_cast<UBYTE *>(end) - static_cast<UBYTE *>(start)),
           FILLBYTE);
    HEAPBASE = Y_OFF(start);
    HEAPTOP = UWORD(Y_OFF(end) - 2);
  }
  SETSIZE(HEAPBASE, UWORD(HEAPTOP - HEAPBASE));
  SETNEXT(HEAPBASE, 0);
  SETNEXT(FREELIST, HEAPBASE);
  return UWORD(HEAPTOP - HEAPBASE);
}

void *Y_ALLOC(UINT n) {
  ULONG need = ROUNDED(n);
  if (need > LARGEST)
    return nullptr;
  for (UWORD prev = FREELIST, block; (block = NEXTFREE(prev)) != 0;
       prev = block) {
    if (SIZE(block) >= need) {
      CARVE(prev, block, SIZE(block), NEXT(block), need);
      return DATA(block);
    }
  }
  return nullptr;
}

UINT Y_ALEN(const void *p) { return UINT(SIZE(BLOCKCHK(p)) - 2); }

void Y_FREE(void *p) {
  if (p == nullptr)
    return;
  UWORD block = BLOCKCHK(p);
  PLACE at = FINDFREE(block);
  if (at.NEXT != 0 && END(block) > at.NEXT)
    HEAPFAIL(HEAP_FREEOVERLAP, END(block));
  JOIN(block, at.NEXT);
  // FREELIST ends at offset 0, so it never runs into a block nor merges.
  if (END(at.PREV) > block)
    HEAPFAIL(HEAP_PREVOVERLAP, block);
  JOIN(at.PREV, block);
}

void *Y_REALLOC(void *p, UINT n) {
  if (p == nullptr)
    return Y_ALLOC(n);
  UWORD block = BLOCKCHK(p);
  UWORD old = SIZE(block);
  ULONG need = ROUNDED(n);
  if (need <= old) {
    SHRINK(block, UWORD(need));
    return p;
  }
  if (need > LARGEST)
    return nullptr;
  if (GROWINPLACE(block, need))
    return p;
  return MOVETONEW(p, old, need);
}

void *Y_ADJUST(void *p, UINT at, INT delta) {
  UINT len = Y_ALEN(p);
  LONG newlen = LONG(len) + delta;
  if (at > len)
    at = len;
  auto *data = static_cast<UBYTE *>(p);
  if (delta <= 0) {
    if (newlen < 0)
      Y_PANIC(Y_PANIC_ADJUST);
    if (at < newlen)
      Y_BCPY(data + at, data + at - delta, UINT(newlen - at));
  } else if (newlen > LONG(LARGEST)) {
    return nullptr;
  }
  auto *q = static_cast<UBYTE *>(Y_REALLOC(p, UINT(newlen)));
  if (q != nullptr && delta > 0)
    Y_BCPY(q + at + delta, q + at, UINT(len - at));
  return q;
}

void Y_ALLWALK(Y_WALKFN callback, void *context) {
  if (Y_PEEKW(HEAPTOP) != GUARD)
    HEAPFAIL(HEAP_WALKGUARD, HEAPTOP);
  ULONG pos = HEAPBASE;
  for (UWORD free = NEXTFREE(FREELIST);; free = NEXTFREE(free)) {
    WALKUSED(pos, free == 0 ? HEAPTOP : free, callback, context);
    if (free == 0)
      return;
    if (callback)
      callback(context, 0, SIZE(free));
    pos = END(free);
  }
}

void Y_ALLCHK() { Y_ALLWALK(nullptr, nullptr); }

INT Y_ALLCNT() {
  INT count = 0;
  Y_ALLWALK(COUNTUSED, &count);
  return count;
}

UINT Y_ALLSPACE(void **base) {
  *base = Y_DPTR(HEAPBASE);
  return UINT(HEAPTOP - HEAPBASE);
}

UINT Y_ALLSPC(void **base) { return Y_ALLSPACE(base); }
