// DOS's clock: the date (2Ah) and the time (2Ch), the host's local time.
#include "dos/dos.h"

#include <algorithm>
#include <ctime>

namespace {

struct tm LOCALNOW(long &nanoseconds) {
  struct timespec now = HOST_NOW();
  struct tm tm {};
  localtime_r(&now.tv_sec, &tm);
  nanoseconds = now.tv_nsec;
  return tm;
}

} // namespace

// 2Ah: CX = year, DH = month, DL = day, AL = day of the week (0 = Sunday).
void DOS_GETDATE(PC_FRAME *f) {
  long ns = 0;
  struct tm tm = LOCALNOW(ns);
  f->REGS.CX = static_cast<UWORD>(tm.tm_year + 1900);
  f->REGS.DX = static_cast<UWORD>(((tm.tm_mon + 1) << 8) | tm.tm_mday);
  PC_SETLO(f->REGS.AX, static_cast<UBYTE>(tm.tm_wday));
  DOS_OK(f);
}

// 2Ch: CH = hour, CL = minute, DH = second, DL = hundredths.
void DOS_GETTIME(PC_FRAME *f) {
  long ns = 0;
  struct tm tm = LOCALNOW(ns);
  f->REGS.CX = static_cast<UWORD>((tm.tm_hour << 8) | tm.tm_min);
  f->REGS.DX =
      static_cast<UWORD>((std::min(tm.tm_sec, 59) << 8) | (ns / 10000000));
  DOS_OK(f);
}
