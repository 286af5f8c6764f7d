// The display adapter and the video BIOS of the stand-in: the equipment
// list, the data area, the CRT controller's registers, the status port's
// retrace bits, the cursor services and the screen at start.
#include "life.h"

#include "pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the body under the chosen adapter and reports the captured error text if the exit code
// isn't 0. Without mono the variable is left out of the options, so the colour rows test the
// default.
void INLIFE(const std::function<void()> &body, bool mono = false) {
  ytest::LifeOptions options;
  if (mono)
    options.env["YPC_VIDEO"] = "mono";
  ytest::LifeResult r = ytest::RunLife(
      [&] {
        body();
        return INT(0);
      },
      options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Words are stored low byte first: bytes D4 03 read as 0x3D4.
UWORD BDAWORD(UWORD offset) {
  auto *p = static_cast<const UBYTE *>(PC_REALPTR(0x40, offset, 2));
  return static_cast<UWORD>(p[0] | p[1] << 8);
}
UBYTE BDABYTE(UWORD offset) {
  return *static_cast<const UBYTE *>(PC_REALPTR(0x40, offset));
}

// The function number goes into AH and AL stays 0, so function 0x02 gives AX 0x0200. Returning the
// whole register set lets callers check CX or DX.
Y_REGS VIDEOCALL(UBYTE function, UWORD bx = 0, UWORD dx = 0) {
  Y_REGS r{};
  r.AX = static_cast<UWORD>(function << 8);
  r.BX = bx;
  r.DX = dx;
  PC_INT(0x10, &r);
  return r;
}

// Reads the cursor address from index registers 14 (high) and 15 (low). It leaves 15 selected, so
// a caller must select its own register again afterwards.
UWORD CRTCCURSOR(UWORD port) {
  PC_OUTB(port, 14);
  UBYTE high = PC_INB(port + 1);
  PC_OUTB(port, 15);
  return static_cast<UWORD>(high << 8 | PC_INB(port + 1));
}

// One row per adapter. The other adapter's port is kept too, so that a test can show it doesn't
// answer.
struct Adapter {
  bool mono;
  UWORD equipment; // bits 4 and 5 of the equipment list
  UWORD crtc, otherCrtc;
  UWORD segment;
  UBYTE mode;
};
const Adapter ADAPTERS[] = {
    {false, 0x20, 0x3D4, 0x3B4, 0xB800, 3},
    {true, 0x30, 0x3B4, 0x3D4, 0xB000, 7},
};

TEST(VideoBios, EquipmentListAndDataArea) {
  for (const Adapter &a : ADAPTERS)
    INLIFE(
        [&a] {
          Y_REGS r{};
          PC_INT(0x11, &r);
          EXPECT_EQ(r.AX & 0x30, a.equipment);
          EXPECT_EQ(BDAWORD(0x63), a.crtc);
          EXPECT_EQ(BDABYTE(0x65), 0x29);
          EXPECT_EQ(BDABYTE(0x49), a.mode);
          EXPECT_EQ(BDAWORD(0x4A), 80);
        },
        a.mono);
}

TEST(VideoBios, ScreenStartsBlankWithoutATerminal) {
  for (const Adapter &a : ADAPTERS)
    INLIFE(
        [&a] {
          auto *page =
              static_cast<const UBYTE *>(PC_REALPTR(a.segment, 0, 4000));
          // 80 columns by 25 rows make 2000 cells of two bytes, with the character at the even
          // offset and its attribute at the odd one.
          for (int cell = 0; cell < 2000; ++cell) {
            ASSERT_EQ(page[2 * cell], ' ');
            ASSERT_EQ(page[2 * cell + 1], 0x07);
          }
          EXPECT_EQ(VIDEOCALL(0x03).DX, 0); // row 0, column 0
        },
        a.mono);
}

TEST(VideoBios, CursorServices) {
  for (const Adapter &a : ADAPTERS)
    INLIFE(
        [&a] {
          // DH holds the row and DL the column, so row 12, column 34 is 0x0C22.
          VIDEOCALL(0x02, 0, 12 << 8 | 34);
          EXPECT_EQ(VIDEOCALL(0x03).DX, 12 << 8 | 34);
          EXPECT_EQ(BDAWORD(0x50), 12 << 8 | 34);
          // The controller counts cells, not bytes: 12 * 80 + 34 is 994, or 0x03E2, read as 0x03
          // and 0xE2.
          EXPECT_EQ(CRTCCURSOR(a.crtc), 12 * 80 + 34);
          // Another page's cursor is kept but not shown.
          VIDEOCALL(0x02, 1 << 8, 3 << 8 | 4);
          // BH selects the page, so 1 << 8 asks for page 1.
          EXPECT_EQ(VIDEOCALL(0x03, 1 << 8).DX, 3 << 8 | 4);
          EXPECT_EQ(CRTCCURSOR(a.crtc), 12 * 80 + 34);
          // CH is the cursor's first scan line and CL its last: 11 to 12 on monochrome, 6 to 7 on
          // colour.
          EXPECT_EQ(VIDEOCALL(0x03).CX, a.mono ? 0x0B0C : 0x0607);
        },
        a.mono);
}

TEST(VideoPorts, CrtControllerOfTheInstalledAdapterOnly) {
  for (const Adapter &a : ADAPTERS)
    INLIFE(
        [&a] {
          // Each data write goes to the register last selected, so index and data must alternate.
          PC_OUTB(a.crtc, 14);
          PC_OUTB(a.crtc + 1, 0x07);
          PC_OUTB(a.crtc, 15);
          PC_OUTB(a.crtc + 1, 0xD0);
          EXPECT_EQ(CRTCCURSOR(a.crtc), 0x07D0);
          PC_OUTB(a.crtc, 1); // horizontal displayed: write only
          PC_OUTB(a.crtc + 1, 80);
          EXPECT_EQ(PC_INB(a.crtc + 1), 0xFF);
          // Six above the index port is the status port, 0x3BA or 0x3DA; the absent adapter's
          // reads as 0xFF.
          EXPECT_EQ(PC_INB(a.otherCrtc + 6), 0xFF);
          // If this write reached the installed controller, its high byte would become 0 and the
          // cursor would read 0x00D0.
          PC_OUTB(a.otherCrtc, 14);
          PC_OUTB(a.otherCrtc + 1, 0x00);
          EXPECT_EQ(CRTCCURSOR(a.crtc), 0x07D0);
        },
        a.mono);
}

// A wait for either state of either retrace bit ends by the second read.
TEST(VideoPorts, RetraceBitsChangeBetweenReads) {
  for (const Adapter &a : ADAPTERS)
    INLIFE(
        [&a] {
          // The list of wanted states has both changes and repeats, so a bit that merely kept its
          // last value would fail.
          for (UBYTE bit : {UBYTE(0x01), UBYTE(0x08)})
            for (bool set : {true, false, true, true, false, false}) {
              int reads = 1;
              // A bit that never changed would keep this loop running for ever, so such a failure
              // shows as a hang, not as a count above 2.
              while (((PC_INB(a.crtc + 6) & bit) != 0) != set)
                ++reads;
              EXPECT_LE(reads, 2);
            }
        },
        a.mono);
}

// Nothing touches the text memory of the adapter that is not installed, so
// none of its pages is resident: memory that a program never uses costs
// none.
TEST(VideoMemory, TheOtherAdapterKeepsNoPageResident) {
  for (bool mono : {false, true})
    INLIFE(
        [mono] {
          constexpr std::size_t TEXTMEMORY = 0x8000;
          auto *other = static_cast<UBYTE *>(
              PC_REALPTR(mono ? 0xB800 : 0xB000, 0, TEXTMEMORY));
          ASSERT_NE(other, nullptr);
          const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
          auto at = reinterpret_cast<std::uintptr_t>(other);
          // Rounding inwards leaves out partial pages, which neighbouring memory could make
          // resident, and gives mincore the aligned start it needs. With 4096-byte pages, a start
          // at 0x1234 gives 0x2000 to 0x9000, seven pages.
          std::uintptr_t first = (at + page - 1) / page * page;
          std::uintptr_t end = (at + TEXTMEMORY) / page * page;
          std::vector<unsigned char> resident((end - first) / page);
          // mincore reports residency without touching the memory; reading the bytes to check them
          // would bring the pages in.
          ASSERT_EQ(mincore(reinterpret_cast<void *>(first), end - first,
                            resident.data()),
                    0);
          // Only the lowest bit of each entry is defined, so the others are masked off.
          EXPECT_EQ(std::count_if(resident.begin(), resident.end(),
                                  [](unsigned char r) { return r & 1; }),
                    0)
              << (mono ? "colour" : "monochrome") << " adapter's memory";
        },
        mono);
}

TEST(VideoSettings, UnknownAdapterIsRefused) {
  ytest::LifeOptions options;
  options.env["YPC_VIDEO"] = "ega";
  ytest::LifeResult r = ytest::RunLife([] { return INT(0); }, options);
  // The body returns 0, so an exit code of 1 can't be its result.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("YPC_VIDEO"), std::string::npos);
}

} // namespace
