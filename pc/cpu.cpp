// The processor: flags word, interrupt vector table (through which pc.h makes
// software interrupts) and simulated hardware interrupts that run during
// busy-wait turns.
#include "pc_host.h"
#include "pc_internal.h"

#include <deque>

UWORD PC_FLAGS = PC_IF;
bool PC_IRQDUE;
PC_ISR PC_VECTORS[256];

namespace {

struct PendingIrq {
  std::function<void()> ISR;
  unsigned TURNSLEFT;
};

std::deque<PendingIrq> PENDING;

// Interrupts run in the order they were raised, each once its turns are
// counted down.
void NOTEDUE() {
  PC_IRQDUE = !PENDING.empty() && PENDING.front().TURNSLEFT == 0;
}

} // namespace

// Runs the interrupts that are due, each with interrupts disabled as the
// processor enters an interrupt routine.
void PC_RUNDUE() {
  while ((PC_FLAGS & PC_IF) && PC_IRQDUE) {
    auto isr = std::move(PENDING.front().ISR);
    PENDING.pop_front();
    NOTEDUE();
    UWORD saved = PC_FLAGS;
    PC_FLAGS &= ~PC_IF;
    isr();
    PC_FLAGS = saved;
  }
}

void PC_RESETCPU() {
  PC_FLAGS = PC_IF;
  for (auto &v : PC_VECTORS)
    v = nullptr;
  PENDING.clear();
  NOTEDUE();
}

PC_ISR PC_GETVECT(UBYTE number) { return PC_VECTORS[number]; }
void PC_SETVECT(UBYTE number, PC_ISR isr) { PC_VECTORS[number] = isr; }

void PC_PAUSE() {
  MIRROR_POLL();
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
