// The machine: real-mode memory (memory.cpp), the processor (cpu.cpp), the
// timer (timer.cpp), the display adapter (video.cpp) and the decoder of the
// I/O ports (ports.cpp). Not seen by the library.
#pragma once

#include "pc.h"
#include "ydos.h"

#include <cstddef>
#include <functional>

// ---- Real-mode memory map (memory.cpp) -----------------------------------
constexpr UWORD PC_BDASEG = BDA_SEGMENT; // BIOS data area
constexpr UWORD PC_ENVSEG = 0x0800;      // environment block (32 KB at most)
constexpr UWORD PC_PSPSEG = 0x1000;      // program segment prefix
constexpr UWORD PC_DATASEG = 0x1010;     // the program's data segment (64 KB)
constexpr UWORD PC_CGASEG = VIDEOSEG_COLOUR; // colour text video memory
constexpr UWORD PC_MDASEG = VIDEOSEG_MONO;   // monochrome text video memory
constexpr std::size_t PC_ENVSIZE = 0x8000;

// Clears every real-mode area to its power-on contents.
void PC_RESETMEMORY();

// ---- Processor (cpu.cpp) ---------------------------------------------------
PC_ISR PC_GETVECT(UBYTE number);
void PC_SETVECT(UBYTE number, PC_ISR isr);
void PC_RESETCPU();
// Marks the timer's interrupt (IRQ 0) due; safe in a signal handler. It runs
// vector 08h at the next turn that runs due interrupts.
void PC_TIMERIRQ();
// A simulated hardware interrupt: `isr` runs at the `after`-th busy-wait
// turn from now (or later) while interrupts are enabled.
void PC_RAISE(std::function<void()> isr, unsigned after = 0);

// The halves of a register.
inline UBYTE PC_LO(Y_ARG r) { return static_cast<UBYTE>(r); }
inline UBYTE PC_HI(Y_ARG r) { return static_cast<UBYTE>(r >> 8); }
inline void PC_SETLO(Y_ARG &r, UBYTE v) { r = (r & 0xFF00u) | v; }

// ---- The timer (timer.cpp) -------------------------------------------------
// A host interval timer on the monotonic clock stands for the PC's timer:
// its signal (a real-time one, so that SIGALRM stays the program's) marks
// the timer's interrupt due. TIMER_ARM makes it come once, `ns` from now;
// host calls that the signal interrupts are restarted. In a web page, which
// has no signals, the timer is a deadline that TIMER_POLL compares with the
// clock (page/clock.cpp): the stand-in polls it at every DOS call and
// busy-wait turn (where the signal marks the interrupt itself, TIMER_POLL
// does nothing).
void TIMER_ARM(long ns);
void TIMER_POLL();
// Whether TIMER_POLL is the web page's, which every DOS call must reach.
#ifdef __EMSCRIPTEN__
constexpr bool TIMER_POLLEDBYCALLS = true;
#else
constexpr bool TIMER_POLLEDBYCALLS = false;
#endif

// ---- Display adapter (video.cpp) -------------------------------------------
// Screen geometry of the text modes: 80 by 25 cells of character and
// attribute in page 0 of the adapter's memory.
constexpr int PC_COLUMNS = 80;
constexpr int PC_ROWS = 25;
constexpr std::size_t PC_PAGEBYTES = PC_COLUMNS * PC_ROWS * 2;

// The adapter's mode control port, as an offset from its CRT controller's
// index port, and the 6845's cursor location registers.
constexpr UWORD VIDEO_MODECONTROL = 4; // mode control register (write only)
constexpr UBYTE VIDEO_CURSORHIGH = 14; // cursor location, high byte
constexpr UBYTE VIDEO_CURSORLOW = 15;  // cursor location, low byte

// The adapter: its text memory, CRT controller, mode control and status
// ports.
void VIDEO_INSTALL(bool mono);
bool VIDEO_MONO();
UBYTE *VIDEO_PAGE();
UWORD VIDEO_CRTCPORT(); // index port: 3D4h colour, 3B4h monochrome
UWORD VIDEO_CURSOR();   // cursor location of the CRT controller
bool VIDEO_BLINK();     // attribute bit 7 blinks (else: bright background)
// The adapter's ports that are decoded out of line: whether `port` is one
// of them, a read and a write.
bool VIDEO_ISPORT(UWORD port);
UBYTE VIDEO_PORTIN(UWORD port);
void VIDEO_PORTOUT(UWORD port, UBYTE value);

// ---- I/O ports (ports.cpp) -------------------------------------------------
constexpr UBYTE PC_OPENBUS = 0xFF; // what a read of no device returns
// The timer's channel 2 and the speaker port back at power-on.
void PC_RESETPORTS();
