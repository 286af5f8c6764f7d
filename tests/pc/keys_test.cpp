// The keyboard behind a host terminal: key sequences as a PC keyboard gives
// them, fed from a scripted terminal.
#include "dos/dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the terminal sends, in the reads it comes in; a chunk marked LATE
// comes only after a pause longer than any wait for the rest of a key.
struct Chunk {
  std::string BYTES;
  bool LATE = false;
};

// Every byte the keyboard gives for the chunks, read `each` at a time, each
// read waiting `waitms` for its first key (-1: for ever).
std::string Keys(std::vector<Chunk> chunks, std::size_t each = 16,
                 int waitms = -1) {
  std::size_t next = 0;
  DOS_KEYSOURCE terminal = [&](UBYTE *out, std::size_t n, int waitms) {
    if (next == chunks.size())
      return 0LL;
    Chunk &c = chunks[next];
    if (c.LATE && waitms >= 0) {
      c.LATE = false; // the wait ends; a read that blocks gets it
      return 0LL;
    }
    EXPECT_LE(c.BYTES.size(), n);
    c.BYTES.copy(reinterpret_cast<char *>(out), n);
    return static_cast<long long>(chunks[next++].BYTES.size());
  };
  DOS_KEYBOARD keyboard;
  std::string keys;
  UBYTE buffer[16];
  for (long long n; (n = keyboard.READ(terminal, buffer, each, waitms)) > 0;)
    keys.append(reinterpret_cast<const char *>(buffer),
                static_cast<std::size_t>(n));
  return keys;
}

std::string Extended(UBYTE scan) { return std::string{'\0', char(scan)}; }

TEST(Keyboard, EachKeyIsZeroThenItsScanCode) {
  struct Case {
    const char *SEQUENCE;
    UBYTE SCAN;
  } cases[] = {
      {"\x1b[A", 0x48},   {"\x1bOA", 0x48},   {"\x1b[B", 0x50},
      {"\x1bOB", 0x50},   {"\x1b[C", 0x4D},   {"\x1bOC", 0x4D},
      {"\x1b[D", 0x4B},   {"\x1bOD", 0x4B},   {"\x1b[H", 0x47},
      {"\x1bOH", 0x47},   {"\x1b[1~", 0x47},  {"\x1b[7~", 0x47},
      {"\x1b[F", 0x4F},   {"\x1bOF", 0x4F},   {"\x1b[4~", 0x4F},
      {"\x1b[8~", 0x4F},  {"\x1b[5~", 0x49},  {"\x1b[6~", 0x51},
      {"\x1b[2~", 0x52},  {"\x1b[3~", 0x53},  {"\x1bOP", 0x3B},
      {"\x1b[11~", 0x3B}, {"\x1b[[A", 0x3B},  {"\x1bOQ", 0x3C},
      {"\x1b[12~", 0x3C}, {"\x1b[[B", 0x3C},  {"\x1bOR", 0x3D},
      {"\x1b[13~", 0x3D}, {"\x1b[[C", 0x3D},  {"\x1bOS", 0x3E},
      {"\x1b[14~", 0x3E}, {"\x1b[[D", 0x3E},  {"\x1b[15~", 0x3F},
      {"\x1b[[E", 0x3F},  {"\x1b[17~", 0x40}, {"\x1b[18~", 0x41},
      {"\x1b[19~", 0x42}, {"\x1b[20~", 0x43}, {"\x1b[21~", 0x44},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Keys({{c.SEQUENCE}}), Extended(c.SCAN)) << c.SEQUENCE + 1;
}

// A row of typing: what the terminal sends and the keys that come of it.
struct Typing {
  const char *NAME;
  std::vector<Chunk> TYPED;
  std::string KEYS;
};

TEST(Keyboard, OtherBytesPassAsTyped) {
  const Typing cases[] = {
      {"a lone Esc", {{"\x1b"}}, "\x1b"},
      {"Esc, then after a pause [A", {{"\x1b"}, {"[A", true}}, "\x1b[A"},
      {"two Escs", {{"\x1b\x1b"}}, "\x1b\x1b"},
      {"Esc before a key", {{"\x1b\x1b[B"}}, "\x1b" + Extended(0x50)},
      {"keys among text", {{"a\x1b[Bb\r"}}, "a" + Extended(0x50) + "b\r"},
      {"an unknown sequence", {{"\x1b[99~"}}, "\x1b[99~"},
      {"a modified arrow", {{"\x1b[1;5A"}}, "\x1b[1;5A"},
      {"Alt and a letter", {{"\x1bx"}}, "\x1bx"},
      {"a cursor report", {{"\x1b[12;40R"}}, "\x1b[12;40R"},
      {"a sequence cut by a pause", {{"\x1b[1"}, {"x", true}}, "\x1b[1x"},
  };
  for (const Typing &c : cases)
    EXPECT_EQ(Keys(c.TYPED), c.KEYS) << c.NAME;
}

TEST(Keyboard, ASequenceSplitAcrossReadsIsOneKey) {
  struct Case {
    std::vector<Chunk> TYPED;
    UBYTE SCAN;
  } cases[] = {
      {{{"\x1b"}, {"[A"}}, 0x48},
      {{{"\x1b["}, {"6~"}}, 0x51},
      {{{"\x1b"}, {"[1"}, {"5~"}}, 0x3F},
      {{{"\x1bO"}, {"P"}}, 0x3B},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Keys(c.TYPED), Extended(c.SCAN));
}

// A read that only looks (06h) takes the keys typed and waits for none,
// but for the rest of a sequence begun.
TEST(Keyboard, ALookTakesOnlyWhatIsTyped) {
  const Typing cases[] = {
      {"nothing typed", {}, ""},
      {"a key typed later", {{"q"}, {"x", true}}, "q"},
      {"a sequence split across reads", {{"\x1b"}, {"[A"}}, Extended(0x48)},
      {"Esc, then after a pause [A", {{"\x1b"}, {"[A", true}}, "\x1b[A"},
  };
  for (const Typing &c : cases)
    EXPECT_EQ(Keys(c.TYPED, 16, 0), c.KEYS) << c.NAME;
}

// A reader that takes a byte at a time, as DOS's console functions do,
// gets the zero and the scan code in turn, and the bytes after them.
TEST(Keyboard, OneByteReadsGetTheKeyInTwo) {
  EXPECT_EQ(Keys({{"\x1b[5~q"}}, 1), Extended(0x49) + "q");
}

} // namespace
