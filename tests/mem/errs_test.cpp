// The texts of the error codes.
#include "io/y_io.h"
#include "mem/y_mem.h"
#include "pc.h"

#include "life.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// The text of code, from a buffer marked behind Y_ERRSLEN bytes so that a
// write past the size a caller must provide shows.
std::string TEXTOF(INT code) {
  // The fill is not zero, so a text that was never terminated cannot pass as one that was.
  constexpr TEXT MARK = '#';
  TEXT buffer[Y_ERRSLEN + 8];
  std::memset(buffer, MARK, sizeof buffer);
  Y_ERRS(buffer, code);
  // Only the first Y_ERRSLEN bytes are searched: the terminator has to lie inside the size a
  // caller provides, not just somewhere in the array.
  const void *end = std::memchr(buffer, 0, Y_ERRSLEN);
  EXPECT_NE(end, nullptr) << "code " << code << " overflows its buffer";
  // These are the eight spare bytes behind that size; one that is no longer '#' was written by
  // Y_ERRS.
  for (std::size_t i = Y_ERRSLEN; i < sizeof buffer; ++i)
    EXPECT_EQ(buffer[i], MARK) << "code " << code;
  // Without a terminator a string built from the buffer could read past its end, so the result is
  // empty, which the tests also see as a failure.
  return end ? std::string(buffer) : std::string();
}

struct CODETEXT {
  INT CODE;
  const char *TEXT_;
};

// Codes -3 and -21 to -31 have no row here. The ends of the second gap are checked as unknown
// errors further down, so a text added for one of them changes both places.
const CODETEXT TEXTS[] = {
    {-1, "General failure"},
    {-2, "Invalid arguments"},
    {-4, "Service not supported"},
    {-5, "Underflow"},
    {-6, "Overflow"},
    {-7, "Argument out of range"},
    {-8, "Divide by zero"},
    {-9, "In use"},
    {-10, "No system memory left"},
    {-11, "Segment table full"},
    {-12, "Semaphore table full"},
    {-13, "Maximum number of processes reached"},
    {-14, "Resource already open"},
    {-15, "Resource not open"},
    {-16, "Invalid program file"},
    {-17, "No message receiver"},
    {-18, "Device table full"},
    {-19, "Filing system not found"},
    {-20, "Failed to start"},
    {-32, "File already exists"},
    {-33, "File does not exist"},
    {-34, "Write to file failed"},
    {-35, "Read from file failed"},
    {-36, "Read past end of file"},
    {-37, "Disk full"},
    {-38, "Invalid file name"},
    {-39, "Access to file denied"},
    {-40, "Resource locked"},
    {-41, "Device does not exist"},
    {-42, "Directory does not exist"},
    {-43, "Record too large"},
    {-44, "Read only file"},
    {-45, "Invalid I/O operation requested"},
    {-46, "I/O operation pending"},
    {-47, "Corrupt disk"},
    {-48, "I/O cancelled"},
    {-49, "Task has exceeded memory quota"},
    {-50, "Disconnected"},
    {-51, "Connected"},
    {-52, "Too many retries"},
    {-53, "Line failure"},
    {-54, "Inactivity timeout"},
    {-55, "Incorrect parity"},
    {-56, "Character received in error (frame)"},
    {-57, "Character received in error (overrun)"},
    {-58, "Cannot connect to remote modem"},
    {-59, "Remote modem is busy"},
    {-60, "No answer from remote modem"},
    {-61, "Phone number is black listed"},
    {-62, "Not ready"},
    {-63, "Unrecognised disk in drive"},
    {-64, "Root directory full"},
    {-65, "Disk is write protected"},
    {-66, "Media is corrupt"},
    {-67, "User aborted operation"},
    {-68, "Erase pack failure"},
    {-69, "Invalid file"},
};

TEST(ErrorTexts, EveryCodeHasItsText) {
  for (const CODETEXT &c : TEXTS)
    EXPECT_EQ(TEXTOF(c.CODE), c.TEXT_) << c.CODE;
}

// The table above uses bare numbers; this ties the constants to the same texts, so a renumbered
// constant shows here.
TEST(ErrorTexts, NamedCodesMatchTheirNumbers) {
  EXPECT_EQ(TEXTOF(Y_EEOF), "Read past end of file");
  EXPECT_EQ(TEXTOF(Y_ENOMEM), "No system memory left");
  EXPECT_EQ(TEXTOF(Y_EPENDING), "I/O operation pending");
  EXPECT_EQ(TEXTOF(Y_ESTART), "Failed to start");
  EXPECT_EQ(TEXTOF(Y_EBADFILE), "Invalid file");
}

TEST(ErrorTexts, OperatingSystemErrorShowsTheDosDetail) {
  // The detail is in upper case hexadecimal without leading zeros, and a negative LONG appears as
  // its 32-bit pattern: -1 gives FFFFFFFF.
  struct {
    LONG OSERR;
    const char *TEXT_;
  } const cases[] = {
      {0, "operating system error [0]"},
      {0x20, "operating system error [20]"}, // sharing violation
      {0x12345ABC, "operating system error [12345ABC]"},
      {-1, "operating system error [FFFFFFFF]"},
  };
  for (auto c : cases) {
    // Y_ERRS takes the detail from this global and not from an argument, so it must be set before
    // the text is made.
    Y_OSERR = c.OSERR;
    EXPECT_EQ(TEXTOF(Y_EOS), c.TEXT_) << c.OSERR;
  }
  // The global outlives the test, so it goes back to 0 for the tests that follow.
  Y_OSERR = 0;
}

TEST(ErrorTexts, OperatingSystemErrorAfterASuccessfulCallShowsZero) {
  ytest::LifeResult life = ytest::RunLife([] {
    // The old value must differ from 0: if the successful call left it alone, the text would end
    // in [55].
    Y_OSERR = 0x55; // left by an earlier failure
    Y_REGS regs{};
    regs.AX = 0x3000; // get the DOS version
    EXPECT_EQ(Y_INTMS(&regs, &regs), 0);
    EXPECT_EQ(TEXTOF(Y_EOS), "operating system error [0]");
    return INT(0);
  });
  EXPECT_EQ(life.exitCode, 0);
}

// Unlike the operating system detail, the number is signed and decimal. The cases take 0, a
// positive code, both ends of the gap, the code just below the table and the two 16-bit limits.
TEST(ErrorTexts, CodesWithoutATextShowTheNumber) {
  struct {
    INT CODE;
    const char *TEXT_;
  } const cases[] = {
      {0, "unknown error [0]"},           {7, "unknown error [7]"},
      {-21, "unknown error [-21]"},       {-31, "unknown error [-31]"},
      {-70, "unknown error [-70]"},       {32767, "unknown error [32767]"},
      {-32768, "unknown error [-32768]"},
  };
  for (auto c : cases)
    EXPECT_EQ(TEXTOF(c.CODE), c.TEXT_) << c.CODE;
}

TEST(ErrorTexts, EveryValueFitsTheBuffer) {
  Y_OSERR = -1; // the longest detail
  // The counter is a LONG because it must reach 32768 to end the loop, which a 16-bit counter
  // cannot.
  for (LONG code = -32768; code <= 32767; ++code) {
    std::string text = TEXTOF(INT(code));
    ASSERT_FALSE(text.empty()) << code;
  }
  Y_OSERR = 0;
}

} // namespace
