// The keyboard behind a host terminal: the terminal's key sequences become
// the PC's extended keys, a zero and then the key's scan code, as DOS's
// console reads them from a PC keyboard. Bytes that start no known sequence
// pass as they came; a sequence cut short by the end of the typing (a lone
// Esc) is given as its bytes once no more come within ESCAPEWAITMS.
#include "dos/dos.h"

#include <algorithm>

namespace {

constexpr char ESC = '\x1b';
constexpr int ESCAPEWAITMS = 50; // the most a terminal takes within one key

// The PC's scan codes of the extended keys.
enum : UBYTE {
  F1 = 0x3B,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  HOME = 0x47,
  UP = 0x48,
  PGUP = 0x49,
  LEFT = 0x4B,
  RIGHT = 0x4D,
  END = 0x4F,
  DOWN = 0x50,
  PGDN = 0x51,
  INS = 0x52,
  DEL = 0x53,
};

// What common terminals send, CSI (Esc [) and SS3 (Esc O) forms: the
// cursor keys in both cursor modes, the editing keys of the vt220 and the
// rxvt family, the function keys of xterm, the vt220 and the Linux console.
// No sequence is the start of another.
struct KEYSEQUENCE {
  const char *BYTES; // after the Esc
  UBYTE SCAN;
};
constexpr KEYSEQUENCE SEQUENCES[] = {
    {"[A", UP},    {"OA", UP},    {"[B", DOWN},  {"OB", DOWN},  {"[C", RIGHT},
    {"OC", RIGHT}, {"[D", LEFT},  {"OD", LEFT},  {"[H", HOME},  {"OH", HOME},
    {"[1~", HOME}, {"[7~", HOME}, {"[F", END},   {"OF", END},   {"[4~", END},
    {"[8~", END},  {"[5~", PGUP}, {"[6~", PGDN}, {"[2~", INS},  {"[3~", DEL},
    {"OP", F1},    {"[11~", F1},  {"[[A", F1},   {"OQ", F2},    {"[12~", F2},
    {"[[B", F2},   {"OR", F3},    {"[13~", F3},  {"[[C", F3},   {"OS", F4},
    {"[14~", F4},  {"[[D", F4},   {"[15~", F5},  {"[[E", F5},   {"[17~", F6},
    {"[18~", F7},  {"[19~", F8},  {"[20~", F9},  {"[21~", F10},
};

struct MATCH {
  std::size_t LENGTH = 0; // of a whole sequence, its Esc counted; 0: none
  UBYTE SCAN = 0;
  bool PARTIAL = false; // the bytes are the start of a sequence, no more
};

// The sequence that the bytes, starting with an Esc, begin with.
MATCH MATCHAT(std::string_view bytes) {
  std::string_view rest = bytes.substr(1);
  MATCH m;
  for (const KEYSEQUENCE &s : SEQUENCES) {
    std::string_view seq = s.BYTES;
    if (seq.starts_with(rest))
      m.PARTIAL = m.PARTIAL || seq.size() > rest.size();
    if (rest.starts_with(seq))
      return {seq.size() + 1, s.SCAN, false};
  }
  return m;
}

} // namespace

long long DOS_KEYBOARD::READ(const DOS_KEYSOURCE &source, UBYTE *out,
                             std::size_t count, int waitms) {
  if (READY.empty()) {
    long long filled = FILL(source, waitms);
    if (filled <= 0)
      return filled;
  }
  std::size_t n = std::min(count, READY.size());
  std::copy_n(READY.begin(), n, out);
  READY.erase(0, n);
  return static_cast<long long>(n);
}

// Reads what the terminal has within `waitms` and decides it, waiting
// briefly for the rest of a sequence begun; 1 when keys are ready, else
// what the source gave.
long long DOS_KEYBOARD::FILL(const DOS_KEYSOURCE &source, int waitms) {
  for (int wait = waitms;; wait = ESCAPEWAITMS) {
    UBYTE buffer[64];
    long long n = source(buffer, sizeof buffer, wait);
    if (n <= 0 && RAW.empty())
      return n;
    if (n <= 0) { // nothing more in time: the bytes are what was typed
      READY += RAW;
      RAW.clear();
      return 1;
    }
    RAW.append(reinterpret_cast<const char *>(buffer),
               static_cast<std::size_t>(n));
    DECIDE();
    if (RAW.empty())
      return 1;
  }
}

// Moves the bytes that are decided from RAW to READY: all but a sequence
// begun at the end.
void DOS_KEYBOARD::DECIDE() {
  std::size_t i = 0;
  while (i < RAW.size()) {
    if (RAW[i] != ESC) {
      READY += RAW[i++];
      continue;
    }
    MATCH m = MATCHAT(std::string_view(RAW).substr(i));
    if (m.LENGTH == 0 && m.PARTIAL)
      break;
    if (m.LENGTH == 0) {
      READY += RAW[i++];
      continue;
    }
    READY += '\0';
    READY += static_cast<char>(m.SCAN);
    i += m.LENGTH;
  }
  RAW.erase(0, i);
}
