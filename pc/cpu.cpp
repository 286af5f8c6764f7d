// The processor: flags word, interrupt vector table, software interrupts and
// the hardware interrupts: the timer's (IRQ 0, vector 08h) and those that
// tests raise to run during busy-wait turns.
#include "pc_host.h"
#include "pc_internal.h"

#include <deque>

UWORD PC_FLAGS = PC_IF;
std::atomic<UBYTE> PC_IRQDUE;

namespace {

// The bits of PC_IRQDUE: the timer's interrupt, set by the host timer's
// signal handler, and the first of the raised ones.
constexpr UBYTE TIMERDUE = 0x01;
constexpr UBYTE RAISEDDUE = 0x02;
constexpr UBYTE TIMERVECTOR = 0x08;
static_assert(std::atomic<UBYTE>::is_always_lock_free,
              "a signal handler sets PC_IRQDUE");

PC_ISR VECTORS[256];

struct PENDINGIRQ {
  std::function<void()> ISR;
  unsigned TURNSLEFT;
};

std::deque<PENDINGIRQ> PENDING;

// Raised interrupts run in the order they were raised, each once its turns
// are counted down. Only this bit changes, so that a timer interrupt that
// comes due meanwhile is not lost.
void NOTEDUE() {
  if (!PENDING.empty() && PENDING.front().TURNSLEFT == 0)
    PC_IRQDUE.fetch_or(RAISEDDUE);
  else
    PC_IRQDUE.fetch_and(static_cast<UBYTE>(~RAISEDDUE));
}

// The timer's interrupt runs its vector, as the PC's IRQ 0 does, with a
// register block of its own.
void TIMERINTERRUPT() {
  if (PC_ISR isr = VECTORS[TIMERVECTOR]) {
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
  while ((PC_FLAGS & PC_IF) && PC_IRQDUE.load()) {
    UWORD saved = PC_FLAGS;
    PC_FLAGS &= ~PC_IF;
    if (PC_IRQDUE.fetch_and(static_cast<UBYTE>(~TIMERDUE)) & TIMERDUE)
      TIMERINTERRUPT();
    else
      RAISEDINTERRUPT();
    PC_FLAGS = saved;
  }
}

UWORD PC_INT(UBYTE number, Y_REGS *regs) {
  PC_FRAME frame{*regs, PC_FLAGS};
  if (PC_ISR isr = VECTORS[number]) {
    UWORD saved = PC_FLAGS;
    PC_FLAGS &= static_cast<UWORD>(~PC_IF);
    isr(&frame);
    PC_FLAGS = saved;
  }
  return static_cast<UWORD>((frame.FLAGS & ~PC_IF) | (PC_FLAGS & PC_IF));
}

void PC_RESETCPU() {
  PC_FLAGS = PC_IF;
  for (auto &v : VECTORS)
    v = nullptr;
  PENDING.clear();
  PC_IRQDUE = 0;
}

PC_ISR PC_GETVECT(UBYTE number) { return VECTORS[number]; }
void PC_SETVECT(UBYTE number, PC_ISR isr) { VECTORS[number] = isr; }

void PC_TIMERIRQ() { PC_IRQDUE.fetch_or(TIMERDUE); }

void PC_PAUSE() {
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
