// Whole program lives for tests: each life runs in a child process from the
// loader to DOS's terminate, with the test's code as the program's MAIN.
#pragma once

#include "ytypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ytest {

struct LifeOptions {
  std::vector<std::string> args;          // words of the command line
  std::map<std::string, std::string> env; // added to the host environment
  bool inheritEnv = true;                 // false: start from an empty one
  std::string input;                      // what standard input delivers
  std::string cwd;                        // host directory to run in
  int stdoutFd = -1; // when set (a pseudo-terminal), standard output instead
                     // of the pipe whose bytes `out` collects
  std::vector<int> closed; // standard descriptors left closed for the loader
};

struct LifeResult {
  int exitCode = -1;   // DOS exit code, or -1 when the child crashed
  std::string out;     // every byte written to standard output
  std::string err;     // what the stand-in wrote to standard error
  bool failed = false; // a test assertion failed inside the life
};

// Runs `main` as the program's MAIN in a fresh process. GoogleTest
// assertions may be used inside; their failures are reported in the test
// that ran the life.
LifeResult RunLife(const std::function<INT()> &main,
                   const LifeOptions &options = {});

// Runs `body` as MAIN, which then returns 0, and expects the life to end
// with exit code 0; the result is there for further checks.
LifeResult InLife(const std::function<void()> &body,
                  const LifeOptions &options = {});

// Runs `body` as MAIN and expects the life to end in the library's panic,
// whose line shows `shown`: category and number in hexadecimal ("21 2A").
void ExpectPanic(const std::string &shown, const std::function<void()> &body);

// A host directory that exists for the lifetime of the object.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return PATH; }
  std::string operator/(const std::string &name) const {
    return PATH + "/" + name;
  }

private:
  std::string PATH;
};

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);

// Reads a pipe to its end, then closes it.
std::string Drain(int fd);

// The words as exec and a program's main take them: pointers into `words`,
// then a null pointer.
std::vector<char *> Argv(std::vector<std::string> &words);

} // namespace ytest
