// The installed tool as a host process, for the tests of its fault
// tolerance: started in a host directory (its drive C:) with settings of the
// stand-in added to the environment, and the worksheet records they build.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
  std::vector<char *> argv;
  for (auto &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto &[name, value] : settings)
      ::setenv(name.c_str(), value.c_str(), 1);
    if (::chdir(dir.c_str()) != 0)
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

inline std::string Drain(int fd) {
  std::string bytes;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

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
  run.out = Drain(out[0]);
  run.err = Drain(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  return run;
}

// A record: type and body length, little-endian, then the body.
inline std::string Record(unsigned type, const std::string &body) {
  const unsigned length = static_cast<unsigned>(body.size());
  std::string r{static_cast<char>(type & 0xFF), static_cast<char>(type >> 8),
                static_cast<char>(length & 0xFF),
                static_cast<char>(length >> 8)};
  return r + body;
}

inline const std::string END = Record(1, "");

// The failure lines of a run that met a library error.
inline std::string Failed(const std::string &error,
                          const std::string &message) {
  return "\r\nYlib error " + error + "\r\nFAILED - " + message + "\r\n";
}

} // namespace ktest
