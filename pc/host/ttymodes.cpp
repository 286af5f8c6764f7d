// The modes of the host terminal that the stand-in reads keys from or asks
// where its cursor stands: the user's modes, kept from the stand-in's first
// change and put back whenever the stand-in gives its own up (a line read,
// the end of the run, a signal that ends it, a stop); key mode, for a
// program that reads keys one by one; the question's modes, on top of
// whichever is in effect. Modes are never changed from the background,
// where that would stop the process.
#include "host/host.h"

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The handlers read only these. A termios is filled before the flag that
// makes it wanted is set.
int FD = -1;  // the terminal whose modes change
dev_t DEVICE; // and its device, which other descriptors may name too
termios USERMODES, KEYMODES, QUESTIONMODES;
volatile sig_atomic_t WANTKEYS; // the program reads keys one by one
volatile sig_atomic_t ASKING;   // the question is out
volatile sig_atomic_t CHANGED;  // the terminal is not in the user's modes
void (*volatile PUTRIGHTTOO)(); // what else a signal puts right

// The signals whose default ends the process, but for the program's own
// faults; the real-time signals above the timer's are caught as well.
constexpr int ENDING[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGALRM,
                          SIGUSR1,   SIGUSR2, SIGPIPE, SIGPOLL, SIGPROF,
                          SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT};
// The user's stop (Ctrl-Z), and the stop of a background job that reads
// the terminal: the user's modes while stopped, the stand-in's again after.
constexpr int STOPPING[] = {SIGTSTP, SIGTTIN};

bool FOREGROUND(int fd) {
  pid_t foreground = ::tcgetpgrp(fd);
  return foreground == -1 || foreground == ::getpgrp(); // -1: not ours
}

const termios *WANTED() {
  return ASKING ? &QUESTIONMODES : WANTKEYS ? &KEYMODES : nullptr;
}

// The modes wanted now, or the user's; from the foreground only. False
// when the modes wanted could not be set.
bool APPLY() {
  const termios *modes = WANTED();
  if (!modes && !CHANGED)
    return true; // the user's modes are in effect
  if (FD < 0 || !FOREGROUND(FD))
    return false;
  if (!modes) {
    ::tcsetattr(FD, TCSANOW, &USERMODES);
    CHANGED = 0;
    return true;
  }
  sig_atomic_t was = CHANGED;
  CHANGED = 1; // before the change, so that a signal puts it right
  if (::tcsetattr(FD, TCSANOW, modes) == 0)
    return true;
  CHANGED = was;
  return false;
}

void PUTRIGHT() {
  if (CHANGED && FOREGROUND(FD)) {
    ::tcsetattr(FD, TCSANOW, &USERMODES);
    CHANGED = 0;
  }
  if (void (*also)() = PUTRIGHTTOO)
    also();
}

// Puts the terminal right, then ends the process as the signal does by
// default (the handler was installed to reset itself).
void ONSIGNAL(int signal) {
  PUTRIGHT();
  ::raise(signal);
}

// Puts the terminal right and stops as the signal does by default; once
// continued, in the foreground, takes the stand-in's modes up again.
void ONSTOP(int signal) {
  int error = errno;
  PUTRIGHT();
  struct sigaction stop {
  }, caught{};
  stop.sa_handler = SIG_DFL;
  ::sigaction(signal, &stop, &caught);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr); // stops here until continued
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(signal, &caught, nullptr);
  APPLY();
  errno = error;
}

void GUARD() {
  static bool guarded = false;
  if (guarded)
    return;
  guarded = true;
  constexpr int RESETTING = SA_RESETHAND | SA_NODEFER;
  for (int signal : ENDING)
    HOST_CATCH(signal, ONSIGNAL, RESETTING);
  for (int signal = SIGRTMIN + 1; signal <= SIGRTMAX; ++signal)
    HOST_CATCH(signal, ONSIGNAL, RESETTING);
  for (int signal : STOPPING)
    HOST_CATCH(signal, ONSTOP, SA_RESTART);
}

// Makes `fd`'s terminal the one whose modes change, reading the user's
// modes when the stand-in has none of its own in effect; false for another
// terminal while the stand-in's modes are wanted on this one.
bool BIND(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
    return false;
  if (WANTKEYS || ASKING || CHANGED) // the user's modes are kept already
    return st.st_rdev == DEVICE;
  termios user{};
  if (::tcgetattr(fd, &user) != 0)
    return false;
  GUARD();
  USERMODES = user;
  FD = fd;
  DEVICE = st.st_rdev;
  return true;
}

// Out of line mode and echo, keeping the signal keys; Enter as CR, as a
// PC keyboard gives it.
termios KEYSOF(const termios &user) {
  termios keys = user;
  keys.c_lflag &= ~(ICANON | ECHO);
  keys.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return keys;
}

} // namespace

void HOST_CATCH(int signal, void (*handler)(int), int flags) {
  struct sigaction catcher {
  }, old{};
  catcher.sa_handler = handler;
  catcher.sa_flags = flags;
  sigemptyset(&catcher.sa_mask);
  if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
    ::sigaction(signal, &catcher, nullptr);
}

void HOST_ALSOPUTRIGHT(void (*putright)()) {
  GUARD();
  PUTRIGHTTOO = putright;
}

bool HOST_KEYSINEFFECT(int fd) {
  return fd == FD && WANTKEYS && CHANGED && !ASKING;
}

bool HOST_KEYMODE(int fd) {
  if (HOST_KEYSINEFFECT(fd))
    return true;
  bool first = !WANTKEYS;
  if (!BIND(fd))
    return false;
  if (first) {
    KEYMODES = KEYSOF(USERMODES);
    WANTKEYS = 1;
  }
  APPLY();
  return HOST_KEYSINEFFECT(fd);
}

void HOST_LINEMODE() {
  WANTKEYS = 0;
  APPLY();
}

bool HOST_ASK(int fd) {
  if (ASKING || !BIND(fd))
    return false;
  termios asking = WANTKEYS && CHANGED ? KEYMODES : USERMODES;
  asking.c_lflag &= ~(ICANON | ECHO);
  asking.c_cc[VMIN] = 0;
  asking.c_cc[VTIME] = 0;
  QUESTIONMODES = asking;
  ASKING = 1;
  if (APPLY())
    return true;
  ASKING = 0;
  return false;
}

void HOST_ASKED() {
  ASKING = 0;
  APPLY();
}

void HOST_USERMODES() {
  WANTKEYS = 0;
  ASKING = 0;
  APPLY();
}
