// The console on DOS's standard handles, in whole program lives: the exact
// bytes on standard output, and what the input routines make of standard
// input.
#include "life.h"

#include "host/host.h"
#include "mem/y_mem.h"

#include "screen/y_screen.h"
#include "text/y_text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using ytest::LifeOptions;
using ytest::RunLife;

// Leaves every other option at its default. A std::string can carry zero bytes, so the input may
// hold any byte value.
LifeOptions INPUT(const std::string &bytes) {
  LifeOptions o;
  o.input = bytes;
  return o;
}

// ---- Output -----------------------------------------------------------------

struct OutputCase {
  const char *name;
  INT (*write)(); // the console call; its result is the exit code
  std::string out;
};

// Two tests run this table: one compares the bytes, the other sends each case to /dev/full and
// expects an error. Each entry must therefore write at least one byte. The lambdas capture
// nothing, which lets them convert to plain function pointers. The limits differ: Y_PUTS and
// Y_PRINTF cut the text at 255 characters and then add "\r\n", while Y_PRINT cuts at 256 and adds
// nothing. The s suffix keeps zero bytes that a C string would end at.
const OutputCase OUTPUTS[] = {
    {"PutsEmpty", [] { return Y_PUTS(""); }, "\r\n"},
    {"PutsLine", [] { return Y_PUTS("abc"); }, "abc\r\n"},
    {"PutsLongestLine", [] { return Y_PUTS(std::string(255, 'a').c_str()); },
     std::string(255, 'a') + "\r\n"},
    {"PutsCutsOverlongLine",
     [] { return Y_PUTS(std::string(300, 'a').c_str()); },
     std::string(255, 'a') + "\r\n"},
    {"PutchLowByte", [] { return Y_PUTCH(0x141); }, "A"},
    {"PutchZero", [] { return Y_PUTCH(0); }, "\0"s},
    {"PrintfEmptyFormat", [] { return Y_PRINTF(""); }, "\r\n"},
    {"PrintfFailureLine", [] { return Y_PRINTF("FAILED - %s", "no file"); },
     "FAILED - no file\r\n"},
    {"PrintfCutsAt255", [] { return Y_PRINTF("%300d", INT(1)); },
     std::string(255, ' ') + "\r\n"},
    {"PrintfStopsAtZeroByte", [] { return Y_PRINTF("a%cb", TEXT(0)); },
     "a\r\n"},
    {"PrintNoEndOfLine", [] { return Y_PRINT("Record %d", INT(3)); },
     "Record 3"},
    {"PrintWritesZeroBytes", [] { return Y_PRINT("%w|", UINT(0x41)); },
     "A\0|"s},
    {"PrintCutsAt256", [] { return Y_PRINT("%300d", INT(1)); },
     std::string(256, ' ')},
};

// The instantiated cases are registered as Console/Output, so they stay apart from the plain TESTs
// of suite Output.
class Output : public testing::TestWithParam<OutputCase> {};

TEST_P(Output, WritesExactlyTheseBytes) {
  // The body is the console call itself, so its result becomes the exit code and 0 means that the
  // write succeeded.
  auto life = RunLife(GetParam().write);
  EXPECT_EQ(life.exitCode, 0);
  EXPECT_EQ(life.out, GetParam().out);
}

// The case name becomes part of the test name, so it must be unique within the table and use only
// letters and digits. The same holds for the other tables here.
INSTANTIATE_TEST_SUITE_P(Console, Output, testing::ValuesIn(OUTPUTS),
                         [](const auto &info) { return info.param.name; });

TEST(Output, CallsFollowEachOtherOnStandardOutput) {
  auto life = RunLife([] {
    Y_PRINT("\rRecord %d", INT(1));
    Y_PUTCH('!');
    Y_PRINTF("Ylib error %s", "Disk full");
    return INT{0};
  });
  // Only the Y_PRINTF call ends its line, so the three pieces join up in call order with a single
  // "\r\n" at the end.
  EXPECT_EQ(life.out, "\rRecord 1!Ylib error Disk full\r\n");
}

// The console call with the host's standard output exchanged for `fd`; its
// result.
INT ONSTDOUT(
    int fd, INT (*write)() = [] { return Y_PUTS("abc"); }) {
  // The duplicate keeps the life's own standard output open while descriptor 1 points at `fd`. It
  // has to be put back before returning, as later output of the life is compared too. `fd` stays
  // open and belongs to the caller, which may use it again.
  int saved = ::dup(1);
  ::dup2(fd, 1);
  INT result = write();
  ::dup2(saved, 1);
  ::close(saved);
  return result;
}

TEST(Output, FailedWriteReturnsTheErrorCode) {
  auto life = RunLife([] {
    int pipe[2];
    // With the reading end closed, a write to the pipe fails with EPIPE. SIGPIPE has to be ignored
    // first, because its default action would end the process before the call could return an
    // error.
    EXPECT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);
    ::signal(SIGPIPE, SIG_IGN);
    EXPECT_LT(ONSTDOUT(pipe[1]), 0);
    return INT{0};
  });
  EXPECT_EQ(life.exitCode, 0);
}

// Standard output on a full disk: DOS takes none or only part of the bytes,
// and every output routine reports the disk full.
TEST(Output, ShortWriteIsADiskFull) {
  auto life = RunLife([] {
    // Linux fails every write to this device with ENOSPC, so here not one byte is taken.
    int full = ::open("/dev/full", O_WRONLY);
    for (const OutputCase &c : OUTPUTS)
      EXPECT_EQ(ONSTDOUT(full, c.write), Y_EDISKFULL) << c.name;
    // The second kind of full disk: the write takes two bytes of "abc" and then runs out of space.
    // This call goes to the life's own standard output, which ONSTDOUT has restored.
    PC_FAULT filling;
    filling.OP = PC_OP::WRITE;
    filling.ERROR = ENOSPC;
    filling.PARTIAL = 2;
    PC_INJECT(filling);
    EXPECT_EQ(Y_PUTS("abc"), Y_EDISKFULL);
    // Removes the fault so that it can't affect output written later in the life.
    PC_CLEARFAULTS();
    return INT{0};
  });
  EXPECT_EQ(life.exitCode, 0);
  // The table's output all went to /dev/full, so just the two bytes of the partial write arrive.
  EXPECT_EQ(life.out, "ab");
}

// ---- Lines as DOS delivers them
// -----------------------------------------------

struct GetsCase {
  const char *name;
  std::string input;
  // 0 when a line was delivered, 1 at the end of input. An empty line and the end of input both
  // give an empty string, so only this result tells them apart.
  INT result;
  std::string line;
};

// Only the pair "\r\n" counts as an end of line and is removed; either byte alone stays in the
// text.
const GetsCase GETS[] = {
    {"LineWithEndOfLine", "abc\r\n", 0, "abc"},
    {"LoneCarriageReturnKept", "abc\r", 0, "abc\r"},
    {"LoneLineFeedKept", "\n", 0, "\n"},
    {"EmptyLine", "\r\n", 0, ""},
    {"EndOfInput", "", 1, ""},
    {"AtMost257Bytes", std::string(300, 'x'), 0, std::string(257, 'x')},
};

class Gets : public testing::TestWithParam<GetsCase> {};

TEST_P(Gets, ReadsOneDelivery) {
  const GetsCase &c = GetParam();
  auto life = RunLife(
      [&c] {
        // Left uninitialised, so the comparison below relies on Y_GETS storing the terminating
        // zero, at the end of input as well.
        TEXT buffer[Y_GETSBUF];
        EXPECT_EQ(Y_GETS(buffer), c.result);
        EXPECT_EQ(std::string(buffer), c.line);
        return INT{0};
      },
      INPUT(c.input));
  EXPECT_EQ(life.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Console, Gets, testing::ValuesIn(GETS),
                         [](const auto &info) { return info.param.name; });

TEST(Getch, ReturnsBytesUnsignedThenTheEndOfInput) {
  auto life = RunLife(
      [] {
        EXPECT_EQ(Y_GETCH(), 'A');
        // The byte must come back as 255; sign extension would turn it into -1.
        EXPECT_EQ(Y_GETCH(), 0xFF);
        EXPECT_EQ(Y_GETCH(), Y_ENDINPUT);
        // Asked again, the end of input is reported again.
        EXPECT_EQ(Y_GETCH(), Y_ENDINPUT);
        return INT{0};
      },
      INPUT("A\xFF"));
  EXPECT_EQ(life.exitCode, 0);
}

// ---- Edited lines
// -------------------------------------------------------------

struct GetlCase {
  const char *name;
  // Counts the characters stored, without the terminating zero.
  UINT max;
  std::string keys;
  std::string line;
  std::string echo; // behind the prompt
};

// Echo and storage go together: a key that isn't stored isn't echoed. In BackspaceAfterMaximum, a
// and b fill the line, c is dropped silently, the backspace removes b and echoes "\b \b", and d
// takes its place, which gives "ad". The line break is echoed even when the input ends without a
// carriage return.
const GetlCase GETL[] = {
    {"StopsStoringAtTheMaximum", 3, "abcd\r", "abc", "abc\r\n"},
    {"BackspaceErases", 3, "a\bb\r", "b", "a\b \bb\r\n"},
    {"BackspaceAtStartIgnored", 3, "\bx\r", "x", "x\r\n"},
    {"UnprintableIgnored", 3,
     "\x01\x1B"
     "a\t\r",
     "a", "a\r\n"},
    {"BlankAndNbspStored", 3, " \xFF\r", " \xFF", " \xFF\r\n"},
    {"BackspaceAfterMaximum", 2, "abc\bd\r", "ad", "ab\b \bd\r\n"},
    {"EndOfInputEndsTheLine", 5, "ab", "ab", "ab\r\n"},
    {"MaximumZero", 0, "ab\r", "", "\r\n"},
    {"EmptyLine", 4, "\r", "", "\r\n"},
    {"StopsAtTheFirstCarriageReturn", 4, "a\rb\r", "a", "a\r\n"},
};

class Getl : public testing::TestWithParam<GetlCase> {};

TEST_P(Getl, EditsAndEchoesTheLine) {
  const GetlCase &c = GetParam();
  auto life = RunLife(
      [&c] {
        // With max 0 this is one byte, just enough for the terminating zero. The '#' filling means
        // that the zero has to come from Y_GETL.
        std::vector<TEXT> buffer(c.max + 1u, '#'); // exactly max + 1 bytes
        INT n = Y_GETL("> ", buffer.data(), c.max);
        // The result is the length after editing, not the number of keys read.
        EXPECT_EQ(n, static_cast<INT>(c.line.size()));
        EXPECT_EQ(std::string(buffer.data()), c.line);
        return INT{0};
      },
      INPUT(c.keys));
  EXPECT_EQ(life.exitCode, 0);
  EXPECT_EQ(life.out, "> " + c.echo);
}

INSTANTIATE_TEST_SUITE_P(Console, Getl, testing::ValuesIn(GETL),
                         [](const auto &info) { return info.param.name; });

// ---- A failed read ----------------------------------------------------------

struct ReadCase {
  const char *name;
  INT (*read)();
};

// The results don't matter, since no read is expected to return. Y_GETL gets an empty prompt so
// that its case expects the same output as the others.
const ReadCase READS[] = {
    {"Gets",
     [] {
       TEXT buffer[Y_GETSBUF];
       return Y_GETS(buffer);
     }},
    {"Getch", [] { return Y_GETCH(); }},
    {"Getl",
     [] {
       TEXT buffer[4];
       return Y_GETL("", buffer, 3);
     }},
};

class FailedRead : public testing::TestWithParam<ReadCase> {};

TEST_P(FailedRead, Panics) {
  // The function pointer is copied into the closure, so the body doesn't need the test's
  // parameter.
  auto life = RunLife([read = GetParam().read] {
    // A directory as standard input: every read of it fails.
    ::dup2(::open("/", O_RDONLY | O_DIRECTORY), 0);
    read();
    ADD_FAILURE() << "the read returned";
    return INT{0};
  });
  // The panic ends the life inside the read with code 1; a read that returned would lead to the 0
  // below it. The message starts on a new line and has no line end of its own.
  EXPECT_EQ(life.exitCode, 1);
  EXPECT_EQ(life.out, "\r\nYLIB UNRECOVERABLE ERROR 20 5");
}

INSTANTIATE_TEST_SUITE_P(Console, FailedRead, testing::ValuesIn(READS),
                         [](const auto &info) { return info.param.name; });

} // namespace
