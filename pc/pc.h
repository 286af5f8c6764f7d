/// \file
/// The platform interface: the only way the library reaches the machine.
/// It stands for what a real-mode DOS program sees of the PC: software
/// interrupts, the processor's flags word, the program prefix and the other
/// real-mode memory areas, and the I/O ports.
#pragma once

#include "ytypes.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

/// Register block of a software interrupt. Each register is an argument
/// word: a number is its 16-bit value; where DOS takes or returns a
/// segment:offset address of the program's own data, the offset register
/// carries the host pointer (a flat model) and the segment is not used.
struct Y_REGS {
  Y_ARG AX; ///< accumulator: the function in AH, a result
  Y_ARG BX; ///< base: a handle, a count
  Y_ARG CX; ///< count
  Y_ARG DX; ///< data: an offset, a pointer
  Y_ARG SI; ///< source index
  Y_ARG DI; ///< destination index
  Y_ARG ES; ///< extra segment
  Y_ARG DS; ///< data segment
};

/// Bits of the flags word.
constexpr UWORD PC_CF = 0x0001; ///< carry: DOS sets it on failure
constexpr UWORD PC_ZF = 0x0040; ///< zero: function 06h's "no character"
constexpr UWORD PC_IF = 0x0200; ///< interrupt enable

/// An interrupt service routine: reads and writes the registers and the
/// flags word as the interrupted code left them. The registers are the
/// caller's own block, so that nothing is copied in or out.
struct PC_FRAME {
  Y_REGS &REGS; ///< the interrupted code's registers
  UWORD FLAGS;  ///< its flags word, which the routine may change
};
/// A routine of the interrupt vector table.
typedef void (*PC_ISR)(PC_FRAME *frame);

/// One turn of a busy-wait loop: pending hardware interrupts run here while
/// interrupts are enabled.
void PC_PAUSE();

/// The program's data segment register, as a segment number.
UWORD PC_DS();

/// Host address of real-mode memory at seg:off, or null when the area is not
/// mapped (or `size` bytes from there would leave it).
void *PC_REALPTR(UWORD seg, UWORD off, std::size_t size = 1);

// Software interrupts (PC_INT), the flags word (PC_PUSHF, PC_POPF, PC_CLI,
// PC_STI) and the I/O ports (PC_INB, PC_OUTB) are among the hooks in line
// below.

// ==== Hooks in line ========================================================
// What the library does in its innermost loops (every DOS call, a read in
// the block of the last one served without DOS's dispatch, the flags
// word around every glyph and every request, the status register polled
// around every glyph, the four writes to the CRT controller that place the
// cursor) is made here in line, as cheap as the processor's own
// instructions. The state below is the stand-in's: the library reads and
// writes it only through these hooks and never touches it otherwise.
// Everything else runs out of line.

/// The processor's flags word. Only hardware interrupts that came due run
/// out of line, when interrupts are enabled again.
/// The processor's flags word (PC_CF, PC_ZF, PC_IF).
extern UWORD PC_FLAGS;
/// Not 0 while a hardware interrupt is waiting to run. The timer's signal
/// handler sets it, hence its type.
extern volatile std::sig_atomic_t PC_IRQDUE;
void PC_RUNDUE(); ///< runs the waiting interrupts if interrupts are enabled

/// The flags word, as PUSHF gives it.
inline UWORD PC_PUSHF() { return PC_FLAGS; }
/// Sets the flags word, as POPF does; waiting interrupts run when it enables
/// them.
inline void PC_POPF(UWORD flags) {
  PC_FLAGS = flags;
  if (PC_IRQDUE)
    PC_RUNDUE();
}
/// Disables interrupts.
inline void PC_CLI() { PC_FLAGS &= static_cast<UWORD>(~PC_IF); }
/// PC_STI in two halves, for loops that must make no call while nothing is
/// due: PC_SETIF sets the flag and tells whether interrupts are waiting,
/// which the caller then runs (PC_STI or PC_RUNDUE) before it goes on.
inline bool PC_SETIF() {
  PC_FLAGS |= PC_IF;
  return PC_IRQDUE != 0;
}
/// Enables interrupts and runs those that are waiting.
inline void PC_STI() {
  if (PC_SETIF())
    PC_RUNDUE();
}

/// The interrupt vector table, through which every DOS call of the library
/// is made.
extern PC_ISR PC_VECTORS[256];

/// Copies the `count` bytes of a read from DOS's buffers to the program's
/// (the two never overlap), touching nothing before `to` or from
/// `to + count` on. A record's length changes from one read to the next, so
/// the lengths that records have take paths that do not branch on the
/// length within them: 8 to 32 bytes go as four 8-byte pieces at
/// min(8k, count - 8), 4 to 7 as two 4-byte ones at 0 and count - 4; the
/// pieces cover the bytes and overlap where there are fewer.
inline void DOS_COPYREAD(UBYTE *to, const UBYTE *from, UWORD count) {
  const std::size_t n = count;
  auto pieces = [&](auto word, std::size_t times) {
    const std::size_t last = n - sizeof word;
    for (std::size_t k = 0; k < times; ++k) {
      std::size_t at = std::min(k * sizeof word, last);
      std::memcpy(&word, from + at, sizeof word);
      std::memcpy(to + at, &word, sizeof word);
    }
  };
  if (n - 8 <= 32 - 8) // wraps for n below 8
    pieces(std::uint64_t{}, 4);
  else if (n - 4 <= 7 - 4)
    pieces(std::uint32_t{}, 2);
  else
    std::memcpy(to, from, n);
}

/// The block of DOS's last read of a host file, while no other DOS call has
/// been made since: a read of the same handle that lies wholly in it is
/// served by PC_INT in line, as DOS's function 3Fh would serve it, as many
/// times as the window has reads left; the next goes to DOS, which opens
/// the window again.
struct PC_READWINDOW {
  PC_ISR DOS = nullptr;         ///< the INT 21h routine that set it; null: none
  Y_ARG HANDLE = 0;             ///< BX of that read
  ULONG *POS = nullptr;         ///< the open file's pointer
  unsigned long long BASE = 0;  ///< file offset of BYTES[0]
  std::size_t VALID = 0;        ///< bytes of the block that the file holds
  const UBYTE *BYTES = nullptr; ///< the block
  unsigned LEFT = 0;            ///< reads it may still serve in line
};
/// The window of DOS's last read.
extern PC_READWINDOW PC_LASTREAD;

/// Serves function 3Fh in line when the read lies in PC_LASTREAD, INT 21h
/// still leads to the routine that set it and the window has reads left;
/// false leaves it to the full path.
inline bool PC_READINLINE(Y_REGS *regs, UWORD *flags) {
  PC_READWINDOW &w = PC_LASTREAD;
  if (static_cast<UBYTE>(regs->AX >> 8) != 0x3F || regs->BX != w.HANDLE ||
      !w.DOS || PC_VECTORS[0x21] != w.DOS || *w.POS < w.BASE || w.LEFT == 0)
    return false;
  const UWORD count = static_cast<UWORD>(regs->CX);
  const unsigned long long offset = *w.POS - w.BASE;
  if (offset + count > w.VALID)
    return false;
  --w.LEFT;
  *w.POS += count;
  regs->AX = count;
  *flags = static_cast<UWORD>(PC_FLAGS & ~PC_CF);
  DOS_COPYREAD(Y_ARGPTR<UBYTE>(regs->DX), w.BYTES + offset, count);
  return true;
}

/// Performs software interrupt `number` through the vector table; returns
/// the flags word the routine left. The interrupt flag of the caller is kept.
inline UWORD PC_INT(UBYTE number, Y_REGS *regs) {
  if (UWORD flags = 0; number == 0x21 && PC_READINLINE(regs, &flags))
    return flags;
  PC_FRAME frame{*regs, PC_FLAGS};
  if (PC_ISR isr = PC_VECTORS[number]) {
    UWORD saved = PC_FLAGS;
    PC_FLAGS &= static_cast<UWORD>(~PC_IF);
    isr(&frame);
    PC_FLAGS = saved;
  }
  return static_cast<UWORD>((frame.FLAGS & ~PC_IF) | (PC_FLAGS & PC_IF));
}

/// The display adapter's status register, whose reads are answered in line.
struct PC_POLLEDREG {
  UWORD PORT;  ///< the register's port
  UBYTE VALUE; ///< its contents as last read
  UBYTE FLIP;  ///< the bits that change between two reads
};
/// The status register of the display adapter in use.
extern PC_POLLEDREG PC_STATUSREG;
/// Whether reads of `port` are answered in line. PC_INPOLLED is then the
/// same as PC_INB(port) and makes no call, so that a loop of such reads can
/// keep the register in a processor register.
inline bool PC_POLLED(UWORD port) { return port == PC_STATUSREG.PORT; }
/// Reads the register that PC_POLLED answered for.
inline UBYTE PC_INPOLLED() {
  PC_STATUSREG.VALUE ^= PC_STATUSREG.FLIP;
  return PC_STATUSREG.VALUE;
}

/// The CRT controller's index and data ports, which take their bytes in line.
constexpr UBYTE PC_CRTCREGISTERS = 18; ///< the 6845's registers 0 to 17
/// The CRT controller's ports and registers.
struct PC_CRTCPORTS {
  UWORD PORT;  ///< the index port; the data port is the next one
  UBYTE INDEX; ///< the register selected
  UBYTE REGISTERS[PC_CRTCREGISTERS]; ///< the registers' contents
};
/// The CRT controller of the display adapter in use.
extern PC_CRTCPORTS PC_CRTC;

/// Reads a port decoded out of line.
UBYTE PC_PORTIN(UWORD port);
/// Writes a port decoded out of line.
void PC_PORTOUT(UWORD port, UBYTE value);

/// Reads a byte from an I/O port (IN).
inline UBYTE PC_INB(UWORD port) {
  return PC_POLLED(port) ? PC_INPOLLED() : PC_PORTIN(port);
}
/// Writes a byte to an I/O port (OUT).
inline void PC_OUTB(UWORD port, UBYTE value) {
  if (port == PC_CRTC.PORT)
    PC_CRTC.INDEX = value & 0x1F;
  else if (port == PC_CRTC.PORT + 1u) {
    if (PC_CRTC.INDEX < PC_CRTCREGISTERS)
      PC_CRTC.REGISTERS[PC_CRTC.INDEX] = value;
  } else
    PC_PORTOUT(port, value);
}
// ==== End of the hooks in line =============================================
