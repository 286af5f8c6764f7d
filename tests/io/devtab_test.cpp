// The device table: installing lists, finding and removing entries, the
// routines that run at install and at exit, Y_OPEN's routing of names and
// the handle records of Y_IOALLOC.
#include "life.h"

#include "io/y_io.h"
#include "mem/y_mem.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using ytest::ExpectPanic;
using ytest::InLife;

// Install and remove routines write "+NAME " and "-NAME " straight to
// standard output, so that the parent sees those that run at exit too.
void LOG(char what, const TEXT *name) {
  std::string line = std::string(1, what) + name + " ";
  (void)!::write(1, line.data(), line.size());
}

constexpr TEXT NAMES[][4] = {"FIL", "BFL", "DFL", "VFL",
                             "NFL", "SCR", "fil", "XYZ"};

// What the last call of a DEV open received; DEVICE stays -1 until one is reached.
struct OPENCALL {
  int DEVICE = -1;
  std::string NAME;
  UWORD MODE = 0;
};
OPENCALL LASTOPEN;
INT OPENRESULT = 0;

template <int I> struct DEV {
  static void INSTALL() { LOG('+', NAMES[I]); }
  static void REMOVE() { LOG('-', NAMES[I]); }
  static INT OPEN(HANDLE *out, const TEXT *name, UWORD mode) {
    LASTOPEN = {I, name, mode};
    // Only a successful open writes the handle, so a test can tell whether Y_OPEN itself touches
    // it after a failure.
    if (OPENRESULT == 0)
      *out = 0x1234;
    return OPENRESULT;
  }
};

// NAME is filled letter by letter because an array cannot be initialised from another array.
template <int I> Y_DENT ENTRY(Y_DENT *next) {
  return {next,
          {NAMES[I][0], NAMES[I][1], NAMES[I][2], 0},
          DEV<I>::INSTALL,
          DEV<I>::REMOVE,
          DEV<I>::OPEN};
}

// The tool's two lists, and a list that repeats FIL in lower case.
Y_DENT NFL = ENTRY<4>(nullptr);
// Each entry takes the address of the next, so the list is declared from its tail and reads FIL,
// BFL, DFL, VFL, NFL.
Y_DENT VFL = ENTRY<3>(&NFL);
Y_DENT DFL = ENTRY<2>(&VFL);
Y_DENT BFL = ENTRY<1>(&DFL);
Y_DENT FIL = ENTRY<0>(&BFL);
Y_DENT SCR = ENTRY<5>(nullptr);
Y_DENT XYZ = ENTRY<7>(nullptr);
Y_DENT LOWERFIL = ENTRY<6>(&XYZ);

const std::string INSTALLS = "+FIL +BFL +DFL +VFL +NFL +SCR ";
const std::string REMOVES = "-SCR -NFL -VFL -DFL -BFL -FIL ";

TEST(DeviceTable, InstallsInOrderAndRemovesLastAddedFirst) {
  auto life = InLife([] {
    Y_INST(&FIL, &SCR);
    // Entries go in at the head, so the table runs opposite to the lists and their NEXT fields are
    // overwritten: FIL pointed to BFL and now ends the table.
    const Y_DENT *order[] = {&SCR, &NFL, &VFL, &DFL, &BFL, &FIL};
    for (int i = 0; i + 1 < 6; ++i)
      EXPECT_EQ(order[i]->NEXT, order[i + 1]) << order[i]->NAME;
    EXPECT_EQ(FIL.NEXT, nullptr);
  });
  EXPECT_EQ(life.out, INSTALLS + REMOVES);
}

TEST(DeviceTable, FindsCaseInsensitivelyAndGivesTheLinkToTheEntry) {
  InLife([] {
    Y_INST(&FIL, &SCR);
    Y_DENT **link = nullptr;
    EXPECT_EQ(Y_DEVFND("vfl", &link), &VFL);
    // The link is the address of the pointer that leads to the entry; NFL stands just before VFL
    // in the table.
    EXPECT_EQ(link, &NFL.NEXT);
    EXPECT_EQ(Y_DEVFND("Scr", &link), &SCR);
    EXPECT_EQ(*link, &SCR); // the table's head
    Y_DENT **untouched = &FIL.NEXT;
    link = untouched;
    EXPECT_EQ(Y_DEVFND("ABC", &link), nullptr);
    EXPECT_EQ(link, untouched);
    EXPECT_EQ(Y_DEVFND("BFL"), &BFL);
  });
}

TEST(DeviceTable, SkipsAnEntryWhoseNameIsInstalledAndAddsTheRest) {
  auto life = InLife([] {
    Y_INST(&FIL, &SCR);
    Y_DEVADD(&LOWERFIL);
    // The skipped entry keeps its own NEXT, since it was not linked into the table.
    EXPECT_EQ(LOWERFIL.NEXT, &XYZ);
    EXPECT_EQ(Y_DEVFND("XYZ"), &XYZ);
    EXPECT_EQ(Y_DEVFND("FIL"), &FIL);
    HANDLE h = 0;
    Y_OPEN(&h, "DATA.WK1", 0);
    EXPECT_EQ(LASTOPEN.DEVICE, 0); // still the first FIL
  });
  EXPECT_EQ(life.out, INSTALLS + "+XYZ -XYZ " + REMOVES);
}

TEST(DeviceTable, RemovesAnEntryOnceAndKeepsTheDefaultDevice) {
  auto life = InLife([] {
    Y_INST(&FIL, &SCR);
    Y_DEVREM("bfl");
    EXPECT_EQ(Y_DEVFND("BFL"), nullptr);
    EXPECT_EQ(DFL.NEXT, &FIL);
    // The name is gone by now, so this removal does nothing and "-BFL " appears once in the
    // output.
    Y_DEVREM("BFL");
    Y_DEVREM("FIL");
    HANDLE h = 0;
    // FIL has left the table, yet a name without a device still reaches it.
    Y_OPEN(&h, "DATA.WK1", 0);
    EXPECT_EQ(LASTOPEN.DEVICE, 0);
  });
  EXPECT_EQ(life.out, INSTALLS + "-BFL -FIL -SCR -NFL -VFL -DFL ");
}

TEST(DeviceTable, AnotherInstallAddsItsListsWithoutRunningTheExitTwice) {
  auto life = InLife([] {
    Y_INST(&FIL);
    INT semaphore = Y_IOSEM;
    Y_INST(&SCR);
    EXPECT_EQ(Y_IOSEM, semaphore);
  });
  EXPECT_EQ(life.out, INSTALLS + REMOVES);
}

// A name to open, the index in NAMES of the device that must get it, and the name that device must
// see.
struct ROUTE {
  const TEXT *name;
  int device;
  const TEXT *passed;
};

class OpenRouting : public ::testing::TestWithParam<ROUTE> {};

TEST_P(OpenRouting, SelectsTheDeviceAndPassesTheRestOfTheName) {
  ROUTE route = GetParam();
  InLife([route] {
    Y_INST(&FIL, &SCR);
    HANDLE h = 0;
    EXPECT_EQ(Y_OPEN(&h, route.name, 0x0300), 0);
    EXPECT_EQ(h, 0x1234);
    EXPECT_EQ(LASTOPEN.DEVICE, route.device);
    EXPECT_EQ(LASTOPEN.NAME, route.passed);
    EXPECT_EQ(LASTOPEN.MODE, 0x0300);
  });
}

// A prefix counts only if it is three letters and a colon and names an installed device; it is
// then cut off, so "SCR:X" passes "X". Otherwise FIL gets the whole name: "LOC:" is not installed,
// "AB:" is too short and "ABCD" has no colon.
INSTANTIATE_TEST_SUITE_P(
    Names, OpenRouting,
    ::testing::Values(ROUTE{"SCR:", 5, ""}, ROUTE{"scr:", 5, ""},
                      ROUTE{"sCr:", 5, ""}, ROUTE{"SCR:X", 5, "X"},
                      ROUTE{"BFL:C:\\DATA.WK1", 1, "C:\\DATA.WK1"},
                      ROUTE{"LOC::C:\\DATA.WK1", 0, "LOC::C:\\DATA.WK1"},
                      ROUTE{"XYZ:FOO", 0, "XYZ:FOO"}, ROUTE{"AB:", 0, "AB:"},
                      ROUTE{"ABCD", 0, "ABCD"}, ROUTE{"", 0, ""},
                      ROUTE{"FIL:DATA", 0, "DATA"}));

TEST(Open, ReturnsTheDevicesFailureUnchanged) {
  InLife([] {
    Y_INST(&FIL, &SCR);
    OPENRESULT = Y_ENOFILE;
    HANDLE h = 77;
    EXPECT_EQ(Y_OPEN(&h, "SCR:", 0), Y_ENOFILE);
    EXPECT_EQ(h, 77);
  });
}

TEST(Open, WithoutADefaultDeviceANameOfNoDeviceDoesNotExist) {
  InLife([] {
    Y_INST(&SCR);
    HANDLE h = 77;
    EXPECT_EQ(Y_OPEN(&h, "DATA.WK1", 0), Y_ENODEV);
    EXPECT_EQ(h, 77);
    EXPECT_EQ(LASTOPEN.DEVICE, -1);
  });
}

// Neither sets a status nor signals, which is enough where only the pointer is compared or the
// request must not arrive.
INT NOHANDLER(Y_IOCB *, Y_IOREQ *) { return Y_EBADOP; }

TEST(IoAlloc, MakesAZeroedRecordThatNamesItself) {
  InLife([] {
    HANDLE h = 0;
    ASSERT_EQ(Y_IOALLOC(&h, 40, NOHANDLER), 0);
    auto *record = Y_IORECORD(h);
    UWORD chain = record->CHAIN;
    Y_HANDLER handler = record->HANDLER;
    EXPECT_EQ(chain, static_cast<UWORD>(h));
    EXPECT_EQ(handler, NOHANDLER);
    auto *bytes = reinterpret_cast<const UBYTE *>(record);
    // The check starts behind the head, whose two fields are set, and ends at the 40 bytes asked
    // for.
    for (UINT i = sizeof(Y_IOCB); i < 40; ++i)
      EXPECT_EQ(bytes[i], 0) << i; // the heap is filled with 0xA5
    EXPECT_GE(Y_ALEN(record), 40);
  });
}

TEST(IoAlloc, ARecordSmallerThanTheHeadGetsTheHead) {
  InLife([] {
    HANDLE h = 0;
    ASSERT_EQ(Y_IOALLOC(&h, 1, NOHANDLER), 0);
    EXPECT_GE(Y_ALEN(Y_IORECORD(h)), sizeof(Y_IOCB));
    Y_ALLCHK();
  });
}

TEST(IoAlloc, ReportsAnExhaustedHeapAndLeavesTheHandle) {
  InLife([] {
    HANDLE h = 77;
    INT blocks = Y_ALLCNT();
    // 65520 bytes are nearly a whole 64K segment, more than the heap can give.
    EXPECT_EQ(Y_IOALLOC(&h, 0xFFF0, NOHANDLER), Y_ENOMEM);
    EXPECT_EQ(h, 77);
    EXPECT_EQ(Y_ALLCNT(), blocks);
  });
}

// A device whose open makes its record, then fails and releases it, as the
// binary file device does for a file that does not exist.
HANDLE FAILEDRECORD;
// The handle goes to FAILEDRECORD and not to the caller, so that a test can still use it after the
// failure.
INT FAILINGOPEN(HANDLE *, const TEXT *, UWORD) {
  if (INT result = Y_IOALLOC(&FAILEDRECORD, 16, NOHANDLER))
    return result;
  Y_FREE(Y_IORECORD(FAILEDRECORD));
  return Y_ENOFILE;
}
Y_DENT FAILING = {nullptr, "BAD", nullptr, nullptr, FAILINGOPEN};

TEST(IoAlloc, FailedOpensDoNotUseUpTheRecords) {
  InLife([] {
    Y_INST(&FAILING);
    HANDLE h = 0;
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(Y_OPEN(&h, "BAD:X", 0), Y_ENOFILE);
    // If failed opens kept their places, this allocation could find none left after 200 of them.
    EXPECT_EQ(Y_IOALLOC(&h, 16, NOHANDLER), 0);
  });
}

TEST(IoAlloc, TheRecordOfAFailedOpenTakesNoRequest) {
  ExpectPanic("21 2A", [] {
    Y_INST(&FAILING);
    HANDLE h = 0;
    EXPECT_EQ(Y_OPEN(&h, "BAD:X", 0), Y_ENOFILE);
    // The released block, taken again, looks like a record that answers.
    auto *lookalike = static_cast<Y_IOCB *>(Y_ALLOC(16));
    // The test proves something only if the heap hands out the same block again; the next two
    // lines then give it a valid head, so that its contents cannot be the reason for the refusal.
    ASSERT_EQ(Y_IOHANDLE(lookalike), FAILEDRECORD);
    lookalike->CHAIN = Y_OFF(lookalike);
    lookalike->HANDLER = NOHANDLER;
    Y_IOW(FAILEDRECORD, Y_IONOP);
  });
}

} // namespace
