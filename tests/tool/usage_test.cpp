// Every command that the README's usage section and the manual page's
// examples show, run as written by the shell on a scratch tree of
// worksheets with garbage behind their end records: each repairs the file
// it names and touches no other.
#include "karvo_run.h"
#include "life.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

const std::string SHEET = ktest::BOF + ktest::CELL + ktest::END;
const std::string DAMAGED = SHEET + "junk";

// The scratch tree, relative to the directory the commands run in.
const char *const FILES[] = {
    "DATA.WK1",
    "budget.wks",
    "sheets/q3.wk1",
    "quarterly report.wk1",
    "cafe.wk1",
    "caf\xC3\xA9.wk1", // café.wk1
    "../shared/budget.wk1",
};

struct Outcome {
  std::string repaired; // the file of the tree, none when none is
  int exitCode;
};

// The commands the documents show, with what each does to the tree.
const std::map<std::string, Outcome> REPAIRS = {
    {"karvo DATA", {"DATA.WK1", 0}},
    {"karvo budget.wks", {"budget.wks", 0}},
    {"karvo sheets/q3.wk1", {"sheets/q3.wk1", 0}},
    {"karvo \"quarterly report.wk1\"", {"quarterly report.wk1", 0}},
    {"karvo caf\xC3\xA9.wk1", {"caf\xC3\xA9.wk1", 0}},
    {"karvo caf\xC3\xA9", {"", 1}},
    {"karvo ../shared/budget.wk1", {"../shared/budget.wk1", 0}},
    {"karvo --help", {"", 0}},
    {"karvo --version", {"", 0}},
};

std::vector<std::string> LINES(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The lines between `open` and `close` that follow `heading`.
std::vector<std::string> BLOCKS(const std::string &path,
                                const std::string &heading,
                                const std::string &open,
                                const std::string &close) {
  std::vector<std::string> lines = LINES(path), found;
  auto at = std::find(lines.begin(), lines.end(), heading);
  EXPECT_NE(at, lines.end()) << heading << " in " << path;
  bool inside = false;
  for (; at != lines.end(); ++at) {
    if (*at == (inside ? close : open))
      inside = !inside;
    else if (inside)
      found.push_back(*at);
    else if (at->rfind(heading.substr(0, 3), 0) == 0 && *at != heading)
      break; // the next section
  }
  return found;
}

std::vector<std::string> DOCUMENTEDCOMMANDS() {
  const std::string top = FIXTURES_DIR "/../../";
  std::vector<std::string> commands =
      BLOCKS(top + "README.md", "## Using karvo", "```sh", "```");
  for (std::string c :
       BLOCKS(top + "docs/karvo.1", ".SH EXAMPLES", ".nf", ".fi")) {
    for (std::size_t at; (at = c.find("\\-")) != c.npos;)
      c.erase(at, 1); // roff's minus sign
    commands.push_back(c);
  }
  return commands;
}

// A README line without its comment and the blanks before it.
std::string COMMAND(std::string line) {
  line = line.substr(0, line.find(" #"));
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Runs a command line with the shell in `dir`, karvo first on the path;
// its exit code.
int SHELL(const std::string &dir, const std::string &command) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(nothing, 2);
    const char *rest = std::getenv("PATH");
    std::string path = fs::path(ktest::KarvoPath()).parent_path().string() +
                       ":" + (rest ? rest : "/usr/bin:/bin");
    ::setenv("PATH", path.c_str(), 1);
    if (nothing < 0 || ::chdir(dir.c_str()) != 0)
      std::_Exit(125);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    std::_Exit(126);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Documents, ShowOnlyCommandsThatThisTestChecks) {
  std::set<std::string> shown, checked;
  for (const std::string &line : DOCUMENTEDCOMMANDS())
    shown.insert(COMMAND(line));
  for (const auto &[command, outcome] : REPAIRS)
    checked.insert(command);
  EXPECT_EQ(shown, checked);
}

TEST(Documents, CommandsRepairTheFileTheyNameAndNoOther) {
  for (const std::string &line : DOCUMENTEDCOMMANDS()) {
    ytest::TempDir scratch;
    const std::string work = scratch / "work";
    for (const char *file : FILES) {
      fs::create_directories(fs::path(work + "/" + file).parent_path());
      ytest::WriteFile(work + "/" + file, DAMAGED);
    }
    auto repaired = REPAIRS.find(COMMAND(line));
    ASSERT_NE(repaired, REPAIRS.end()) << line;
    EXPECT_EQ(SHELL(work, line), repaired->second.exitCode) << line;
    for (const char *file : FILES)
      EXPECT_EQ(ytest::ReadFile(work + "/" + file),
                file == repaired->second.repaired ? SHEET : DAMAGED)
          << line << ": " << file;
  }
}

} // namespace
