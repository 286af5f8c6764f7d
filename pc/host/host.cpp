// The seam to the host: thin wrappers over the POSIX calls of the file and
// directory services, each first asking the armed faults whether it fails.
#include "host/host.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<PC_FAULT> FAULTS;

// The fault that takes an operation of kind `op`, or null. Every armed fault
// of that kind counts the operation towards its AFTER.
PC_FAULT *FAULTFOR(PC_OP op) {
  PC_FAULT *taken = nullptr;
  for (PC_FAULT &f : FAULTS) {
    if (f.OP != PC_OP::ANY && f.OP != op)
      continue;
    // A fault still counting down does not claim this operation, and one that is ready but behind
    // `taken` waits its turn. With AFTER = 2, two operations go by and the third is taken.
    if (f.AFTER > 0)
      --f.AFTER;
    else if (!taken)
      taken = &f;
  }
  return taken;
}

// Spends one failure of `f` and sets errno to its error.
void FAIL(PC_FAULT *f) {
  errno = f->ERROR;
  // PC_ALWAYS is not counted down. The last failure erases the fault, so `f` must not be used
  // after this call.
  if (f->TIMES != PC_ALWAYS && --f->TIMES == 0)
    FAULTS.erase(FAULTS.begin() + (f - FAULTS.data()));
}

// True, with errno set, when an armed fault makes this operation fail.
bool FAULTED(PC_OP op) {
  if (FAULTS.empty())
    return false;
  PC_FAULT *f = FAULTFOR(op);
  if (!f)
    return false;
  FAIL(f);
  return true;
}

// A write of `n` bytes: -1 when it fails, else the bytes that it may move
// (fewer than `n` when a fault lets only part of it through).
long long WRITEALLOWANCE(std::size_t n) {
  if (FAULTS.empty())
    return static_cast<long long>(n);
  PC_FAULT *f = FAULTFOR(PC_OP::WRITE);
  if (!f)
    return static_cast<long long>(n);
  // The partial bytes go first, without spending any of TIMES. With PARTIAL = 10, writes of 6
  // bytes may move 6, then 4, and the third one fails.
  if (f->PARTIAL == 0) {
    FAIL(f);
    return -1;
  }
  std::size_t allowed = std::min(n, f->PARTIAL);
  f->PARTIAL -= allowed;
  return static_cast<long long>(allowed);
}

// Repeats `call` while the host reports EINTR. The wrappers test for faults outside it, so an
// injected EINTR reaches the caller instead of being retried.
template <class Call> auto RETRYINTR(Call call) {
  for (;;) {
    auto r = call();
    if (!(r == -1 && errno == EINTR))
      return r;
  }
}

} // namespace

void PC_INJECT(const PC_FAULT &fault) {
  // TIMES = 0 would wrap to PC_ALWAYS in FAIL's countdown and fail for good, so such a fault is
  // not armed.
  if (fault.TIMES > 0)
    FAULTS.push_back(fault);
}
void PC_INJECT(int error) { PC_INJECT(PC_FAULT{PC_OP::ANY, error}); }
void PC_CLEARFAULTS() { FAULTS.clear(); }
std::size_t PC_PENDINGFAULTS() { return FAULTS.size(); }

int HOST_OPEN(const char *path, int flags, mode_t mode) {
  if (FAULTED(PC_OP::OPEN))
    return -1;
  return RETRYINTR([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

int HOST_CLOSE(int fd) {
  // An injected failure returns before the host's close, so the descriptor is still open then.
  if (FAULTED(PC_OP::CLOSE))
    return -1;
  return ::close(fd); // not retried: the descriptor is gone after EINTR
}

ssize_t HOST_READ(int fd, void *buffer, std::size_t n) {
  if (FAULTED(PC_OP::READ))
    return -1;
  return RETRYINTR([&] { return ::read(fd, buffer, n); });
}

ssize_t HOST_WRITE(int fd, const void *buffer, std::size_t n) {
  long long allowed = WRITEALLOWANCE(n);
  if (allowed < 0)
    return -1;
  return RETRYINTR(
      [&] { return ::write(fd, buffer, static_cast<std::size_t>(allowed)); });
}

ssize_t HOST_PREAD(int fd, void *buffer, std::size_t n, off_t offset) {
  if (FAULTED(PC_OP::READ))
    return -1;
  auto *p = static_cast<char *>(buffer);
  std::size_t done = 0;
  // pread may return fewer bytes than asked for, so the loop goes on from `done` and moves the
  // offset along with it. The fault check above counts the whole loop as one READ.
  while (done < n) {
    ssize_t r = RETRYINTR([&] {
      return ::pread(fd, p + done, n - done, offset + static_cast<off_t>(done));
    });
    // An error after some bytes drops their count: the caller gets -1, though the buffer may be
    // partly filled.
    if (r < 0)
      return -1;
    if (r == 0)
      break;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

ssize_t HOST_PWRITE(int fd, const void *buffer, std::size_t n, off_t offset) {
  long long allowed = WRITEALLOWANCE(n);
  if (allowed < 0)
    return -1;
  return RETRYINTR([&] {
    return ::pwrite(fd, buffer, static_cast<std::size_t>(allowed), offset);
  });
}

off_t HOST_LSEEK(int fd, off_t offset, int whence) {
  if (FAULTED(PC_OP::SEEK))
    return -1;
  return ::lseek(fd, offset, whence);
}

int HOST_FTRUNCATE(int fd, off_t length) {
  if (FAULTED(PC_OP::TRUNCATE))
    return -1;
  return RETRYINTR([&] { return ::ftruncate(fd, length); });
}

int HOST_FSYNC(int fd) {
  if (FAULTED(PC_OP::SYNC))
    return -1;
  return RETRYINTR([&] { return ::fsync(fd); });
}

int HOST_FSTAT(int fd, struct stat *st) {
  if (FAULTED(PC_OP::STAT))
    return -1;
  return ::fstat(fd, st);
}

int HOST_STAT(const char *path, struct stat *st) {
  if (FAULTED(PC_OP::STAT))
    return -1;
  return ::stat(path, st);
}

int HOST_LSTAT(const char *path, struct stat *st) {
  if (FAULTED(PC_OP::STAT))
    return -1;
  return ::lstat(path, st);
}

int HOST_STATVFS(const char *path, struct statvfs *st) {
  if (FAULTED(PC_OP::STAT))
    return -1;
  return RETRYINTR([&] { return ::statvfs(path, st); });
}

int HOST_CHMOD(const char *path, mode_t mode) {
  if (FAULTED(PC_OP::ATTRIBUTE))
    return -1;
  return ::chmod(path, mode);
}

int HOST_UTIMENS(const char *path, const struct timespec times[2]) {
  if (FAULTED(PC_OP::ATTRIBUTE))
    return -1;
  return ::utimensat(AT_FDCWD, path, times, 0);
}

int HOST_FUTIMENS(int fd, const struct timespec times[2]) {
  if (FAULTED(PC_OP::ATTRIBUTE))
    return -1;
  return ::futimens(fd, times);
}

bool HOST_ISATTY(int fd) { return ::isatty(fd) == 1; }

struct timespec HOST_NOW() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

int HOST_ACCESSMODE(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  // F_GETFL also returns status flags such as O_APPEND, which the mask takes off.
  return flags < 0 ? -1 : (flags & O_ACCMODE);
}

void HOST_RESERVESTANDARD() {
  // Goes upwards because open gives the lowest free descriptor. It calls the host directly, so
  // faults do not apply and the descriptors taken here stay open across exec.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
      continue;
    // The descriptors below are open, so the host gives this one.
    if (RETRYINTR([] { return ::open("/dev/null", O_RDWR); }) < 0) {
      std::fprintf(stderr,
                   "standard descriptor %d is closed, and /dev/null "
                   "cannot take its place: %s\n",
                   fd, std::strerror(errno));
      std::exit(1);
    }
  }
}

DIR *HOST_OPENDIR(const char *path) {
  if (FAULTED(PC_OP::DIRECTORY))
    return nullptr;
  return ::opendir(path);
}

// Counts under the same kind as HOST_OPENDIR: a DIRECTORY fault with AFTER = 1 lets the opening
// pass and fails the first read. Since null also means the end, the caller must clear errno
// beforehand to tell them apart.
struct dirent *HOST_READDIR(DIR *dir) {
  if (FAULTED(PC_OP::DIRECTORY))
    return nullptr;
  return ::readdir(dir);
}

int HOST_CLOSEDIR(DIR *dir) { return ::closedir(dir); }

int HOST_MKDIR(const char *path, mode_t mode) {
  if (FAULTED(PC_OP::MKDIR))
    return -1;
  return ::mkdir(path, mode);
}

int HOST_RMDIR(const char *path) {
  if (FAULTED(PC_OP::RMDIR))
    return -1;
  return ::rmdir(path);
}

int HOST_UNLINK(const char *path) {
  if (FAULTED(PC_OP::UNLINK))
    return -1;
  return ::unlink(path);
}

int HOST_RENAME(const char *from, const char *to) {
  if (FAULTED(PC_OP::RENAME))
    return -1;
  return ::rename(from, to);
}

int HOST_REALPATH(const char *path, std::string &out) {
  if (FAULTED(PC_OP::PATH))
    return -1;
  // Given null, realpath allocates the result, which must be freed once copied. `out` is unchanged
  // on failure.
  char *resolved = ::realpath(path, nullptr);
  if (!resolved)
    return -1;
  out = resolved;
  std::free(resolved);
  return 0;
}

int HOST_GETCWD(std::string &out) {
  if (FAULTED(PC_OP::PATH))
    return -1;
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer))
    return -1;
  out = buffer;
  return 0;
}

// `dir` must not be empty, as back() needs a last character. The test avoids a double slash at the
// root: "/" and "A" give "/A".
std::string HOST_JOIN(const std::string &dir, const std::string &name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}
