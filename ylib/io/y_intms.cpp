// The DOS call: INT 21h, with DOS failures and critical errors turned into
// library error codes; the DOS detail stays in Y_OSERR. Also the library's
// critical-error handler.
#include "io/y_io.h"

#include "mem/y_mem.h"
#include "ydos.h"

LONG Y_OSERR;

namespace {

enum ACTION : UBYTE {
  MAP,      // return the library error, keep the DOS code in Y_OSERR
  PANIC,    // a DOS handle the library did not own
  CRITICAL, // a critical error answered with fail
};

struct DOSERROR {
  UWORD CODE;
  ACTION DOES;
  INT RESULT;
};

const DOSERROR DOSERRORS[] = {
    {DOS_ENOFILE, MAP, Y_ENOFILE},
    {DOS_ENOPATH, MAP, Y_ENODIR},
    {DOS_EMFILE, MAP, Y_ENOMEM},
    {DOS_EACCES, MAP, Y_EACCESS},
    {DOS_EHANDLE, PANIC, 0},
    {DOS_ENOMEM, MAP, Y_ENOMEM},
    {DOS_EDRIVE, MAP, Y_ENODEV},
    {DOS_ENOMORE, MAP, Y_ENOFILE},
    {DOS_EWRPROT, MAP, Y_EPROTECTED},
    {DOS_ENOTREADY, MAP, Y_ENOTREADY},
    {DOS_EMEDIA, MAP, Y_EDISKCORRUPT},
    {DOS_EWRITE, MAP, Y_EWRITE},
    {DOS_EREAD, MAP, Y_EREAD},
    {DOS_EGENERAL, MAP, Y_ELOCKED},
    {DOS_EEXIST, MAP, Y_EEXISTS},
    {DOS_EFAIL24, CRITICAL, 0}, // the handler's fail answer
};
constexpr DOSERROR OTHERDOSERROR = {0, MAP, Y_EOS};

// By critical-error code; codes 12 and above are general failures.
const INT CRITICALERRORS[] = {
    Y_EACCESS,      // 0 write-protect violation
    Y_EDISKCORRUPT, // 1 unknown unit
    Y_ENODEV,       // 2 drive not ready
    Y_EBADOP,       // 3 unknown command
    Y_EOS,          // 4 data error
    Y_EOS,          // 5 bad request structure length
    Y_EOS,          // 6 seek error
    Y_EOS,          // 7 unknown media type
    Y_EOS,          // 8 sector not found
    Y_EOS,          // 9 printer out of paper
    Y_EWRITE,       // 10 write fault
    Y_EREAD,        // 11 read fault
};
constexpr UWORD NCRITICAL = sizeof CRITICALERRORS / sizeof CRITICALERRORS[0];

UBYTE DOSMAJOR() { return static_cast<UBYTE>(Y_DOS); }

const DOSERROR &DOSERROROF(UWORD code) {
  for (const DOSERROR &e : DOSERRORS)
    if (e.CODE == code)
      return e;
  return OTHERDOSERROR;
}

// CRITERR left the critical-error code in the low word of Y_OSERR.
INT CRITICALRESULT() {
  UWORD code = static_cast<UWORD>(Y_OSERR);
  Y_OSERR = code;
  INT result = Y_EOS;
  if (code < NCRITICAL)
    result = CRITICALERRORS[code];
  return result;
}

INT DOSFAILURE(UWORD code) {
  const DOSERROR &e = DOSERROROF(code);
  switch (e.DOES) {
  case PANIC:
    Y_PANIC(Y_PANIC_DOSHANDLE);
  case CRITICAL:
    return CRITICALRESULT();
  case MAP:
    break;
  }
  Y_OSERR = code;
  return e.RESULT;
}

} // namespace

// On DOS 2 a critical error answered with ignore lets the call return as if
// it had succeeded; only Y_OSERR tells.
INT Y_INTMS(const Y_REGS *in, Y_REGS *out) {
  Y_OSERR = 0;
  UINT flags = Y_INT86(INT_DOS, in, out);
  if (flags & PC_CF)
    return DOSFAILURE(static_cast<UWORD>(out->AX));
  if (DOSMAJOR() >= 3 || Y_OSERR == 0)
    return 0;
  return CRITICALRESULT();
}

// Entered by DOS with AH the error's flag bits, AL the drive and the low
// byte of DI the critical-error code. The data segment is the program's
// own on this platform, whatever segment DOS entered with.
void CRITERR(PC_FRAME *frame) {
  UWORD ax = static_cast<UWORD>(frame->REGS.AX);
  UWORD code = static_cast<UBYTE>(frame->REGS.DI);
  Y_OSERR = static_cast<LONG>((static_cast<ULONG>(ax) << 16) | code);
  UBYTE answer = DOSMAJOR() >= 3 ? CRIT_FAIL : CRIT_IGNORE;
  frame->REGS.AX = (ax & 0xFF00u) | answer;
}
