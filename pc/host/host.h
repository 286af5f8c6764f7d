// The stand-in's seam to the host (host.cpp): every host call of the file
// and directory services goes through these wrappers, so that tests can make
// any of them fail. Each returns what its POSIX namesake returns (-1 or null
// with errno set on failure); EINTR is retried. Beside them, code page 850
// and UTF-8 (cp850.cpp): the DOS names and glyphs as the host writes them.
#pragma once

#include "ytypes.h"

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

// ---- Fault injection --------------------------------------------------------
// Kinds of host operation, for aiming a fault.
enum class PC_OP : unsigned char {
  ANY,       // whatever operation comes next
  OPEN,      // HOST_OPEN
  CLOSE,     // HOST_CLOSE
  READ,      // HOST_READ, HOST_PREAD
  WRITE,     // HOST_WRITE, HOST_PWRITE
  SEEK,      // HOST_LSEEK
  TRUNCATE,  // HOST_FTRUNCATE
  STAT,      // HOST_FSTAT, HOST_STAT, HOST_LSTAT, HOST_STATVFS
  SYNC,      // HOST_FSYNC
  DIRECTORY, // HOST_OPENDIR, HOST_READDIR
  MKDIR,     // HOST_MKDIR
  RMDIR,     // HOST_RMDIR
  UNLINK,    // HOST_UNLINK
  RENAME,    // HOST_RENAME
  ATTRIBUTE, // HOST_CHMOD, HOST_UTIMENS, HOST_FUTIMENS
  PATH,      // HOST_REALPATH, HOST_GETCWD
};

constexpr unsigned PC_ALWAYS = ~0u;

// A failure to inject. The operations of kind OP that come after AFTER
// successful ones fail with ERROR, TIMES of them in a row (PC_ALWAYS: all
// of them until the faults are cleared). A write that meets a fault with
// PARTIAL set first transfers that many bytes and succeeds short; the fault
// then stays armed for the next write (a disk that fills).
struct PC_FAULT {
  PC_OP OP = PC_OP::ANY;
  int ERROR = EIO;
  unsigned AFTER = 0;
  unsigned TIMES = 1;
  std::size_t PARTIAL = 0;
};

// Arms a fault; faults are matched in the order they were armed.
void PC_INJECT(const PC_FAULT &fault);
// The next host operation fails with `error`.
void PC_INJECT(int error);
// Disarms every fault.
void PC_CLEARFAULTS();
// Faults armed and not yet spent.
std::size_t PC_PENDINGFAULTS();

// ---- Files ------------------------------------------------------------------
// Descriptors are opened close-on-exec.
int HOST_OPEN(const char *path, int flags, mode_t mode = 0);
int HOST_CLOSE(int fd);
// One read or write; the count may be short, as the host gives it.
ssize_t HOST_READ(int fd, void *buffer, std::size_t n);
ssize_t HOST_WRITE(int fd, const void *buffer, std::size_t n);
// Reads until `n` bytes or the end of the file: a short count means the end.
ssize_t HOST_PREAD(int fd, void *buffer, std::size_t n, off_t offset);
// One positioned write; the count may be short.
ssize_t HOST_PWRITE(int fd, const void *buffer, std::size_t n, off_t offset);
off_t HOST_LSEEK(int fd, off_t offset, int whence);
int HOST_FTRUNCATE(int fd, off_t length);
int HOST_FSYNC(int fd);
int HOST_FSTAT(int fd, struct stat *st);
int HOST_STAT(const char *path, struct stat *st);
int HOST_LSTAT(const char *path, struct stat *st);
int HOST_STATVFS(const char *path, struct statvfs *st);
int HOST_CHMOD(const char *path, mode_t mode);
// Sets a file's access and modification times (times[0], times[1]).
int HOST_UTIMENS(const char *path, const struct timespec times[2]);
int HOST_FUTIMENS(int fd, const struct timespec times[2]);
// Queries that cannot fail in an interesting way; no fault reaches them.
bool HOST_ISATTY(int fd);
// The host's clock: the time since 1970 in seconds and nanoseconds.
struct timespec HOST_NOW();
// The descriptor's access mode (O_RDONLY, O_WRONLY or O_RDWR), or -1.
int HOST_ACCESSMODE(int fd);

// ---- The process ------------------------------------------------------------
// Takes each of host descriptors 0, 1 and 2 that is closed with /dev/null,
// open for reading and writing, so that no file opened later can get a
// standard descriptor and with it a standard handle. Called first thing at
// start; ends the process with exit code 1 when a descriptor cannot be
// taken.
void HOST_RESERVESTANDARD();

// ---- The terminal's modes (ttymodes.cpp) ---------------------------------
// The stand-in changes the modes of one host terminal at a time: key mode
// while the program reads keys one by one, the mirror's question on top of
// whatever is in effect. The user's modes are read at the first change and
// put back on a line read, at the end of the run, on a signal that ends the
// process and while it is stopped (Ctrl-Z, or a background job that reads
// the terminal); continued in the foreground, the stand-in's modes come
// back. Nothing is changed from the background.

// Key mode on terminal `fd`: no line editing and no echo, the signal keys
// kept, Enter as CR; it stays in effect across reads. True when in effect.
bool HOST_KEYMODE(int fd);
bool HOST_KEYSINEFFECT(int fd);
// The user's modes again, for a read that takes a line.
void HOST_LINEMODE();
// The question's modes on terminal `fd` (no echo, no line editing, reads
// that do not wait); false when they cannot be set or another terminal's
// modes are changed. HOST_ASKED goes back to the modes before.
bool HOST_ASK(int fd);
void HOST_ASKED();
// The user's modes, at the end of the run.
void HOST_USERMODES();
// A routine, safe in a signal handler, that a signal ending or stopping
// the process runs after putting the modes right (the mirror's colours and
// cursor).
void HOST_ALSOPUTRIGHT(void (*putright)());
// Catches `signal` with `handler`, unless the process ignores it (a
// background job's SIGINT).
void HOST_CATCH(int signal, void (*handler)(int), int flags);

// ---- Directories ------------------------------------------------------------
DIR *HOST_OPENDIR(const char *path);
// Null at the end (errno unchanged) or on failure (errno set).
struct dirent *HOST_READDIR(DIR *dir);
int HOST_CLOSEDIR(DIR *dir);
int HOST_MKDIR(const char *path, mode_t mode);
int HOST_RMDIR(const char *path);
int HOST_UNLINK(const char *path);
int HOST_RENAME(const char *from, const char *to);
// The canonical absolute path of an existing `path`, into `out`.
int HOST_REALPATH(const char *path, std::string &out);
int HOST_GETCWD(std::string &out);
// The host path of entry `name` of host directory `dir`.
std::string HOST_JOIN(const std::string &dir, const std::string &name);

// ---- Code page 850 (cp850.cpp) ---------------------------------------------
// Code page 850 from UTF-8; false when the text is not UTF-8 or holds a
// character that code page 850 lacks.
bool CP850_FROMUTF8(std::string_view utf8, std::string &cp850);
std::string CP850_TOUTF8(std::string_view cp850);

// Decodes one UTF-8 character at `pos`, advancing it; false (with `pos`
// past the offending byte) for a byte sequence that is not UTF-8.
bool CP850_TAKEUTF8(std::string_view s, std::size_t &pos, char32_t &cp);
// The code page 850 byte of a code point, or 0 when it has none.
UBYTE CP850_OF(char32_t cp);
