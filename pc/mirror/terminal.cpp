// The terminal behind the mirror: its size, the question where its cursor
// stands, the keys typed while that question is out, and its colours and
// cursor put right when a signal ends the process (its modes are kept with
// the stand-in's other changes of them, host/ttymodes.cpp).
//
// The question needs the terminal's input without echo and line editing,
// and its answer comes behind whatever keys were typed before it. So it is
// asked only when no typed key is waiting (else the drawing starts as if
// the terminal had not answered), and keys that arrive with the answer are
// put back into the terminal's input, or, where the host does not allow
// that, handed to the program's own console input.
#include "host/host.h"
#include "machine/machine.h"
#include "mirror/mirror.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

MIRROR_TERMINAL MIRROR_TERM;

namespace {

// How long the terminal may take to answer: a round trip over a slow link
// (ssh across continents takes up to about 300 ms) with room to spare. An
// answer later than that is still taken off the input at exit, for at most
// LATEMS more, so that it never reaches the shell.
constexpr int ANSWERMS = 500;
constexpr int LATEMS = 300;
// ---- Putting the terminal right on a signal --------------------------------
// The handler reads only these. The restoring bytes are written to the slot
// not in use and then made current, so that a signal finds them whole.
constexpr std::size_t RESTOREMAX = 128;
struct RESTORE {
  char BYTES[RESTOREMAX];
  std::size_t LENGTH;
};
RESTORE RESTORES[2];
volatile sig_atomic_t CURRENTRESTORE;

// The colours and cursor, once the modes are the user's again.
void PUTRIGHT() {
  const RESTORE &r = RESTORES[CURRENTRESTORE];
  if (MIRROR_TERM.FD >= 0 && r.LENGTH > 0)
    (void)!::write(MIRROR_TERM.FD, r.BYTES, r.LENGTH);
}

void ONRESIZE(int) { MIRROR_TERM.RESIZED = 1; }

void CATCHSIGNALS() {
  HOST_CATCH(SIGWINCH, ONRESIZE, SA_RESTART);
  HOST_ALSOPUTRIGHT(PUTRIGHT);
}

// ---- The question -----------------------------------------------------------
// Keys that arrived with an answer and could not be put back.
std::string TYPEAHEAD;

bool DIGITS(const char *&p, const char *end) {
  const char *start = p;
  while (p < end && *p >= '0' && *p <= '9')
    ++p;
  return p > start;
}

// The length of the cursor position report ESC [ row ; column R that
// starts at `at`, or 0 when none does.
std::size_t REPORTLENGTH(const std::string &text, std::size_t at) {
  const char *p = text.data() + at + 2, *end = text.data() + text.size();
  bool report = DIGITS(p, end) && p < end && *p++ == ';' && DIGITS(p, end) &&
                p < end && *p == 'R';
  return report ? static_cast<std::size_t>(p + 1 - (text.data() + at)) : 0;
}

// Takes every whole cursor position report out of `text`, wherever it
// stands among typed keys; the last one goes to `report`. False when there
// was none.
bool TAKEREPORTS(std::string &text, std::string &report) {
  bool taken = false;
  for (std::size_t at = text.find("\x1b["); at != text.npos;
       at = text.find("\x1b[", at)) {
    std::size_t length = REPORTLENGTH(text, at);
    if (length == 0) {
      at += 2;
      continue;
    }
    report = text.substr(at, length);
    text.erase(at, length);
    taken = true;
  }
  return taken;
}

// The report's numbers, when they fit the terminal's size.
bool FITS(const std::string &report, int &row, int &column) {
  const char *p = report.data() + 2, *end = report.data() + report.size();
  auto [semicolon, rowError] = std::from_chars(p, end, row);
  auto [r, columnError] = std::from_chars(semicolon + 1, end, column);
  return rowError == std::errc{} && columnError == std::errc{} && row >= 1 &&
         row <= MIRROR_TERM.HEIGHT && column >= 1 &&
         column <= MIRROR_TERM.WIDTH;
}

// Reads the answer within `ms`; the keys that came with it, before or
// behind it (or everything, when none came in time), go to `typed`. False
// when no report came.
bool READREPORT(int fd, int ms, std::string &report, std::string &typed) {
  std::string answer;
  long long deadline = MIRROR_NOWNS() + ms * 1'000'000LL;
  for (;;) {
    long long left = (deadline - MIRROR_NOWNS()) / 1'000'000;
    pollfd p{fd, POLLIN, 0};
    char buf[64];
    ssize_t n = 0;
    int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready > 0)
      n = ::read(fd, buf, sizeof buf);
    if ((ready < 0 || n < 0) && errno == EINTR) // the timer's signal
      continue;
    if (ready <= 0 || n <= 0) {
      typed = answer;
      return false;
    }
    answer.append(buf, static_cast<std::size_t>(n));
    if (TAKEREPORTS(answer, report)) {
      typed = answer;
      return true;
    }
  }
}

// A question asked and not answered in time: its answer may still come.
bool REPORTOWED;

bool INPUTWAITING(int fd) {
  int waiting = 0;
  return ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting > 0;
}

// Into the terminal's input again, for whoever reads it next; what the host
// refuses to put back is kept for the program's console input.
void GIVEBACK(const std::string &typed) {
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (::ioctl(MIRROR_TERM.IN, TIOCSTI, typed.data() + i) != 0) {
      TYPEAHEAD += typed.substr(i);
      return;
    }
}

bool SAMETERMINAL(int fd) {
  struct stat a {
  }, b{};
  return ::fstat(fd, &a) == 0 && ::fstat(MIRROR_TERM.IN, &b) == 0 &&
         S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

// A terminal that declares that it understands no control sequences (TERM
// unset, empty or "dumb") is sent none: the screen is not shown on it.
bool UNDERSTANDSCONTROLS() {
  const char *term = std::getenv("TERM");
  return term && *term && std::strcmp(term, "dumb") != 0;
}

// Colours, unless the user asks for none (NO_COLOR set and not empty).
bool COLOURSWANTED() {
  const char *none = std::getenv("NO_COLOR");
  return !none || !*none;
}

} // namespace

bool MIRROR_OPENTERMINAL() {
  if (!::isatty(1) || !UNDERSTANDSCONTROLS())
    return false;
  MIRROR_TERM.FD = 1;
  MIRROR_TERM.COLOURS = COLOURSWANTED();
  if (const char *name = ::ttyname(1))
    MIRROR_TERM.IN = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  MIRROR_READSIZE();
  CATCHSIGNALS();
  return true;
}

long long MIRROR_NOWNS() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

bool MIRROR_WRITEALL(int fd, const char *p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void MIRROR_READSIZE() {
  winsize ws{};
  if (::ioctl(MIRROR_TERM.FD, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
      ws.ws_col > 0) {
    MIRROR_TERM.HEIGHT = ws.ws_row;
    MIRROR_TERM.WIDTH = ws.ws_col;
  }
}

namespace {

// The question's modes, from the foreground only, where changing them
// would not stop the process.
bool ENTERQUESTIONMODES() {
  return MIRROR_TERM.IN >= 0 && HOST_ASK(MIRROR_TERM.IN);
}

// The modes before the question, and the keys read meanwhile back in the
// input.
void LEAVEQUESTIONMODES(const std::string &typed) {
  HOST_ASKED();
  GIVEBACK(typed);
}

} // namespace

// The modes are changed before a waiting key can be seen: in line mode the
// terminal does not count a line not yet ended.
bool MIRROR_QUERYCURSOR(int &row, int &column) {
  if (!ENTERQUESTIONMODES())
    return false;
  std::string typed, report;
  bool asked = !INPUTWAITING(MIRROR_TERM.IN) &&
               MIRROR_WRITEALL(MIRROR_TERM.FD, "\x1b[6n", 4);
  bool reported = asked && READREPORT(MIRROR_TERM.IN, ANSWERMS, report, typed);
  REPORTOWED = REPORTOWED || (asked && !reported);
  LEAVEQUESTIONMODES(typed);
  if (!reported || !FITS(report, row, column))
    return false;
  --row;
  --column;
  return true;
}

void MIRROR_TAKELATEREPORT() {
  if (!REPORTOWED || !ENTERQUESTIONMODES())
    return;
  std::string typed, report;
  REPORTOWED = !READREPORT(MIRROR_TERM.IN, LATEMS, report, typed);
  LEAVEQUESTIONMODES(typed);
}

void MIRROR_SETRESTORE(const std::string &bytes) {
  RESTORE &r = RESTORES[1 - CURRENTRESTORE];
  r.LENGTH = std::min(bytes.size(), RESTOREMAX);
  std::memcpy(r.BYTES, bytes.data(), r.LENGTH);
  CURRENTRESTORE = 1 - CURRENTRESTORE;
}

UWORD MIRROR_TYPEAHEAD(int fd, UBYTE *out, UWORD count) {
  if (TYPEAHEAD.empty() || !SAMETERMINAL(fd))
    return 0;
  std::size_t n = std::min<std::size_t>(count, TYPEAHEAD.size());
  std::memcpy(out, TYPEAHEAD.data(), n);
  TYPEAHEAD.erase(0, n);
  return static_cast<UWORD>(n);
}
