// The file device "FIL": the open by format, text handles built and given
// up, and one program that works real host files through plain names,
// "BFL:" names and text handles.
#include "filing.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using filing::Filing;
using filing::NOLEAKS;
using filing::SETEND;

// Two lines of three characters, each ended by CR LF. A four-byte binary read therefore yields
// "abc\r", while a text read of the first line yields only three characters.
const std::string LINES = "abc\r\ndef\r\n";

// What a handle opened on LINES turns out to be.
enum KIND { BINARY, UNSEEKABLE, TEXTLINES };

// Tells the kinds apart by two probes: a relative seek by 0, then a read of up to 4 bytes. Getting
// three bytes "abc" means a text handle, whatever the seek returned; otherwise the seek's result
// separates BINARY from UNSEEKABLE. The read moves the position, so the handle must be freshly
// opened on LINES.
KIND KINDOF(HANDLE h) {
  LONG position = 0;
  INT seek = Y_SEEK(h, Y_SEEKCUR, &position);
  TEXT buffer[8];
  INT got = Y_READ(h, buffer, 4);
  if (got == 3 && std::string(buffer, 3) == "abc")
    return TEXTLINES;
  // An EXPECT, because GoogleTest's ASSERT macros can't be used in a function that returns a
  // value.
  EXPECT_EQ(got, 4);
  return seek == 0 ? BINARY : UNSEEKABLE;
}

struct FORMATROW {
  UWORD MODE;
  INT RESULT;
  KIND OPENED; // when RESULT is 0
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the row of a failing
// case. Without it the failure would show raw bytes.
void PrintTo(const FORMATROW &row, std::ostream *os) {
  *os << "mode 0x" << std::hex << row.MODE;
}

class Formats : public Filing,
                public ::testing::WithParamInterface<FORMATROW> {};

TEST_P(Formats, OpenOnTheDeviceOfTheFormat) {
  write("DATA.TXT", LINES);
  FORMATROW row = GetParam();
  life([row] {
    NOLEAKS noleaks;
    // An arbitrary value that is no result of the open. The refused rows expect to find it again,
    // which shows that the open did not store into the handle.
    HANDLE h = 77;
    ASSERT_EQ(Y_OPEN(&h, "DATA.TXT", row.MODE), row.RESULT);
    if (row.RESULT != 0) {
      EXPECT_EQ(h, 77);
      return;
    }
    EXPECT_EQ(KINDOF(h), row.OPENED);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  // Checked on the host after the life has ended. Rows that open for writing must not have
  // truncated or altered the file either.
  EXPECT_EQ(read("DATA.TXT"), LINES);
}

// The refused rows carry BINARY only to fill the field, as OPENED is not looked at for them. The
// row 0xFFFF has every bit set and still gives Y_ENODEV, the same result as Y_OMREFUSED alone,
// rather than an error about its open mode or format.
INSTANTIATE_TEST_SUITE_P(
    Modes, Formats,
    ::testing::Values(FORMATROW{Y_OMOPEN, 0, BINARY},
                      FORMATROW{Y_OMBINARY, 0, BINARY},
                      FORMATROW{Y_OMBINARY | Y_OMWRITE | Y_OMSPARE, 0, BINARY},
                      FORMATROW{Y_OMTEXT, 0, TEXTLINES},
                      FORMATROW{Y_OMTEXT | Y_OMWRITE | Y_OMSPARE, 0, TEXTLINES},
                      FORMATROW{filing::KEPTFORMAT, 0, UNSEEKABLE},
                      FORMATROW{filing::KEPTFORMAT + 0x0010, 0, UNSEEKABLE},
                      FORMATROW{Y_OMFORMAT | Y_OMWRITE, 0, UNSEEKABLE},
                      FORMATROW{filing::REFUSEDFORMAT, Y_ENOTSUPP, BINARY},
                      FORMATROW{filing::NOOPENMODE | Y_OMTEXT, Y_EBADOP,
                                BINARY},
                      FORMATROW{Y_OMREFUSED, Y_ENODEV, BINARY},
                      FORMATROW{Y_OMTEXT | Y_OMREFUSED, Y_ENODEV, BINARY},
                      FORMATROW{0xFFFF, Y_ENODEV, BINARY}));

// A listing handle reads one entry name per request.
std::vector<std::string> ENTRIES(const TEXT *name, UWORD mode) {
  // Reads until the first request that returns nonzero, so the end of the listing and a read error
  // both just end the loop. The one entry buffer is reused, since push_back makes a string of its
  // own from it.
  HANDLE h = 0;
  EXPECT_EQ(Y_OPEN(&h, name, mode), 0) << mode;
  std::vector<std::string> names;
  TEXT entry[Y_DIRNAMESIZE] = {};
  while (Y_IOW(h, Y_IOREAD, Y_PTRARG(entry), 0) == 0)
    names.push_back(entry);
  EXPECT_EQ(Y_CLOSE(h), 0);
  return names;
}

TEST_F(Filing, ListingFormatsOpenTheListingDevices) {
  write("DATA.TXT", LINES);
  // A second file that the pattern "*.TXT" must leave out, so that the listing proves it filters.
  write("OTHER.BIN", "");
  life([] {
    NOLEAKS noleaks;
    using Names = std::vector<std::string>;
    EXPECT_EQ(ENTRIES("*.TXT", Y_OMDIR | Y_OMWRITE), Names{"DATA.TXT"});
    // Only the first volume is compared, so additional drives would not disturb the test.
    EXPECT_EQ(ENTRIES("", Y_OMVOLUME).front(), "C:");
    EXPECT_EQ(ENTRIES("X", Y_OMNODE), Names{"LOC::"});
  });
}

// The refused formats touch no file.
TEST_F(Filing, RefusedFormatsCreateNothing) {
  life([] {
    HANDLE h = 77;
    // Y_OMCREATE would leave a new file behind if the format were checked after the file was made.
    // The host directory is examined for that once the life is over.
    EXPECT_EQ(
        Y_OPEN(&h, "NEW.BIN", Y_OMCREATE | filing::REFUSEDFORMAT | Y_OMWRITE),
        Y_ENOTSUPP);
    EXPECT_EQ(Y_OPEN(&h, "NEW.BIN", Y_OMCREATE | Y_OMWRITE | Y_OMREFUSED),
              Y_ENODEV);
    EXPECT_EQ(h, 77);
  });
  EXPECT_FALSE(exists("NEW.BIN"));
}

TEST_F(Filing, NodePrefixNamesReachTheFileDevice) {
  write("DATA.TXT", LINES);
  life([] {
    // One full path and one bare name, with the prefix in upper and in lower case. The bare name
    // finds the same file because the life starts in the root of drive C:.
    for (const TEXT *name : {"LOC::C:\\DATA.TXT", "loc::data.txt"}) {
      HANDLE h = 0;
      ASSERT_EQ(Y_OPEN(&h, name, Y_OMTEXT), 0) << name;
      EXPECT_EQ(KINDOF(h), TEXTLINES) << name;
      EXPECT_EQ(Y_CLOSE(h), 0);
    }
  });
}

TEST_F(Filing, TextOpenThatTheBinaryDeviceRefusesIsItsError) {
  life([] {
    NOLEAKS noleaks;
    // The handle keeps 77 when the file itself can't be opened. This differs from a failure of the
    // text layer, which leaves 0 in it, as the next test shows.
    HANDLE h = 77;
    EXPECT_EQ(Y_OPEN(&h, "NONE.TXT", Y_OMTEXT), Y_ENOFILE);
    EXPECT_EQ(h, 77);
  });
}

// Room for the binary device's record but not for the text layer's: the
// file just opened is closed again.
TEST_F(Filing, NoHeapForTheTextLayerClosesTheFile) {
  write("DATA.TXT", LINES);
  life([] {
    // Takes 64-byte blocks until the heap gives no more, then returns the last one, so that a
    // single small block is available to the opens below.
    std::vector<void *> taken;
    while (void *block = Y_ALLOC(64))
      taken.push_back(block);
    Y_FREE(taken.back());
    taken.pop_back();
    {
      // Counts from here, with the taken blocks already in its baseline. Its scope has to close
      // before they are freed, or the destructor would see a different block count.
      NOLEAKS noleaks;
      HANDLE h = 77;
      EXPECT_EQ(Y_OPEN(&h, "DATA.TXT", Y_OMTEXT | Y_OMWRITE | Y_OMSPARE),
                Y_ENOMEM);
      EXPECT_EQ(h, 0);
      h = 77;
      // The same open without the text format succeeds. This shows that the failure above came
      // from the text layer and that the failed open gave its record back.
      EXPECT_EQ(Y_OPEN(&h, "DATA.TXT", Y_OMWRITE | Y_OMSPARE), 0);
      EXPECT_EQ(Y_CLOSE(h), 0);
    }
    for (void *block : taken)
      Y_FREE(block);
  });
  EXPECT_EQ(read("DATA.TXT"), LINES);
}

// Text handles until the table of the records that can take requests is
// full; then one place is left, enough for a handle's root record but not
// for the layer that the push would add.
TEST_F(Filing, FullRecordTableFailsTheTextOpenWithoutLeaks) {
  write("DATA.TXT", LINES);
  life([] {
    NOLEAKS noleaks;
    std::vector<HANDLE> open;
    HANDLE h = 0;
    INT result;
    while ((result = Y_OPEN(&h, "DATA.TXT", Y_OMTEXT)) == 0)
      open.push_back(h);
    EXPECT_EQ(result, Y_ENOMEM);
    ASSERT_FALSE(open.empty());
    // Closing a text handle gives back its root record and its layer, two places. The binary open
    // then takes one of them, which leaves the single place this test needs.
    EXPECT_EQ(Y_CLOSE(open.back()), 0);
    open.pop_back();
    HANDLE binary = 0;
    ASSERT_EQ(Y_OPEN(&binary, "DATA.TXT", Y_OMOPEN), 0);
    {
      // An inner check that measures the failed open alone, while the other handles are still
      // open. The outer one covers the whole body.
      NOLEAKS beforeTheLastOpen;
      h = 77;
      EXPECT_EQ(Y_OPEN(&h, "DATA.TXT", Y_OMTEXT), Y_ENOMEM);
      EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(Y_CLOSE(binary), 0);
    for (HANDLE each : open)
      EXPECT_EQ(Y_CLOSE(each), 0);
  });
}

// ---- One program over real files ----------------------------------------

std::string READTEXTLINE(HANDLE h) {
  // A negative result is returned as text in angle brackets, so an error can be compared like a
  // line. A result of 0 is an empty line, not an error.
  TEXT line[Y_MAXLINE];
  INT n = Y_READ(h, line, sizeof line);
  return n < 0 ? '<' + std::to_string(n) + '>' : std::string(line, n);
}

TEST_F(Filing, ProgramWorksFilesThroughPlainNamesBflNamesAndTextHandles) {
  mkdir("WORK");
  write("WORK/OLD.DAT", "0123456789");
  life([] {
    NOLEAKS noleaks;
    TEXT work[] = "\\WORK";
    ASSERT_EQ(Y_DEFDIR(work, Y_DEFSET), 0);
    TEXT spec[Y_FSPECSIZE];
    ASSERT_EQ(Y_FPARSE("report", ".bin", spec, nullptr), 0);
    ASSERT_STREQ(spec, "LOC::C:\\WORK\\REPORT.BIN");

    HANDLE h = 0;
    ASSERT_EQ(Y_OPEN(&h, spec, Y_OMCREATE | Y_OMWRITE | Y_OMSPARE), 0);
    EXPECT_EQ(Y_WRITE(h, "hello world", 11), 0);
    // Offset 6 is the "w" of "hello world", so the read asks for 8 bytes and gets the 5 that
    // remain.
    LONG at = 6;
    EXPECT_EQ(Y_SEEK(h, Y_SEEKSET, &at), 0);
    TEXT word[8];
    EXPECT_EQ(Y_READ(h, word, sizeof word), 5);
    EXPECT_EQ(std::string(word, 5), "world");
    // The seek replaces the offset with the new absolute position: 11 - 6 = 5. SETEND then cuts
    // the file to "hello", to which the append below adds " there".
    at = -6;
    EXPECT_EQ(Y_SEEK(h, Y_SEEKEND, &at), 0);
    EXPECT_EQ(SETEND(h, at), 0);
    EXPECT_EQ(Y_CLOSE(h), 0);

    ASSERT_EQ(Y_OPEN(&h, "BFL:report.bin", Y_OMAPPEND | Y_OMWRITE), 0);
    EXPECT_EQ(Y_WRITE(h, " there", 6), 0);
    EXPECT_EQ(Y_CLOSE(h), 0);

    ASSERT_EQ(Y_OPEN(&h, "BFL:C:\\WORK\\OLD.DAT", Y_OMWRITE | Y_OMSPARE), 0);
    at = 4;
    EXPECT_EQ(Y_SEEK(h, Y_SEEKSET, &at), 0);
    EXPECT_EQ(SETEND(h, at), 0);
    EXPECT_EQ(Y_CLOSE(h), 0);

    ASSERT_EQ(
        Y_OPEN(&h, "notes.txt", Y_OMCREATE | Y_OMTEXT | Y_OMWRITE | Y_OMSPARE),
        0);
    // Each write is one line, and the empty string still produces a line end of its own.
    for (const char *line : {"first", "second", "", "last"})
      EXPECT_EQ(Y_WRITE(h, line, static_cast<INT>(std::strlen(line))), 0);
    LONG start = 0;
    EXPECT_EQ(Y_SEEK(h, Y_TXTREWIND, &start), 0);
    EXPECT_EQ(READTEXTLINE(h), "first");
    EXPECT_EQ(READTEXTLINE(h), "second");
    // The tell comes after "second" was read, yet the later move returns to "second". The stored
    // position is thus the start of the line last read, not of the next one.
    LONG second = 0;
    EXPECT_EQ(Y_SEEK(h, Y_TXTTELL, &second), 0);
    EXPECT_EQ(READTEXTLINE(h), "");
    EXPECT_EQ(READTEXTLINE(h), "last");
    EXPECT_EQ(READTEXTLINE(h), "<-36>");
    EXPECT_EQ(Y_SEEK(h, Y_TXTMOVE, &second), 0);
    EXPECT_EQ(READTEXTLINE(h), "second");
    EXPECT_EQ(Y_CLOSE(h), 0);

    ASSERT_EQ(Y_OPEN(&h, "LOC::NOTES.TXT", Y_OMAPPEND | Y_OMTEXT | Y_OMWRITE),
              0);
    EXPECT_EQ(Y_WRITE(h, "more", 4), 0);
    EXPECT_EQ(Y_CLOSE(h), 0);
  });
  EXPECT_EQ(read("WORK/REPORT.BIN"), "hello there");
  EXPECT_EQ(read("WORK/OLD.DAT"), "0123");
  EXPECT_EQ(read("WORK/NOTES.TXT"), "first\r\nsecond\r\n\r\nlast\r\nmore\r\n");
}

} // namespace
