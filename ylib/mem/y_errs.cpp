// The texts of the library's error codes.
#include "mem/y_mem.h"

#include "io/y_io.h"
#include "str/y_str.h"
#include "text/y_text.h"

#include <iterator>

namespace {

// -1 to -20, from -1 down.
const TEXT *const SYSTEMTEXTS[] = {
    "General failure",
    "Invalid arguments",
    "Operating system error",
    "Service not supported",
    "Underflow",
    "Overflow",
    "Argument out of range",
    "Divide by zero",
    "In use",
    "No system memory left",
    "Segment table full",
    "Semaphore table full",
    "Maximum number of processes reached",
    "Resource already open",
    "Resource not open",
    "Invalid program file",
    "No message receiver",
    "Device table full",
    "Filing system not found",
    "Failed to start",
};

// -32 to -69, from -32 down.
const TEXT *const FILETEXTS[] = {
    "File already exists",
    "File does not exist",
    "Write to file failed",
    "Read from file failed",
    "Read past end of file",
    "Disk full",
    "Invalid file name",
    "Access to file denied",
    "Resource locked",
    "Device does not exist",
    "Directory does not exist",
    "Record too large",
    "Read only file",
    "Invalid I/O operation requested",
    "I/O operation pending",
    "Corrupt disk",
    "I/O cancelled",
    "Task has exceeded memory quota",
    "Disconnected",
    "Connected",
    "Too many retries",
    "Line failure",
    "Inactivity timeout",
    "Incorrect parity",
    "Character received in error (frame)",
    "Character received in error (overrun)",
    "Cannot connect to remote modem",
    "Remote modem is busy",
    "No answer from remote modem",
    "Phone number is black listed",
    "Not ready",
    "Unrecognised disk in drive",
    "Root directory full",
    "Disk is write protected",
    "Media is corrupt",
    "User aborted operation",
    "Erase pack failure",
    "Invalid file",
};

// One unbroken run of codes with its text table; the table's length is not stored, so LAST alone
// bounds the index.
struct BAND {
  INT FIRST; // the code nearest to zero
  INT LAST;
  // Entry 0 belongs to FIRST, and each further entry to the next lower code.
  const TEXT *const *TEXTS;
};
constexpr BAND BANDS[] = {
    {Y_EGENERAL, Y_ESTART, SYSTEMTEXTS},
    {Y_EEXISTS, Y_EBADFILE, FILETEXTS},
};
// -1 - (-20) + 1 gives 20 texts. A missing or surplus entry stops the build, but two swapped ones
// pass unnoticed.
static_assert(std::size(SYSTEMTEXTS) == Y_EGENERAL - Y_ESTART + 1);
static_assert(std::size(FILETEXTS) == Y_EEXISTS - Y_EBADFILE + 1);

} // namespace

void Y_ERRS(TEXT *buffer, INT code) {
  // Must come before the search: -3 lies inside the first band, which would yield its fixed text
  // without the Y_OSERR detail.
  if (code == Y_EOS) {
    Y_ATOS(buffer, "operating system error [%lx]", Y_L(Y_OSERR));
    return;
  }
  for (const BAND &band : BANDS) {
    // Codes are negative, so FIRST is the upper bound and LAST the lower, both inclusive.
    if (code <= band.FIRST && code >= band.LAST) {
      // The distance below FIRST is the index: for -35 in the second band, -32 - (-35) = 3, "Read
      // from file failed".
      Y_SCPY(buffer, band.TEXTS[band.FIRST - code]);
      return;
    }
  }
  // Reached by 0, positive codes, the gap from -21 to -31 and anything below -69.
  Y_ATOS(buffer, "unknown error [%d]", code);
}
