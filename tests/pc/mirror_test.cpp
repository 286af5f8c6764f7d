// The terminal mirror, watched through a pseudo-terminal whose master side
// a small terminal emulator reads: where the screen's rows appear, the
// lines above them, scrolling, colours, glyphs, the cursor, the bell,
// standard-output text, a bounded amount of output, and nothing at all when
// standard output is not a terminal.
#include "life.h"

#include "io/y_io.h"
#include "pc.h"
#include "screen/y_screen.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---- A terminal -------------------------------------------------------------
// Understands what a VT100-style terminal understands of the mirror's
// output: printable UTF-8 with a pending wrap at the last column, CR, LF,
// BEL, cursor position (H), SGR (m), scrolling region (r), cursor position
// report (6n) and cursor visibility (?25h, ?25l). Anything else is listed in
// UNKNOWN.
struct Pen {
  // Pens add up: each SGR number changes one member and leaves the others, and only 0 brings back
  // this default state.
  bool BOLD = false, UNDERLINE = false, BLINK = false, REVERSE = false;
  // Colours run from 0 to 15. SGR 30 to 37 give 0 to 7 and 90 to 97 give 8 to 15, so 92 becomes FG
  // 10; backgrounds do the same from 40 and 100.
  int FG = -1, BG = -1; // -1: the terminal's own colour
  bool operator==(const Pen &) const = default;
};

// One screen position. GLYPH is a string because a single character may take up to four UTF-8
// bytes.
struct Cell {
  std::string GLYPH = " ";
  Pen PEN;
};

// The cursor as it was when a BEL arrived. It is kept because later output moves the cursor before
// the test can look.
struct BellMoment {
  int ROW, COL;
  bool VISIBLE;
};

class Terminal {
public:
  // The scrolling region starts as the whole screen: TOP is 0 and BOTTOM the last row, 23 for 24
  // rows.
  Terminal(int rows, int cols) : ROWS(rows), COLS(cols), BOTTOM(rows - 1) {
    SCREEN.assign(rows, std::vector<Cell>(cols));
  }

  // Shows lines from the top and puts the cursor at the start of `row`.
  void Show(const std::vector<std::string> &lines, int row) {
    // Each byte becomes a cell with no check of the bounds, so the lines must be ASCII and fit in
    // ROWS and COLS. This bypasses FEED, so RAW doesn't hold them.
    for (std::size_t r = 0; r < lines.size(); ++r)
      for (std::size_t c = 0; c < lines[r].size(); ++c)
        SCREEN[r][c].GLYPH = std::string(1, lines[r][c]);
    ROW = row;
    COL = 0;
  }

  // Runs a program life with this terminal as its standard output.
  void Run(const std::function<void()> &body, ytest::LifeOptions options = {}) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(ROWS);
    ws.ws_col = static_cast<unsigned short>(COLS);
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    std::atomic<bool> ready{false};
    std::thread reader([this, master, &ready] { READ(master, ready); });
    while (!ready)
      std::this_thread::yield();
    options.stdoutFd = slave;
    // A terminal that takes control sequences, with colours, unless a test
    // says otherwise.
    options.env.try_emplace("TERM", "xterm");
    options.env.try_emplace("NO_COLOR", "");
    ytest::LifeResult r = ytest::RunLife(
        [&] {
          Y_INST(&Y_SCREEN);
          body();
          return INT(0);
        },
        options);
    ::close(slave);
    reader.join();
    ::close(master);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(UNKNOWN.empty()) << UNKNOWN.front();
  }

  std::string Line(int r) const {
    std::string s;
    for (const Cell &c : SCREEN[r])
      s += c.GLYPH;
    // Trailing blanks are dropped. For a row of blanks only, find_last_not_of gives npos, npos + 1
    // wraps to 0, and the whole string is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // The lines that scrolled off the top, then the screen's.
  std::vector<std::string> AllLines() const {
    // All ROWS rows are included, blank ones too. That is why tests pad the expected list to 24
    // lines or cut the result to the lines that matter.
    std::vector<std::string> all = SCROLLBACK;
    for (int r = 0; r < ROWS; ++r)
      all.push_back(Line(r));
    return all;
  }

  Pen PENNOW() const { return PEN; }

  const int ROWS, COLS;
  bool ANSWERS = true; // replies to cursor position requests
  std::string ANSWER;  // the reply, when not the cursor's true position
  std::vector<std::vector<Cell>> SCREEN;
  // Filled by LINEFEED, and only when the scrolling region begins at row 0.
  std::vector<std::string> SCROLLBACK;
  // Counted from 0, while the escape sequences count from 1; CONTROL converts both ways.
  int ROW = 0, COL = 0;
  // EVERHIDDEN stays true once the cursor has been hidden, even after VISIBLE is true again.
  bool VISIBLE = true, EVERHIDDEN = false;
  std::vector<BellMoment> BELLS;
  // A single entry here makes Run report a failure, so new sequences in the mirror's output have
  // to be taught to FEED, SGR or CONTROL.
  std::vector<std::string> UNKNOWN;
  std::string RAW; // every byte received
  // Sees the terminal after each batch of bytes, on the thread that reads.
  std::function<void(const Terminal &)> WATCH;

private:
  // The life is forked while this thread runs. So that the child inherits
  // no lock taken by it, the thread makes its first calls (which bind
  // symbols) before it reports ready, and then waits in poll until the
  // child writes.
  void READ(int master, std::atomic<bool> &ready) {
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    ::poll(&p, 1, 0);
    (void)!::read(master, buf, sizeof buf); // nothing yet: EAGAIN
    ready = true;
    for (;;) {
      ::poll(&p, 1, -1);
      ssize_t n = ::read(master, buf, sizeof buf);
      // The descriptor is non-blocking, so a read without data is no end of input; the loop goes
      // back to poll.
      if (n < 0 && (errno == EINTR || errno == EAGAIN))
        continue;
      if (n <= 0) // EIO once no slave descriptor is left
        return;
      RAW.append(buf, static_cast<std::size_t>(n));
      // A read may end in the middle of an escape sequence or a UTF-8 character. STATE, PARAMS and
      // UTF8 carry the unfinished part over to the next batch.
      for (ssize_t i = 0; i < n; ++i)
        FEED(static_cast<unsigned char>(buf[i]), master);
      if (WATCH)
        WATCH(*this);
    }
  }

  // Takes one byte through three states: TEXT prints or obeys it, ESCAPE expects "[", and CSI
  // collects parameters until a final byte hands them to CONTROL. The master descriptor is passed
  // along only for the cursor report.
  void FEED(unsigned char b, int master) {
    switch (STATE) {
    case State::ESCAPE:
      STATE = b == '[' ? State::CSI : State::TEXT;
      if (b != '[')
        UNKNOWN.push_back(std::string("ESC ") + static_cast<char>(b));
      PARAMS.clear();
      return;
    case State::CSI:
      // Bytes from 40h to 7Eh end a control sequence; digits, ";" and "?" lie below that range and
      // are collected.
      if (b >= 0x40 && b <= 0x7E) {
        STATE = State::TEXT;
        CONTROL(static_cast<char>(b), master);
      } else {
        PARAMS += static_cast<char>(b);
      }
      return;
    case State::TEXT:
      break;
    }
    // Once a lead byte has been stored, the following bytes belong to it until the length is
    // reached. For E2 95 94 the lead gives 3, so the glyph is put at the third byte.
    if (!UTF8.empty() || b >= 0x80) {
      UTF8 += static_cast<char>(b);
      if (UTF8.size() == EXPECTEDLENGTH(static_cast<unsigned char>(UTF8[0]))) {
        PUT(UTF8);
        UTF8.clear();
      }
      return;
    }
    if (b == 0x1B)
      STATE = State::ESCAPE;
    else if (b == '\r')
      COL = 0, PENDING = false;
    else if (b == '\n')
      LINEFEED();
    else if (b == '\a')
      BELLS.push_back({ROW, COL, VISIBLE});
    else if (b >= 0x20)
      PUT(std::string(1, static_cast<char>(b)));
    else
      UNKNOWN.push_back("control " + std::to_string(b));
  }

  static std::size_t EXPECTEDLENGTH(unsigned char lead) {
    // Only the lead byte is looked at, and UTF-8 input is assumed: anything below E0h counts as
    // the start of a two-byte character.
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  }

  // Each glyph takes one column. Filling the last column leaves the cursor there with PENDING set;
  // the wrap happens only when another glyph comes. So a full row followed by CR LF moves down one
  // row, not two.
  void PUT(const std::string &glyph) {
    if (PENDING) {
      COL = 0;
      LINEFEED();
    }
    SCREEN[ROW][COL] = {glyph, PEN};
    if (COL == COLS - 1)
      PENDING = true;
    else
      ++COL;
  }

  void LINEFEED() {
    PENDING = false;
    // Only the region's last row scrolls. Elsewhere the cursor just moves down, and below the
    // region it stops at the screen's last row. The column is left alone.
    if (ROW != BOTTOM) {
      ROW = std::min(ROW + 1, ROWS - 1);
      return;
    }
    if (TOP == 0)
      SCROLLBACK.push_back(Line(0));
    // The new row takes the background of the current pen, as many terminals do. A mirror that
    // scrolls while a colour is set would thus leave that colour in columns it never writes.
    Cell erased;
    erased.PEN.BG = PEN.BG;
    // After the erase, rows below TOP have moved up by one, so inserting at BOTTOM puts the blank
    // row last in the region and returns the rows beneath it to their places.
    SCREEN.erase(SCREEN.begin() + TOP);
    SCREEN.insert(SCREEN.begin() + BOTTOM, std::vector<Cell>(COLS, erased));
  }

  // Splits PARAMS at the semicolons, with 0 for an empty item. "0;1;92" gives 0, 1, 92; no
  // parameters at all give a single 0, so a bare "m" resets the pen.
  std::vector<int> NUMBERS() const {
    std::vector<int> n;
    std::string p = PARAMS;
    std::size_t start = 0;
    // The "<=" lets a trailing semicolon count: for "5;" the start reaches the size, 2, and one
    // more empty item is added as 0.
    while (start <= p.size()) {
      std::size_t semi = p.find(';', start);
      std::string item = p.substr(start, semi - start);
      n.push_back(item.empty() ? 0 : std::stoi(item));
      if (semi == std::string::npos)
        break;
      start = semi + 1;
    }
    return n;
  }

  void SGR(int n) {
    if (n == 0)
      PEN = Pen{};
    else if (n == 1)
      PEN.BOLD = true;
    else if (n == 4)
      PEN.UNDERLINE = true;
    else if (n == 5)
      PEN.BLINK = true;
    else if (n == 7)
      PEN.REVERSE = true;
    else if (n >= 30 && n <= 37)
      PEN.FG = n - 30;
    else if (n >= 90 && n <= 97)
      PEN.FG = n - 90 + 8;
    else if (n >= 40 && n <= 47)
      PEN.BG = n - 40;
    else if (n >= 100 && n <= 107)
      PEN.BG = n - 100 + 8;
    else
      UNKNOWN.push_back("SGR " + std::to_string(n));
  }

  void CONTROL(char final, int master) {
    // Handled before NUMBERS, because std::stoi cannot read an item that begins with "?".
    if (PARAMS == "?25" && (final == 'h' || final == 'l')) {
      VISIBLE = final == 'h';
      EVERHIDDEN |= !VISIBLE;
      return;
    }
    std::vector<int> n = NUMBERS();
    switch (final) {
    case 'H':
      // Row and column count from 1, and a missing one or 0 means 1. Places outside are clamped:
      // row 25 of a 24-row terminal becomes index 23.
      ROW = std::clamp((n.size() > 0 && n[0] ? n[0] : 1) - 1, 0, ROWS - 1);
      COL = std::clamp((n.size() > 1 && n[1] ? n[1] : 1) - 1, 0, COLS - 1);
      PENDING = false;
      return;
    case 'm':
      for (int v : n)
        SGR(v);
      return;
    case 'r':
      // Without parameters the region is the whole screen again. Setting it also moves the cursor
      // to the top left corner, so the sender has to place the cursor anew afterwards.
      TOP = (n.size() > 0 && n[0] ? n[0] : 1) - 1;
      BOTTOM = (n.size() > 1 && n[1] ? n[1] : ROWS) - 1;
      ROW = COL = 0;
      PENDING = false;
      return;
    case 'n':
      if (PARAMS == "6" && ANSWERS) {
        // The reply is written to the master, so the program's side reads it as terminal input. A
        // cursor at ROW 5, COL 0 is reported as 6;1.
        std::string answer = !ANSWER.empty()
                                 ? ANSWER
                                 : "\x1b[" + std::to_string(ROW + 1) + ";" +
                                       std::to_string(COL + 1) + "R";
        (void)!::write(master, answer.data(), answer.size());
      }
      return;
    default:
      UNKNOWN.push_back("CSI " + PARAMS + final);
    }
  }

  enum class State { TEXT, ESCAPE, CSI };
  State STATE = State::TEXT;
  std::string PARAMS, UTF8;
  Pen PEN;
  bool PENDING = false;
  // First and last row of the scrolling region, counted from 0 and both included.
  int TOP = 0, BOTTOM;
};

// ---- The program's side ----------------------------------------------------
HANDLE OPENSCREEN() {
  // These helpers run inside the life. A failed open is recorded as a test failure and the handle
  // is returned all the same.
  HANDLE h = 0;
  EXPECT_EQ(Y_OPEN(&h, "SCR:", 0), 0);
  return h;
}
void WRITE(HANDLE h, const std::string &text) {
  // The length is passed along, so the text may hold zero bytes.
  Y_WRITE(h, text.data(), static_cast<INT>(text.size()));
}
// Both the function number and its two arguments go by address. For SCR_SETCUR the column comes
// first, then the row.
void CONTROL(HANDLE h, INT sub, INT p0 = 0, INT p1 = 0) {
  INT p[2] = {p0, p1};
  Y_IOW(h, Y_IOCONTROL, Y_PTRARG(&sub), Y_PTRARG(p));
}
// Goes to standard output and not to the screen device, so tests can mix the two; the line is
// ended by the call.
void PUTS(const char *line) { Y_PUTS(line); }

std::vector<std::string> NUMBERED(const std::string &prefix, int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i)
    lines.push_back(prefix + std::to_string(i));
  return lines;
}

std::vector<std::string> CONCAT(std::vector<std::string> a,
                                const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- Tests -----------------------------------------------------------------
TEST(Mirror, DrawsFromTheCursorRowBelowTheTerminalsLines) {
  Terminal t(24, 80);
  t.Show(NUMBERED("$ line ", 5), 5);
  t.Run([] {
    // The program learned from the terminal's cursor report that five rows are taken.
    EXPECT_EQ(Y_DYPOS, 5);
    HANDLE h = OPENSCREEN();
    WRITE(h, "Karvo V1.00F\r\n");
    WRITE(h, "\r\n");
    // The CR without LF keeps all 42 texts on one row, so only the last, "Record 41", may remain.
    for (int i = 0; i <= 41; ++i)
      WRITE(h, "\rRecord " + std::to_string(i));
  });
  std::vector<std::string> expected = NUMBERED("$ line ", 5);
  expected.insert(expected.end(), {"Karvo V1.00F", "", "Record 41"});
  // Exactly 24 lines also proves that nothing scrolled off. The drawing ends on row 7, so the
  // cursor is left on row 8.
  expected.resize(24);
  EXPECT_EQ(t.AllLines(), expected);
  EXPECT_EQ(t.ROW, 8);
  EXPECT_EQ(t.COL, 0);
  EXPECT_TRUE(t.VISIBLE);
  EXPECT_TRUE(t.BELLS.empty());
}

TEST(Mirror, ScrollingAtTheBottomKeepsEveryLineOnce) {
  Terminal t(24, 80);
  // The cursor starts on the last row. Two line feeds and the move below the drawing at the end
  // scroll three lines off, giving 27 lines in all.
  t.Show(NUMBERED("line ", 23), 23);
  t.Run([] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "one\r\n");
    WRITE(h, "two\r\n");
    WRITE(h, "three");
  });
  EXPECT_EQ(t.AllLines(),
            CONCAT(NUMBERED("line ", 23), {"one", "two", "three", ""}));
  EXPECT_EQ(t.ROW, 23);
  EXPECT_EQ(t.COL, 0);
}

TEST(Mirror, ScreenLowInATallTerminalScrollsTheLinesAboveIt) {
  Terminal t(40, 80);
  t.Show(NUMBERED("line ", 30), 30);
  t.Run([] {
    // The PC's screen has 25 rows, so its cursor can be no lower than 24; that row lies on the
    // terminal's row 30.
    EXPECT_EQ(Y_DYPOS, 24);
    HANDLE h = OPENSCREEN();
    WRITE(h, "one\r\ntwo");
  });
  std::vector<std::string> lines = t.AllLines();
  lines.resize(32);
  EXPECT_EQ(lines, CONCAT(NUMBERED("line ", 30), {"one", "two"}));
  // The LF scrolled one line off the top, so "two" stands on row 30 and the cursor is left below
  // it.
  EXPECT_EQ(t.ROW, 31);
}

TEST(Mirror, AttributesAsColours) {
  struct Case {
    bool mono;
    INT style;
    Pen pen;
  };
  Pen plain, bold, reverse, green, blinking, underline;
  bold.BOLD = true;
  reverse.REVERSE = true;
  // Bright green as a colour of its own, SGR 92; BOLD must stay unset, since the whole pen is
  // compared.
  green.FG = 10;
  blinking.BOLD = blinking.BLINK = true;
  underline.UNDERLINE = true;
  // Style 0 differs by mode: bold in colour, plain in mono.
  const Case cases[] = {
      {false, 0, bold},     {false, 2, reverse},  {false, 1, green},
      {false, 8, blinking}, {true, 0, plain},     {true, 1, bold},
      {true, 2, reverse},   {true, 4, underline},
  };
  for (bool mono : {false, true}) {
    Terminal t(24, 80);
    ytest::LifeOptions options;
    if (mono)
      options.env["YPC_VIDEO"] = "mono";
    t.Run(
        [&] {
          HANDLE h = OPENSCREEN();
          for (const Case &c : cases)
            if (c.mono == mono) {
              // Each style writes one "x" to the next column, so the check below finds the n-th
              // case of this mode in column n.
              CONTROL(h, SCR_STYLE, c.style);
              WRITE(h, "x");
            }
        },
        options);
    int col = 0;
    for (const Case &c : cases)
      if (c.mono == mono) {
        EXPECT_EQ(t.SCREEN[0][col].GLYPH, "x");
        EXPECT_TRUE(t.SCREEN[0][col].PEN == c.pen)
            << (mono ? "mono" : "colour") << " style " << c.style;
        ++col;
      }
    // The column after the last "x" must have kept the default pen, so no attribute leaks past the
    // text.
    EXPECT_TRUE(t.SCREEN[0][col].PEN == plain); // untouched
  }
}

TEST(Mirror, CodePage850Glyphs) {
  Terminal t(24, 80);
  t.Run([] {
    HANDLE h = OPENSCREEN();
    // The byte FFh makes the next one a glyph: 01h shows as a smiling face and 7Fh as a house.
    WRITE(h, "\x82\xC9\xCD\xBB\xFF\x01\xE1\xB0\x9C\xFF\x7F!");
  });
  EXPECT_EQ(t.Line(0), "é╔═╗☺ß░£⌂!");
}

TEST(Mirror, CursorWhereTheCrtControllerPutsIt) {
  Terminal t(24, 80);
  t.Show({"$ prompt"}, 2);
  t.Run([] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "abc");
    WRITE(h, "\a");
    // Column 10, row 4, with nothing written there, so the second bell shows that a move alone
    // reaches the terminal.
    CONTROL(h, SCR_SETCUR, 10, 4);
    WRITE(h, "\a");
    CONTROL(h, SCR_CURSOR, 0);
    WRITE(h, "\a");
    WRITE(h, "\r\n");
  });
  // Fatal on failure, because the lines below index the three bells.
  ASSERT_EQ(t.BELLS.size(), 3u);
  EXPECT_EQ(t.BELLS[0].ROW, 2);
  EXPECT_EQ(t.BELLS[0].COL, 3);
  EXPECT_TRUE(t.BELLS[0].VISIBLE);
  EXPECT_EQ(t.BELLS[1].ROW, 4);
  EXPECT_EQ(t.BELLS[1].COL, 10);
  EXPECT_FALSE(t.BELLS[2].VISIBLE);
  EXPECT_TRUE(t.EVERHIDDEN);
  EXPECT_TRUE(t.VISIBLE); // shown again at the end
  EXPECT_EQ(t.ROW, 5);    // the row where the DOS cursor was left
}

TEST(Mirror, StandardOutputTextAppearsBelowTheScreen) {
  Terminal t(24, 80);
  t.Show({"$ karvo x"}, 1);
  t.Run([] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "Karvo\r\n\r\n");
    WRITE(h, "\rRecord 3");
    // The empty line takes row 4, below "Record 3", so the message comes on row 5 and the cursor
    // ends on row 6.
    PUTS("");
    PUTS("FAILED - Opening file");
  });
  std::vector<std::string> expected = {
      "$ karvo x", "Karvo", "", "Record 3", "", "FAILED - Opening file"};
  expected.resize(24);
  EXPECT_EQ(t.AllLines(), expected);
  EXPECT_EQ(t.ROW, 6);
  EXPECT_EQ(t.COL, 0);
}

TEST(Mirror, DrawingAfterOtherTextGoesOnBelowIt) {
  Terminal t(24, 80);
  t.Run([] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "screen A\r\n");
    // The screen's cursor waits on row 1 when this text takes that row; the next drawing must move
    // down to row 2 and not overwrite it.
    PUTS("text X");
    WRITE(h, "screen B\r\n");
  });
  std::vector<std::string> lines = t.AllLines();
  lines.resize(4);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"screen A", "text X", "screen B", ""}));
  EXPECT_EQ(t.ROW, 3);
}

TEST(Mirror, TheBellRingsOncePerBell) {
  Terminal t(24, 80);
  t.Run([] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "a\ab\a");
    WRITE(h, "\xFF\a"); // a glyph, no bell
  });
  EXPECT_EQ(t.BELLS.size(), 2u);
  EXPECT_EQ(t.Line(0), "ab•");
}

TEST(Mirror, ManyWritesGiveFewFrames) {
  constexpr int WRITES = 200000;
  Terminal t(24, 80);
  t.Run([] {
    HANDLE h = OPENSCREEN();
    for (int i = 0; i < WRITES; ++i)
      WRITE(h, "\rRecord " + std::to_string(i));
  });
  EXPECT_EQ(t.Line(0), "Record " + std::to_string(WRITES - 1));
  // The limit is 20000 bytes for 200000 writes, far less than one byte each, so most writes must
  // be merged into later frames.
  EXPECT_LT(t.RAW.size(), static_cast<std::size_t>(WRITES / 10));
}

// A program that keeps rewriting a line through the screen device and makes
// no DOS call meanwhile sees its text on the terminal while it draws: the
// terminal's side reports "first" through a pipe, and only then does the
// program write "second".
TEST(Mirror, FramesComeWhileTheProgramDrawsWithoutDosCalls) {
  // Made before the life is forked, so that the child inherits the end it reads.
  int seen[2];
  ASSERT_EQ(::pipe(seen), 0);
  Terminal t(24, 80);
  // Runs on the reader thread in the parent. The captured flag keeps its value between calls, so a
  // single byte is sent.
  t.WATCH = [&seen, told = false](const Terminal &shown) mutable {
    if (!told && shown.Line(0) == "first")
      told = ::write(seen[1], "!", 1) == 1;
  };
  t.Run([&seen] {
    HANDLE h = OPENSCREEN();
    // A time limit, so that a mirror that draws no frames fails the test and doesn't hang it.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < giveUp) {
      WRITE(h, "\rfirst");
      pollfd p{seen[0], POLLIN, 0};
      // A zero timeout only looks at the pipe, so the loop keeps drawing.
      shown = ::poll(&p, 1, 0) > 0;
    }
    EXPECT_TRUE(shown) << "no frame while the program drew";
    WRITE(h, "\rsecond");
  });
  EXPECT_EQ(t.Line(0), "second");
  ::close(seen[0]);
  ::close(seen[1]);
}

// A tall terminal shrinks (its size set and SIGWINCH sent) while the
// program draws low in it: the drawing goes on within the new size, and the
// line feeds written are only those of the drawing's own two new lines and
// the line below it at exit, not one per row the terminal lost.
TEST(Mirror, ShrinkingTheTerminalWritesNoLineFeedsOfItsOwn) {
  int seen[2];
  ASSERT_EQ(::pipe(seen), 0);
  Terminal t(200, 80);
  t.Show(NUMBERED("$ line ", 190), 190);
  t.WATCH = [&seen, told = false](const Terminal &shown) mutable {
    if (!told && shown.RAW.find("Record") != std::string::npos)
      told = ::write(seen[1], "!", 1) == 1;
  };
  t.Run([&seen] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "Karvo V1.00F\r\n\r\n");
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool shown = false;
    for (int i = 0; !shown && std::chrono::steady_clock::now() < giveUp; ++i) {
      WRITE(h, "\rRecord " + std::to_string(i));
      pollfd p{seen[0], POLLIN, 0};
      shown = ::poll(&p, 1, 0) > 0;
    }
    ASSERT_TRUE(shown) << "no frame while the program drew";
    winsize smaller{24, 80, 0, 0};
    ASSERT_EQ(::ioctl(1, TIOCSWINSZ, &smaller), 0);
    ::kill(::getpid(), SIGWINCH);
    WRITE(h, "\rRecord 41");
  });
  EXPECT_LE(std::count(t.RAW.begin(), t.RAW.end(), '\n'), 3);
  ::close(seen[0]);
  ::close(seen[1]);
}

TEST(Mirror, NarrowTerminalShowsTheLeftPartOfEachRow) {
  Terminal t(24, 40);
  t.Run([] {
    HANDLE h = OPENSCREEN();
    // The 80 signs fill one PC row, of which the terminal shows 40; the rest must not wrap, or
    // "next" would not be on row 1.
    WRITE(h, std::string(80, '=') + "\r\nnext");
  });
  EXPECT_EQ(t.Line(0), std::string(40, '='));
  EXPECT_EQ(t.Line(1), "next");
  EXPECT_EQ(t.ROW, 2);
}

// A terminal that does not answer, or answers with a place outside itself,
// is taken as standing on its last row.
TEST(Mirror, NoAnswerOrOneOutsideTheTerminalIsTakenAsTheLastRow) {
  // The bad answers name row 25 of 24, row 10000, column 81 of 80, row 0, and a number too large
  // for an int. The cast gives the list one element type, which a bare nullptr would not allow.
  for (const char *answer :
       {static_cast<const char *>(nullptr), "\x1b[25;1R", "\x1b[10000;1R",
        "\x1b[5;81R", "\x1b[0;1R", "\x1b[99999999999;1R"}) {
    // Skips the ESC byte, so that the trace is readable.
    SCOPED_TRACE(answer ? answer + 1 : "no answer");
    Terminal t(24, 80);
    t.ANSWERS = answer != nullptr;
    if (answer)
      t.ANSWER = answer;
    // The cursor really is on the last row, so the assumed place is right and the drawing can be
    // checked.
    t.Show(NUMBERED("line ", 23), 23);
    t.Run([] {
      EXPECT_EQ(Y_DYPOS, 23);
      HANDLE h = OPENSCREEN();
      WRITE(h, "hello");
    });
    EXPECT_EQ(t.AllLines(), CONCAT(NUMBERED("line ", 23), {"hello", ""}));
  }
}

// A signal that ends the program puts the terminal's colours and cursor
// right, with the cursor below the drawing, and then ends it as the signal
// does.
TEST(Mirror, SignalLeavesTheTerminalAsAtAnExit) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    Terminal t(24, 80);
    t.Show({"$ karvo x"}, 1);
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
          &failures);
      // RunLife reports the death by signal as a test failure. The reporter above catches it, so
      // that it can be examined and doesn't fail this test.
      t.Run([signal] {
        HANDLE h = OPENSCREEN();
        CONTROL(h, SCR_STYLE, 1);
        CONTROL(h, SCR_CURSOR, 0);
        WRITE(h, "drawn\r\nin colour\a"); // the bell draws the screen
        // SIGQUIT ends a process with a core dump by default; a limit of 0 prevents the file.
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::raise(signal);
      });
    }
    bool ended = false;
    // Several failures may have been caught, such as the exit code checked in Run; one of them
    // must name this very signal.
    for (int i = 0; i < failures.size(); ++i)
      ended |= std::string(failures.GetTestPartResult(i).message())
                   .find("crashed (signal " + std::to_string(signal) + ")") !=
               std::string::npos;
    EXPECT_TRUE(ended);
    EXPECT_EQ(t.Line(2), "in colour");
    EXPECT_TRUE(t.VISIBLE);
    EXPECT_EQ(t.ROW, 3);
    EXPECT_EQ(t.COL, 0);
    // The program died with a colour set, so a default pen proves that it was reset.
    EXPECT_TRUE(t.PENNOW() == Pen{});
  }
}

// ---- Cells written straight into video memory ------------------------------
struct Written {
  // A run of characters from ROW, COL on, all with the same attribute byte.
  int ROW, COL;
  std::string TEXT;
  UBYTE ATTR;
};

void POKE(const std::vector<Written> &runs) {
  // The colour text page: 80 columns by 25 rows with two bytes a cell make 4000 bytes.
  auto *page = static_cast<UBYTE *>(PC_REALPTR(0xB800, 0, 4000));
  for (const Written &r : runs)
    for (std::size_t i = 0; i < r.TEXT.size(); ++i) {
      // The character comes first, then its attribute. Row 1, column 2 is cell 82, at offset 164.
      UBYTE *cell = page + 2 * (r.ROW * 80 + r.COL + i);
      cell[0] = static_cast<UBYTE>(r.TEXT[i]);
      cell[1] = r.ATTR;
    }
}

std::vector<Written> EVERYROW(const std::string &text, UBYTE attr) {
  std::vector<Written> runs;
  for (int y = 0; y < 25; ++y)
    runs.push_back({y, 0, text, attr});
  return runs;
}

// The terminal afterwards shows the PC's screen: its first lines as listed,
// and from column PLAINFROM on of every row the terminal's own background.
TEST(Mirror, ShowsWhatThePcShows) {
  struct Case {
    const char *name;
    int rows, cols;
    std::vector<std::string> before; // the terminal's lines, cursor below
    std::vector<Written> runs;
    std::vector<std::string> lines;
    int plainFrom;
  };
  // In an attribute, bits 0 to 3 are the foreground, 4 to 6 the background and 7 the blinking. So
  // F7h is 7 on 7 and hidden, while 4Ch is 12 on 4 and shown.
  const Case cases[] = {
      {"glyph in its background's colour is hidden",
       24,
       80,
       {},
       {{0, 0, "A", 0x00},
        {0, 1, "B", 0x80},
        {0, 2, "C", 0x77},
        {0, 3, "D", 0xF7},
        {0, 4, "E", 0x11},
        {0, 5, "F", 0x4C},
        {0, 6, "G", 0x07}},
       {"     FG"},
       7},
      {"00h in 00h blanks the terminal's own line",
       24,
       80,
       {"$ earlier line", "$ karvo x"},
       {{0, 0, std::string(5, '\0'), 0x00}},
       {"     lier line", "$ karvo x", ""},
       0},
      {"a scroll of a short terminal brings in no colour", 24, 100,
       NUMBERED("line ", 23), EVERYROW(std::string(64, 'x'), 0x1F),
       CONCAT(std::vector<std::string>(23, std::string(64, 'x')), {""}), 64},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Terminal t(c.rows, c.cols);
    t.Show(c.before, static_cast<int>(c.before.size()));
    // The body opens no screen handle; the mirror has to pick up the cells from video memory by
    // itself.
    t.Run([&] { POKE(c.runs); });
    for (std::size_t r = 0; r < c.lines.size(); ++r)
      EXPECT_EQ(t.Line(static_cast<int>(r)), c.lines[r]) << "row " << r;
    for (int r = 0; r < c.rows; ++r)
      for (int col = c.plainFrom; col < c.cols; ++col)
        EXPECT_EQ(t.SCREEN[r][col].PEN.BG, -1) << "row " << r << " col " << col;
  }
}

// Each of the PC's sixteen colours as the terminal's own: black as the
// terminal's background, light grey as its foreground, white in bold, the
// others by their ANSI numbers (PC brown is ANSI yellow).
TEST(Mirror, EveryColourIsDrawnAsItself) {
  enum { BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE, BRIGHT = 8 };
  auto fg = [](int colour) {
    Pen pen;
    pen.FG = colour;
    return pen;
  };
  auto bg = [](int colour) {
    Pen pen;
    pen.BG = colour;
    return pen;
  };
  Pen blackOnBlue = fg(BLACK), lightGrey, white, blackOnGrey;
  blackOnBlue.BG = BLUE;
  white.BOLD = true;
  blackOnGrey.REVERSE = true;
  const struct {
    UBYTE attr;
    Pen pen;
  } cases[] = {
      {0x10, blackOnBlue},
      {0x01, fg(BLUE)},
      {0x02, fg(GREEN)},
      {0x03, fg(CYAN)},
      {0x04, fg(RED)},
      {0x05, fg(MAGENTA)},
      {0x06, fg(YELLOW)},
      {0x07, lightGrey},
      {0x08, fg(BRIGHT + BLACK)},
      {0x09, fg(BRIGHT + BLUE)},
      {0x0A, fg(BRIGHT + GREEN)},
      {0x0B, fg(BRIGHT + CYAN)},
      {0x0C, fg(BRIGHT + RED)},
      {0x0D, fg(BRIGHT + MAGENTA)},
      {0x0E, fg(BRIGHT + YELLOW)},
      {0x0F, white},
      {0x70, blackOnGrey},
      {0x17, bg(BLUE)},
      {0x27, bg(GREEN)},
      {0x37, bg(CYAN)},
      {0x47, bg(RED)},
      {0x57, bg(MAGENTA)},
      {0x67, bg(YELLOW)},
  };
  std::vector<Written> runs;
  for (const auto &c : cases)
    runs.push_back({0, static_cast<int>(runs.size()), "x", c.attr});
  Terminal t(24, 80);
  t.Run([&] { POKE(runs); });
  for (std::size_t col = 0; col < std::size(cases); ++col) {
    EXPECT_EQ(t.SCREEN[0][col].GLYPH, "x") << col;
    EXPECT_TRUE(t.SCREEN[0][col].PEN == cases[col].pen)
        << "attribute " << std::hex << int(cases[col].attr);
  }
}

// With NO_COLOR every cell is drawn in the terminal's own colours, where
// it would be drawn otherwise and with its bold, blink and reverse.
TEST(Mirror, NoColourDrawsTheFlagsAlone) {
  Pen plain, bold, reverse, blinking;
  bold.BOLD = true;
  reverse.REVERSE = true;
  blinking.BOLD = blinking.BLINK = true;
  const struct {
    UBYTE attr;
    Pen pen;
  } cases[] = {{0x1E, plain},   {0x0F, bold},     {0x4F, bold},
               {0x70, reverse}, {0x8F, blinking}, {0x02, plain}};
  std::vector<Written> runs;
  for (const auto &c : cases)
    runs.push_back({2, 3 + static_cast<int>(runs.size()), "x", c.attr});
  Terminal t(24, 80);
  ytest::LifeOptions options;
  options.env["NO_COLOR"] = "1";
  t.Run([&] { POKE(runs); }, options);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(t.SCREEN[2][3 + i].GLYPH, "x") << i;
    EXPECT_TRUE(t.SCREEN[2][3 + i].PEN == cases[i].pen)
        << "attribute " << std::hex << int(cases[i].attr);
  }
}

// ---- Without a terminal ----------------------------------------------------
void DRAWEVERYTHING() {
  Y_INST(&Y_SCREEN);
  HANDLE h = OPENSCREEN();
  // With the style and cursor calls below, this covers glyphs, the bell, attributes and cursor
  // changes, each of which would send bytes to a terminal.
  WRITE(h, "Karvo\r\n\r\n\xC9\xCD  \a\r\n");
  CONTROL(h, SCR_STYLE, 2);
  CONTROL(h, SCR_CURSOR, 0);
  WRITE(h, "Record 5   ");
}

TEST(Mirror, NothingReachesAPipe) {
  ytest::LifeResult r = ytest::RunLife([] {
    DRAWEVERYTHING();
    return INT(0);
  });
  EXPECT_EQ(r.exitCode, 0);
  // Not even an escape sequence or a BEL may get through when the output is captured.
  EXPECT_EQ(r.out, "");
}

TEST(Mirror, ScreenDumpHoldsTheFinalRows) {
  ytest::TempDir dir;
  ytest::LifeOptions options;
  options.env["YPC_SCREENDUMP"] = dir / "screen.txt";
  ytest::LifeResult r = ytest::RunLife(
      [] {
        DRAWEVERYTHING();
        return INT(0);
      },
      options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  // The dump has all 25 rows in UTF-8, four with or between text and 21 blank, without the
  // trailing blanks written after "Record 5".
  EXPECT_EQ(ytest::ReadFile(dir / "screen.txt"),
            "Karvo\n\n╔═\nRecord 5\n" + std::string(21, '\n'));
}

TEST(Mirror, UnwritableScreenDumpIsReported) {
  ytest::LifeOptions options;
  options.env["YPC_SCREENDUMP"] = "/nonexistent/dir/screen.txt";
  ytest::LifeResult r = ytest::RunLife([] { return INT(0); }, options);
  // The dump's failure is only reported on standard error; the program's own exit code stays.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("YPC_SCREENDUMP"), std::string::npos);
}

} // namespace
