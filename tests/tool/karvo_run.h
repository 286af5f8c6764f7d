// The installed tool as a host process, for the tests that run it: started
// in a host directory (its drive C:) with settings of the stand-in added to
// the environment and nothing on standard input; and the worksheet records
// and failure lines that the tests expect of it.
#pragma once

#include "life.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ktest {

using Settings = std::map<std::string, std::string>;

inline std::string KarvoPath() {
  const char *installed = std::getenv("KARVO");
  return installed ? installed : KARVO_BIN;
}

// Starts the tool on `args` in `dir` with `settings` added to the
// environment; its standard output and error go to `out` and `err`.
inline pid_t StartKarvo(const std::string &dir,
                        const std::vector<std::string> &args,
                        const Settings &settings, int out, int err) {
  std::vector<std::string> words{KarvoPath()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv = ytest::Argv(words);
  pid_t pid = ::fork();
  if (pid == 0) {
    int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::dup2(nothing, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto &[name, value] : settings)
      ::setenv(name.c_str(), value.c_str(), 1);
    if (nothing < 0 || ::chdir(dir.c_str()) != 0)
      std::_Exit(125);
    ::execv(argv[0], argv.data());
    std::_Exit(126);
  }
  return pid;
}

struct KarvoRun {
  int exitCode = -1; // -1 when the process did not exit
  std::string out;
  std::string err;
};

// Runs the tool to its end. Standard error is small; it is read after
// standard output.
inline KarvoRun RunKarvo(const std::string &dir,
                         const std::vector<std::string> &args,
                         const Settings &settings = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  pid_t pid = StartKarvo(dir, args, settings, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  KarvoRun run;
  run.out = ytest::Drain(out[0]);
  run.err = ytest::Drain(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  return run;
}

// A record's header: type and body length, little-endian. Alone, it is a
// record whose body is missing.
inline std::string Header(unsigned type, unsigned length) {
  return {static_cast<char>(type & 0xFF), static_cast<char>(type >> 8),
          static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
}

inline std::string Record(unsigned type, const std::string &body) {
  return Header(type, static_cast<unsigned>(body.size())) + body;
}

inline const std::string BOF = Record(0, std::string("\x06\x04", 2));
inline const std::string CELL =
    Record(13, std::string("\xFF\x00\x00\x00\x2A\x00", 6));
inline const std::string END = Record(1, "");

// The failure line of a run, and the lines of one that met a library error.
inline std::string Failed(const std::string &message) {
  return "FAILED - " + message + "\r\n";
}
inline std::string Failed(const std::string &error,
                          const std::string &message) {
  return "\r\nYlib error " + error + "\r\n" + Failed(message);
}

} // namespace ktest
