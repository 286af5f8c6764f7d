// The text layer on host files: line ends, Ctrl-Z, overlong lines and small
// capacities, lines across the read-ahead buffer, writes, tells and moves,
// the services it hands down, and failing disks under it.
#include "filing.h"

#include "host/host.h"

#include <string>
#include <vector>

namespace {

using filing::Filing;
using filing::NOLEAKS;
using filing::SETEND;
using filing::WRITE;

// Goes through filing::OPEN, so a failed open is recorded and gives 0. The cast is there because
// the OR of two words is an int.
HANDLE OPENTEXT(const TEXT *name, UWORD mode) {
  return filing::OPEN(name, static_cast<UWORD>(mode | Y_OMTEXT));
}

// The outcome of one read. The comparison takes in both members, so a cut line must match in its
// status and in the characters that were kept.
struct LINE {
  INT STATUS;
  std::string TEXT_; // the characters stored, as the length word counts them
  bool operator==(const LINE &) const = default;
};

// googletest prints both sides of a failed comparison through this; without it a LINE would be
// shown as raw bytes.
std::ostream &operator<<(std::ostream &os, const LINE &line) {
  return os << "status " << line.STATUS << " \"" << line.TEXT_ << '"';
}

// One read request; the buffer is exactly the capacity, so that the
// sanitizer sees a write beyond it.
LINE READLINE(HANDLE h, INT capacity) {
  // A negative capacity cannot size a vector, so it gets an empty one, as zero does. The request
  // itself still carries the negative number.
  std::vector<TEXT> buffer(
      static_cast<std::size_t>(capacity > 0 ? capacity : 0));
  // The length word works both ways: it goes in as the capacity and comes back as the number of
  // characters stored.
  INT length = capacity;
  INT status = Y_IOW(h, Y_IOREAD, Y_PTRARG(buffer.data()), Y_PTRARG(&length));
  EXPECT_GE(length, 0);
  // For a negative capacity this and the check above leave 0 as the one length accepted, so a
  // refused read has to clear the word too.
  EXPECT_LE(length, capacity < 0 ? 0 : capacity);
  // A failed EXPECT does not stop the test, so a negative length is turned to 0 here; as a string
  // size it would become enormous.
  return {status, std::string(buffer.data(), length > 0 ? length : 0)};
}

// Starts from -1, which no test expects, so a tell that stores nothing shows up as a wrong
// position.
LONG TELL(HANDLE h) {
  LONG position = -1;
  EXPECT_EQ(Y_SEEK(h, Y_TXTTELL, &position), 0);
  return position;
}

const LINE EOFLINE{Y_EEOF, ""};
LINE OK(const std::string &text) { return {0, text}; }

// ---- Reading --------------------------------------------------------------

struct READCASE {
  const char *NAME;
  std::string CONTENT;
  // The capacity of each read in the case. A line is also held to 256 characters: with capacity
  // 1000, a line of 257 gives its first 256 and Y_ETOOLARGE.
  INT CAPACITY;
  // The list may stop before the end of the file; a case that wants the end checked lists EOFLINE
  // as its last read.
  std::vector<LINE> LINES; // the reads in order
};

// googletest finds this by its name and shows the case's name instead of the bytes of the struct.
void PrintTo(const READCASE &c, std::ostream *os) { *os << c.NAME; }

class LineReads : public Filing,
                  public ::testing::WithParamInterface<READCASE> {};

TEST_P(LineReads, GiveOneLinePerRead) {
  const READCASE &c = GetParam();
  write("DATA.TXT", c.CONTENT);
  std::vector<LINE> expected = c.LINES;
  INT capacity = c.CAPACITY;
  life([expected, capacity] {
    // Declared before the open, so the counts are taken without the handle, and the destructor
    // compares them after the close.
    NOLEAKS noleaks;
    HANDLE h = OPENTEXT("DATA.TXT", 0x0000);
    for (const LINE &line : expected)
      EXPECT_EQ(READLINE(h, capacity), line);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

std::string REPEAT(std::size_t n, char c = 'a') { return std::string(n, c); }

// Four lines that put the line end of the fourth across the 1024-byte
// read-ahead: its first byte is the buffer's last.
std::string ACROSSTHEBUFFER(const char *end) {
  // The lines take 257, 256 and 256 bytes with their ends, 769 together. The 254 characters of the
  // fourth fill offsets 769 to 1022, which puts the first byte of its end at 1023 and the second
  // at 1024, in the next buffer load.
  return REPEAT(255) + "\r\n" + REPEAT(254, 'b') + "\r\n" + REPEAT(254, 'c') +
         "\r\n" + REPEAT(254, 'd') + end + "next\r\n";
}
// Serves both CR LF and LF CR, since either pair is one line end. CR CR is two ends, so that case
// has its own list with an empty line before "next".
const std::vector<LINE> FOURLINESANDNEXT = {
    OK(REPEAT(255)),      OK(REPEAT(254, 'b')), OK(REPEAT(254, 'c')),
    OK(REPEAT(254, 'd')), OK("next"),           EOFLINE};

// The cases fix these rules. A CR or LF ends a line and takes the opposite character with it when
// that follows, so "ghi\r\r" is "ghi" and an empty line. An overlong line is cut and its rest
// skipped: at capacity 5, "abcdefgh", Ctrl-Z, "xy" gives "abcde" with Y_ETOOLARGE, then "xy".
// Ctrl-Z ends a line, but as a line's first character it is kept as text, unless nothing follows
// it, when it is the end of the file. A last line without its end is still delivered.
INSTANTIATE_TEST_SUITE_P(
    Files, LineReads,
    ::testing::Values(
        READCASE{"LineEnds",
                 "abc\r\ndef\n\rghi\r\r",
                 80,
                 {OK("abc"), OK("def"), OK("ghi"), OK(""), EOFLINE}},
        READCASE{"LoneLineFeeds",
                 "a\n\nb\n",
                 80,
                 {OK("a"), OK(""), OK("b"), EOFLINE}},
        READCASE{"EmptyFile", "", 80, {EOFLINE, EOFLINE}},
        READCASE{"LineOf256",
                 REPEAT(256) + "\r\nb\r\n",
                 256,
                 {OK(REPEAT(256)), OK("b"), EOFLINE}},
        READCASE{"LineOf256LargerCapacity",
                 REPEAT(256) + "\r\n",
                 1000,
                 {OK(REPEAT(256)), EOFLINE}},
        READCASE{"LineOf257",
                 REPEAT(257) + "\r\nnext\r\n",
                 1000,
                 {{Y_ETOOLARGE, REPEAT(256)}, OK("next"), EOFLINE}},
        READCASE{"LineLongerThanTheReadAhead",
                 REPEAT(3000) + "\r\nend\r\n",
                 300,
                 {{Y_ETOOLARGE, REPEAT(256)}, OK("end"), EOFLINE}},
        READCASE{"CapacityBelowTheLine",
                 "abcdefghijkl\r\nxy\r\n",
                 10,
                 {{Y_ETOOLARGE, "abcdefghij"}, OK("xy"), EOFLINE}},
        READCASE{"CapacityOfTheLine", "abcdefghij\r\n", 10, {OK("abcdefghij")}},
        READCASE{"CapacityZero",
                 "abc\r\n\r\n",
                 0,
                 {{Y_ETOOLARGE, ""}, OK(""), EOFLINE}},
        READCASE{"CtrlZEndsALine",
                 "abc\x1a"
                 "def\r\n",
                 80,
                 {OK("abc"), OK("def"), EOFLINE}},
        READCASE{"CtrlZEndsAnOverlongLine",
                 "abcdefgh\x1axy\r\n",
                 5,
                 {{Y_ETOOLARGE, "abcde"}, OK("xy")}},
        READCASE{"CtrlZFirstIsACharacter",
                 "\x1a"
                 "abc\r\n",
                 80,
                 {OK("\x1a"
                     "abc"),
                  EOFLINE}},
        READCASE{"LoneCtrlZAtTheEnd", "abc\r\n\x1a", 80, {OK("abc"), EOFLINE}},
        READCASE{"CarriageReturnLast", "abc\r", 80, {OK("abc"), EOFLINE}},
        READCASE{"LastLineWithoutItsEnd",
                 "abc\r\nxyz",
                 80,
                 {OK("abc"), OK("xyz"), EOFLINE}},
        READCASE{"OverlongLastLineWithoutItsEnd",
                 "abcdefgh",
                 5,
                 {{Y_ETOOLARGE, "abcde"}, EOFLINE}},
        READCASE{"CtrlZFirstOfALastLine",
                 "\x1a"
                 "ab",
                 80,
                 {OK("\x1a"
                     "ab"),
                  EOFLINE}},
        READCASE{"CrLfAcrossTheReadAhead", ACROSSTHEBUFFER("\r\n"), 300,
                 FOURLINESANDNEXT},
        READCASE{"LfCrAcrossTheReadAhead", ACROSSTHEBUFFER("\n\r"), 300,
                 FOURLINESANDNEXT},
        READCASE{"CrCrAcrossTheReadAhead",
                 ACROSSTHEBUFFER("\r\r"),
                 300,
                 {OK(REPEAT(255)), OK(REPEAT(254, 'b')), OK(REPEAT(254, 'c')),
                  OK(REPEAT(254, 'd')), OK(""), OK("next"), EOFLINE}}),
    [](const auto &info) { return std::string(info.param.NAME); });

// A negative capacity is refused before anything is consumed.
TEST_F(Filing, NegativeCapacityIsRefused) {
  write("DATA.TXT", "abc\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0000);
    EXPECT_EQ(READLINE(h, -1), LINE({Y_EARGS, ""}));
    EXPECT_EQ(READLINE(h, 80), OK("abc"));
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

TEST_F(Filing, ReadOfALineGivesItsLengthThroughYRead) {
  write("DATA.TXT", "abcd\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0000);
    TEXT buffer[16];
    // Y_READ returns the length itself, 4 without the CR LF, and at the end of the file the status
    // takes the place of the length.
    EXPECT_EQ(Y_READ(h, buffer, sizeof buffer), 4);
    EXPECT_EQ(Y_READ(h, buffer, sizeof buffer), Y_EEOF);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

// ---- Writing --------------------------------------------------------------

TEST_F(Filing, WritesEachLineWithCrLf) {
  life([] {
    NOLEAKS noleaks;
    HANDLE h = OPENTEXT("NEW.TXT", 0x0102);
    EXPECT_EQ(WRITE(h, "one"), 0);
    EXPECT_EQ(WRITE(h, ""), 0);
    EXPECT_EQ(WRITE(h, REPEAT(256)), 0);
    EXPECT_EQ(TELL(h), 7);
    // A line of 257 is refused outright, where a read would cut it. The tell below stays at 7 and
    // the file compared at the end holds nothing of it.
    EXPECT_EQ(WRITE(h, REPEAT(257)), Y_EARGS);
    EXPECT_EQ(Y_WRITE(h, "x", -1), Y_EARGS);
    EXPECT_EQ(TELL(h), 7);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("NEW.TXT"), "one\r\n\r\n" + REPEAT(256) + "\r\n");
}

TEST_F(Filing, WriteWithoutWriteAccessIsTheBinaryDevicesRefusal) {
  write("DATA.TXT", "abc\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0000);
    EXPECT_EQ(WRITE(h, "x"), Y_EREADONLY);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.TXT"), "abc\r\n");
}

TEST_F(Filing, AppendWritesBehindTheLastLine) {
  write("DATA.TXT", "abc\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0103);
    // The tell is 0 until a line has been read or written, although the first write goes to offset
    // 5. After that it gives the start of the line written: 5, then 10.
    EXPECT_EQ(TELL(h), 0);
    EXPECT_EQ(WRITE(h, "def"), 0);
    EXPECT_EQ(TELL(h), 5);
    EXPECT_EQ(WRITE(h, "ghi"), 0);
    EXPECT_EQ(TELL(h), 10);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.TXT"), "abc\r\ndef\r\nghi\r\n");
}

// 303 lines of 8 characters: longer than the 1024-byte read-ahead.
std::string NUMBEREDLINES() {
  std::string lines;
  for (int i = 0; i < 303; ++i) {
    // Counting from 10000000 keeps all the numbers at eight digits, so with CR LF line i starts at
    // offset 10 * i.
    std::string number = std::to_string(10000000 + i);
    lines += number + "\r\n";
  }
  return lines;
}

// The read-ahead ran far beyond the first line: the line written lands
// behind it, and reading goes on behind the line written.
TEST_F(Filing, LineWrittenAfterAReadLandsBehindTheLineRead) {
  const std::string lines = NUMBEREDLINES();
  ASSERT_EQ(lines.size(), 3030u);
  write("DATA.TXT", lines);
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0100);
    EXPECT_EQ(READLINE(h, 80), OK("10000000"));
    EXPECT_EQ(WRITE(h, "new"), 0);
    EXPECT_EQ(TELL(h), 10);
    // "new" and its CR LF overwrote offsets 10 to 14, the "10000" of "10000001". Reading goes on
    // at 15 and finds "001".
    EXPECT_EQ(READLINE(h, 80), OK("001"));
    EXPECT_EQ(READLINE(h, 80), OK("10000002"));
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  std::string expected = lines;
  // Five bytes are replaced by five, so the file keeps its length and the later lines their
  // offsets.
  expected.replace(10, 5, "new\r\n");
  EXPECT_EQ(read("DATA.TXT"), expected);
}

// ---- Tell and move --------------------------------------------------------

TEST_F(Filing, TellGivesTheStartOfTheLastLineAndMoveReturnsToIt) {
  write("DATA.TXT", "abc\r\ndef\r\nghi\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0000);
    EXPECT_EQ(TELL(h), 0);
    EXPECT_EQ(READLINE(h, 80), OK("abc"));
    EXPECT_EQ(TELL(h), 0);
    EXPECT_EQ(READLINE(h, 80), OK("def"));
    LONG second = TELL(h);
    EXPECT_EQ(second, 5);
    // Reading "ghi" takes the tell on to 10, so the move below really has to go back to 5.
    EXPECT_EQ(READLINE(h, 80), OK("ghi"));
    EXPECT_EQ(Y_SEEK(h, Y_TXTMOVE, &second), 0);
    EXPECT_EQ(second, 5);
    EXPECT_EQ(TELL(h), 5);
    EXPECT_EQ(READLINE(h, 80), OK("def"));
    // A rewind leaves the caller's position word alone, unlike a move, which stores where it
    // landed; 1234 would show a write to it.
    LONG untouched = 1234;
    EXPECT_EQ(Y_SEEK(h, Y_TXTREWIND, &untouched), 0);
    EXPECT_EQ(untouched, 1234);
    EXPECT_EQ(TELL(h), 0);
    EXPECT_EQ(READLINE(h, 80), OK("abc"));
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

TEST_F(Filing, MoveBeyondTheEndLandsAtTheEnd) {
  write("DATA.TXT", "abc\r\ndef\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0000);
    LONG beyond = 1000;
    EXPECT_EQ(Y_SEEK(h, Y_TXTMOVE, &beyond), 0);
    // The file has 10 bytes, and the word that asked for 1000 comes back with the position
    // reached.
    EXPECT_EQ(beyond, 10);
    EXPECT_EQ(READLINE(h, 80), EOFLINE);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

TEST_F(Filing, OtherSeekModesAreRefusedAndChangeNothing) {
  write("DATA.TXT", "abc\r\ndef\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0000);
    EXPECT_EQ(READLINE(h, 80), OK("abc"));
    for (INT mode : {INT{0}, INT{1}, INT{2}, INT{3}, INT{7}}) {
      LONG position = 0;
      EXPECT_EQ(Y_SEEK(h, mode, &position), Y_EBADOP) << mode;
    }
    // The tell and the next read check two separate places: the start of the last line, still 0,
    // and the start of the next one, still 5.
    EXPECT_EQ(TELL(h), 0);
    EXPECT_EQ(READLINE(h, 80), OK("def"));
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

TEST_F(Filing, TellRightAfterAnOpenToAppendIsZero) {
  write("DATA.TXT", "abc\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0003);
    EXPECT_EQ(TELL(h), 0);
    EXPECT_EQ(READLINE(h, 80), EOFLINE);
    // A read that meets the end also sets the tell, to the offset where it looked for a line.
    EXPECT_EQ(TELL(h), 5);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

TEST_F(Filing, LinesWrittenAfterARewindReadBack) {
  life([] {
    HANDLE h = OPENTEXT("NEW.TXT", 0x0102);
    EXPECT_EQ(WRITE(h, "first"), 0);
    EXPECT_EQ(WRITE(h, "second"), 0);
    LONG start = 0;
    EXPECT_EQ(Y_SEEK(h, Y_TXTREWIND, &start), 0);
    EXPECT_EQ(READLINE(h, 80), OK("first"));
    EXPECT_EQ(READLINE(h, 80), OK("second"));
    EXPECT_EQ(READLINE(h, 80), EOFLINE);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

// ---- Services handed down -------------------------------------------------

TEST_F(Filing, OtherServicesReachTheBinaryDevice) {
  write("DATA.TXT", "abc\r\ndef\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0100);
    EXPECT_EQ(Y_IOW(h, Y_IONOP), 0);
    EXPECT_EQ(Y_IOW(h, Y_IOFLUSH), 0);
    EXPECT_EQ(Y_IOW(h, Y_IOCONTROL), Y_EBADOP);
    // Cuts the file behind "abc" and its CR LF. The reads then start at the beginning and meet the
    // end at the new length.
    EXPECT_EQ(SETEND(h, 5), 0);
    EXPECT_EQ(READLINE(h, 80), OK("abc"));
    EXPECT_EQ(READLINE(h, 80), EOFLINE);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.TXT"), "abc\r\n");
}

// ---- Failing disks --------------------------------------------------------

TEST_F(Filing, ReadErrorUnderTheLayerIsTheReadsStatus) {
  write("DATA.TXT", "abc\r\ndef\r\n");
  life([] {
    HANDLE h = OPENTEXT("DATA.TXT", 0x0000);
    // PC_ALWAYS keeps the fault in force until PC_CLEARFAULTS, so trying the read again underneath
    // would not hide it.
    PC_INJECT({PC_OP::READ, EIO, 0, PC_ALWAYS});
    EXPECT_EQ(READLINE(h, 80), LINE({Y_EREAD, ""}));
    PC_CLEARFAULTS();
    // The failed read consumed nothing: the same handle still delivers the first line.
    EXPECT_EQ(READLINE(h, 80), OK("abc"));
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

// A line that the disk refused, whole or in part, moves neither the tell
// nor the place of the next line.
TEST_F(Filing, FullDiskFailsTheLineAndKeepsTheFile) {
  write("DATA.TXT", "abc\r\n");
  // With 0 the disk takes nothing of the line and the status is Y_EDISKFULL; with 2 it takes two
  // bytes before failing and the status is Y_EWRITE.
  for (std::size_t partial : {0, 2}) {
    life([partial] {
      HANDLE h = OPENTEXT("DATA.TXT", 0x0103);
      EXPECT_EQ(WRITE(h, "def"), 0);
      PC_FAULT full;
      full.OP = PC_OP::WRITE;
      full.ERROR = ENOSPC;
      full.TIMES = PC_ALWAYS;
      full.PARTIAL = partial;
      PC_INJECT(full);
      EXPECT_EQ(WRITE(h, "ghi"), partial ? Y_EWRITE : Y_EDISKFULL);
      PC_CLEARFAULTS();
      EXPECT_EQ(TELL(h), 5);
      // Lands at 10, where "ghi" was to go. Its four bytes cover the two that a partial write
      // left, so both rounds end with the same file.
      EXPECT_EQ(WRITE(h, "jk"), 0);
      EXPECT_EQ(TELL(h), 10);
      EXPECT_EQ(Y_CLOSE(h), 0);
    });
    EXPECT_EQ(read("DATA.TXT"), "abc\r\ndef\r\njk\r\n") << partial;
    // Puts the first content back, as the next round appends to the same file.
    write("DATA.TXT", "abc\r\n");
  }
}

// The handle is closed either way: its record is freed and a request on it
// would panic.
TEST_F(Filing, CloseGivesTheResultOfTheClosesBelow) {
  write("DATA.TXT", "abc\r\n");
  life([] {
    // Checks that both handles and their blocks are gone although both closes report an error.
    NOLEAKS noleaks;
    HANDLE binary = filing::OPEN("DATA.TXT", Y_OMOPEN);
    HANDLE text = OPENTEXT("DATA.TXT", 0x0000);
    PC_INJECT({PC_OP::CLOSE, EIO});
    // Taken as the measure for the text handle, so the test does not depend on which error the
    // binary device reports.
    INT binaryResult = Y_CLOSE(binary);
    PC_INJECT({PC_OP::CLOSE, EIO});
    EXPECT_EQ(Y_CLOSE(text), binaryResult);
    // Without this the test would also pass if both closes had succeeded and the faults had not
    // been met.
    EXPECT_NE(binaryResult, 0);
  });
}

} // namespace
