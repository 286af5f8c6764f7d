// The DOS file system of the stand-in: drives over host directories, DOS
// names in code page 850, DOS paths resolved to host paths, and the INT 21h
// functions that work on drives, directories and files by name.
#pragma once

#include "dos_handles.h"
#include "pc_internal.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// ---- Names (dosnames.cpp) ------------------------------------------------

// Code page 850 from UTF-8; false when the text is not UTF-8 or holds a
// character that code page 850 lacks.
bool CP850_FROMUTF8(std::string_view utf8, std::string &cp850);
std::string CP850_TOUTF8(std::string_view cp850);

// DOS's upper case of a file-name character: ASCII letters to capitals,
// accented letters to plain capitals, as the library folds them.
UBYTE DOSNAME_FOLD(UBYTE c);

// A path component as DOS reads it: folded to upper case, the name cut to 8
// and the extension to 3 characters, a trailing dot dropped ("DATA." is
// DATA). False when it is no DOS name: an empty name, two dots, a blank, a
// control or a character DOS refuses; the wildcards "*" and "?" only where
// `wildcards` allows them.
bool DOSNAME_PARSE(std::string_view component, bool wildcards,
                   std::string &name);

enum class DOS_DEVICE { NONE, CON, NUL, PRN, AUX };
// The device that a DOS name names (CON, NUL, PRN, AUX, with any
// extension), or NONE.
DOS_DEVICE DOSNAME_DEVICE(std::string_view name);

// The DOS names of the entries of one host directory, one for each host
// name, in the same order. The host names are taken in byte order:
//  - a host name that is itself an 8.3 name once folded (in code page 850,
//    one dot at most, no empty part, no device name) has that DOS name,
//    unless a host name earlier in byte order already has it;
//  - every other host name gets an alias NAME~N.EXT: the name (leading dots
//    dropped) before its last dot, blanks and dots left out, every
//    character without a DOS form made "_", cut so that "~N" fits in 8; the
//    extension its first 3 such characters after the last dot; N is the
//    smallest number from 1 on that no 8.3 name of the directory and no
//    alias given before it holds (an empty name when none is left).
// So the names depend only on the set of host names in the directory, and
// opening and searching use the same ones.
std::vector<std::string>
DOSNAME_ASSIGN(const std::vector<std::string> &hostnames);

// A volume label from the host's text (UTF-8): folded, at most 11
// characters of those allowed in names and the blank, not starting with a
// blank; false when the text is none.
bool DOSNAME_LABEL(std::string_view utf8, std::string &label);

// ---- Drives and paths (dosfs.cpp) ---------------------------------------

constexpr int DOS_DRIVES = 26; // A: to Z:

// Attribute bits of a directory entry, as 3Ch, 5Bh and the search take them.
constexpr UBYTE DOS_ATTR_READONLY = 0x01;
constexpr UBYTE DOS_ATTR_HIDDEN = 0x02;
constexpr UBYTE DOS_ATTR_SYSTEM = 0x04;
constexpr UBYTE DOS_ATTR_VOLUME = 0x08;
constexpr UBYTE DOS_ATTR_DIRECTORY = 0x10;
constexpr UBYTE DOS_ATTR_ARCHIVE = 0x20;

// A host file is read-only to DOS when the host grants no one write.
inline bool DOSFS_READONLY(const struct stat &st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Reads the settings of the drives into `s`; false with a message in `error`
// when one is malformed:
//   YPC_DRIVES   "L=dir;L=dir": host directories of drives (letters in either
//                case); "L=" leaves a drive out. By default C: is the host's
//                current directory and Z: its root; C: cannot be left out.
//   YPC_FLOPPY   "A" or "B": drive A: of YPC_DRIVES is a diskette drive,
//                known at present by that letter, and B: its second letter.
//   YPC_LABELS   "L=label;L=label": volume labels (11 characters at most).
//   YPC_DRIVEMAP "on" (the default) or "off": function 440Eh not supported.
bool DOSFS_LOADSETTINGS(PC_SETTINGS &s, std::string &error);

// Builds the drive table from the settings; the current drive is C: and
// every drive's current directory its root.
void DOSFS_INSTALL();

// The host root of drive `drive` (0 = A), or null when there is none.
const std::string *DOSFS_DRIVEROOT(int drive);

// A drive for a host directory (a real path): one whose root it already is,
// else the first free letter from D: on, given that root; -1 when every
// letter is taken.
int DOSFS_MAPDRIVE(const std::string &hostdir);

// The drive that a drive code names as DL or BL do (0 the current drive,
// 1 = A), or -1 when there is no such drive.
int DOSFS_DRIVEOF(UBYTE code);

// A DOS path resolved against the drives and the host directories.
struct DOSFS_PATH {
  int DRIVE = 0;                 // 0 = A
  std::vector<std::string> DIRS; // DOS names of the directory, root first
  std::string HOSTDIR;           // host path of that directory
  std::string NAME;              // last component; empty: the directory
  std::string HOSTNAME;          // host name of NAME, empty when none
  DOS_DEVICE DEVICE = DOS_DEVICE::NONE;
};

// What the last component of a path is to be.
enum class DOSFS_LAST {
  FILE,      // an existing file or a device; no DOS name: error 2
  NEWFILE,   // a file to create or a device; no DOS name: error 3
  DIRECTORY, // a directory; no DOS name: error 3
  PATTERN,   // a search pattern: wildcards allowed, "." and ".." kept as
             // names to match; no DOS name: error 2
};

// Resolves a DOS path as DOS reads it: an optional drive, "\" or "/" as
// separators, relative to the drive's current directory unless it starts
// with a separator, at most 127 characters. Every directory on the way must
// exist; "." stays, ".." goes up and fails at a root. The last component
// goes to NAME, and to HOSTNAME when it exists (or DEVICE for a file that
// is a device); when it is empty (a trailing backslash, a bare drive), "."
// or "..", the path names the directory and NAME is empty. Returns 0 or a
// DOS error: 3 path not found, 15 invalid drive, or as `last` says.
UWORD DOSFS_RESOLVE(const TEXT *text, DOSFS_LAST last, DOSFS_PATH &path);

// One entry of a host directory under its DOS name.
struct DOSFS_ENTRY {
  std::string DOSNAME;
  std::string HOSTNAME;
};
// The entries of a host directory in byte order of their host names (which
// is the order of a directory search); 0 or a DOS error.
UWORD DOSFS_LIST(int drive, const std::string &hostdir,
                 std::vector<DOSFS_ENTRY> &list);

// Performs a host operation on a drive's directories or disk as DOS does (a
// critical error is put to the INT 24h handler, which may not answer ignore
// outside the data area); 0 or the DOS error.
template <class Op> UWORD DOSFS_HOSTDO(int drive, bool writing, Op &&op) {
  return DOS_PERFORM(
             {0, static_cast<UBYTE>(drive), writing, DOS_AREA_DIRECTORY}, op)
      .ERROR;
}

// Host stat of a path on a drive, through DOSFS_HOSTDO.
UWORD DOSFS_STAT(int drive, const std::string &path, struct stat &st);

// The host path of an entry of a resolved path's directory.
std::string DOSFS_HOSTPATH(const DOSFS_PATH &path, const std::string &host);

// ---- INT 21h functions ----------------------------------------------------

void DOS_DISKRESET(PC_FRAME *f);    // 0Dh
void DOS_SELECTDRIVE(PC_FRAME *f);  // 0Eh
void DOS_CURRENTDRIVE(PC_FRAME *f); // 19h
void DOS_CHDIR(PC_FRAME *f);        // 3Bh
void DOS_CREATE(PC_FRAME *f);       // 3Ch
void DOS_OPEN(PC_FRAME *f);         // 3Dh
void DOS_GETCWD(PC_FRAME *f);       // 47h
void DOS_CREATENEW(PC_FRAME *f);    // 5Bh

// ---- Directory search and disks (dosdir.cpp) -----------------------------

// The disk transfer address back at the program prefix, no search known;
// function 44h given subfunctions 09h, 0Dh and 0Eh.
void DOSDIR_INSTALL();

void DOS_SETDTA(PC_FRAME *f);    // 1Ah
void DOS_GETDTA(PC_FRAME *f);    // 2Fh
void DOS_FREESPACE(PC_FRAME *f); // 36h
void DOS_FINDFIRST(PC_FRAME *f); // 4Eh
void DOS_FINDNEXT(PC_FRAME *f);  // 4Fh
