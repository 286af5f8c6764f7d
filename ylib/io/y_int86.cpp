// Software interrupts with the registers of a register block: Y_INT86 keeps
// the program's own segment registers, Y_INT86S passes ES and DS as well.
#include "io/y_io.h"

namespace {

void COPYGENERAL(Y_REGS &to, const Y_REGS &from) {
  to.AX = from.AX;
  to.BX = from.BX;
  to.CX = from.CX;
  to.DX = from.DX;
  to.SI = from.SI;
  to.DI = from.DI;
}

} // namespace

UINT Y_INT86(INT number, const Y_REGS *in, Y_REGS *out) {
  Y_REGS cpu{};
  COPYGENERAL(cpu, *in);
  cpu.ES = cpu.DS = PC_DS();
  UINT flags = PC_INT(static_cast<UBYTE>(number), &cpu);
  COPYGENERAL(*out, cpu);
  return flags;
}

UINT Y_INT86S(INT number, const Y_REGS *in, Y_REGS *out) {
  Y_REGS cpu = *in;
  UINT flags = PC_INT(static_cast<UBYTE>(number), &cpu);
  *out = cpu;
  return flags;
}
