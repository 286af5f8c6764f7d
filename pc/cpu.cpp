// The processor: flags word, interrupt vector table, software interrupts and
// simulated hardware interrupts that run during busy-wait turns.
#include "pc_host.h"
#include "pc_internal.h"

#include <deque>

namespace {

struct PendingIrq {
  std::function<void()> ISR;
  unsigned TURNSLEFT;
};

UWORD FLAGS = PC_IF;
PC_ISR VECTORS[256];
std::deque<PendingIrq> PENDING;

// Runs the interrupts that are due, each with interrupts disabled as the
// processor enters an interrupt routine.
void DISPATCHPENDING() {
  while ((FLAGS & PC_IF) && !PENDING.empty() &&
         PENDING.front().TURNSLEFT == 0) {
    auto isr = std::move(PENDING.front().ISR);
    PENDING.pop_front();
    UWORD saved = FLAGS;
    FLAGS &= ~PC_IF;
    isr();
    FLAGS = saved;
  }
}

} // namespace

void PC_RESETCPU() {
  FLAGS = PC_IF;
  for (auto &v : VECTORS)
    v = nullptr;
  PENDING.clear();
}

PC_ISR PC_GETVECT(UBYTE number) { return VECTORS[number]; }
void PC_SETVECT(UBYTE number, PC_ISR isr) { VECTORS[number] = isr; }

UWORD PC_INT(UBYTE number, Y_REGS *regs) {
  MIRROR_POLL();
  PC_FRAME frame{*regs, FLAGS};
  if (PC_ISR isr = VECTORS[number]) {
    UWORD saved = FLAGS;
    FLAGS &= ~PC_IF;
    isr(&frame);
    FLAGS = saved;
  }
  *regs = frame.REGS;
  return static_cast<UWORD>((frame.FLAGS & ~PC_IF) | (FLAGS & PC_IF));
}

UWORD PC_PUSHF() { return FLAGS; }
void PC_POPF(UWORD flags) {
  FLAGS = flags;
  DISPATCHPENDING();
}
void PC_CLI() { FLAGS &= ~PC_IF; }
void PC_STI() {
  FLAGS |= PC_IF;
  DISPATCHPENDING();
}

void PC_PAUSE() {
  MIRROR_POLL();
  if (!(FLAGS & PC_IF))
    return;
  for (auto &irq : PENDING)
    if (irq.TURNSLEFT > 0)
      --irq.TURNSLEFT;
  DISPATCHPENDING();
}

void PC_RAISE(std::function<void()> isr, unsigned after) {
  PENDING.push_back({std::move(isr), after});
}
