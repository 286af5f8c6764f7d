// Interfaces between the modules of the stand-in. Not seen by the library.
#pragma once

#include "host.h"
#include "pc.h"

#include <cstddef>
#include <string>
#include <vector>

// ---- Real-mode memory map --------------------------------------------
constexpr UWORD PC_BDASEG = 0x0040;  // BIOS data area
constexpr UWORD PC_ENVSEG = 0x0800;  // environment block (32 KB at most)
constexpr UWORD PC_PSPSEG = 0x1000;  // program segment prefix
constexpr UWORD PC_DATASEG = 0x1010; // the program's data segment (64 KB)
constexpr UWORD PC_CGASEG = 0xB800;  // colour text video memory
constexpr UWORD PC_MDASEG = 0xB000;  // monochrome text video memory
constexpr std::size_t PC_ENVSIZE = 0x8000;

// Program segment prefix offsets.
constexpr UWORD PSP_MEMTOP = 0x02;  // segment just past the program's memory
constexpr UWORD PSP_ENVSEG = 0x2C;  // environment segment
constexpr UWORD PSP_TAILLEN = 0x80; // command tail length
constexpr UWORD PSP_TAIL = 0x81;    // command tail text, ended by CR

// Clears every real-mode area to its power-on contents.
void PC_RESETMEMORY();

// ---- Processor ---------------------------------------------------------
PC_ISR PC_GETVECT(UBYTE number);
void PC_SETVECT(UBYTE number, PC_ISR isr);
void PC_RESETCPU();
// Marks the timer's interrupt (IRQ 0) due; safe in a signal handler. It runs
// vector 08h at the next turn that runs due interrupts.
void PC_TIMERIRQ();

// ---- The timer ---------------------------------------------------------
// A host interval timer on the monotonic clock stands for the PC's timer:
// its signal (a real-time one, so that SIGALRM stays the program's) marks
// the timer's interrupt due. TIMER_ARM makes it come once, `ns` from now;
// host calls that the signal interrupts are restarted. In a web page, which
// has no signals, the timer is a deadline that TIMER_POLL compares with the
// clock: the stand-in polls it at every DOS call and busy-wait turn (where
// the signal marks the interrupt itself, TIMER_POLL does nothing).
void TIMER_ARM(long ns);
void TIMER_POLL();

// ---- Settings (environment variables YPC_*) ----------------------------
struct PC_SETTINGS {
  UBYTE DOSMAJOR = 5; // the version that function 30h reports
  UBYTE DOSMINOR = 0;
  unsigned long MEMORY = 0x10000; // bytes DOS gives from the data segment on
  std::string DRIVES[26];  // host roots of A: to Z:, empty where no drive is
  std::string LABELS[26];  // volume labels (code page 850), empty for none
  UBYTE FLOPPY = 0;        // a diskette drive known as A: (1) or B: (2), or 0
  bool DRIVEMAP = true;    // function 440Eh is supported
  bool MONOCHROME = false; // the BIOS reports a monochrome adapter
  std::string SCREENDUMP;  // host file that receives the screen's text at exit
  std::vector<PC_FAULT> FAULTS; // armed when the program is entered
};
const PC_SETTINGS &PC_CONFIG();
// Reads the settings from the host environment; false with a message in
// `error` when a setting is malformed.
bool PC_LOADSETTINGS(std::string &error);
// The text of setting YPC_<name>, or null.
const char *PC_SETTING(const char *name);
// The items of a setting's "item;item" text (null: none), empty ones kept.
std::vector<std::string> PC_SETTINGITEMS(const char *text);

// ---- DOS -----------------------------------------------------------------
typedef void (*DOS_FUNCTION)(PC_FRAME *frame);
void DOS_INSTALL(); // puts the INT 21h handler in place
void DOS_OK(PC_FRAME *f);
void DOS_FAIL(PC_FRAME *f, UWORD dosError);
// DOS_OK when `dosError` is 0, else DOS_FAIL.
void DOS_REPLY(PC_FRAME *f, UWORD dosError);
inline UBYTE PC_LO(Y_ARG r) { return static_cast<UBYTE>(r); }
inline UBYTE PC_HI(Y_ARG r) { return static_cast<UBYTE>(r >> 8); }
inline void PC_SETLO(Y_ARG &r, UBYTE v) { r = (r & 0xFF00u) | v; }

// Writes bytes to DOS standard output as the console does (used by 09h).
void DOS_STDOUT(const void *bytes, std::size_t n);

// Hooks called before any bytes are written to host descriptor 1 or 2, so
// that a terminal mirror can bring the screen up to date first.
void PC_BEFOREOUTPUT(void (*hook)());
// Runs those hooks; the stand-in calls it before its own writes there.
void PC_OUTPUTHOOKS();

// Ends the host process with the DOS exit code after the shutdown hooks
// (registered in order, run in reverse) have run.
typedef void (*PC_SHUTDOWN)();
void PC_ONSHUTDOWN(PC_SHUTDOWN hook);
[[noreturn]] void PC_TERMINATE(int code);

// ---- Display adapter, video BIOS and the terminal mirror ------------------
// Screen geometry of the text modes: 80 by 25 cells of character and
// attribute in page 0 of the adapter's memory.
constexpr int PC_COLUMNS = 80;
constexpr int PC_ROWS = 25;
constexpr std::size_t PC_PAGEBYTES = PC_COLUMNS * PC_ROWS * 2;

// The adapter (video.cpp): its text memory, CRT controller, mode control and
// status ports, and the timer's channel 2 with the speaker port.
void VIDEO_INSTALL(bool mono);
bool VIDEO_MONO();
UBYTE *VIDEO_PAGE();
UWORD VIDEO_CRTCPORT(); // index port: 3D4h colour, 3B4h monochrome
UWORD VIDEO_CURSOR();   // cursor location of the CRT controller
bool VIDEO_BLINK();     // attribute bit 7 blinks (else: bright background)

// The video BIOS (bios.cpp): INT 10h and 11h, the data area's video fields
// and the screen as the program finds it.
void BIOS_INSTALL();

// The terminal mirror (mirror.cpp) shows the screen on the user's terminal
// when standard output is one.
struct MIRROR_ORIGIN {
  UBYTE ROW, COLUMN; // where the terminal's cursor stands, on the 80x25 screen
};
// Cells of code 00h in attribute 07h stand for the terminal's own lines: the
// BIOS fills the rows above the cursor with them, and the mirror keeps the
// terminal's text in each until the program writes anything else there
// (00h in 00h included, which the PC shows as a blank).
constexpr UBYTE PC_KEPTCODE = 0x00;
constexpr UBYTE PC_KEPTATTR = 0x07;
// Finds the terminal and its cursor; row 0, column 0 when there is none.
MIRROR_ORIGIN MIRROR_OPEN();
// Takes the screen as the BIOS left it as what the terminal shows, and
// starts showing the program's changes.
void MIRROR_START();
void MIRROR_BELL();
// The timer's turn: draws what changed and sets the timer for the next.
void MIRROR_TICK();
// Keys typed while the mirror asked the terminal where its cursor stands
// that could not be put back into the terminal's input: the first `count`
// of them for a console read from host descriptor `fd` when that is the
// same terminal, their count returned; 0 when there are none.
UWORD MIRROR_TYPEAHEAD(int fd, UBYTE *out, UWORD count);
