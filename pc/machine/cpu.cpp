// The processor: flags word, interrupt vector table, software interrupts and
// the hardware interrupts: the timer's (IRQ 0, vector 08h) and those that
// tests raise to run during busy-wait turns.
#include "machine/machine.h"

#include <deque>

UWORD PC_FLAGS = PC_IF;
volatile std::sig_atomic_t PC_IRQDUE;
PC_ISR PC_VECTORS[256];

namespace {

constexpr UBYTE TIMERVECTOR = 0x08;

// The timer's interrupt is due: set by the host timer's signal handler.
volatile std::sig_atomic_t TIMERDUE;

struct PENDINGIRQ {
  std::function<void()> ISR;
  unsigned TURNSLEFT;
};

std::deque<PENDINGIRQ> PENDING;

// Raised interrupts run in the order they were raised, each once its turns
// are counted down.
bool RAISEDDUE() { return !PENDING.empty() && PENDING.front().TURNSLEFT == 0; }

// The timer's flag is looked at after the store, so that a signal that came
// meanwhile is not lost.
void NOTEDUE() {
  PC_IRQDUE = RAISEDDUE();
  if (TIMERDUE)
    PC_IRQDUE = 1;
}

// The timer's interrupt runs its vector, as the PC's IRQ 0 does, with a
// register block of its own.
void TIMERINTERRUPT() {
  if (PC_ISR isr = PC_VECTORS[TIMERVECTOR]) {
    Y_REGS regs{};
    PC_FRAME frame{regs, PC_FLAGS};
    isr(&frame);
  }
}

void RAISEDINTERRUPT() {
  auto isr = std::move(PENDING.front().ISR);
  PENDING.pop_front();
  NOTEDUE();
  isr();
}

} // namespace

// Runs the interrupts that are due, the timer's first, each with interrupts
// disabled as the processor enters an interrupt routine.
void PC_RUNDUE() {
  while ((PC_FLAGS & PC_IF) && PC_IRQDUE) {
    UWORD saved = PC_FLAGS;
    PC_FLAGS &= ~PC_IF;
    if (TIMERDUE) {
      TIMERDUE = 0;
      NOTEDUE();
      TIMERINTERRUPT();
    } else if (RAISEDDUE()) {
      RAISEDINTERRUPT();
    } else {
      NOTEDUE();
    }
    PC_FLAGS = saved;
  }
}

void PC_RESETCPU() {
  PC_FLAGS = PC_IF;
  for (auto &v : PC_VECTORS)
    v = nullptr;
  PENDING.clear();
  TIMERDUE = 0;
  PC_IRQDUE = 0;
}

PC_ISR PC_GETVECT(UBYTE number) { return PC_VECTORS[number]; }
void PC_SETVECT(UBYTE number, PC_ISR isr) { PC_VECTORS[number] = isr; }

void PC_TIMERIRQ() {
  TIMERDUE = 1;
  PC_IRQDUE = 1;
}

void PC_PAUSE() {
  TIMER_POLL();
  if (!(PC_FLAGS & PC_IF))
    return;
  for (auto &irq : PENDING)
    if (irq.TURNSLEFT > 0)
      --irq.TURNSLEFT;
  NOTEDUE();
  PC_RUNDUE();
}

void PC_RAISE(std::function<void()> isr, unsigned after) {
  PENDING.push_back({std::move(isr), after});
  NOTEDUE();
}
