// Semaphores (the table, counts, waits released by interrupt routines and
// the checks of a blocking wait) and the queues.
#include "life.h"

#include "io/y_io.h"
#include "machine/machine.h"
#include "mem/y_mem.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using ytest::ExpectPanic;
using ytest::InLife;

// Adding 0 leaves the count unchanged and still gives its location, so this reads it. The number
// must be that of an existing semaphore, or Y_SEMINC ends the process.
INT COUNT(INT number) { return *Y_SEMINC(number, 0); }

// Overwrites the heap's guard word, so that a heap check panics.
void BREAKHEAP() {
  void *base = nullptr;
  UINT size = Y_ALLSPACE(&base);
  // The size leaves out the guard word, so base plus size is the guard word's own offset.
  Y_POKEW(static_cast<UWORD>(Y_OFF(base) + size), 0);
}

TEST(Semaphore, TakesTheLowestFreeNumber) {
  InLife([] {
    for (INT n = 0; n < 4; ++n)
      EXPECT_EQ(Y_SEMCRT(0), n);
    // The table has room for the numbers 0 to 3; a fifth request gets -1 and does not end the
    // process.
    EXPECT_EQ(Y_SEMCRT(0), -1);
    Y_SEMDEL(1);
    EXPECT_EQ(Y_SEMCRT(5), 1);
    EXPECT_EQ(COUNT(1), 5);
  });
}

struct BADNUMBER {
  const char *what;
  std::function<void()> use;
};

// Semaphore 0 exists and 1 has been deleted in every case.
const BADNUMBER BADNUMBERS[] = {
    {"add to 4", [] { Y_SEMINC(4, 1); }},
    {"add to -1", [] { Y_SEMINC(-1, 1); }},
    {"add to a deleted one", [] { Y_SEMINC(1, 1); }},
    {"add to one never made", [] { Y_SEMINC(2, 1); }},
    {"signal 4", [] { Y_SIGNAL(4); }},
    {"wait on a deleted one", [] { Y_SWAIT(1); }},
    {"delete one twice", [] { Y_SEMDEL(1); }},
    {"delete -32768", [] { Y_SEMDEL(INT(-32768)); }},
};

TEST(Semaphore, ABadNumberEndsTheProcess) {
  for (const BADNUMBER &bad : BADNUMBERS) {
    SCOPED_TRACE(bad.what);
    ExpectPanic("20 6", [&bad] {
      Y_SEMCRT(0);
      Y_SEMCRT(0);
      Y_SEMDEL(1);
      bad.use();
    });
  }
}

TEST(Semaphore, ANegativeInitialCountEndsTheProcess) {
  ExpectPanic("20 7", [] { Y_SEMCRT(-1); });
}

TEST(Semaphore, AddsAnyAmountAndGivesTheCountsLocation) {
  InLife([] {
    INT n = Y_SEMCRT(0);
    // A count may go below zero this way, though Y_SEMCRT refuses a negative start. Here it runs
    // 0, -1, 2, 3, at one unchanging location.
    INT *count = Y_SEMINC(n, -1);
    EXPECT_EQ(*count, -1);
    EXPECT_EQ(Y_SEMINC(n, 3), count);
    EXPECT_EQ(*count, 2);
    EXPECT_EQ(Y_SIGNAL(n), count);
    EXPECT_EQ(*count, 3);
  });
}

TEST(Semaphore, AWaitWithASignalAvailableReturnsWithoutAHeapCheck) {
  InLife([] {
    INT n = Y_SEMCRT(1);
    // From here on a heap check would panic, so getting past both waits shows that neither made
    // one.
    BREAKHEAP();
    Y_SWAIT(n);
    EXPECT_EQ(COUNT(n), 0);
    Y_SIGNAL(n);
    Y_SWAIT(n);
    EXPECT_EQ(COUNT(n), 0);
  });
}

TEST(Semaphore, ABlockingWaitEndsWithAnInterruptRoutinesSignal) {
  InLife([] {
    // The interrupt routine is a lambda without captures, so what it uses has to be static.
    static INT n;
    static bool signalled;
    n = Y_SEMCRT(0);
    PC_RAISE(
        [] {
          signalled = true;
          Y_SIGNAL(n);
        },
        50);
    Y_SWAIT(n);
    EXPECT_TRUE(signalled);
    // The signal raised the count to 1 and the wait took it back to 0.
    EXPECT_EQ(COUNT(n), 0);
  });
}

// A wait that blocks, with the heap's guard word overwritten, until an
// interrupt routine signals.
void BLOCKONABROKENHEAP() {
  static INT n;
  n = Y_SEMCRT(0);
  BREAKHEAP();
  // This has to be set up before the wait, since nothing after Y_SWAIT runs until the signal
  // comes.
  PC_RAISE([] { Y_SIGNAL(n); }, 1);
  Y_SWAIT(n);
}

TEST(Semaphore, ABlockingWaitChecksTheHeapFirstWhileAllchkIsSet) {
  ExpectPanic("21 10", BLOCKONABROKENHEAP);
  InLife([] {
    // The run before needs ALLCHK nonzero from the start of its life. With 0 the same broken heap
    // goes unchecked and the wait ends normally.
    ALLCHK = 0;
    BLOCKONABROKENHEAP();
  });
}

TEST(Semaphore, ABlockingWaitStopsWhenTheNullPointerWordChanges) {
  ExpectPanic("20 8", [] {
    static INT n;
    n = Y_SEMCRT(0);
    PC_RAISE([] { Y_POKEW(0, 0); }, 3);
    // Comes well after the change at 3, so a wait that missed the change would return and fail the
    // test instead of hanging.
    PC_RAISE([] { Y_SIGNAL(n); }, 100);
    Y_SWAIT(n);
  });
}

TEST(Semaphore, InterruptsStayAsTheCallerHadThem) {
  InLife([] {
    INT n = Y_SEMCRT(0);
    UWORD saved;
    Y_DISABL(&saved);
    Y_SIGNAL(n);
    EXPECT_EQ(PC_PUSHF() & PC_IF, 0);
    Y_RESTOR(saved);
    // The count is 1 by now, so this wait does not block; it must still leave interrupts enabled.
    Y_SWAIT(n);
    EXPECT_NE(PC_PUSHF() & PC_IF, 0);
  });
}

// Queues need no program life: they only link nodes.
std::vector<Y_QNODE *> WALK(Y_QNODE &head) {
  std::vector<Y_QNODE *> order;
  // The list is a ring through the head, so the walk ends on returning there; an empty queue gives
  // an empty vector.
  for (Y_QNODE *n = head.NEXT; n != &head; n = n->NEXT)
    order.push_back(n);
  return order;
}

std::vector<Y_QNODE *> WALKBACK(Y_QNODE &head) {
  std::vector<Y_QNODE *> order;
  for (Y_QNODE *n = head.PREV; n != &head; n = n->PREV)
    order.insert(order.begin(), n);
  return order;
}

TEST(Queue, KeepsTheOrderOfAdditionBothWays) {
  // An empty queue is a head linked to itself both ways. Removing the last node must bring this
  // state back.
  Y_QNODE head = {&head, &head};
  Y_QNODE a, b, c;
  Y_ENQUE(&a, &head);
  Y_ENQUE(&b, &head);
  Y_ENQUE(&c, &head);
  std::vector<Y_QNODE *> all = {&a, &b, &c};
  EXPECT_EQ(WALK(head), all);
  EXPECT_EQ(WALKBACK(head), all);

  Y_DEQUE(&b);
  std::vector<Y_QNODE *> ends = {&a, &c};
  EXPECT_EQ(WALK(head), ends);
  EXPECT_EQ(WALKBACK(head), ends);
  Y_QNODE kept = b; // its own links keep their values
  EXPECT_EQ(kept.NEXT, &c);
  EXPECT_EQ(kept.PREV, &a);

  Y_DEQUE(&a);
  Y_DEQUE(&c);
  Y_QNODE empty = head;
  EXPECT_EQ(empty.NEXT, &head);
  EXPECT_EQ(empty.PREV, &head);
}

} // namespace
