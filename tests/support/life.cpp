/*
 * Forks a child process for each program life, feeds it input, and collects its output, exit code
 * and assertion state. The child keeps the test's function in LIFEMAIN, and MAIN calls it once the
 * life started by PC_RUN gets there. Four pipes join the processes: three for the standard streams
 * and one for a byte that reports failed assertions, because the child's GoogleTest state is not
 * shared with the parent. The parent reads the pipes to their end before it waits for the child.
 * InLife and ExpectPanic add their expectations to RunLife.
 */
#include "life.h"

#include "msdos/y_msdos.h"
#include "start/start.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::function<INT()> LIFEMAIN;

void WRITEALL(int fd, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A life may end without reading its input; RunLife ignores SIGPIPE, so the write then fails
    // here and the rest is dropped.
    if (n <= 0)
      return;
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void CHILD(const ytest::LifeOptions &options, int in, int out,
                        int err, int status) {
  ::dup2(in, 0);
  ::dup2(options.stdoutFd >= 0 ? options.stdoutFd : out, 1);
  ::dup2(err, 2);
  // Must follow the dup2 calls, which would open these descriptors again.
  for (int fd : options.closed)
    ::close(fd);
  if (!options.inheritEnv)
    ::clearenv();
  for (const auto &[name, value] : options.env)
    ::setenv(name.c_str(), value.c_str(), 1);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0)
    std::_Exit(125);
  ::alarm(120); // a life that hangs ends as a crash
  // Sends 1 if an assertion has failed by the time the life terminates, else 0.
  PC_ONTERMINATE([status](int) {
    char failed = ::testing::Test::HasFailure() ? 1 : 0;
    (void)!::write(status, &failed, 1);
  });
  std::vector<std::string> words{"TEST"};
  words.insert(words.end(), options.args.begin(), options.args.end());
  PC_RUN(static_cast<int>(words.size()), ytest::Argv(words).data(), Y_ENTRY);
}

// The child calls MAIN from within RunLife, so the caller's body, taken by
// reference, is alive in the child's copy of the stack.
std::function<INT()> RETURNING0(const std::function<void()> &body) {
  return [&body] {
    body();
    return INT{0};
  };
}

} // namespace

INT MAIN() { return LIFEMAIN ? LIFEMAIN() : 0; }

namespace ytest {

LifeResult RunLife(const std::function<INT()> &main,
                   const LifeOptions &options) {
  int in[2], out[2], err[2], status[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err) || ::pipe(status)) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  // Text still buffered at the fork would exist in both processes and could be written twice, once
  // into the life's output.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    ::close(status[0]);
    // Sets only the child's copy; the parent's LIFEMAIN stays empty.
    LIFEMAIN = main;
    CHILD(options, in[0], out[1], err[1], status[1]);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(status[1]);
  ::signal(SIGPIPE, SIG_IGN);
  WRITEALL(in[1], options.input);
  ::close(in[1]);
  LifeResult result;
  // Standard error is small; read it after standard output is drained.
  result.out = Drain(out[0]);
  result.err = Drain(err[0]);
  std::string flag = Drain(status[0]);
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  result.exitCode = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  // No byte arrives when the life ends without its terminate handler, as after a signal or the
  // exit with 125, so `failed` then stays false.
  result.failed = !flag.empty() && flag[0] != 0;
  if (result.failed)
    ADD_FAILURE() << "assertions failed inside the program life; its output:\n"
                  << result.out;
  if (result.exitCode < 0)
    ADD_FAILURE() << "the program life crashed (signal "
                  << (WIFSIGNALED(ws) ? WTERMSIG(ws) : 0) << ")\n"
                  << result.err;
  return result;
}

LifeResult InLife(const std::function<void()> &body,
                  const LifeOptions &options) {
  LifeResult life = RunLife(RETURNING0(body), options);
  EXPECT_EQ(life.exitCode, 0) << life.out;
  return life;
}

void ExpectPanic(const std::string &shown, const std::function<void()> &body) {
  LifeResult life = RunLife(RETURNING0(body));
  EXPECT_EQ(life.exitCode, 1);
  // The whole output is compared, so a body that prints anything before the panic fails here.
  EXPECT_EQ(life.out, "\r\nYLIB UNRECOVERABLE ERROR " + shown);
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the string must be writable.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "ytest-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  PATH = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away write permission on the directory, which would keep its entries
  // from being removed. The error code keeps both calls from throwing file system errors out of
  // the destructor.
  std::filesystem::permissions(PATH, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(PATH, ec);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The end comes only when no process holds the write end open, so the caller must close its own
// copy first.
std::string Drain(int fd) {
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

std::vector<char *> Argv(std::vector<std::string> &words) {
  std::vector<char *> argv;
  for (auto &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

} // namespace ytest
