// DOS's critical errors: the INT 24h call with the registers DOS gives it,
// the rules for answers that are not allowed, and DOS's default answer when
// the program has installed no handler.
#include "dos/dos.h"

#include <string>
#include <unistd.h>

namespace {

constexpr UBYTE CRITVECTOR = INT_CRITICAL;

// Bits of AH on entry to the handler.
enum : UBYTE {
  AH_WRITING = 0x01,   // the operation wrote
  AH_AREASHIFT = 1,    // bits 1-2: the disk area
  AH_ALLOWFAIL = 0x08, // DOS 3 and later: the answers allowed
  AH_ALLOWRETRY = 0x10,
  AH_ALLOWIGNORE = 0x20,
  AH_DEVICE = 0x80, // not a disk: a character device
};

// DOS's own texts for the critical-error codes 0 to 12.
const char *const CRITICALTEXT[] = {
    "Write protect",
    "Invalid unit",
    "Not ready",
    "Bad command",
    "Data",
    "Bad call format",
    "Seek",
    "Non-DOS disk",
    "Sector not found",
    "Printer out of paper",
    "Write fault",
    "Read fault",
    "General failure",
};

bool DOS3() { return PC_CONFIG().DOSMAJOR >= 3; }

UBYTE ALLOWED(const DOS_CRITICALERROR &e) {
  if (!DOS3())
    return 0; // DOS 2 has retry, ignore and abort, and says nothing
  UBYTE allowed = AH_ALLOWFAIL | AH_ALLOWRETRY;
  if (e.AREA == DOS_AREA_DATA)
    allowed |= AH_ALLOWIGNORE;
  return allowed;
}

UBYTE FLAGBITS(const DOS_CRITICALERROR &e) {
  return static_cast<UBYTE>((e.WRITING ? AH_WRITING : 0) |
                            (e.AREA << AH_AREASHIFT) | ALLOWED(e) |
                            (e.DEVICE ? AH_DEVICE : 0));
}

UBYTE ASKPROGRAM(const DOS_CRITICALERROR &e) {
  Y_REGS r{};
  r.AX = static_cast<UWORD>((FLAGBITS(e) << 8) | e.DRIVE);
  r.DI = static_cast<UWORD>(e.CODE - DOS_FIRSTCRITICAL);
  PC_INT(CRITVECTOR, &r);
  return PC_LO(r.AX);
}

// As DOS words it: "Read fault error reading drive C".
std::string MESSAGE(const DOS_CRITICALERROR &e) {
  std::string where =
      e.DEVICE ? "device CON"
               : std::string("drive ") + static_cast<char>('A' + e.DRIVE);
  return std::string(CRITICALTEXT[e.CODE - DOS_FIRSTCRITICAL]) + " error " +
         (e.WRITING ? "writing " : "reading ") + where;
}

const char *PROMPT(const DOS_CRITICALERROR &e) {
  if (!DOS3())
    return "Abort, Retry, Ignore?";
  return e.AREA == DOS_AREA_DATA ? "Abort, Retry, Ignore, Fail?"
                                 : "Abort, Retry, Fail?";
}

// DOS's default handler would prompt; the stand-in shows the prompt with
// the answer that it takes: fail on DOS 3 and later, abort on DOS 2.
UBYTE DEFAULTANSWER(const DOS_CRITICALERROR &e) {
  bool fail = DOS3();
  std::string text =
      "\r\n" + MESSAGE(e) + "\r\n" + PROMPT(e) + (fail ? "F" : "A") + "\r\n";
  PC_OUTPUTHOOKS();
  (void)!::write(2, text.data(), text.size());
  return fail ? CRIT_FAIL : CRIT_ABORT;
}

// The answer as DOS acts on it; abort is left to the caller.
CRIT_ANSWER RULED(UBYTE answer, const DOS_CRITICALERROR &e) {
  bool dos3 = DOS3();
  if (answer > CRIT_FAIL)
    answer = CRIT_FAIL;
  if (answer == CRIT_RETRY && e.RETRIES >= DOS_MAXRETRIES)
    answer = dos3 ? CRIT_FAIL : CRIT_ABORT;
  if (answer == CRIT_IGNORE && e.AREA != DOS_AREA_DATA)
    return CRIT_FAIL; // DOS 2 then ends the call with the error's own code
  if (answer == CRIT_FAIL && !dos3)
    return CRIT_ABORT;
  return static_cast<CRIT_ANSWER>(answer);
}

} // namespace

CRIT_ANSWER DOS_CRITICAL(const DOS_CRITICALERROR &error) {
  UBYTE asked =
      PC_GETVECT(CRITVECTOR) ? ASKPROGRAM(error) : DEFAULTANSWER(error);
  CRIT_ANSWER answer = RULED(asked, error);
  if (answer == CRIT_ABORT)
    PC_TERMINATE(DOS_ABORTEXIT);
  return answer;
}
