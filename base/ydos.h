// DOS's interface by its numbers, named once for the library that calls DOS
// and the stand-in that answers: the INT 21h function numbers and the
// subfunctions of 44h, the error codes, the find data, the program prefix
// and the BIOS data area fields, the access codes, the seek origins, the
// attribute bits and the device information word. Data only.
#pragma once

#include "ytypes.h"

#include <cstddef>

// ---- Interrupts -------------------------------------------------------------
enum : UBYTE {
  INT_VIDEO = 0x10,     // the video BIOS
  INT_EQUIPMENT = 0x11, // the BIOS's equipment list
  INT_DOS = 0x21,       // DOS's functions
  INT_CRITICAL = 0x24,  // DOS's critical-error handler
};

// INT 10h functions (AH) that the library calls.
enum BIOSVIDEO : UBYTE {
  BIOSVIDEO_SETCURSOR = 0x02,  // BH page, DH row, DL column
  BIOSVIDEO_READCURSOR = 0x03, // BH page; DH row, DL column, CX type
};

// ---- INT 21h functions (AH) -------------------------------------------------
enum DOSFN : UBYTE {
  DOSFN_ECHOINPUT = 0x01,     // character input with echo
  DOSFN_CHAROUT = 0x02,       // character output: DL
  DOSFN_DIRECTCONSOLE = 0x06, // direct console input and output
  DOSFN_RAWINPUT = 0x07,      // character input without echo, no ^C check
  DOSFN_KEYINPUT = 0x08,      // character input without echo
  DOSFN_DISPLAYSTRING = 0x09, // DS:DX = text ended by '$'
  DOSFN_LINEINPUT = 0x0A,     // buffered line input
  DOSFN_DISKRESET = 0x0D,     // every open file to its disk
  DOSFN_SELECTDRIVE = 0x0E,   // DL = drive (0 = A)
  DOSFN_CURRENTDRIVE = 0x19,  // AL = drive (0 = A)
  DOSFN_SETDTA = 0x1A,        // DS:DX = disk transfer address
  DOSFN_SETVECTOR = 0x25,     // AL = vector, DS:DX = routine
  DOSFN_GETDATE = 0x2A,
  DOSFN_GETTIME = 0x2C,
  DOSFN_GETDTA = 0x2F,      // ES:BX = disk transfer address
  DOSFN_VERSION = 0x30,     // AL = major, AH = minor
  DOSFN_GETVECTOR = 0x35,   // AL = vector; ES:BX = routine
  DOSFN_FREESPACE = 0x36,   // DL = drive (0 = current)
  DOSFN_MKDIR = 0x39,       // DS:DX = path
  DOSFN_RMDIR = 0x3A,       // DS:DX = path
  DOSFN_CHDIR = 0x3B,       // DS:DX = path
  DOSFN_CREATE = 0x3C,      // creates or empties a file: DS:DX, CX = attributes
  DOSFN_OPEN = 0x3D,        // DS:DX = path, AL = access and sharing
  DOSFN_CLOSE = 0x3E,       // BX = handle
  DOSFN_READ = 0x3F,        // BX, CX = count, DS:DX = buffer
  DOSFN_WRITE = 0x40,       // BX, CX = count, DS:DX = bytes
  DOSFN_DELETE = 0x41,      // DS:DX = path
  DOSFN_SEEK = 0x42,        // BX, AL = origin, CX:DX = offset
  DOSFN_ATTRIBUTES = 0x43,  // AL = 00h get, 01h set CX; DS:DX = path
  DOSFN_IOCTL = 0x44,       // AL = subfunction
  DOSFN_DUPHANDLE = 0x45,   // BX; AX = the new handle
  DOSFN_FORCEHANDLE = 0x46, // BX, CX = the handle to make
  DOSFN_GETCWD = 0x47,      // DL = drive (0 = current), DS:SI = 64 bytes
  DOSFN_RESIZE = 0x4A,      // ES = block, BX = paragraphs
  DOSFN_TERMINATE = 0x4C,   // AL = exit code
  DOSFN_FINDFIRST = 0x4E,   // DS:DX = pattern, CX = attributes
  DOSFN_FINDNEXT = 0x4F,
  DOSFN_RENAME = 0x56,     // DS:DX = old path, ES:DI = new one
  DOSFN_FILETIME = 0x57,   // AL = 00h get, 01h set; BX, CX, DX
  DOSFN_CREATENEW = 0x5B,  // DOS 3 on: creates only a new file
  DOSFN_SETHANDLES = 0x67, // BX = handle count
};

// Function 44h's subfunctions (AL).
enum DOSIOCTL : UBYTE {
  DOSIOCTL_GETINFO = 0x00,   // BX = handle; DX = device information
  DOSIOCTL_SETINFO = 0x01,   // BX = handle, DX = device information
  DOSIOCTL_REMOVABLE = 0x08, // BL = drive; AX = 0 removable, 1 fixed
  DOSIOCTL_REMOTE = 0x09,    // BL = drive; DX = device attributes
  DOSIOCTL_GENERIC = 0x0D,   // BL = drive, CX = category and minor code
  DOSIOCTL_DRIVEMAP = 0x0E,  // BL = drive; AL = its letter now, or 0
};
// 440Dh's category and minor code (CX) that reads a drive's parameters.
constexpr UWORD DOSIOCTL_GETPARAMETERS = 0x0860;

// ---- Error codes (AX after a failed call, carry set) ------------------------
constexpr UWORD DOS_EFUNCTION = 1;    // invalid function number
constexpr UWORD DOS_ENOFILE = 2;      // file not found
constexpr UWORD DOS_ENOPATH = 3;      // path not found
constexpr UWORD DOS_EMFILE = 4;       // too many open files
constexpr UWORD DOS_EACCES = 5;       // access denied
constexpr UWORD DOS_EHANDLE = 6;      // invalid handle
constexpr UWORD DOS_ENOMEM = 8;       // insufficient memory
constexpr UWORD DOS_EBLOCK = 9;       // invalid memory block address
constexpr UWORD DOS_EACCESSCODE = 12; // invalid access code
constexpr UWORD DOS_EDATA = 13;       // invalid data
constexpr UWORD DOS_EDRIVE = 15;      // invalid drive
constexpr UWORD DOS_ECURDIR = 16;     // attempt to remove the current directory
constexpr UWORD DOS_EDEVICE = 17;     // not the same device
constexpr UWORD DOS_ENOMORE = 18;     // no more files
constexpr UWORD DOS_EWRPROT = 19;     // write-protected disk
constexpr UWORD DOS_ENOTREADY = 21;   // drive not ready
constexpr UWORD DOS_EMEDIA = 26;      // unknown media type
constexpr UWORD DOS_EWRITE = 29;      // write fault
constexpr UWORD DOS_EREAD = 30;       // read fault
constexpr UWORD DOS_EGENERAL = 31;    // general failure
constexpr UWORD DOS_ESHARE = 32;      // sharing violation
constexpr UWORD DOS_ELOCK = 33;       // lock violation
constexpr UWORD DOS_EDISKFULL = 39;   // insufficient disk space
constexpr UWORD DOS_EEXIST = 80;      // file exists
constexpr UWORD DOS_EFAIL24 = 83;     // the INT 24h handler answered fail

// Codes 19 to 31 are critical errors: DOS asks the INT 24h handler first,
// and passes it the code minus 19 (0 write protection ... 12 general failure).
constexpr UWORD DOS_FIRSTCRITICAL = DOS_EWRPROT;
constexpr UWORD DOS_LASTCRITICAL = DOS_EGENERAL;

// The INT 24h handler's answers in AL.
enum CRIT_ANSWER : UBYTE {
  CRIT_IGNORE = 0, // the call goes on as if the operation had succeeded
  CRIT_RETRY = 1,  // the operation is performed again
  CRIT_ABORT = 2,  // DOS ends the program
  CRIT_FAIL = 3,   // DOS 3 and later: the call fails with error 83
};

// ---- Opening and seeking ----------------------------------------------------
// Access codes, as function 3Dh takes them in AL bits 0-2, and the sharing
// mode that lets every other opener in (bits 4-6).
enum : UBYTE {
  DOS_READACCESS = 0,
  DOS_WRITEACCESS = 1,
  DOS_READWRITE = 2,
  DOS_DENYNONE = 0x40,
};

// Origins of a file-pointer move (function 42h, AL).
enum : UBYTE { DOS_FROMSTART = 0, DOS_FROMCURRENT = 1, DOS_FROMEND = 2 };

// ---- Directory entries ------------------------------------------------------
// Attribute bits, as 3Ch, 43h, 5Bh and the search take and give them.
constexpr UBYTE DOS_ATTR_READONLY = 0x01;
constexpr UBYTE DOS_ATTR_HIDDEN = 0x02;
constexpr UBYTE DOS_ATTR_SYSTEM = 0x04;
constexpr UBYTE DOS_ATTR_VOLUME = 0x08;
constexpr UBYTE DOS_ATTR_DIRECTORY = 0x10;
constexpr UBYTE DOS_ATTR_ARCHIVE = 0x20;

// The find data that 4Eh and 4Fh fill at the disk transfer address. The
// reserved bytes are DOS's own, for the next find-next.
constexpr std::size_t DOS_FINDRESERVED = 21;
constexpr std::size_t DOS_FINDNAMESIZE = 13; // NAME.EXT and a zero
struct [[gnu::packed]] DOS_FINDDATA {
  UBYTE RESERVED[DOS_FINDRESERVED];
  UBYTE ATTRIBUTES;
  UWORD TIME; // hours 15-11, minutes 10-5, seconds / 2 4-0
  UWORD DATE; // year - 1980 15-9, month 8-5, day 4-0
  ULONG SIZE;
  TEXT NAME[DOS_FINDNAMESIZE];
};
static_assert(sizeof(DOS_FINDDATA) == 43, "DOS's find data is 43 bytes");

// ---- Device information word (function 44h, subfunctions 00h and 01h) ------
enum : UWORD {
  DOS_DI_DRIVE = 0x003F,     // files: the drive, 0 = A
  DOS_DI_CLEAN = 0x0040,     // files: not written since opened
  DOS_DI_DEVICE = 0x0080,    // a character device
  DOS_DI_CONIN = 0x0001,     // devices: console input
  DOS_DI_CONOUT = 0x0002,    // devices: console output
  DOS_DI_NULDEV = 0x0004,    // devices: the NUL device
  DOS_DI_SPECIAL = 0x0010,   // devices: fast console output
  DOS_DI_RAW = 0x0020,       // devices: raw (binary) mode
  DOS_DI_NOTEOF = 0x0040,    // devices: input not at its end
  DOS_DI_OPENCLOSE = 0x0800, // devices: open and close calls supported
  DOS_DI_UNTILBUSY = 0x2000, // devices: output until busy supported
  DOS_DI_CHARDEV = 0x8000,   // devices: the device header's character bit
};

// ---- The program segment prefix ---------------------------------------------
constexpr UWORD PSP_MEMTOP = 0x02;  // word: segment just past the memory
constexpr UWORD PSP_ENVSEG = 0x2C;  // word: segment of the environment block
constexpr UWORD PSP_TAILLEN = 0x80; // byte: tail length, the CR not counted
constexpr UWORD PSP_TAIL = 0x81;    // the command tail, ended by CR
constexpr UWORD PSP_SIZE = 0x100;

// ---- The BIOS data area and video memory
// --------------------------------------
constexpr UWORD BDA_SEGMENT = 0x0040;
constexpr UWORD VIDEOSEG_COLOUR = 0xB800; // colour text video memory
constexpr UWORD VIDEOSEG_MONO = 0xB000;   // monochrome text video memory
constexpr UWORD BDA_EQUIPMENT = 0x10;     // word: equipment list
constexpr UWORD BDA_VIDEOMODE = 0x49;     // byte: current video mode
constexpr UWORD BDA_COLUMNS = 0x4A;       // word: columns on the screen
constexpr UWORD BDA_PAGESIZE = 0x4C;      // word: bytes of one display page
constexpr UWORD BDA_PAGESTART = 0x4E;     // word: offset of the active page
constexpr UWORD BDA_CURSORPOS = 0x50;     // 8 words: column, row of each page
constexpr UWORD BDA_CURSORTYPE = 0x60;    // word: end line, start line
constexpr UWORD BDA_ACTIVEPAGE = 0x62;    // byte: the page on display
constexpr UWORD BDA_CRTPORT = 0x63;       // word: CRT controller index port
constexpr UWORD BDA_CRTMODE = 0x65;       // byte: last mode control value
constexpr UWORD BDA_PALETTE = 0x66;       // byte: last colour select value

// The equipment list's initial video mode (bits 4-5).
constexpr UWORD EQUIP_VIDEOMODE = 0x0030;
constexpr UWORD EQUIP_COLOUR80 = 0x0020; // 80x25 colour
constexpr UWORD EQUIP_MONO80 = 0x0030;   // 80x25 monochrome
