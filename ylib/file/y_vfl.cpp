// "VFL", the volume device: lists the drives of the local node, each
// physical drive under the one letter it is known by at present.
#include "file/y_filing.h"

#include "mem/y_mem.h"

namespace {

constexpr WORD FIRSTDRIVE = 1; // A:
constexpr WORD LASTDRIVE = 26; // Z:

struct Y_PACKED VFLREC {
  Y_IOCB IOCB;
  WORD NEXTDRIVE; // the next drive to test; LASTDRIVE + 1 when all are done
};

// An IOCTL call made directly: drives are probed without mapping DOS's
// errors or touching Y_OSERR. False when DOS fails; regs.AX then holds the
// error.
bool IOCTL(DOSIOCTL subfunction, WORD drive, Y_REGS &regs) {
  regs.AX = subfunction;
  regs.BX = static_cast<UWORD>(drive);
  return !(Y_DOSCALL(DOSFN_IOCTL, regs) & PC_CF);
}

// True when drive is to be listed: it exists and is not at present a
// second letter of a drive known by another.
bool LISTED(WORD drive) {
  Y_REGS regs{};
  UBYTE current = 0; // the letter the drive is known by; 0 when it has one
  if (IOCTL(DOSIOCTL_DRIVEMAP, drive, regs))
    current = static_cast<UBYTE>(regs.AX);
  else if (static_cast<UWORD>(regs.AX) != DOS_EFUNCTION &&
           !IOCTL(DOSIOCTL_REMOTE, drive, regs))
    return false;
  return current == 0 || current == drive;
}

// A volume entry has no record that describes it: ARG2 is not read.
INT VFLREAD(VFLREC *r, TEXT *name, void *) {
  while (r->NEXTDRIVE <= LASTDRIVE) {
    WORD drive = r->NEXTDRIVE;
    r->NEXTDRIVE = static_cast<WORD>(drive + 1);
    if (LISTED(drive)) {
      name[0] = static_cast<TEXT>('A' + drive - FIRSTDRIVE);
      name[1] = ':';
      name[2] = 0;
      return 0;
    }
  }
  return Y_EEOF;
}

INT VFLHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  return LISTSERVE(record, request, VFLREAD);
}

} // namespace

Y_DENT Y_VOL = {&Y_NODE, "VFL", nullptr, nullptr, LISTOPEN<VFLOPEN>};

INT VFLOPEN(HANDLE *out, const TEXT *) {
  HANDLE handle;
  if (INT err = Y_IOALLOC(&handle, sizeof(VFLREC), VFLHANDLER))
    return err;
  Y_IORECORD<VFLREC>(handle)->NEXTDRIVE = FIRSTDRIVE;
  *out = handle;
  return 0;
}
