// The installed tool in a real terminal: a shell in a tmux pane runs karvo,
// and the pane shows what the user sees once the shell prompts again. And
// the tool on a pseudo-terminal of its own: what it leaves of the terminal's
// modes and input when a signal ends it, and keys typed ahead of it.
#include "life.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>
#include <vector>

extern char **environ;

namespace {

using ytest::TempDir;
using ytest::WriteFile;

std::string KARVO() {
  const char *installed = std::getenv("KARVO");
  return installed ? installed : KARVO_BIN;
}

struct Ran {
  bool ok;
  std::string out;
};

// Runs a program found on PATH and collects its standard output. A program
// that leaves a daemon behind (the tmux server) must not be given the pipe,
// which would then never end.
Ran RUN(std::vector<std::string> words, bool collect = true) {
  int out[2];
  if (::pipe(out) != 0)
    return {false, ""};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (collect)
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<char *> argv;
  for (auto &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
    return {false, text};
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, text};
}

// A tmux server of its own, 80 by 25, running a plain shell whose prompt is
// "$ " in `dir`; the server ends with the object.
class Pane {
public:
  explicit Pane(const std::string &dir)
      : SOCKET("karvo-terminal-" + std::to_string(::getpid())) {
    STARTED = TMUX({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y",
                    "25", "-c", dir, "env", "-i", "KARVO=" + KARVO(), "PS1=$ ",
                    "TERM=screen", "bash", "--norc", "--noprofile"},
                   false)
                  .ok;
  }
  ~Pane() { TMUX({"kill-server"}); }
  bool started() const { return STARTED; }

  void type(const std::string &line) {
    TMUX({"send-keys", "-l", line});
    TMUX({"send-keys", "Enter"});
  }

  // The pane's rows, trailing blanks (and blank rows at the end) dropped.
  std::vector<std::string> rows() {
    std::vector<std::string> lines;
    std::istringstream text(TMUX({"capture-pane", "-p"}).out);
    for (std::string line; std::getline(text, line);)
      lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    while (!lines.empty() && lines.back().empty())
      lines.pop_back();
    return lines;
  }

  // Waits until `done` holds for the rows; the rows at that time or at the
  // deadline.
  template <class Done> std::vector<std::string> await(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> now = rows();
    while (!done(now) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      now = rows();
    }
    return now;
  }

private:
  Ran TMUX(std::vector<std::string> words, bool collect = true) {
    words.insert(words.begin(), {"tmux", "-L", SOCKET});
    return RUN(words, collect);
  }
  std::string SOCKET;
  bool STARTED = false;
};

std::string RECORD(unsigned type, const std::string &body) {
  std::string r{static_cast<char>(type), static_cast<char>(type >> 8),
                static_cast<char>(body.size()),
                static_cast<char>(body.size() >> 8)};
  return r + body;
}

TEST(Terminal, ShowsTheBannerTheLastCountAndThePromptBelow) {
  if (!RUN({"tmux", "-V"}).ok)
    GTEST_SKIP() << "tmux is not installed";
  // Enough records for the screen to be drawn many times while they count.
  constexpr unsigned CELLS = 50000;
  std::string sheet = RECORD(0, std::string("\x04\x06", 2));
  for (unsigned row = 0; row < CELLS; ++row)
    sheet += RECORD(13, std::string{'\xFF', 0, 0, static_cast<char>(row),
                                    static_cast<char>(row >> 8), 42, 0});
  sheet += RECORD(1, "");
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", sheet + "garbage behind the end");

  Pane pane(dir.path());
  ASSERT_TRUE(pane.started());
  pane.await([](const auto &rows) { return rows.size() == 1; });
  const std::string command = "\"$KARVO\" SHEET";
  pane.type(command);
  auto screen = pane.await([](const auto &rows) {
    return rows.size() >= 3 && rows.back() == "$" &&
           rows[rows.size() - 2].starts_with("Record");
  });

  const std::vector<std::string> expected{
      "$ " + command,
      "Karvo V1.00F (09/06/92) Copyright (c) 1992 the Karvo authors",
      "",
      "Record " + std::to_string(CELLS + 1),
      "$",
  };
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(ytest::ReadFile(dir / "SHEET.WK1"), sheet);
}

// The tool with a pseudo-terminal as its controlling terminal (as a shell
// starts it), 80 by 25; the test holds both sides. The terminal does not
// answer the tool's cursor question unless told to.
class OwnTerminal {
public:
  // Starts the tool on `word` in `dir` with TERM set to `term` (unset when
  // null); `typed` is in the terminal's input before it starts.
  OwnTerminal(const std::string &dir, const std::string &word,
              const std::string &typed = "", const char *term = "xterm") {
    winsize size{25, 80, 0, 0};
    if (::openpty(&MASTER, &SLAVE, nullptr, nullptr, &size) != 0)
      return;
    (void)!::write(MASTER, typed.data(), typed.size());
    ::tcgetattr(SLAVE, &BEFORE);
    PID = ::fork();
    if (PID == 0) {
      ::close(MASTER);
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore); // SIGQUIT dumps none
      if (term)
        ::setenv("TERM", term, 1);
      else
        ::unsetenv("TERM");
      if (::login_tty(SLAVE) == 0 && ::chdir(dir.c_str()) == 0)
        ::execl(KARVO().c_str(), "karvo", word.c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~OwnTerminal() {
    if (PID > 0 && !ENDED) {
      ::kill(PID, SIGKILL);
      ::waitpid(PID, nullptr, 0);
    }
    ::close(MASTER);
    ::close(SLAVE);
  }
  bool started() const { return PID > 0; }

  // Reads what the tool writes until `text` has come; false when the tool
  // ends (or 30 s pass) first.
  bool awaitOutput(const std::string &text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (SEEN.find(text) == std::string::npos) {
      pollfd p{MASTER, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0)
        return false;
      char buf[4096];
      ssize_t n = p.revents & POLLIN ? ::read(MASTER, buf, sizeof buf) : 0;
      if (n < 0)
        return false;
      SEEN.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Everything the tool wrote, once it has ended.
  const std::string &written() {
    char buf[4096];
    pollfd p{MASTER, POLLIN, 0};
    for (ssize_t n; ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) &&
                    (n = ::read(MASTER, buf, sizeof buf)) > 0;)
      SEEN.append(buf, static_cast<std::size_t>(n));
    return SEEN;
  }
  void signal(int number) const { ::kill(PID, number); }
  void type(const std::string &bytes) {
    (void)!::write(MASTER, bytes.data(), bytes.size());
  }
  // Waits for the tool's end; its wait status.
  int end() {
    int status = 0;
    ::waitpid(PID, &status, 0);
    ENDED = true;
    return status;
  }
  // The line-discipline modes of the terminal now and at the start.
  tcflag_t modes() const {
    termios now{};
    ::tcgetattr(SLAVE, &now);
    return now.c_lflag;
  }
  tcflag_t modesBefore() const { return BEFORE.c_lflag; }
  // What the next reader of the terminal's input gets.
  std::string input() {
    termios raw{};
    ::tcgetattr(SLAVE, &raw);
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(SLAVE, TCSANOW, &raw);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(SLAVE, buf, sizeof buf)) > 0;)
      text.append(buf, static_cast<std::size_t>(n));
    return text;
  }

private:
  int MASTER = -1, SLAVE = -1;
  pid_t PID = -1;
  bool ENDED = false;
  termios BEFORE{};
  std::string SEEN;
};

constexpr const char *CURSORQUESTION = "\x1b[6n";
constexpr tcflag_t LINEMODES = ICANON | ECHO | ISIG;

std::string SMALLSHEET() {
  return RECORD(0, std::string("\x04\x06", 2)) + RECORD(1, "");
}

// Asked while the terminal is changed for the question, each signal ends
// the tool as it would end it by default, and the terminal's modes are the
// user's again. (A run whose question is over before the signal can be sent,
// on a very busy machine, is tried again.)
TEST(OwnTerminal, SignalDuringTheCursorQuestionRestoresTheModes) {
  constexpr int TRIES = 5;
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", SMALLSHEET());
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    bool sent = false;
    for (int attempt = 0; attempt < TRIES && !sent; ++attempt) {
      OwnTerminal terminal(dir.path(), "SHEET");
      ASSERT_TRUE(terminal.started());
      ASSERT_TRUE(terminal.awaitOutput(CURSORQUESTION));
      if ((terminal.modes() & LINEMODES) != ISIG) // the question's modes
        continue;
      if (signal == SIGINT)
        terminal.type("\x03"); // the user's ^C
      else
        terminal.signal(signal);
      sent = true;
      int status = terminal.end();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(terminal.modes() & LINEMODES,
                terminal.modesBefore() & LINEMODES);
    }
    EXPECT_TRUE(sent);
  }
}

// Stopped by the user (Ctrl-Z) during the cursor question, the tool leaves
// the terminal's modes to the shell while it is stopped; continued, it
// finishes its run and leaves them as they were. A job is stopped only when
// a shell of its session waits for it, so the test starts one: it runs the
// tool as its foreground job, tells the test when the job has stopped, and
// continues it when the test says so.
TEST(JobControl, StopDuringTheCursorQuestionHandsTheModesBack) {
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", SMALLSHEET());
  int master = -1, slave = -1, told[2], go[2];
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  ASSERT_EQ(::pipe(told), 0);
  ASSERT_EQ(::pipe(go), 0);
  termios before{};
  ::tcgetattr(slave, &before);
  pid_t shell = ::fork();
  if (shell == 0) {
    if (::login_tty(slave) != 0 || ::chdir(dir.path().c_str()) != 0)
      ::_exit(127);
    ::signal(SIGTTOU, SIG_IGN);
    pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(0, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
      ::execl(KARVO().c_str(), "karvo", "SHEET", nullptr);
      ::_exit(127);
    }
    ::setpgid(job, job);
    int status = 0;
    ::waitpid(job, &status, WUNTRACED);
    char stopped = WIFSTOPPED(status) ? 's' : 'e';
    (void)!::write(told[1], &stopped, 1);
    char ignored = 0;
    if (stopped == 's' && ::read(go[0], &ignored, 1) == 1) {
      ::kill(job, SIGCONT);
      ::waitpid(job, &status, 0);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
  }
  ::close(told[1]);
  // The question is out, in its modes: the user's Ctrl-Z.
  std::string seen;
  char buf[256];
  while (seen.find(CURSORQUESTION) == seen.npos) {
    ssize_t n = ::read(master, buf, sizeof buf);
    ASSERT_GT(n, 0);
    seen.append(buf, static_cast<std::size_t>(n));
  }
  termios during{};
  ::tcgetattr(slave, &during);
  (void)!::write(master, "\x1a", 1);
  char stopped = 0;
  EXPECT_EQ(::read(told[0], &stopped, 1), 1);
  termios now{};
  ::tcgetattr(slave, &now);
  (void)!::write(go[1], "g", 1);
  int status = 0;
  ::waitpid(shell, &status, 0);
  termios after{};
  ::tcgetattr(slave, &after);
  for (int fd : {master, slave, told[0], go[0], go[1]})
    ::close(fd);
  if ((during.c_lflag & LINEMODES) != ISIG)
    GTEST_SKIP() << "the question was over before the stop";
  EXPECT_EQ(stopped, 's');
  EXPECT_EQ(now.c_lflag & LINEMODES, before.c_lflag & LINEMODES);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(after.c_lflag & LINEMODES, before.c_lflag & LINEMODES);
}

// Whether the host lets a process put bytes into its controlling
// terminal's input (Linux can forbid it: dev.tty.legacy_tiocsti).
bool HOSTPUTSBACK() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
    return false;
  pid_t pid = ::fork();
  if (pid == 0) {
    char key = 'x';
    ::_exit(::login_tty(slave) == 0 && ::ioctl(0, TIOCSTI, &key) == 0 ? 0 : 1);
  }
  int status = 1;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ::close(slave);
  return status == 0;
}

// Keys typed before the tool starts, and keys that come in with the
// terminal's answer, are read by whatever reads the terminal next.
TEST(OwnTerminal, TypedKeysReachTheNextReader) {
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", SMALLSHEET());
  {
    OwnTerminal terminal(dir.path(), "SHEET", "ls -l");
    ASSERT_TRUE(terminal.started());
    EXPECT_EQ(terminal.end(), 0);
    EXPECT_EQ(terminal.input(), "ls -l");
  }
  if (!HOSTPUTSBACK())
    GTEST_SKIP() << "the host does not let keys be put back";
  // Keys before the answer, behind it, between two answers.
  for (const char *typed : {"ls -l\x1b[1;1R", "\x1b[1;1Rls -l",
                            "ls\x1b[1;1R -l", "\x1b[1;1R\x1b[2;2Rls -l"}) {
    SCOPED_TRACE(typed);
    OwnTerminal terminal(dir.path(), "SHEET");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.awaitOutput(CURSORQUESTION));
    terminal.type(typed);
    EXPECT_EQ(terminal.end(), 0);
    EXPECT_EQ(terminal.input(), "ls -l");
  }
}

// A terminal that answers the cursor question only after the tool has given
// up waiting (a slow link): no byte of the late report reaches the next
// reader, and the keys typed with it do, whether they come before or behind
// it. The answer comes once the tool has drawn, as it ends.
TEST(OwnTerminal, LateReportDoesNotReachTheNextReader) {
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", SMALLSHEET());
  if (!HOSTPUTSBACK())
    GTEST_SKIP() << "the host does not let keys be put back";
  for (const char *typed : {"\x1b[1;1Rls -l", "ls -l\x1b[1;1R"}) {
    SCOPED_TRACE(typed);
    OwnTerminal terminal(dir.path(), "SHEET");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.awaitOutput(CURSORQUESTION));
    ASSERT_TRUE(terminal.awaitOutput("Karvo"));
    terminal.type(typed);
    EXPECT_EQ(terminal.end(), 0);
    EXPECT_EQ(terminal.input(), "ls -l");
  }
}

// A terminal that declares that it understands no control sequences gets
// none, not even the cursor question; the worksheet is repaired as always.
TEST(OwnTerminal, DumbTerminalGetsNoEscapeByte) {
  const std::string sheet = SMALLSHEET();
  for (const char *term : {"dumb", "", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(term ? std::string("TERM=") + term : "TERM unset");
    TempDir dir;
    WriteFile(dir / "SHEET.WK1", sheet + "garbage");
    OwnTerminal terminal(dir.path(), "SHEET", "", term);
    ASSERT_TRUE(terminal.started());
    int status = terminal.end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(terminal.written().find('\x1b'), std::string::npos)
        << terminal.written();
    EXPECT_EQ(ytest::ReadFile(dir / "SHEET.WK1"), sheet);
  }
}

} // namespace
