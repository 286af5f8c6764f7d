/// \file
/// Filing devices: the binary file device "BFL", the file device "FIL" with
/// its text layer, the listing devices, the file-name parser with the current
/// drive and directory, and the date and time conversions.
#pragma once

#include "yrecords.h"
#include "ytypes.h"

// ---- Device entries ------------------------------------------------------
/// The file device list: FIL, BFL, DFL, VFL, NFL.
extern Y_DENT Y_FILE;  ///< "FIL": the default device
extern Y_DENT Y_SFILE; ///< "BFL": binary files
extern Y_DENT Y_DFILE; ///< "DFL": directory listings
extern Y_DENT Y_VOL;   ///< "VFL": volume listings
extern Y_DENT Y_NODE;  ///< "NFL": node listings

// ---- The open-mode word --------------------------------------------------
enum : UWORD {
  Y_OMOPEN = 0x0000,    ///< open an existing file at its start
  Y_OMNEW = 0x0001,     ///< create a new file
  Y_OMCREATE = 0x0002,  ///< create, emptying an existing file
  Y_OMAPPEND = 0x0003,  ///< open an existing file at its end
  Y_OMTEMP = 0x0004,    ///< create a uniquely named temporary file
  Y_OMMODES = 0x000F,   ///< the open mode bits
  Y_OMBINARY = 0x0010,  ///< format: binary stream
  Y_OMTEXT = 0x0020,    ///< format: text, one line per request
  Y_OMDIR = 0x0030,     ///< format: directory listing
  Y_OMVOLUME = 0x0050,  ///< format: volume listing
  Y_OMNODE = 0x0060,    ///< format: node listing
  Y_OMFORMAT = 0x00F0,  ///< the format bits
  Y_OMWRITE = 0x0100,   ///< write access
  Y_OMSPARE = 0x0200,   ///< read by no device
  Y_OMSHARED = 0x0400,  ///< deny other openers nothing
  Y_OMREFUSED = 0x8000, ///< refused by "FIL": the word must not be negative
};

// ---- Binary file device --------------------------------------------------
/// Seek modes of a binary file: from the start, from the end, from the
/// current position. The target is kept inside the file.
enum : INT { Y_SEEKSET = 1, Y_SEEKEND = 2, Y_SEEKCUR = 3 };
/// The most bytes one read request may ask for.
constexpr INT Y_MAXREAD = 16384;

/// The install routine of "BFL": asks DOS for 50 handles and puts the
/// critical-error handler in place (it answers every INT 24h with fail).
void Y_FINST();
/// The remove routine of "BFL": restores the critical-error vector.
void Y_FREMV();
/// For open mode 4 `name` must be a 128-byte buffer: the name used is
/// written back into it.
INT BFLOPEN(HANDLE *out, const TEXT *name, UWORD mode);

// ---- File name parsing and defaults -------------------------------------
/// A parsed specification: node prefix ("LOC::" or as written), drive,
/// directory with its trailing backslash, name, extension with its dot; all
/// but the prefix folded to upper case. It needs Y_FSPECSIZE bytes.
constexpr std::size_t Y_FSPECSIZE = 128;
/// The part-length array: prefix (always 5), drive, directory, name,
/// extension, then the wildcard flags.
enum : int {
  Y_FLNODE,
  Y_FLDRIVE,
  Y_FLDIR,
  Y_FLNAME,
  Y_FLEXT,
  Y_FLFLAGS,
  Y_FLCOUNT
};
enum : UBYTE { Y_FWILD = 0x01, Y_FWILDNAME = 0x02, Y_FWILDEXT = 0x04 };

/// Completes name with the parts of defaults (null for none) and the current
/// drive and directory into out (Y_FSPECSIZE bytes; it may be the buffer
/// that holds the name). lengths (Y_FLCOUNT bytes) may be null. Returns 0 or
/// -19, -38 (also for a name or default of 128 characters or more), -41,
/// -42, or the error of asking DOS for the current directory; after an error
/// out and lengths hold nothing of use.
INT Y_FPARSE(const TEXT *name, const TEXT *defaults, TEXT *out, UBYTE *lengths);
/// Y_FPARSE, its result stored in *status and the I/O semaphore signalled,
/// so that the caller can wait for it like for a request.
void Y_FPARSEASYNC(const TEXT *name, const TEXT *defaults, TEXT *out,
                   UBYTE *lengths, INT *status);

/// Modes of Y_DEFDEV and Y_DEFDIR.
enum : INT { Y_DEFSET = 7, Y_DEFGET = 8 };
/// The room Y_DEFDIR's get needs: "\", 63 characters, "\", the zero.
constexpr std::size_t Y_DEFDIRSIZE = 66;
/// Get: the current drive as "C:" (3 bytes). Set: buffer holds a letter and
/// ":"; -2 for any other form, -41 when DOS does not select that drive.
INT Y_DEFDEV(TEXT *buffer, INT mode);
/// Get: the current directory of the current drive, "\" for the root, else
/// "\\PATH\\" (Y_DEFDIRSIZE bytes). Set: a directory without a drive (-42
/// when it has one); a trailing backslash other than a lone one is cut from
/// the caller's string in place.
INT Y_DEFDIR(TEXT *buffer, INT mode);

// ---- File device and text layer ------------------------------------------
/// Opens name through the device of the format bits: binary and text files
/// on "BFL" (text with the text layer pushed), listings on "DFL", "VFL" and
/// "NFL"; -4 for format 0x40, -41 for a mode with bit 15 set.
INT FILOPEN(HANDLE *out, const TEXT *name, UWORD mode);

///@{
/// The open routines of the listing devices; they take no open-mode word.
INT DFLOPEN(HANDLE *out, const TEXT *name);
INT VFLOPEN(HANDLE *out, const TEXT *name);
INT NFLOPEN(HANDLE *out, const TEXT *name);
///@}

/// A text handle reads and writes one line per request: a read gives the
/// line without its end (CR LF, LF CR, CR or LF; a Ctrl-Z ends a line that
/// has characters; the end of the file ends a last line without a line end),
/// a write appends CR LF. A read gives the line's length, -36 when no line is
/// left, or -43 for a line longer than the capacity or Y_MAXLINE: the
/// characters that fit are stored and the next read starts at the next line.
constexpr INT Y_MAXLINE = 256;
/// Seek modes of a text handle: tell the start of the last line read or
/// written; move to a position that a tell gave; move to the start.
enum : INT { Y_TXTTELL = 4, Y_TXTMOVE = 5, Y_TXTREWIND = 6 };

// ---- Directory, volume and node listings; file and volume information ----
// A listing handle ("DFL", "VFL", "NFL") delivers one entry per read request
// and then -36 on every further read. Read it with
// Y_IOW(handle, Y_IOREAD, Y_PTRARG(name), Y_PTRARG(record)), where record is
// a Y_FINFREC ("DFL"), a Y_NINFREC ("NFL") or null: Y_READ would hand the
// device its count word in place of the record.

/// Buffers a read must be given for the name of an entry.
constexpr std::size_t Y_DIRNAMESIZE = 13; ///< "NAME.EXT" and its zero
constexpr std::size_t Y_VOLNAMESIZE = 3;  ///< "C:" and its zero
constexpr std::size_t Y_NODENAMESIZE = 6; ///< "LOC::" and its zero

/// Attribute word of a Y_FINFREC.
enum : UWORD {
  Y_FAWRITE = 0x0001,   ///< writable: DOS's read-only bit is clear
  Y_FAHIDDEN = 0x0002,  ///< hidden
  Y_FASYSTEM = 0x0004,  ///< system
  Y_FALABEL = 0x0008,   ///< volume label
  Y_FADIR = 0x0010,     ///< directory
  Y_FAARCHIVE = 0x0020, ///< changed since the last backup
  Y_FAALWAYS = 0x0500,  ///< set in every attribute word
};

/// What a directory entry is. A DOS stamp that is no calendar value gives
/// TIME 0 (which no DOS stamp can give); one past the last second the field
/// holds (2106-02-07 06:28:15) gives 0xFFFFFFFF.
struct Y_PACKED Y_FINFREC {
  WORD KIND;        ///< always 2
  UWORD ATTRIBUTES; ///< Y_FA bits
  LONG SIZE;        ///< bytes
  ULONG TIME;       ///< last change, seconds since 1970-01-01 00:00:00
};

/// Kinds of medium of a Y_DINFREC.
enum : UWORD {
  Y_MEDIAOTHER = 0x8000,
  Y_MEDIADISKETTE = 0x8001,
  Y_MEDIAFIXED = 0x8002,
};
constexpr std::size_t Y_LABELSIZE = 32; ///< bytes of a volume label

/// What a volume is.
struct Y_PACKED Y_DINFREC {
  WORD KIND;              ///< always 2
  UWORD MEDIA;            ///< Y_MEDIA value
  WORD REMOVABLE;         ///< 1 when the medium can be removed, else 0
  LONG TOTAL;             ///< capacity in bytes
  LONG FREE;              ///< free space in bytes
  TEXT NAME[Y_LABELSIZE]; ///< the volume label, or empty
  WORD LAST;              ///< always -4
};

/// What a node is: the values 2, 1 and 0; nothing more is defined.
struct Y_PACKED Y_NINFREC {
  WORD KIND;   ///< always 2
  WORD NUMBER; ///< always 1
  WORD FLAGS;  ///< always 0
};

/// Describes the first entry that matches name (wildcards allowed; a name
/// without a file part means "*"): 0, -33 when nothing matches (the record
/// is then untouched), or the parser's or DOS's error.
INT Y_FINFO(const TEXT *name, Y_FINFREC *record);
/// Describes the volume that holds name: 0 with or without a label found;
/// -41 for a name the parser refuses; the label search's result when DOS
/// knows no such drive (the record then filled only so far).
INT Y_DINFO(const TEXT *name, Y_DINFREC *record);
/// Fills the record with 2, 1, 0; name is not read. Returns 0.
INT Y_NINFO(const TEXT *name, Y_NINFREC *record);
///@{
/// The routine's result is stored in *status and the I/O semaphore
/// signalled, so that the caller can wait for it like for a request.
void Y_FINFOASYNC(const TEXT *name, Y_FINFREC *record, INT *status);
void Y_DINFOASYNC(const TEXT *name, Y_DINFREC *record, INT *status);
void Y_NINFOASYNC(const TEXT *name, Y_NINFREC *record, INT *status);
///@}

// ---- Date and time conversion --------------------------------------------
/// Three forms of a time: seconds since 1970-01-01 00:00:00 (a ULONG, the ST
/// form), days since 1900-01-01 with seconds since midnight (DS), and a
/// calendar record (DT). Gregorian calendar throughout, from 1900 to 2155.
struct Y_PACKED Y_DSREC {
  ULONG DAYS;    ///< day 0 is 1900-01-01, day 25567 1970-01-01
  ULONG SECONDS; ///< 0 to 86399
};
/// A calendar time.
struct Y_PACKED Y_DTREC {
  UBYTE YEAR;   ///< since 1900
  UBYTE MONTH;  ///< 0 is January
  UBYTE DAY;    ///< 0 is the first
  UBYTE HOUR;   ///< 0 to 23
  UBYTE MINUTE; ///< 0 to 59
  UBYTE SECOND; ///< 0 to 59
  WORD YEARDAY; ///< 0 is January 1; written by Y_DSTODT, not read
};

/// Days in the month (0 to 11) of the year since 1900; -2 for another month.
INT Y_DAYINM(INT year, INT month);
/// Seconds since 1970 to days since 1900 and seconds.
void Y_STTODS(const ULONG *st, Y_DSREC *ds);
/// 0; -2 for seconds past the day, -6 past 2106-02-07 06:28:15, -5 before
/// 1970. *st is written only on success.
INT Y_DSTOST(const Y_DSREC *ds, ULONG *st);
/// 0; -2 for seconds past the day (nothing written), -6 after 2155-12-31
/// (only the hour, minute and second written).
INT Y_DSTODT(const Y_DSREC *ds, Y_DTREC *dt);
/// 0, or -2 (nothing written) for a field out of its range or a day past the
/// end of the month.
INT Y_DTTODS(const Y_DTREC *dt, Y_DSREC *ds);
