// The start of a run and the process around it: the loader (loader.cpp),
// the settings (settings.cpp) and the process-wide hooks (hooks.cpp); the
// host's words as the program's (hostargs.cpp) have a header of their own,
// hostargs.h. The host program and the tests enter the stand-in here.
#pragma once

#include "host/host.h"
#include "ytypes.h"

#include <functional>
#include <string>
#include <vector>

// ---- The loader (loader.cpp) -----------------------------------------------
// The program's entry, entered with ES = the program prefix segment.
typedef void (*PC_ENTRY)(UWORD es);

// Builds the machine from the settings and the host's arguments and
// environment, loads the program and enters it at `entry`. Does not
// return: the program ends through DOS, which ends the host process (an
// entry that returns ends as INT 20h at the prefix's start does, with exit
// code 0).
[[noreturn]] void PC_RUN(int argc, char **argv, PC_ENTRY entry);

// ---- Settings: environment variables YPC_* (settings.cpp) ------------------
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

// Makes DOS report version major.minor from here on, as if YPC_DOS had set
// it: a test's way to versions under which the library does not start.
void PC_SETDOSVERSION(UBYTE major, UBYTE minor);

// ---- Process hooks (hooks.cpp) ---------------------------------------------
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

// Called right before the host process ends, with the DOS exit code.
void PC_ONTERMINATE(std::function<void(int)> hook);
