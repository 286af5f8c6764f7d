// The binary file device "BFL" on host files: every open mode on DOS 2 and
// DOS 3 and later, temporary names, reads, writes, seeks, cutting and
// extending, and what a full disk, a failing disk, a read-only file, an
// exhausted heap and an exhausted handle table do to it.
#include "filing.h"

#include "host/host.h"

#include <sys/stat.h>

#include <array>
#include <tuple>

namespace {

using filing::Filing;
using filing::NOLEAKS;
using filing::OPEN;
using filing::SETEND;
using filing::WRITE;

// Each digit equals its offset, so a byte read back tells the position it came from. The array has
// an eleventh byte, the closing zero, which is not part of the file.
const char TEN[] = "0123456789";
const std::array<const char *, 2> VERSIONS = {"2.11", "3.30"};

// Y_SEEK takes the offset and returns the position reached through the same variable, so the
// result counts from the start of the file whatever the mode.
LONG SEEK(HANDLE h, INT mode, LONG offset) {
  EXPECT_EQ(Y_SEEK(h, mode, &offset), 0);
  return offset;
}

// A move by 0 from the current position changes nothing and reports where the device stands.
LONG POSITION(HANDLE h) { return SEEK(h, Y_SEEKCUR, 0); }

// The length the device keeps; the position is left as it was.
LONG LENGTH(HANDLE h) {
  LONG at = POSITION(h);
  // The position at the end equals the length. This seek also takes over a length that another
  // handle left, so calling LENGTH can itself refresh what the device keeps.
  LONG length = SEEK(h, Y_SEEKEND, 0);
  SEEK(h, Y_SEEKSET, at);
  return length;
}

// A short read shortens the string, and an error fails the test and yields an empty one. At the
// end of the file Y_READ answers Y_EEOF, not 0, so tests of the end call it directly. `count` must
// not be negative.
std::string READ(HANDLE h, INT count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  INT got = Y_READ(h, bytes.data(), count);
  EXPECT_GE(got, 0);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

// ---- Open modes ------------------------------------------------------------

struct OPENROW {
  UWORD MODE;
  const char *BEFORE; // the file's bytes before the open; null: no file
  // What Y_OPEN must return. When it is not 0, POS and LEN are not looked at.
  INT RESULT;
  LONG POS, LEN;     // after a successful open
  const char *AFTER; // the file's bytes after the close; null: no file
};

// GoogleTest finds this function by its name and argument and uses it to describe a row; without
// it the row would be printed as raw bytes, pointers included.
void PrintTo(const OPENROW &row, std::ostream *os) {
  *os << "mode 0x" << std::hex << row.MODE << (row.BEFORE ? " on a file" : "");
}

class OpenModes
    : public Filing,
      public ::testing::WithParamInterface<std::tuple<OPENROW, const char *>> {
};

// The host file is prepared before the life and checked after it, so AFTER describes what the
// close left behind. The 16 rows run on both DOS versions, which makes 32 tests.
TEST_P(OpenModes, OpensCreatesOrRefusesAndLeavesNothingBehind) {
  OPENROW row = std::get<0>(GetParam());
  const char *dos = std::get<1>(GetParam());
  if (row.BEFORE)
    write("DATA.BIN", row.BEFORE);
  life(
      [row] {
        // Declared first, so it is destroyed last: after the close, or after the refused open.
        NOLEAKS noleaks;
        // An arbitrary value that a refused open must leave in place.
        HANDLE h = 77;
        ASSERT_EQ(Y_OPEN(&h, "BFL:DATA.BIN", row.MODE), row.RESULT);
        if (row.RESULT != 0) {
          EXPECT_EQ(h, 77);
          return;
        }
        EXPECT_EQ(POSITION(h), row.POS);
        EXPECT_EQ(LENGTH(h), row.LEN);
        // The one byte shows where writing starts: on the ten digits it gives "+123456789" after a
        // plain open and "0123456789+" after an append. It relies on LENGTH having put the
        // position back.
        EXPECT_EQ(WRITE(h, "+"), row.MODE & Y_OMWRITE ? 0 : Y_EREADONLY);
        EXPECT_EQ(Y_CLOSE(h), 0);
      },
      dos);
  EXPECT_EQ(exists("DATA.BIN"), row.AFTER != nullptr);
  if (row.AFTER) {
    EXPECT_EQ(read("DATA.BIN"), row.AFTER);
  }
}

// Creating without Y_OMWRITE still empties an existing file, although the handle then refuses the
// "+". The two rows with Y_EBADOP check that an unknown mode neither creates a file nor touches
// one.
INSTANTIATE_TEST_SUITE_P(
    Modes, OpenModes,
    ::testing::Combine(
        ::testing::Values(
            OPENROW{Y_OMOPEN, TEN, 0, 0, 10, TEN},
            OPENROW{Y_OMWRITE | Y_OMSPARE, TEN, 0, 0, 10, "+123456789"},
            OPENROW{Y_OMSHARED, TEN, 0, 0, 10, TEN},
            OPENROW{Y_OMWRITE | Y_OMSPARE | Y_OMSHARED, TEN, 0, 0, 10,
                    "+123456789"},
            OPENROW{Y_OMAPPEND, TEN, 0, 10, 10, TEN},
            OPENROW{Y_OMAPPEND | Y_OMWRITE, TEN, 0, 10, 10, "0123456789+"},
            OPENROW{Y_OMOPEN, nullptr, Y_ENOFILE, 0, 0, nullptr},
            OPENROW{Y_OMAPPEND | Y_OMWRITE, nullptr, Y_ENOFILE, 0, 0, nullptr},
            OPENROW{Y_OMNEW | Y_OMWRITE, TEN, Y_EEXISTS, 0, 0, TEN},
            OPENROW{Y_OMNEW | Y_OMWRITE, nullptr, 0, 0, 0, "+"},
            OPENROW{Y_OMNEW, nullptr, 0, 0, 0, ""},
            OPENROW{Y_OMCREATE | Y_OMWRITE, TEN, 0, 0, 0, "+"},
            OPENROW{Y_OMCREATE, TEN, 0, 0, 0, ""},
            OPENROW{Y_OMCREATE | Y_OMWRITE, nullptr, 0, 0, 0, "+"},
            OPENROW{filing::NOOPENMODE | Y_OMWRITE, nullptr, Y_EBADOP, 0, 0,
                    nullptr},
            OPENROW{Y_OMMODES | Y_OMWRITE, TEN, Y_EBADOP, 0, 0, TEN}),
        ::testing::ValuesIn(VERSIONS)));

// Finds the first open DOS handle above the standard ones whose host path ends in `hostName`, or
// null. Callers put a "/" in front, so that "DATA.BIN" does not match a longer name with the same
// ending. With several handles on one file the lowest is returned.
const DOS_OPENFILE *DOSFILE(const std::string &hostName) {
  for (UWORD h = 3; h < DOS_MAXHANDLES; ++h)
    if (const DOS_OPENFILE *f = DOS_FILEOF(h);
        f && f->PATH.size() >= hostName.size() &&
        f->PATH.compare(f->PATH.size() - hostName.size(), hostName.size(),
                        hostName) == 0)
      return f;
  return nullptr;
}

// Existing files are opened for reading and writing only with 0x0100, and
// deny other openers nothing with 0x0400; created files are always opened
// for reading and writing.
TEST_F(Filing, DosAccessAndSharingFollowTheMode) {
  write("DATA.BIN", TEN);
  life([] {
    // The sharing value 4 appears just where an existing file is opened with Y_OMSHARED; the
    // Y_OMCREATE row has the same bit and still expects 0.
    struct {
      UWORD MODE;
      UBYTE ACCESS;
      UBYTE SHARING;
    } const rows[] = {{Y_OMOPEN, DOS_READACCESS, 0},
                      {Y_OMWRITE, DOS_READWRITE, 0},
                      {Y_OMAPPEND | Y_OMSHARED, DOS_READACCESS, 4},
                      {Y_OMAPPEND | Y_OMWRITE | Y_OMSHARED, DOS_READWRITE, 4},
                      {Y_OMCREATE | Y_OMSHARED, DOS_READWRITE, 0},
                      {Y_OMNEW, DOS_READWRITE, 0}};
    for (const auto &row : rows) {
      // Y_OMNEW refuses an existing file, so its row needs a name not yet taken. The mask strips
      // the flag bits from the mode before the comparison.
      const TEXT *name =
          (row.MODE & Y_OMMODES) == Y_OMNEW ? "NEW.BIN" : "DATA.BIN";
      HANDLE h = OPEN(name, row.MODE);
      // Searched while one handle is open; each row closes its own, so the next search cannot find
      // an old one.
      const DOS_OPENFILE *f = DOSFILE(std::string("/") + name);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->ACCESS, row.ACCESS) << row.MODE;
      EXPECT_EQ(f->SHARING, row.SHARING) << row.MODE;
      EXPECT_EQ(Y_CLOSE(h), 0);
    }
  });
}

// Whatever creates the file, only 0x0100 lets the handle write.
TEST_F(Filing, HandleWithoutWriteAccessRefusesWritesFlushesAndCuts) {
  write("DATA.BIN", TEN);
  life([] {
    // Both elements are spelled as UWORD because a braced list in a range-for needs one common
    // type.
    for (UWORD mode : {UWORD{Y_OMOPEN}, UWORD{Y_OMAPPEND}}) {
      HANDLE h = OPEN("DATA.BIN", mode);
      EXPECT_EQ(WRITE(h, "xy"), Y_EREADONLY);
      EXPECT_EQ(Y_IOW(h, Y_IOFLUSH), Y_EREADONLY);
      EXPECT_EQ(SETEND(h, 4), Y_EREADONLY);
      EXPECT_EQ(Y_CLOSE(h), 0);
    }
    // DOS has this file open for reading and writing, as the test above shows, so the refusal
    // comes from the device and not from DOS.
    HANDLE created = OPEN("NEW.BIN", Y_OMNEW);
    EXPECT_EQ(WRITE(created, "xy"), Y_EREADONLY);
    EXPECT_EQ(Y_CLOSE(created), 0);
  });
  EXPECT_EQ(read("DATA.BIN"), TEN);
  EXPECT_EQ(read("NEW.BIN"), "");
}

TEST_F(Filing, ReadOnlyHostFileOpensForReadingOnly) {
  write("RO.BIN", TEN);
  ::chmod(host("RO.BIN").c_str(), 0444);
  life([] {
    NOLEAKS noleaks;
    HANDLE h = 77;
    // The refusal has to come from the open itself, before a handle exists, and not from a later
    // write.
    EXPECT_EQ(Y_OPEN(&h, "RO.BIN", Y_OMWRITE | Y_OMSPARE), Y_EACCESS);
    // Creating would empty the file, so it has to be refused before any byte is lost; the read
    // after the life checks that.
    EXPECT_EQ(Y_OPEN(&h, "RO.BIN", Y_OMCREATE | Y_OMWRITE), Y_EACCESS);
    EXPECT_EQ(h, 77);
    h = OPEN("RO.BIN", Y_OMOPEN);
    EXPECT_EQ(READ(h, 16), TEN);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("RO.BIN"), TEN);
}

TEST_F(Filing, NameThatTheParserRefusesIsItsError) {
  life([] {
    NOLEAKS noleaks;
    HANDLE h = 77;
    // Three names fail for three reasons: a node other than LOC, a name of nine characters where
    // DOS has eight, and a directory that does not exist. The open passes on each code and creates
    // nothing.
    EXPECT_EQ(Y_OPEN(&h, "BFL:NET::X", Y_OMCREATE | Y_OMWRITE), Y_ENOFS);
    EXPECT_EQ(Y_OPEN(&h, "BFL:ABCDEFGHI.BIN", Y_OMCREATE | Y_OMWRITE),
              Y_EBADNAME);
    EXPECT_EQ(Y_OPEN(&h, "BFL:\\NONE\\X.BIN", Y_OMCREATE | Y_OMWRITE),
              Y_ENODIR);
    EXPECT_EQ(h, 77);
  });
}

// ---- Temporary files ------------------------------------------------------

class TemporaryFiles : public Filing,
                       public ::testing::WithParamInterface<const char *> {};

TEST_P(TemporaryFiles, TakesTheFirstFreeLetterAndWritesTheNameBack) {
  mkdir("TMP");
  write("TMP/FTMPTMPA.TMP", "a");
  write("TMP/FTMPTMPB.TMP", "b");
  life(
      [] {
        NOLEAKS noleaks;
        // The open writes the full name back here, and it grows from 5 to 24 characters, so the
        // buffer must have room for a whole file specification; a string literal would not do.
        TEXT name[Y_FSPECSIZE] = "\\tmp\\";
        HANDLE h = OPEN(name, Y_OMTEMP);
        // A and B are taken, so the third letter is used. The name written back has the file part
        // in lower case, while the host file is FTMPTMPC.TMP.
        EXPECT_STREQ(name, "LOC::C:\\TMP\\ftmptmpc.tmp");
        // The mode passed is Y_OMTEMP alone, yet the handle accepts writes.
        EXPECT_EQ(WRITE(h, "new"), 0);
        EXPECT_EQ(Y_CLOSE(h), 0);
      },
      GetParam());
  EXPECT_EQ(read("TMP/FTMPTMPA.TMP"), "a");
  EXPECT_EQ(read("TMP/FTMPTMPB.TMP"), "b");
  EXPECT_EQ(read("TMP/FTMPTMPC.TMP"), "new");
}

TEST_P(TemporaryFiles, AllTwentySixNamesTakenIsAGeneralFailure) {
  mkdir("TMP");
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    write(std::string("TMP/FTMPTMP") + letter + ".TMP", std::string(1, letter));
  life(
      [] {
        NOLEAKS noleaks;
        // The "X" does not serve as the file's name: the directory has no such file, and the open
        // still fails because the 26 lettered names are used up.
        TEXT name[Y_FSPECSIZE] = "\\TMP\\X";
        HANDLE h = 77;
        EXPECT_EQ(Y_OPEN(&h, name, Y_OMTEMP), Y_EGENERAL);
        EXPECT_EQ(h, 77);
      },
      GetParam());
  // The search must not settle for overwriting a taken name, so each file still holds its own
  // letter.
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    EXPECT_EQ(read("TMP/FTMPTMP" + std::string(1, letter) + ".TMP"),
              std::string(1, letter));
}

INSTANTIATE_TEST_SUITE_P(Dos, TemporaryFiles, ::testing::ValuesIn(VERSIONS));

// ---- Reading and writing ---------------------------------------------------

TEST_F(Filing, ReadStopsAtTheEndAndThenReportsIt) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("BFL:DATA.BIN", Y_OMOPEN);
    TEXT buffer[32];
    // A count of 0 succeeds before the end, but at the end even that answers Y_EEOF.
    EXPECT_EQ(Y_READ(h, buffer, 0), 0);
    // The count is refused before any byte moves: the buffer has 32 bytes and the position stays
    // 0.
    EXPECT_EQ(Y_READ(h, buffer, Y_MAXREAD + 1), Y_EARGS);
    EXPECT_EQ(Y_READ(h, buffer, -1), Y_EARGS);
    EXPECT_EQ(POSITION(h), 0);
    EXPECT_EQ(READ(h, 4), "0123");
    // Six bytes are left of the 16 asked for, and a short read counts as a success. The end is
    // reported by the next call.
    EXPECT_EQ(READ(h, 16), "456789");
    EXPECT_EQ(Y_READ(h, buffer, 16), Y_EEOF);
    EXPECT_EQ(Y_READ(h, buffer, 0), Y_EEOF);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

TEST_F(Filing, WritesOverwriteAndExtendAndReadBack) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
    EXPECT_EQ(WRITE(h, "ab"), 0);
    EXPECT_EQ(POSITION(h), 2);
    // Two of the four bytes replace "89" and two extend the file, so both length and position
    // become 12. The empty write after it succeeds and moves nothing.
    SEEK(h, Y_SEEKSET, 8);
    EXPECT_EQ(WRITE(h, "WXYZ"), 0);
    EXPECT_EQ(WRITE(h, ""), 0);
    EXPECT_EQ(POSITION(h), 12);
    EXPECT_EQ(LENGTH(h), 12);
    // Reading from the start through the same handle must show the bytes just written, before any
    // flush or close.
    SEEK(h, Y_SEEKSET, 0);
    EXPECT_EQ(READ(h, 100), "ab234567WXYZ");
    EXPECT_EQ(Y_IOW(h, Y_IOFLUSH), 0);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.BIN"), "ab234567WXYZ");
}

TEST_F(Filing, OpenToAppendWritesAtTheEnd) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("DATA.BIN", Y_OMAPPEND | Y_OMWRITE);
    // No seek comes first, so the write depends on the open having moved the DOS file pointer to
    // 10, not just the device's own position.
    EXPECT_EQ(WRITE(h, "ab"), 0);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.BIN"), std::string(TEN) + "ab");
}

TEST_F(Filing, NegativeWriteCountIsRefusedAndWritesNothing) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
    // From the end, any byte written by mistake would lengthen the file and show in both the
    // position and the host file.
    SEEK(h, Y_SEEKEND, 0);
    TEXT buffer[4] = "abc";
    EXPECT_EQ(Y_WRITE(h, buffer, -1), Y_EARGS);
    // The lowest 16-bit number has no positive counterpart in 16 bits, so it is tried besides -1.
    EXPECT_EQ(Y_WRITE(h, buffer, -32768), Y_EARGS);
    EXPECT_EQ(POSITION(h), 10);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.BIN"), TEN);
}

// A second handle appends to the file behind the first one's back: the
// first one's growing write and its reads then see the whole file.
TEST_F(Filing, GrowingWriteTakesTheLengthThatAnotherHandleLeft) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
    SEEK(h, Y_SEEKEND, 0);
    HANDLE other = OPEN("DATA.BIN", Y_OMAPPEND | Y_OMWRITE | Y_OMSPARE);
    EXPECT_EQ(WRITE(other, "abcde"), 0);
    EXPECT_EQ(Y_CLOSE(other), 0);
    // The device knew a length of 10 when it opened the file, and this write ends at 12, but the
    // file has 15 bytes by now. Taking 12 as the new length would hide "cde" from LENGTH and from
    // the read that follows.
    EXPECT_EQ(WRITE(h, "XY"), 0);
    EXPECT_EQ(LENGTH(h), 15);
    EXPECT_EQ(READ(h, 10), "cde");
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.BIN"), "0123456789XYcde");
}

// A seek from the end goes to the end that another handle left, so that a
// write there appends behind its bytes instead of overwriting them.
TEST_F(Filing, SeekFromTheEndTakesTheLengthThatAnotherHandleLeft) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("DATA.BIN", 0x0300);
    HANDLE other = OPEN("DATA.BIN", 0x0303);
    EXPECT_EQ(WRITE(other, "abcde"), 0);
    EXPECT_EQ(Y_CLOSE(other), 0);
    // With the length of 10 known from the open, this would stop at 10 and "XY" would replace
    // "ab".
    SEEK(h, Y_SEEKEND, 0);
    EXPECT_EQ(POSITION(h), 15);
    EXPECT_EQ(WRITE(h, "XY"), 0);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.BIN"), "0123456789abcdeXY");
}

// ---- Seeking --------------------------------------------------------------

struct SEEKROW {
  INT MODE;
  LONG OFFSET;
  INT RESULT;
  LONG REACHED; // the position afterwards; the position 4 stays on refusal
};

class Seeks : public Filing, public ::testing::WithParamInterface<SEEKROW> {};

// From position 4 of a 10-byte file; the byte read next shows that the
// DOS file pointer went along.
TEST_P(Seeks, StayInsideTheFile) {
  write("DATA.BIN", TEN);
  SEEKROW row = GetParam();
  life([row] {
    HANDLE h = OPEN("DATA.BIN", Y_OMOPEN);
    SEEK(h, Y_SEEKSET, 4);
    // Y_SEEK overwrites this variable, so the row's offset is copied first. On a refusal its
    // content is not checked, just the device's position.
    LONG position = row.OFFSET;
    EXPECT_EQ(Y_SEEK(h, row.MODE, &position), row.RESULT);
    if (row.RESULT == 0) {
      EXPECT_EQ(position, row.REACHED);
    }
    EXPECT_EQ(POSITION(h), row.REACHED);
    // At position 10 no byte is left, and READ would report Y_EEOF as a failure.
    if (row.REACHED < 10) {
      EXPECT_EQ(READ(h, 1), std::string(1, TEN[row.REACHED]));
    }
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

// A target outside the file stops at its nearer end: 100 gives 10, and -5 from position 4 gives 0.
// The sum 4 + 0x7FFFFFFF exceeds a signed 32-bit number and must still stop at 10 rather than wrap
// to a negative position. The modes 0 and 4 are refused.
INSTANTIATE_TEST_SUITE_P(
    Targets, Seeks,
    ::testing::Values(
        SEEKROW{Y_SEEKSET, 7, 0, 7}, SEEKROW{Y_SEEKSET, 100, 0, 10},
        SEEKROW{Y_SEEKSET, -1, 0, 0}, SEEKROW{Y_SEEKEND, 0, 0, 10},
        SEEKROW{Y_SEEKEND, -3, 0, 7}, SEEKROW{Y_SEEKEND, 5, 0, 10},
        SEEKROW{Y_SEEKCUR, 0, 0, 4}, SEEKROW{Y_SEEKCUR, 3, 0, 7},
        SEEKROW{Y_SEEKCUR, -5, 0, 0}, SEEKROW{Y_SEEKCUR, 0x7FFFFFFF, 0, 10},
        SEEKROW{0, 1, Y_EBADOP, 4}, SEEKROW{4, 1, Y_EBADOP, 4}));

TEST_F(Filing, FormatBitsRefuseEverySeek) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("BFL:DATA.BIN", filing::KEPTFORMAT);
    LONG position = 0;
    // Even a move by 0 is refused in this mode, so the helpers SEEK, POSITION and LENGTH cannot be
    // used on such a handle; reading still works.
    EXPECT_EQ(Y_SEEK(h, Y_SEEKCUR, &position), Y_EBADOP);
    EXPECT_EQ(READ(h, 3), "012");
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

// ---- Setting the end ------------------------------------------------------

struct ENDROW {
  LONG FROM;   // the position before
  LONG LENGTH; // the new end
  // In each row this is the smaller of FROM and LENGTH: the position stays unless the cut removes
  // the place where it stood.
  LONG AFTER;  // the position after
};

class SetEnd : public Filing, public ::testing::WithParamInterface<ENDROW> {};

// A byte written after the new end lands at the position kept, and a move
// relative to the position counts from behind that byte: a position left
// past a cut would leave a hole (a seek to the position would not show it,
// as a seek stops at the end).
TEST_P(SetEnd, CutsOrExtendsTheHostFileAndKeepsThePosition) {
  std::string hundred;
  for (int i = 0; i < 100; ++i)
    hundred += static_cast<char>('A' + i % 26);
  write("DATA.BIN", hundred);
  ENDROW row = GetParam();
  // The "!" goes to offset AFTER and can itself lengthen the file: after a cut from 80 to 60 it
  // lands at 60 and makes 61 bytes, while with the end at 60 and the position at 30 the length
  // stays 60.
  LONG grown = std::max(row.LENGTH, row.AFTER + 1);
  life([row, grown] {
    HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
    SEEK(h, Y_SEEKSET, row.FROM);
    EXPECT_EQ(SETEND(h, row.LENGTH), 0);
    EXPECT_EQ(WRITE(h, "!"), 0);
    // Behind the "!" the position is AFTER + 1, so this move has to reach exactly 0. Had the cut
    // to 60 left the position at 80, the move by -61 from 81 would reach 20.
    EXPECT_EQ(SEEK(h, Y_SEEKCUR, -(row.AFTER + 1)), 0);
    EXPECT_EQ(LENGTH(h), grown);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  std::string expected = hundred.substr(0, std::min<LONG>(row.LENGTH, 100));
  // An extension fills with zero bytes and ends in 0x55: 120 gives 19 zero bytes and the 0x55, and
  // 101 gives the 0x55 alone.
  if (row.LENGTH > 100)
    expected += std::string(row.LENGTH - 101, '\0') + '\x55';
  // When AFTER equals the string's size, as after a cut to 60, the replacement appends. In the row
  // with 101 the "!" takes the place of the 0x55.
  expected.replace(row.AFTER, 1, "!");
  EXPECT_EQ(read("DATA.BIN"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SetEnd,
    ::testing::Values(ENDROW{80, 60, 60}, ENDROW{30, 60, 30},
                      ENDROW{60, 60, 60}, ENDROW{100, 100, 100},
                      ENDROW{30, 120, 30}, ENDROW{100, 101, 100},
                      ENDROW{5, 0, 0}));

// The end is set against the length that another handle left, whether it
// made the file longer or shorter: a cut cuts, an extension ends in 0x55.
struct OTHERROW {
  const char *CHANGE; // "append" 10 bytes or "cut" at 50, on another handle
  LONG LENGTH;        // the end that the first handle then sets
  // A std::string rather than a pointer, because the tail of an extended file contains zero bytes.
  std::string TAIL;   // the file's bytes from offset 95 afterwards
};

void PrintTo(const OTHERROW &row, std::ostream *os) {
  *os << row.CHANGE << ", then the end at " << row.LENGTH;
}

class SetEndAfterAnotherHandle
    : public Filing,
      public ::testing::WithParamInterface<OTHERROW> {};

TEST_P(SetEndAfterAnotherHandle, DecidesOnTheFilesRealLength) {
  write("DATA.BIN", std::string(100, 'a'));
  OTHERROW row = GetParam();
  life([row] {
    // Opened before the other handle changes the file, so the length this handle first learned,
    // 100, is out of date when it sets the end.
    HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
    HANDLE other = OPEN("DATA.BIN", Y_OMAPPEND | Y_OMWRITE | Y_OMSPARE);
    if (std::string(row.CHANGE) == "append") {
      EXPECT_EQ(WRITE(other, "0123456789"), 0);
    } else {
      EXPECT_EQ(SETEND(other, 50), 0);
    }
    EXPECT_EQ(Y_CLOSE(other), 0);
    // Judged by the old length of 100, the end at 105 would be an extension and put a 0x55 there,
    // and the end at 100 would change nothing. The file really has 110 or 50 bytes, so the first
    // two rows must cut and the last must extend.
    EXPECT_EQ(SETEND(h, row.LENGTH), 0);
    EXPECT_EQ(LENGTH(h), row.LENGTH);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  std::string after = read("DATA.BIN");
  // An ASSERT, since substr(95) throws on a file shorter than 95 bytes.
  ASSERT_EQ(after.size(), static_cast<std::size_t>(row.LENGTH));
  EXPECT_EQ(after.substr(95), row.TAIL);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SetEndAfterAnotherHandle,
    ::testing::Values(OTHERROW{"append", 105, "aaaaa01234"},
                      OTHERROW{"append", 100, "aaaaa"},
                      OTHERROW{"cut", 100, std::string("\0\0\0\0\x55", 5)}));

TEST_F(Filing, NegativeEndIsRefused) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
    EXPECT_EQ(SETEND(h, -1), Y_EARGS);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.BIN"), TEN);
}

// The tool's use: the current position asked for, and the end set there.
TEST_F(Filing, CutAtTheCurrentPositionAfterReading) {
  write("DATA.BIN", TEN);
  life([] {
    HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
    EXPECT_EQ(READ(h, 6), "012345");
    // POSITION gives 6 and the file is cut there, so the handle stands exactly at the new end and
    // the next read finds nothing.
    EXPECT_EQ(SETEND(h, POSITION(h)), 0);
    TEXT byte;
    EXPECT_EQ(Y_READ(h, &byte, 1), Y_EEOF);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("DATA.BIN"), "012345");
}

// ---- Devices --------------------------------------------------------------

int RAWCONSOLES() {
  int n = 0;
  for (UWORD h = 3; h < DOS_MAXHANDLES; ++h)
    if (DOS_OPENFILE *f = DOS_FILEOF(h))
      n += f->KIND == DOS_CONSOLE && (f->DEVINFO & DOS_DI_RAW) != 0;
  return n;
}

TEST_F(Filing, ConsoleOpenedAsAFileIsSwitchedToRawMode) {
  life([] {
    EXPECT_EQ(RAWCONSOLES(), 0);
    HANDLE h = OPEN("CON", Y_OMWRITE);
    // The raw bit is read from DOS's own record of the handle while it is open, so this checks the
    // device's call to DOS and not a flag of its own.
    EXPECT_EQ(RAWCONSOLES(), 1);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
}

// ---- Install and remove ----------------------------------------------------

PC_ISR INT24() {
  Y_REGS r{};
  r.AX = 0x24;
  Y_DOSCALL(0x35, r);
  return reinterpret_cast<PC_ISR>(r.BX);
}

TEST(BinaryDevice,
     InstallPutsTheCriticalErrorHandlerInPlaceAndRemoveRestoresIt) {
  auto life = ytest::RunLife([] {
    // Taken before the install, since the removal must bring back exactly this handler and not
    // merely take CRITERR out.
    PC_ISR before = INT24();
    Y_INST(&Y_FILE);
    EXPECT_EQ(INT24(), &CRITERR);
    Y_DEVREM("BFL");
    EXPECT_EQ(INT24(), before);
    return INT{0};
  });
  EXPECT_EQ(life.exitCode, 0);
}

// From DOS 3.30 on, the install raises the process's handle count to 50.
class HandleTable
    : public Filing,
      public ::testing::WithParamInterface<std::tuple<const char *, int>> {};

TEST_P(HandleTable, ExhaustedTableFailsTheOpenWithoutLeaks) {
  const char *dos = std::get<0>(GetParam());
  int handles = std::get<1>(GetParam());
  write("DATA.BIN", TEN);
  life(
      [handles] {
        NOLEAKS noleaks;
        std::vector<HANDLE> open;
        // The handles already open count against the table, so only the remaining ones are opened;
        // the loop has to end with the table exactly full.
        int room = handles - filing::OPENDOSHANDLES();
        for (int i = 0; i < room; ++i)
          open.push_back(OPEN("DATA.BIN", Y_OMOPEN));
        // Counted with the table full, so that the two refused opens can be shown to leave no
        // block of their own behind.
        INT blocks = Y_ALLCNT();
        HANDLE h = 77;
        EXPECT_EQ(Y_OPEN(&h, "DATA.BIN", Y_OMOPEN), Y_ENOMEM);
        // Creating fails with the same code as opening, and neither changes h.
        EXPECT_EQ(Y_OPEN(&h, "NEW.BIN", Y_OMCREATE | Y_OMWRITE), Y_ENOMEM);
        EXPECT_EQ(h, 77);
        EXPECT_EQ(Y_ALLCNT(), blocks);
        for (HANDLE each : open)
          EXPECT_EQ(Y_CLOSE(each), 0);
      },
      dos);
}

INSTANTIATE_TEST_SUITE_P(Dos, HandleTable,
                         ::testing::Values(std::tuple{"3.20", 20},
                                           std::tuple{"3.30", 50},
                                           std::tuple{"5.00", 50}));

TEST_F(Filing, NoHeapForTheRecordOpensNothing) {
  write("DATA.BIN", TEN);
  life([] {
    std::vector<void *> taken;
    // Takes the heap in pieces of 16 bytes until not even one more can be had. The list of blocks
    // is a std::vector, apart from the blocks that Y_ALLOC hands out.
    while (void *block = Y_ALLOC(16))
      taken.push_back(block);
    {
      // The inner scope ends before the blocks are freed, so this object begins and ends with the
      // heap equally full.
      NOLEAKS noleaks;
      HANDLE h = 77;
      EXPECT_EQ(Y_OPEN(&h, "DATA.BIN", Y_OMWRITE | Y_OMSPARE), Y_ENOMEM);
      EXPECT_EQ(Y_OPEN(&h, "NEW.BIN", Y_OMCREATE | Y_OMWRITE), Y_ENOMEM);
      EXPECT_EQ(h, 77);
    }
    // The blocks go back within the life that took them, after the refused opens have been
    // checked.
    for (void *block : taken)
      Y_FREE(block);
  });
  // Without memory the create must fail before DOS makes the file, or an empty NEW.BIN would stay
  // behind.
  EXPECT_FALSE(exists("NEW.BIN"));
}

// ---- Failing disks ---------------------------------------------------------

class FailingDisk : public Filing,
                    public ::testing::WithParamInterface<const char *> {};

TEST_P(FailingDisk, FullDiskFailsTheWriteAndKeepsWhatWasThere) {
  write("DATA.BIN", TEN);
  life(
      [] {
        HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
        SEEK(h, Y_SEEKSET, 4);
        PC_INJECT({PC_OP::WRITE, ENOSPC});
        // No byte gets through here, and the code is Y_EDISKFULL; a disk that fills partway
        // through a write gives Y_EWRITE, as the next test shows.
        EXPECT_EQ(WRITE(h, "abc"), Y_EDISKFULL);
        // Lifted before the checks, so that the calls after it meet a working disk.
        PC_CLEARFAULTS();
        EXPECT_EQ(POSITION(h), 4);
        EXPECT_EQ(READ(h, 3), "456");
        EXPECT_EQ(Y_CLOSE(h), 0);
      },
      GetParam());
  EXPECT_EQ(read("DATA.BIN"), TEN);
}

// The disk fills in the middle of a write at the end: the bytes before it
// stay, and the device goes on from where it stood.
TEST_P(FailingDisk, DiskThatFillsDuringAWriteIsAFailedWrite) {
  write("DATA.BIN", TEN);
  life(
      [] {
        HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
        SEEK(h, Y_SEEKEND, 0);
        PC_FAULT fault;
        fault.OP = PC_OP::WRITE;
        fault.ERROR = ENOSPC;
        // Two of the four bytes reach the file before the error, so the file has already grown
        // when the write fails.
        fault.PARTIAL = 2;
        PC_INJECT(fault);
        EXPECT_EQ(WRITE(h, "abcd"), Y_EWRITE);
        PC_CLEARFAULTS();
        EXPECT_EQ(POSITION(h), 10);
        // Goes to offset 10 and replaces the two bytes that got through. Had the position moved on
        // to 12, the file would end in "abxy".
        EXPECT_EQ(WRITE(h, "xy"), 0);
        EXPECT_EQ(Y_CLOSE(h), 0);
      },
      GetParam());
  EXPECT_EQ(read("DATA.BIN"), std::string(TEN) + "xy");
}

TEST_P(FailingDisk, FullDiskFailsAnExtensionAndKeepsLengthAndPosition) {
  write("DATA.BIN", TEN);
  life(
      [] {
        HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
        SEEK(h, Y_SEEKSET, 3);
        PC_INJECT({PC_OP::WRITE, ENOSPC});
        // Extending a file writes to it, so a full disk shows up in this call. Afterwards length
        // and position must be the old ones, and the read gets the seven bytes from 3 to the old
        // end.
        EXPECT_EQ(SETEND(h, 1000), Y_EDISKFULL);
        PC_CLEARFAULTS();
        EXPECT_EQ(POSITION(h), 3);
        EXPECT_EQ(LENGTH(h), 10);
        EXPECT_EQ(READ(h, 100), "3456789");
        EXPECT_EQ(Y_CLOSE(h), 0);
      },
      GetParam());
  EXPECT_EQ(read("DATA.BIN"), TEN);
}

TEST_P(FailingDisk, CutThatTheDiskRefusesIsAFailedWrite) {
  write("DATA.BIN", TEN);
  life(
      [] {
        HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
        // Position 8 lies behind the new end 5, so a cut that succeeds would move it. It may be
        // moved only after the disk has accepted the cut; here it has to stay at 8.
        SEEK(h, Y_SEEKSET, 8);
        PC_INJECT({PC_OP::TRUNCATE, EIO});
        EXPECT_EQ(SETEND(h, 5), Y_EWRITE);
        PC_CLEARFAULTS();
        EXPECT_EQ(POSITION(h), 8);
        EXPECT_EQ(LENGTH(h), 10);
        EXPECT_EQ(Y_CLOSE(h), 0);
      },
      GetParam());
  EXPECT_EQ(read("DATA.BIN"), TEN);
}

// After the failed transfer the device goes on from where it stood (no
// seek in between, which would bring the DOS file pointer back anyway).
TEST_P(FailingDisk, ReadErrorIsAFailedReadAndKeepsThePosition) {
  write("DATA.BIN", TEN);
  life(
      [] {
        HANDLE h = OPEN("DATA.BIN", Y_OMOPEN);
        SEEK(h, Y_SEEKSET, 2);
        // PC_ALWAYS keeps the fault in force until PC_CLEARFAULTS, so repeating the transfer would
        // not get past it.
        PC_INJECT({PC_OP::READ, EIO, 0, PC_ALWAYS});
        TEXT buffer[8];
        EXPECT_EQ(Y_READ(h, buffer, 4), Y_EREAD);
        PC_CLEARFAULTS();
        EXPECT_EQ(READ(h, 4), "2345");
        EXPECT_EQ(Y_CLOSE(h), 0);
      },
      GetParam());
}

TEST_P(FailingDisk, WriteErrorIsAFailedWriteAndKeepsThePosition) {
  write("DATA.BIN", TEN);
  life(
      [] {
        HANDLE h = OPEN("DATA.BIN", Y_OMWRITE | Y_OMSPARE);
        SEEK(h, Y_SEEKSET, 2);
        PC_INJECT({PC_OP::WRITE, EIO, 0, PC_ALWAYS});
        EXPECT_EQ(WRITE(h, "abcd"), Y_EWRITE);
        PC_CLEARFAULTS();
        // Reads on directly from the position kept: "23" shows both that the pointer is still at 2
        // and that nothing was written there.
        EXPECT_EQ(READ(h, 2), "23");
        EXPECT_EQ(Y_CLOSE(h), 0);
      },
      GetParam());
  EXPECT_EQ(read("DATA.BIN"), TEN);
}

// A read-only file system refuses the open: write protection, which DOS 3
// reports through the critical-error handler as an access denied and DOS 2
// with its own code.
TEST_P(FailingDisk, ReadOnlyFileSystemRefusesTheOpen) {
  write("DATA.BIN", TEN);
  // Compares text: "2.11" sorts before "3", and "3.30" after it because it is longer. This works
  // for versions with a one-digit major number.
  INT expected = std::string(GetParam()) < "3" ? Y_EPROTECTED : Y_EACCESS;
  life(
      [expected] {
        NOLEAKS noleaks;
        HANDLE h = 77;
        PC_INJECT({PC_OP::OPEN, EROFS, 0, PC_ALWAYS});
        EXPECT_EQ(Y_OPEN(&h, "DATA.BIN", Y_OMWRITE | Y_OMSPARE), expected);
        // Creating would empty the file, so the fault must stop it before that; the ten bytes are
        // checked after the life.
        EXPECT_EQ(Y_OPEN(&h, "DATA.BIN", Y_OMCREATE | Y_OMWRITE), expected);
        PC_CLEARFAULTS();
        EXPECT_EQ(h, 77);
      },
      GetParam());
  EXPECT_EQ(read("DATA.BIN"), TEN);
}

INSTANTIATE_TEST_SUITE_P(Dos, FailingDisk, ::testing::ValuesIn(VERSIONS));

} // namespace
