// Software interrupts with the registers of a register block: Y_INT86 keeps
// the program's own segment registers, Y_INT86S passes ES and DS as well.
#include "io/y_io.h"

namespace {

void LOADGENERAL(Y_REGS &cpu, const Y_REGS &in) {
  cpu.AX = in.AX;
  cpu.BX = in.BX;
  cpu.CX = in.CX;
  cpu.DX = in.DX;
  cpu.SI = in.SI;
  cpu.DI = in.DI;
}

void STOREGENERAL(Y_REGS &out, const Y_REGS &cpu) {
  out.AX = cpu.AX;
  out.BX = cpu.BX;
  out.CX = cpu.CX;
  out.DX = cpu.DX;
  out.SI = cpu.SI;
  out.DI = cpu.DI;
}

} // namespace

UINT Y_INT86(INT number, const Y_REGS *in, Y_REGS *out) {
  Y_REGS cpu{};
  LOADGENERAL(cpu, *in);
  cpu.ES = cpu.DS = PC_DS();
  UINT flags = PC_INT(static_cast<UBYTE>(number), &cpu);
  STOREGENERAL(*out, cpu);
  return flags;
}

UINT Y_INT86S(INT number, const Y_REGS *in, Y_REGS *out) {
  Y_REGS cpu = *in;
  UINT flags = PC_INT(static_cast<UBYTE>(number), &cpu);
  *out = cpu;
  return flags;
}
