// "DFL", the directory device: lists the entries of a directory one per
// read; and the file and volume information calls. All search with DOS's
// find-first and find-next in a find-data buffer of their own.
#include "file/y_filing.h"

#include "mem/y_mem.h"
#include "str/y_str.h"

namespace {

static_assert(Y_DIRNAMESIZE == DOS_FINDNAMESIZE);

// DOS attribute bits searched for.
constexpr UWORD FINDALL =
    DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY;
constexpr UWORD FINDLABEL = DOS_ATTR_VOLUME; // the volume label alone
// Hidden to archive: kept as they are.
constexpr UBYTE DOSKEPT = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_VOLUME |
                          DOS_ATTR_DIRECTORY | DOS_ATTR_ARCHIVE;

struct Y_PACKED DFLREC {
  Y_IOCB IOCB;
  INT FINDSTAT; // 0: FOUND holds an entry not yet delivered
  DOS_FINDDATA FOUND;
};

constexpr WORD INFOKIND = 2;
constexpr WORD DINFOLAST = -4;

// Points DOS's disk transfer address at buffer for one find and puts the
// caller's back: interleaved searches do not disturb one another. With a
// pattern the search starts (find first), without it goes on from the
// buffer (find next).
INT DOSFIND(const TEXT *pattern, DOS_FINDDATA *buffer, UWORD mask) {
  Y_REGS saved{};
  Y_DOSCALL(DOSFN_GETDTA, saved);
  Y_REGS regs{};
  regs.DX = Y_PTRARG(buffer);
  if (INT err = FILEDOS(DOSFN_SETDTA, regs))
    return err;
  regs = {};
  INT result;
  if (pattern) {
    regs.CX = mask;
    regs.DX = Y_PTRARG(pattern);
    result = FILEDOS(DOSFN_FINDFIRST, regs);
  } else {
    result = FILEDOS(DOSFN_FINDNEXT, regs);
  }
  Y_REGS restore{};
  restore.DS = saved.ES;
  restore.DX = saved.BX;
  Y_DOSCALL(DOSFN_SETDTA, restore);
  return result;
}

// The DOS stamp as seconds since 1970: 0 when it is no calendar value,
// 0xFFFFFFFF when it lies past the last second the field holds.
ULONG STAMPTIME(UWORD date, UWORD time) {
  Y_DTREC dt{};
  dt.YEAR = static_cast<UBYTE>((date >> 9) + 80);
  dt.MONTH = static_cast<UBYTE>(((date >> 5) & 0x0F) - 1);
  dt.DAY = static_cast<UBYTE>((date & 0x1F) - 1);
  dt.HOUR = static_cast<UBYTE>(time >> 11);
  dt.MINUTE = static_cast<UBYTE>((time >> 5) & 0x3F);
  dt.SECOND = static_cast<UBYTE>((time & 0x1F) * 2);
  Y_DSREC ds;
  if (Y_DTTODS(&dt, &ds) != 0)
    return 0;
  ULONG st = 0xFFFFFFFF;
  Y_DSTOST(&ds, &st);
  return st;
}

void FILLFINFO(const DOS_FINDDATA *found, Y_FINFREC *record) {
  UBYTE attributes = found->ATTRIBUTES;
  record->KIND = INFOKIND;
  record->ATTRIBUTES = static_cast<UWORD>((attributes & DOSKEPT) | Y_FAALWAYS);
  if (!(attributes & DOS_ATTR_READONLY))
    record->ATTRIBUTES = static_cast<UWORD>(record->ATTRIBUTES | Y_FAWRITE);
  record->SIZE = static_cast<LONG>(found->SIZE);
  record->TIME = STAMPTIME(found->DATE, found->TIME);
}

// Copies a name of the find data, which DOS ends with a zero within its 13
// bytes; at most size - 1 characters and the zero.
void COPYNAME(TEXT *to, const DOS_FINDDATA *found, std::size_t size) {
  std::size_t n = 0;
  while (n + 1 < size && n < Y_DIRNAMESIZE && found->NAME[n])
    ++n;
  Y_BCPY(to, found->NAME, static_cast<UINT>(n));
  to[n] = 0;
}

INT DFLREAD(DFLREC *r, TEXT *name, Y_FINFREC *info) {
  INT status = r->FINDSTAT;
  if (status == 0) {
    COPYNAME(name, &r->FOUND, Y_DIRNAMESIZE);
    if (info)
      FILLFINFO(&r->FOUND, info);
    r->FINDSTAT = DOSFIND(nullptr, &r->FOUND, FINDALL);
  }
  return status == Y_ENOFILE ? INT{Y_EEOF} : status;
}

// No DOS resource is held: the root's close, which frees the record, is
// the close.
INT DFLHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  return LISTSERVE(record, request, DFLREAD);
}

// The size and free space of the drive (1 for A:) into the record; false
// when DOS knows no such drive (DOS answers AX = FFFFh).
bool DISKSPACE(UBYTE drive, Y_DINFREC *record) {
  Y_REGS regs{};
  regs.DX = drive;
  if (FILEDOS(DOSFN_FREESPACE, regs) != 0 ||
      static_cast<UBYTE>(regs.AX) == 0xFF)
    return false;
  ULONG cluster = static_cast<ULONG>(regs.AX & 0xFFFF) * (regs.CX & 0xFFFF);
  record->LAST = DINFOLAST;
  record->FREE = static_cast<LONG>(cluster * (regs.BX & 0xFFFF));
  record->TOTAL = static_cast<LONG>(cluster * (regs.DX & 0xFFFF));
  return true;
}

// DOS's device parameter block (function 440Dh, category 08h, minor code
// 60h) up to the end of its parameter block of the medium.
struct Y_PACKED DEVICEPARAMS {
  UBYTE SPECIAL;    // 0: the drive's default medium, none need be read
  UBYTE TYPE;       // device type
  UWORD ATTRIBUTES; // bit 0 set: the medium is not removable
  UWORD CYLINDERS;
  UBYTE MEDIATYPE;
  UBYTE BPB[31];
};
constexpr UWORD NOTREMOVABLE = 0x0001;

// By device type: 0 to 4 are diskette drives of 320 KB to 1.44 MB, 5 a
// fixed disk, 7 and 8 other diskette drives.
const UWORD MEDIAOFTYPE[] = {
    Y_MEDIADISKETTE, Y_MEDIADISKETTE, Y_MEDIADISKETTE,
    Y_MEDIADISKETTE, Y_MEDIADISKETTE, Y_MEDIAFIXED,
    Y_MEDIAOTHER,    Y_MEDIADISKETTE, Y_MEDIADISKETTE,
};
constexpr UBYTE NTYPES = sizeof MEDIAOFTYPE / sizeof MEDIAOFTYPE[0];

// The kind of medium as DOS describes the drive; a fixed disk when DOS
// does not say.
void MEDIUM(UBYTE drive, Y_DINFREC *record) {
  record->MEDIA = Y_MEDIAFIXED;
  record->REMOVABLE = 0;
  DEVICEPARAMS params{};
  Y_REGS regs{};
  regs.AX = DOSIOCTL_GENERIC;
  regs.BX = drive;
  regs.CX = DOSIOCTL_GETPARAMETERS;
  regs.DX = Y_PTRARG(&params);
  if (FILEDOS(DOSFN_IOCTL, regs) != 0)
    return;
  if (!(params.ATTRIBUTES & NOTREMOVABLE))
    record->REMOVABLE = 1;
  record->MEDIA =
      params.TYPE < NTYPES ? MEDIAOFTYPE[params.TYPE] : UWORD{Y_MEDIAOTHER};
}

// The volume label of the drive of the specification into the record, or
// an empty name; the result of the search.
INT LABEL(TEXT *spec, const UBYTE *lengths, Y_DINFREC *record) {
  Y_SCPY(spec + lengths[Y_FLNODE] + lengths[Y_FLDRIVE], "\\*.*");
  DOS_FINDDATA found;
  INT result = DOSFIND(DOSPATH(spec, lengths), &found, FINDLABEL);
  if (result == 0)
    COPYNAME(record->NAME, &found, Y_LABELSIZE);
  else
    record->NAME[0] = 0;
  return result;
}

} // namespace

Y_DENT Y_DFILE = {&Y_VOL, "DFL", nullptr, nullptr, LISTOPEN<DFLOPEN>};

// A bare directory name ending in a backslash lists all its entries; a
// listing with nothing to list opens and ends at its first read.
INT DFLOPEN(HANDLE *out, const TEXT *name) {
  HANDLE handle;
  if (INT err = Y_IOALLOC(&handle, sizeof(DFLREC), DFLHANDLER))
    return err;
  auto *r = Y_IORECORD<DFLREC>(handle);
  TEXT spec[Y_FSPECSIZE];
  UBYTE lengths[Y_FLCOUNT];
  INT err = Y_FPARSE(name, "*.*", spec, lengths);
  if (err == 0) {
    r->FINDSTAT = DOSFIND(DOSPATH(spec, lengths), &r->FOUND, FINDALL);
    if (r->FINDSTAT != Y_ENOFILE)
      err = r->FINDSTAT;
  }
  if (err != 0) {
    Y_FREE(r);
    return err;
  }
  *out = handle;
  return 0;
}

INT Y_FINFO(const TEXT *name, Y_FINFREC *record) {
  TEXT spec[Y_FSPECSIZE];
  UBYTE lengths[Y_FLCOUNT];
  if (INT err = Y_FPARSE(name, "*", spec, lengths))
    return err;
  DOS_FINDDATA found;
  if (INT err = DOSFIND(DOSPATH(spec, lengths), &found, FINDALL))
    return err;
  FILLFINFO(&found, record);
  return 0;
}

// The label is looked for in the root of the drive whatever directory the
// name gives: DOS keeps it there.
INT Y_DINFO(const TEXT *name, Y_DINFREC *record) {
  record->KIND = INFOKIND;
  TEXT spec[Y_FSPECSIZE];
  UBYTE lengths[Y_FLCOUNT];
  if (Y_FPARSE(name, nullptr, spec, lengths) != 0)
    return Y_ENODEV;
  INT labelResult = LABEL(spec, lengths, record);
  auto drive = static_cast<UBYTE>(*DOSPATH(spec, lengths) - 'A' + 1);
  if (!DISKSPACE(drive, record))
    return labelResult;
  MEDIUM(drive, record);
  return 0;
}

void Y_FINFOASYNC(const TEXT *name, Y_FINFREC *record, INT *status) {
  Y_IODONE(status, Y_FINFO(name, record));
}

void Y_DINFOASYNC(const TEXT *name, Y_DINFREC *record, INT *status) {
  Y_IODONE(status, Y_DINFO(name, record));
}
