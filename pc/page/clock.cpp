// The PC's timer in a web page, which has neither signals nor host timers:
// a deadline on the monotonic clock that the stand-in polls at every DOS
// call and busy-wait turn; once it has passed, the timer's interrupt is due.
// A page reads the clock through its script, which costs more than a DOS
// call, so a poll reads it only once in POLLSPERREAD: well under a
// millisecond apart while the program calls DOS at its usual rate.
#include "machine/machine.h"

#include <chrono>

namespace {

using CLOCK = std::chrono::steady_clock;
constexpr int POLLSPERREAD = 64;

CLOCK::time_point DEADLINE = CLOCK::time_point::max();
int POLLSLEFT;

} // namespace

void TIMER_ARM(long ns) {
  DEADLINE = CLOCK::now() + std::chrono::nanoseconds(ns);
}

void TIMER_POLL() {
  if (--POLLSLEFT > 0)
    return;
  POLLSLEFT = POLLSPERREAD;
  if (CLOCK::now() < DEADLINE)
    return;
  DEADLINE = CLOCK::time_point::max();
  PC_TIMERIRQ();
}
