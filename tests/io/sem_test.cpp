// Semaphores (the table, counts, waits released by interrupt routines and
// the checks of a blocking wait) and the queues.
#include "life.h"

#include "io/y_io.h"
#include "mem/y_mem.h"
#include "pc_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using ytest::RunLife;

template <class F> std::function<INT()> LIFE(F body) {
  return [body] {
    body();
    return INT{0};
  };
}

void EXPECTPANIC(const ytest::LifeResult &life, const std::string &shown) {
  EXPECT_EQ(life.exitCode, 1);
  EXPECT_EQ(life.out, "\r\nYLIB UNRECOVERABLE ERROR " + shown);
}

INT COUNT(INT number) { return *Y_SEMINC(number, 0); }

// Overwrites the heap's guard word, so that a heap check panics.
void BREAKHEAP() {
  void *base = nullptr;
  UINT size = Y_ALLSPACE(&base);
  Y_POKEW(static_cast<UWORD>(Y_OFF(base) + size), 0);
}

TEST(Semaphore, TakesTheLowestFreeNumber) {
  auto life = RunLife(LIFE([] {
    for (INT n = 0; n < 4; ++n)
      EXPECT_EQ(Y_SEMCRT(0), n);
    EXPECT_EQ(Y_SEMCRT(0), -1);
    Y_SEMDEL(1);
    EXPECT_EQ(Y_SEMCRT(5), 1);
    EXPECT_EQ(COUNT(1), 5);
  }));
  EXPECT_EQ(life.exitCode, 0);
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
    auto life = RunLife(LIFE([&bad] {
      Y_SEMCRT(0);
      Y_SEMCRT(0);
      Y_SEMDEL(1);
      bad.use();
    }));
    EXPECTPANIC(life, "20 6");
  }
}

TEST(Semaphore, ANegativeInitialCountEndsTheProcess) {
  EXPECTPANIC(RunLife(LIFE([] { Y_SEMCRT(-1); })), "20 7");
}

TEST(Semaphore, AddsAnyAmountAndGivesTheCountsLocation) {
  auto life = RunLife(LIFE([] {
    INT n = Y_SEMCRT(0);
    INT *count = Y_SEMINC(n, -1);
    EXPECT_EQ(*count, -1);
    EXPECT_EQ(Y_SEMINC(n, 3), count);
    EXPECT_EQ(*count, 2);
    EXPECT_EQ(Y_SIGNAL(n), count);
    EXPECT_EQ(*count, 3);
  }));
  EXPECT_EQ(life.exitCode, 0);
}

TEST(Semaphore, AWaitWithASignalAvailableReturnsWithoutAHeapCheck) {
  auto life = RunLife(LIFE([] {
    INT n = Y_SEMCRT(1);
    BREAKHEAP();
    Y_SWAIT(n);
    EXPECT_EQ(COUNT(n), 0);
    Y_SIGNAL(n);
    Y_SWAIT(n);
    EXPECT_EQ(COUNT(n), 0);
  }));
  EXPECT_EQ(life.exitCode, 0);
}

TEST(Semaphore, ABlockingWaitEndsWithAnInterruptRoutinesSignal) {
  auto life = RunLife(LIFE([] {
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
    EXPECT_EQ(COUNT(n), 0);
  }));
  EXPECT_EQ(life.exitCode, 0);
}

TEST(Semaphore, ABlockingWaitChecksTheHeapFirstWhileAllchkIsSet) {
  auto checked = RunLife(LIFE([] {
    static INT n;
    n = Y_SEMCRT(0);
    BREAKHEAP();
    PC_RAISE([] { Y_SIGNAL(n); }, 1);
    Y_SWAIT(n);
  }));
  EXPECTPANIC(checked, "21 10");

  auto unchecked = RunLife(LIFE([] {
    static INT n;
    n = Y_SEMCRT(0);
    BREAKHEAP();
    ALLCHK = 0;
    PC_RAISE([] { Y_SIGNAL(n); }, 1);
    Y_SWAIT(n);
  }));
  EXPECT_EQ(unchecked.exitCode, 0);
}

TEST(Semaphore, ABlockingWaitStopsWhenTheNullPointerWordChanges) {
  auto life = RunLife(LIFE([] {
    static INT n;
    n = Y_SEMCRT(0);
    PC_RAISE([] { Y_POKEW(0, 0); }, 3);
    PC_RAISE([] { Y_SIGNAL(n); }, 100);
    Y_SWAIT(n);
  }));
  EXPECTPANIC(life, "20 8");
}

TEST(Semaphore, InterruptsStayAsTheCallerHadThem) {
  auto life = RunLife(LIFE([] {
    INT n = Y_SEMCRT(0);
    UWORD saved;
    Y_DISABL(&saved);
    Y_SIGNAL(n);
    EXPECT_EQ(PC_PUSHF() & PC_IF, 0);
    Y_RESTOR(saved);
    Y_SWAIT(n);
    EXPECT_NE(PC_PUSHF() & PC_IF, 0);
  }));
  EXPECT_EQ(life.exitCode, 0);
}

// Queues need no program life: they only link nodes.
std::vector<Y_QNODE *> WALK(Y_QNODE &head) {
  std::vector<Y_QNODE *> order;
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
