// Waiting on the I/O semaphore and the system vectors: polling routines
// that get a turn each time a wait takes a signal.
#include "io/y_io.h"

#include "io/y_semtab.h"
#include "mem/y_mem.h"

namespace {

Y_QNODE SVECLIST = {&SVECLIST, &SVECLIST};

constexpr INT KEEPDISARMED = 2;

// A vector begins with its node.
Y_SVEC *VECTOROF(Y_QNODE *node) { return reinterpret_cast<Y_SVEC *>(node); }
Y_QNODE *NODEOF(Y_SVEC *vector) { return reinterpret_cast<Y_QNODE *>(vector); }

// Gives every armed vector its turn, in the order they were added; true as
// soon as one claims the signal.
bool CLAIMED() {
  for (Y_QNODE *node = SVECLIST.NEXT; node != &SVECLIST; node = node->NEXT) {
    Y_SVEC *vector = VECTOROF(node);
    if (vector->ARMED == 0)
      continue;
    vector->ARMED = 0;
    Y_SVECFN func = vector->FUNC;
    INT answer = func(vector->ARG);
    if (answer != KEEPDISARMED)
      vector->ARMED = 1;
    if (answer != 0)
      return true;
  }
  return false;
}

// Each signal that a vector claims is followed by a wait for another. Out
// of line: the list is empty unless a program adds vectors.
[[gnu::noinline]] void GIVETURNS() {
  while (CLAIMED())
    Y_SWAIT(Y_IOSEM);
}

} // namespace

void Y_IOSIGNAL() { Y_SIGNAL(Y_IOSEM); }

// Y_SWAIT, in line: every request waits once.
void Y_IOWAIT() {
  SEMWAIT(Y_IOSEM);
  if (SVECLIST.NEXT != &SVECLIST)
    GIVETURNS();
}

void Y_IOYIELD() {
  Y_IOSIGNAL();
  Y_IOWAIT();
}

Y_SVEC *Y_SVECADD(Y_SVECFN func, Y_ARG arg) {
  auto *vector = static_cast<Y_SVEC *>(Y_ALLOC(sizeof(Y_SVEC)));
  if (!vector)
    return nullptr;
  vector->FUNC = func;
  vector->ARG = arg;
  vector->ARMED = 0;
  Y_ENQUE(NODEOF(vector), &SVECLIST);
  return vector;
}

void Y_SVECREM(Y_SVEC *vector) {
  if (!vector)
    return;
  vector->FUNC = nullptr;
  Y_DEQUE(NODEOF(vector));
  Y_FREE(vector);
}

void Y_SVECCALL(Y_SVEC *vector, INT value) { vector->ARMED = value; }
