// The DOS file system of the stand-in: drives over host directories, DOS
// names in code page 850, DOS paths resolved to host paths, and the INT 21h
// functions that work on drives, directories and files by name.
#pragma once

#include "dos/dos.h"
#include "host/host.h"
#include "machine/machine.h"

#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// ---- Names (names.cpp) ---------------------------------------------------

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

// The device that a DOS name names (CON, NUL, PRN, AUX, with any
// extension), or NONE.
DOS_DEVICE DOSNAME_DEVICE(std::string_view name);

// The DOS names of the entries of one host directory, one for each host
// name, in the same order (an empty one for a host name that has none).
// Each host name may have these DOS names, best first:
//  - its own name folded, when that is an 8.3 name (in code page 850, one
//    dot at most, no empty part, no device name);
//  - the alias NAME~HHH.EXT: NAME the first 4 characters of the host name
//    (leading dots dropped) before its last dot, blanks and dots left out,
//    every character without a DOS form made "_"; EXT the first 3 such
//    characters after the last dot; HHH 3 base-36 digits of a hash of the
//    host name's bytes;
//  - two aliases N~HHHHHH.EXT, with the first character and 6 digits of two
//    other hashes.
// A host name has the first of them that no other host name of the
// directory may have. So a DOS name never passes from one host file to
// another while both exist: a name that two host names fold to, or that
// two may have as an alias, belongs to neither (both are reached by their
// aliases) and is added to `withheld` when given. The names depend only on
// the set of host names, and a host name's alias on its own name unless
// another takes one of its names.
std::vector<std::string>
DOSNAME_ASSIGN(const std::vector<std::string> &hostnames,
               std::vector<std::string> *withheld = nullptr);
// The same, given each host name's own name as a DOS name (DOSNAME_DIRECT).
std::vector<std::string>
DOSNAME_ASSIGN(const std::vector<std::string> &hostnames,
               const std::vector<std::string> &directs,
               std::vector<std::string> *withheld);

// The host name exactly as a DOS name, folded, when it is one (the first
// DOS name it may have above): representable in code page 850, a valid 8.3
// form with at most one dot and no empty part, and not a device name; else
// empty. Every alias holds "~", so a DOS name without one can belong only
// to the one host name whose own name it is, and is withheld when several
// have it as their own.
std::string DOSNAME_DIRECT(const std::string &host);

// A volume label from the host's text (UTF-8): folded, at most 11
// characters of those allowed in names and the blank, not starting with a
// blank; false when the text is none.
bool DOSNAME_LABEL(std::string_view utf8, std::string &label);

// ---- Drives and paths (dosfs.cpp) -----------------------------------------

constexpr int DOS_DRIVES = 26; // A: to Z:
constexpr int DOS_DRIVEC = 2;  // C:, the host's current directory
constexpr int DOS_DRIVEZ = 25; // Z:, the host's root

// A host file is read-only to DOS when the host grants no one write.
inline bool DOSFS_READONLY(const struct stat &st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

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
// with a separator, at most 127 characters. "." and ".." are folded by the
// path's text before anything is looked up ("." stays, ".." takes back the
// component before it and fails at a root); every directory that is left
// must exist. The last component goes to NAME, and to HOSTNAME when it
// exists (or DEVICE for a file that is a device); when it is empty (a
// trailing backslash, a bare drive), "." or "..", the path names the
// directory and NAME is empty. Returns 0 or a DOS error: 3 path not found,
// 15 invalid drive, or as `last` says.
UWORD DOSFS_RESOLVE(const TEXT *text, DOSFS_LAST last, DOSFS_PATH &path);

// One entry of a host directory under its DOS name.
struct DOSFS_ENTRY {
  std::string DOSNAME;
  std::string HOSTNAME;
};
// The entries of a host directory in byte order of their host names (which
// is the order of a directory search); 0 or a DOS error. The names come
// from a table of the directory that is kept while its identity and change
// time stay the same.
UWORD DOSFS_LIST(int drive, const std::string &hostdir,
                 std::vector<DOSFS_ENTRY> &list);

// The DOS name of host entry `host` of a host directory, as opening and the
// search know it; empty when there is no such entry or it has no DOS name.
// 0 or a DOS error.
UWORD DOSFS_DOSNAME(int drive, const std::string &hostdir,
                    const std::string &host, std::string &dosname);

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

// Told of every change that DOS makes to the entries of a host directory
// (an entry made, removed or renamed), so that what is known of its names
// can be brought up to date.
void DOSFS_CHANGED(const std::string &hostdir);

// Whether the directory `dirs` (DOS names, root first) is the current
// directory of `drive`.
bool DOSFS_ISCURRENTDIR(int drive, const std::vector<std::string> &dirs);

// Whether a current directory can hold the directory `dirs` (DOS names,
// root first): its path below the root has at most 63 characters, what
// 47h's 64 bytes hold. DOS makes and enters no directory beyond that.
bool DOSFS_DIRFITS(const std::vector<std::string> &dirs);

// ---- INT 21h functions on drives and directories (dosfs.cpp) --------------

void DOS_SELECTDRIVE(PC_FRAME *f);  // 0Eh
void DOS_CURRENTDRIVE(PC_FRAME *f); // 19h
void DOS_CHDIR(PC_FRAME *f);        // 3Bh
void DOS_GETCWD(PC_FRAME *f);       // 47h

// ---- Drive settings (drives.cpp) ------------------------------------------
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

// ---- Opening and creating files by name (open.cpp) ------------------------

void DOS_CREATE(PC_FRAME *f);    // 3Ch
void DOS_OPEN(PC_FRAME *f);      // 3Dh
void DOS_CREATENEW(PC_FRAME *f); // 5Bh

// ---- Directories and files by name (files.cpp) ----------------------------

void DOS_MKDIR(PC_FRAME *f);      // 39h: DS:DX = path
void DOS_RMDIR(PC_FRAME *f);      // 3Ah: DS:DX = path
void DOS_DELETE(PC_FRAME *f);     // 41h: DS:DX = path
void DOS_ATTRIBUTES(PC_FRAME *f); // 43h: AL = 00h get, 01h set CX; DS:DX
void DOS_RENAME(PC_FRAME *f);     // 56h: DS:DX = old path, ES:DI = new one
void DOS_FILETIME(PC_FRAME *f);   // 57h: AL = 00h get, 01h set; BX, CX, DX

// ---- Directory search and disks (search.cpp) ------------------------------

// A host time as a DOS time and date, in the host's local time, held to the
// years DOS can count (1980 to 2107).
void DOSFS_DOSTIME(time_t t, UWORD &time, UWORD &date);

// The attributes of a host entry as DOS would hold them: a directory, a
// file (with the archive bit that DOS sets on every file it writes) or, for
// anything else on the host, a system file; read-only when the host grants
// no write; hidden when its host name begins with a dot.
UBYTE DOSFS_ATTRIBUTES(const std::string &hostname, const struct stat &st);

// The disk transfer address back at the program prefix, no search known;
// function 44h given subfunctions 09h, 0Dh and 0Eh.
void DOSDIR_INSTALL();

void DOS_SETDTA(PC_FRAME *f);    // 1Ah
void DOS_GETDTA(PC_FRAME *f);    // 2Fh
void DOS_FREESPACE(PC_FRAME *f); // 36h
void DOS_FINDFIRST(PC_FRAME *f); // 4Eh
void DOS_FINDNEXT(PC_FRAME *f);  // 4Fh
