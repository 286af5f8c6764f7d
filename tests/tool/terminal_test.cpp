// The installed tool in a real terminal: a shell in a tmux pane runs karvo,
// and the pane shows what the user sees once the shell prompts again. And
// the tool on a pseudo-terminal of its own: what it leaves of the terminal's
// modes and input when a signal ends it, and keys typed ahead of it.
#include "life.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include <utility>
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

// Polls `ready` every 5 ms until it holds; false when 30 s pass first.
template <class READY> bool WITHIN30S(READY ready) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Whether two sets of terminal modes are the same in every field.
bool SAMEMODES(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// The tool (or another program) with a pseudo-terminal as its controlling
// terminal (as a shell starts it), 80 by 25; the test holds both sides. The
// terminal does not answer the tool's cursor question unless told to.
class OwnTerminal {
public:
  // Starts the tool on `word` in `dir` with TERM set to `term` (unset when
  // null); `typed` is in the terminal's input before it starts.
  OwnTerminal(const std::string &dir, const std::string &word,
              const std::string &typed = "", const char *term = "xterm") {
    START({KARVO(), word}, dir, typed, term, false);
  }
  // Starts the key reader on `steps`, its standard output a pipe.
  explicit OwnTerminal(const std::string &steps) {
    START({KEYREADER_BIN, steps}, ".", "", "xterm", true);
  }
  ~OwnTerminal() {
    if (PID > 0 && !ENDED) {
      ::kill(PID, SIGKILL);
      ::waitpid(PID, nullptr, 0);
    }
    for (int fd : {MASTER, SLAVE, RESULTS})
      ::close(fd);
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
  // Waits 30 s at most for the program's end; false when it has not ended.
  bool endsWithin(int &status) {
    return WITHIN30S([&] {
      return ENDED = ENDED || ::waitpid(PID, &status, WNOHANG) == PID;
    });
  }
  // What the key reader wrote, once it has ended.
  std::string results() { return ytest::Drain(std::exchange(RESULTS, -1)); }
  // Waits until the terminal is out of line mode and echo (`keys`) or in
  // the modes it had at the start; false when 30 s pass first.
  bool awaitModes(bool keys) const {
    return WITHIN30S([&] {
      return keys ? (modes() & (ICANON | ECHO)) == 0 : modesAsBefore();
    });
  }
  // Whether every mode of the terminal is as it was at the start.
  bool modesAsBefore() const {
    termios now{};
    ::tcgetattr(SLAVE, &now);
    return SAMEMODES(now, BEFORE);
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
  void START(std::vector<std::string> words, const std::string &dir,
             const std::string &typed, const char *term, bool collect) {
    winsize size{25, 80, 0, 0};
    int out[2] = {-1, -1};
    if (::openpty(&MASTER, &SLAVE, nullptr, nullptr, &size) != 0 ||
        (collect && ::pipe(out) != 0))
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
      std::vector<char *> argv = ytest::Argv(words);
      if (::login_tty(SLAVE) == 0 && ::chdir(dir.c_str()) == 0 &&
          (!collect || ::dup2(out[1], 1) == 1))
        ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    RESULTS = out[0];
  }
  int MASTER = -1, SLAVE = -1, RESULTS = -1;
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

// A job of a shell on a pseudo-terminal of its own. A job is stopped only
// when a shell of its session waits for it, so the test starts one: it runs
// the program in `dir` as its foreground job (or in the background), tells
// the test the signal that stopped the job (0 when it ended), and on the
// test's word makes it the foreground job and continues it. The program's
// standard output is a pipe when `collect` is set.
class Job {
public:
  Job(const std::string &dir, std::vector<std::string> words, bool foreground,
      bool collect) {
    winsize size{25, 80, 0, 0};
    if (::openpty(&MASTER, &SLAVE, nullptr, nullptr, &size) != 0 ||
        ::pipe(TOLD) != 0 || ::pipe(GO) != 0 || ::pipe(OUT) != 0)
      return;
    ::tcgetattr(SLAVE, &BEFORE);
    SHELL = ::fork();
    if (SHELL == 0)
      RUNSHELL(dir, words, foreground, collect);
    for (int *fd : {&TOLD[1], &GO[0], &OUT[1]})
      ::close(std::exchange(*fd, -1));
  }
  ~Job() {
    if (SHELL > 0 && !ENDED) {
      ::kill(SHELL, SIGKILL);
      ::waitpid(SHELL, nullptr, 0);
    }
    for (int fd : {MASTER, SLAVE, TOLD[0], GO[1], OUT[0]})
      ::close(fd);
  }
  bool started() const { return SHELL > 0; }
  int master() const { return MASTER; }
  // The signal that stopped the job, 0 when it ended, -1 when the shell
  // said nothing.
  int stopped() const {
    char signal = 0;
    return ::read(TOLD[0], &signal, 1) == 1 ? signal : -1;
  }
  void resume() const { (void)!::write(GO[1], "g", 1); }
  // The shell's exit status: the job's exit code, 126 when it did not exit.
  int end() {
    int status = 0;
    ::waitpid(SHELL, &status, 0);
    ENDED = true;
    return status;
  }
  termios modes() const {
    termios now{};
    ::tcgetattr(SLAVE, &now);
    return now;
  }
  const termios &modesBefore() const { return BEFORE; }
  // Waits until the terminal is out of line mode and echo; false when 30 s
  // pass first.
  bool awaitKeyMode() const {
    return WITHIN30S([&] { return (modes().c_lflag & (ICANON | ECHO)) == 0; });
  }
  std::string results() { return ytest::Drain(std::exchange(OUT[0], -1)); }

private:
  [[noreturn]] void RUNSHELL(const std::string &dir,
                             std::vector<std::string> &words, bool foreground,
                             bool collect) {
    if (::login_tty(SLAVE) != 0 || ::chdir(dir.c_str()) != 0)
      ::_exit(127);
    ::signal(SIGTTOU, SIG_IGN);
    pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      if (foreground)
        ::tcsetpgrp(0, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
      if (collect)
        ::dup2(OUT[1], 1);
      std::vector<char *> argv = ytest::Argv(words);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::setpgid(job, job);
    int status = 0;
    ::waitpid(job, &status, WUNTRACED);
    char signal = WIFSTOPPED(status) ? static_cast<char>(WSTOPSIG(status)) : 0;
    (void)!::write(TOLD[1], &signal, 1);
    char ignored = 0;
    if (signal != 0 && ::read(GO[0], &ignored, 1) == 1) {
      ::tcsetpgrp(0, job);
      ::kill(job, SIGCONT);
      ::waitpid(job, &status, 0);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
  }
  int MASTER = -1, SLAVE = -1, TOLD[2] = {-1, -1}, GO[2] = {-1, -1},
      OUT[2] = {-1, -1};
  pid_t SHELL = -1;
  bool ENDED = false;
  termios BEFORE{};
};

// Stopped by the user (Ctrl-Z) during the cursor question, the tool leaves
// the terminal's modes to the shell while it is stopped; continued, it
// finishes its run and leaves them as they were.
TEST(JobControl, StopDuringTheCursorQuestionHandsTheModesBack) {
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", SMALLSHEET());
  Job job(dir.path(), {KARVO(), "SHEET"}, true, false);
  ASSERT_TRUE(job.started());
  // The question is out, in its modes: the user's Ctrl-Z.
  std::string seen;
  char buf[256];
  while (seen.find(CURSORQUESTION) == seen.npos) {
    ssize_t n = ::read(job.master(), buf, sizeof buf);
    ASSERT_GT(n, 0);
    seen.append(buf, static_cast<std::size_t>(n));
  }
  termios during = job.modes();
  (void)!::write(job.master(), "\x1a", 1);
  int stopped = job.stopped();
  termios now = job.modes();
  job.resume();
  int status = job.end();
  termios after = job.modes();
  termios before = job.modesBefore();
  if ((during.c_lflag & LINEMODES) != ISIG)
    GTEST_SKIP() << "the question was over before the stop";
  EXPECT_EQ(stopped, SIGTSTP);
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

// ---- Key mode --------------------------------------------------------------
// A program that reads keys one by one gets each as it is typed, none of
// them shown by the terminal, on a terminal left in its cooked mode: Enter
// as CR, an arrow as 00h 48h. 01h shows the key itself, on standard output.
TEST(KeyMode, KeysComeAsTypedWithoutEcho) {
  struct Case {
    const char *STEPS, *TYPED, *READ;
  } cases[] = {
      {"78", "a\r", "7:97 8:13 "},
      {"rggg", "\x1b[Aq", "g:0 g:72 g:113 "},
      {"1", "q", "q1:113 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.STEPS);
    OwnTerminal terminal(c.STEPS);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.awaitModes(true));
    terminal.type(c.TYPED);
    int status = 0;
    ASSERT_TRUE(terminal.endsWithin(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(terminal.results(), c.READ);
    EXPECT_EQ(terminal.written(), "");
    EXPECT_TRUE(terminal.modesAsBefore());
  }
}

// A line read after key reads has the user's line mode back, with the
// terminal's own echo and editing.
TEST(KeyMode, ALineAfterKeysHasTheTerminalsEcho) {
  OwnTerminal terminal("7l");
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.awaitModes(true));
  terminal.type("k");
  ASSERT_TRUE(terminal.awaitModes(false));
  terminal.type("abx\x7f"
                "c\r");
  int status = 0;
  ASSERT_TRUE(terminal.endsWithin(status));
  EXPECT_EQ(terminal.results(), "7:107 l:[abc] ");
  EXPECT_EQ(terminal.written(), "abx\b \bc\r\n");
}

// 06h with no key typed answers at once that there is none.
TEST(KeyMode, NoKeyWaitingAnswersAtOnce) {
  OwnTerminal terminal("6");
  ASSERT_TRUE(terminal.started());
  int status = 0;
  ASSERT_TRUE(terminal.endsWithin(status));
  EXPECT_EQ(terminal.results(), "6:-0 ");
  EXPECT_TRUE(terminal.modesAsBefore());
}

// However the run ends while key mode is in effect, the terminal has every
// mode it had before: an end, an exit with a code, a panic, a signal, the
// user's Ctrl-C (the signal keys stay on).
TEST(KeyMode, TheUsersModesComeBackAtEveryEnd) {
  struct Case {
    const char *STEPS, *TYPED;
    int SIGNAL; // sent once key mode is in effect
    bool SIGNALLED;
    int CODE; // exit code or signal
  } cases[] = {
      {"7", "a", 0, false, 0},        {"7x", "a", 0, false, 3},
      {"7p", "a", 0, false, 1},       {"7", "", SIGTERM, true, SIGTERM},
      {"7", "\x03", 0, true, SIGINT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.STEPS) + " " + std::to_string(c.CODE));
    OwnTerminal terminal(c.STEPS);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.awaitModes(true));
    terminal.type(c.TYPED);
    if (c.SIGNAL)
      terminal.signal(c.SIGNAL);
    int status = 0;
    ASSERT_TRUE(terminal.endsWithin(status));
    if (c.SIGNALLED)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.CODE) << status;
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.CODE) << status;
    EXPECT_TRUE(terminal.modesAsBefore());
  }
}

// A program stopped while it reads keys leaves the user's modes while it
// is stopped; continued in the foreground, it reads keys as they are typed,
// and leaves the modes as they were. Stopped by Ctrl-Z in key mode; or, as
// a background job, by its read of the terminal (SIGTTIN), as the host
// stops any such reader, not by a change of modes (SIGTTOU), which it
// makes none of there.
TEST(JobControl, StopWhileReadingKeysHandsTheModesBack) {
  struct Case {
    bool FOREGROUND;
    int STOP;
  } cases[] = {{true, SIGTSTP}, {false, SIGTTIN}};
  for (const Case &c : cases) {
    SCOPED_TRACE(strsignal(c.STOP));
    Job job(".", {KEYREADER_BIN, "7"}, c.FOREGROUND, true);
    ASSERT_TRUE(job.started());
    if (c.FOREGROUND) {
      ASSERT_TRUE(job.awaitKeyMode());
      (void)!::write(job.master(), "\x1a", 1);
    }
    int stopped = job.stopped();
    termios whileStopped = job.modes();
    job.resume();
    ASSERT_TRUE(job.awaitKeyMode());
    (void)!::write(job.master(), "a", 1);
    int status = job.end();
    EXPECT_EQ(stopped, c.STOP);
    EXPECT_TRUE(SAMEMODES(whileStopped, job.modesBefore()));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(job.results(), "7:97 ");
    EXPECT_TRUE(SAMEMODES(job.modes(), job.modesBefore()));
  }
}

} // namespace
