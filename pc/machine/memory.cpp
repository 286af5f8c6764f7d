// Real-mode memory: the areas of the first megabyte that the program may
// address, each backed by host memory.
#include "machine/machine.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace {

alignas(16) UBYTE BDA[0x100];           // 0040:0000 BIOS data area
alignas(16) UBYTE ENVBLOCK[PC_ENVSIZE]; // 0800:0000 environment
alignas(16) UBYTE PSP[0x100];           // 1000:0000 program prefix
alignas(16) UBYTE DATASEG[0x10000];     // 1010:0000 data segment
alignas(16) UBYTE CGA[0x8000];          // B800:0000 colour text memory
alignas(16) UBYTE MDA[0x8000];          // B000:0000 monochrome text memory

struct AREA {
  UWORD SEG;
  UBYTE *BYTES;
  std::size_t SIZE;
};
const AREA AREAS[] = {
    {PC_BDASEG, BDA, sizeof BDA}, {PC_ENVSEG, ENVBLOCK, sizeof ENVBLOCK},
    {PC_PSPSEG, PSP, sizeof PSP}, {PC_DATASEG, DATASEG, sizeof DATASEG},
    {PC_CGASEG, CGA, sizeof CGA}, {PC_MDASEG, MDA, sizeof MDA},
};
// The areas handed out since they were last cleared. Static storage starts
// as zeros, so a reset clears only these, and the pages that nothing uses
// (the adapter not installed, the environment's unused room) stay unmapped.
bool HANDEDOUT[std::size(AREAS)];

} // namespace

void PC_RESETMEMORY() {
  for (std::size_t i = 0; i < std::size(AREAS); ++i)
    if (std::exchange(HANDEDOUT[i], false))
      std::memset(AREAS[i].BYTES, 0, AREAS[i].SIZE);
}

UWORD PC_DS() { return PC_DATASEG; }

void *PC_REALPTR(UWORD seg, UWORD off, std::size_t size) {
  unsigned long linear = seg * 16ul + off;
  for (std::size_t i = 0; i < std::size(AREAS); ++i) {
    const AREA &a = AREAS[i];
    unsigned long base = a.SEG * 16ul;
    if (linear >= base && linear + size <= base + a.SIZE) {
      HANDEDOUT[i] = true;
      return a.BYTES + (linear - base);
    }
  }
  return nullptr;
}
