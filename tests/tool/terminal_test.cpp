// The installed tool in a real terminal: a shell in a tmux pane runs karvo,
// and the pane shows what the user sees once the shell prompts again.
#include "life.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
                    "bash", "--norc", "--noprofile"},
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

} // namespace
