// Software interrupts with the registers of a register block: Y_INT86 keeps
// the program's own segment registers, Y_INT86S passes ES and DS as well.
// The interrupt works on the output block itself, which saves copying the
// registers twice over.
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

// The output block holds the program's segment registers during the
// interrupt; its own ES and DS are put back after it.
UINT Y_INT86(INT number, const Y_REGS *in, Y_REGS *out) {
  Y_ARG es = out->ES, ds = out->DS;
  if (out != in)
    COPYGENERAL(*out, *in);
  out->ES = out->DS = PC_DS();
  UINT flags = PC_INT(static_cast<UBYTE>(number), out);
  out->ES = es;
  out->DS = ds;
  return flags;
}

UINT Y_INT86S(INT number, const Y_REGS *in, Y_REGS *out) {
  if (out != in)
    *out = *in;
  return PC_INT(static_cast<UBYTE>(number), out);
}
