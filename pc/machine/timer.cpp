// The PC's timer as the host keeps it: a host interval timer on the
// monotonic clock whose real-time signal marks the timer's interrupt due.
// The handler touches nothing but that flag; the interrupt itself runs where
// the processor runs due interrupts.
#include "machine/machine.h"

#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

timer_t TIMER;
bool CREATED;

void ONTICK(int) { PC_TIMERIRQ(); }

// The signal is caught with SA_RESTART, so that the host calls it
// interrupts go on; those that are never restarted (poll) retry EINTR.
bool CREATE() {
  struct sigaction action {};
  action.sa_handler = ONTICK;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGRTMIN;
  if (::sigaction(SIGRTMIN, &action, nullptr) != 0 ||
      ::timer_create(CLOCK_MONOTONIC, &event, &TIMER) != 0) {
    std::perror("terminal mirror: host timer");
    return false;
  }
  return CREATED = true;
}

} // namespace

void TIMER_POLL() {}

void TIMER_ARM(long ns) {
  if (!CREATED && !CREATE())
    return;
  itimerspec once{};
  once.it_value.tv_sec = ns / 1'000'000'000;
  once.it_value.tv_nsec = ns % 1'000'000'000;
  ::timer_settime(TIMER, 0, &once, nullptr);
}
