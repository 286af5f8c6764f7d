// Requests on handles: refusal and completion, the synchronous calls, the
// root services, layers, waiting with extra signals, system vectors, and
// requests on closed or bogus handles.
#include "life.h"

#include "io/y_io.h"
#include "machine/machine.h"
#include "mem/y_mem.h"
#include "str/y_str.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

namespace {

using ytest::ExpectPanic;
using ytest::InLife;

// Adding 0 reads the count of signals not yet taken. A synchronous call must leave it unchanged,
// because it takes the one signal its completion gives.
INT IOCOUNT() { return *Y_SEMINC(Y_IOSEM, 0); }

INT COMPLETE(Y_IOREQ *request, INT result) {
  *request->STATUS = result;
  // The signal comes after the status, since a waiter that wakes looks at the status to see
  // whether its request is done. The 0 returned means only that the request was accepted; its
  // result travels in the status.
  Y_IOSIGNAL();
  return 0;
}

// ---- A device: a byte pipe ------------------------------------------------
// Writes append to the record's store, reads take from its front; a read of
// an empty store completes with the read result set in the record.

constexpr INT STORESIZE = 32;

// The first two fields match the head of Y_IOCB, which lets PIPEHANDLER cast the record it is
// given. Y_IOALLOC zeroes the rest, so a new pipe is empty and EMPTYREAD is 0.
struct Y_PACKED PIPEREC {
  UWORD CHAIN;
  Y_HANDLER HANDLER;
  INT STORED;
  INT EMPTYREAD; // what a read of the empty store completes with
  UBYTE STORE[STORESIZE];
};

int PIPECALLS;

// ARG1 is the caller's buffer and ARG2 points to the count, which holds the capacity on entry and
// the bytes taken on return.
INT PIPEREAD(PIPEREC *pipe, Y_IOREQ *request) {
  INT *count = Y_ARGPTR<INT>(request->ARG2);
  INT stored = pipe->STORED;
  if (stored == 0)
    return COMPLETE(request, pipe->EMPTYREAD);
  INT n = *count < stored ? *count : stored;
  Y_BCPY(Y_ARGPTR<void>(request->ARG1), pipe->STORE, n);
  // Moves the rest to the front. With 7 bytes stored and 2 read, 5 bytes move down by 2, so source
  // and destination overlap.
  Y_BCPY(pipe->STORE, pipe->STORE + n, stored - n);
  pipe->STORED = static_cast<INT>(stored - n);
  *count = n;
  return COMPLETE(request, 0);
}

INT PIPEWRITE(PIPEREC *pipe, Y_IOREQ *request) {
  INT n = *Y_ARGPTR<INT>(request->ARG2);
  INT stored = pipe->STORED;
  // A write is stored whole or not at all. STORED stays within 0 to STORESIZE, so the free space
  // is not negative; 33 bytes are too many even for an empty store.
  if (n > STORESIZE - stored)
    return COMPLETE(request, Y_ETOOLARGE);
  Y_BCPY(pipe->STORE + stored, Y_ARGPTR<const void>(request->ARG1), n);
  pipe->STORED = static_cast<INT>(stored + n);
  return COMPLETE(request, 0);
}

INT PIPEHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  ++PIPECALLS;
  auto *pipe = reinterpret_cast<PIPEREC *>(record);
  switch (request->SERVICE) {
  case Y_IOREAD:
    return PIPEREAD(pipe, request);
  case Y_IOWRITE:
    return PIPEWRITE(pipe, request);
  // Push, pop and close also end up here, so the root service does all the work on the ring and on
  // the record's life.
  default:
    return Y_IOROOT(record, request);
  }
}

// The open routine of a test's device: a new record with its handler.
template <class Record, Y_HANDLER Handler>
INT NEWRECORD(HANDLE *out, const TEXT *, UWORD) {
  return Y_IOALLOC(out, sizeof(Record), Handler);
}

// Installs the device and opens it by its name ("PIP:").
HANDLE OPENDEVICE(Y_DENT &device, const TEXT *name) {
  Y_INST(&device);
  HANDLE h = 0;
  EXPECT_EQ(Y_OPEN(&h, name, 0), 0);
  return h;
}

Y_DENT PIPEDEVICE = {nullptr, "PIP", nullptr, nullptr,
                     NEWRECORD<PIPEREC, PIPEHANDLER>};

PIPEREC *PIPEOF(HANDLE h) { return Y_IORECORD<PIPEREC>(h); }

HANDLE OPENPIPE() { return OPENDEVICE(PIPEDEVICE, "PIP:"); }

UWORD CHAINOF(const void *record) {
  return static_cast<const Y_IOCB *>(record)->CHAIN;
}

// ---- A device that completes late -------------------------------------------
// Accepts a write and completes it from a hardware interrupt some turns of
// the wait later; refuses a close, without completing it, while told to.

constexpr INT LATERESULT = Y_EWRITE; // what a write completes with
int LATECOMPLETIONS;

struct Y_PACKED LATEREC {
  Y_IOCB IOCB;
  UWORD KEEPOPEN; // nonzero: a close is refused
};

INT LATEHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  if (request->SERVICE == Y_IOWRITE) {
    INT *status = request->STATUS;
    PC_RAISE(
        [status] {
          ++LATECOMPLETIONS;
          Y_IODONE(status, LATERESULT);
        },
        3);
    return 0;
  }
  if (request->SERVICE == Y_IOCLOSE &&
      reinterpret_cast<LATEREC *>(record)->KEEPOPEN)
    return Y_EINUSE;
  return Y_IOROOT(record, request);
}

Y_DENT LATEDEVICE = {nullptr, "LAT", nullptr, nullptr,
                     NEWRECORD<LATEREC, LATEHANDLER>};

HANDLE OPENLATE() { return OPENDEVICE(LATEDEVICE, "LAT:"); }

// ---- Layers -----------------------------------------------------------------

// Passes everything to the record below, counting what passes.
int PASSCALLS;
// Calls the lower handler directly with the lower record, so the request stays the same one and is
// completed once, by whoever answers it at the bottom.
INT PASSHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  ++PASSCALLS;
  auto *below = Y_DPTR<Y_IOCB>(record->CHAIN);
  Y_HANDLER handler = below->HANDLER;
  return handler(below, request);
}

// CHAIN is left for Y_IOPUSH to fill in. The block belongs to the caller: a pop unlinks it but
// does not free it.
Y_IOCB *NEWLAYER(Y_HANDLER handler) {
  auto *layer = static_cast<Y_IOCB *>(Y_ALLOC(sizeof(Y_IOCB)));
  layer->HANDLER = handler;
  return layer;
}

// A layer that stores every byte written one higher and reads it back one
// lower, through requests issued on its own record.

void SHIFT(UBYTE *bytes, INT n, int by) {
  for (INT i = 0; i < n; ++i)
    bytes[i] = static_cast<UBYTE>(bytes[i] + by);
}

INT SHIFTHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  // A request on the layer's own handle starts at the record below, so the calls further down
  // reach the pipe and do not come back to this handler.
  HANDLE own = Y_IOHANDLE(record);
  UBYTE buf[STORESIZE];
  auto *count = Y_ARGPTR<INT>(request->ARG2);
  switch (request->SERVICE) {
  case Y_IOWRITE:
    // The bytes are shifted in a copy, because the caller's buffer may be constant, such as a
    // string literal.
    Y_BCPY(buf, Y_ARGPTR<const void>(request->ARG1), *count);
    SHIFT(buf, *count, +1);
    // Y_WRITE waits for its inner request and takes that signal; COMPLETE then gives one for the
    // outer request, so the count comes out even.
    return COMPLETE(request, Y_WRITE(own, buf, *count));
  case Y_IOREAD: {
    INT n = Y_READ(own, buf, *count);
    if (n < 0)
      return COMPLETE(request, n);
    // Shifts the n bytes that arrived, which may be fewer than the caller asked for.
    SHIFT(buf, n, -1);
    Y_BCPY(Y_ARGPTR<void>(request->ARG1), buf, n);
    *count = n;
    return COMPLETE(request, 0);
  }
  default:
    return PASSHANDLER(record, request);
  }
}

TEST(Requests, ADeviceOfItsOwnWorksThroughAPushedLayer) {
  InLife([] {
    INT blocks = Y_ALLCNT();
    HANDLE h = OPENPIPE();
    Y_IOCB *layer = NEWLAYER(SHIFTHANDLER);
    ASSERT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(layer)), 0);

    EXPECT_EQ(Y_WRITE(h, "HAL", 3), 0);
    UBYTE stored[3];
    Y_BCPY(stored, PIPEOF(h)->STORE, 3);
    // Read straight from the pipe's record: one higher, H, A, L become I, B, M.
    EXPECT_EQ(std::string(stored, stored + 3), "IBM");
    TEXT back[4] = {};
    EXPECT_EQ(Y_READ(h, back, 3), 3);
    EXPECT_STREQ(back, "HAL");

    EXPECT_EQ(Y_IOW(h, Y_IOPOP), 0);
    Y_FREE(layer);
    EXPECT_EQ(Y_WRITE(h, "HAL", 3), 0);
    EXPECT_EQ(Y_READ(h, back, 3), 3);
    EXPECT_STREQ(back, "HAL");
    EXPECT_EQ(Y_CLOSE(h), 0);
    EXPECT_EQ(Y_ALLCNT(), blocks);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

TEST(Requests, ReadReturnsTheCountOrTheErrorOfTheCompletion) {
  InLife([] {
    HANDLE h = OPENPIPE();
    EXPECT_EQ(Y_WRITE(h, "ABCDEFG", 7), 0);
    TEXT buf[8] = {};
    EXPECT_EQ(Y_READ(h, buf, 5), 5);
    EXPECT_STREQ(buf, "ABCDE");
    // Only "FG" is left of the seven bytes, so a read of 5 returns 2.
    EXPECT_EQ(Y_READ(h, buf, 5), 2);
    PIPEOF(h)->EMPTYREAD = Y_EEOF;
    EXPECT_EQ(Y_READ(h, buf, 5), Y_EEOF);
    // PIPEWRITE refuses the 33 bytes before it copies, so it does not matter that buf holds only
    // 8.
    EXPECT_EQ(Y_WRITE(h, buf, STORESIZE + 1), Y_ETOOLARGE);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

struct ROOTCASE {
  INT service;
  INT result;
};

class RootServices : public ::testing::TestWithParam<ROOTCASE> {};

// On a device that leaves everything but read and write to the root.
TEST_P(RootServices, CompleteOrRefuseAtOnce) {
  ROOTCASE c = GetParam();
  InLife([c] {
    HANDLE h = OPENPIPE();
    EXPECT_EQ(Y_IOW(h, c.service), c.result);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

// Y_IONOP alone succeeds. The other named services and the bare numbers, negative ones included,
// are refused with Y_EBADOP, and neither outcome may leave a signal behind.
INSTANTIATE_TEST_SUITE_P(
    Services, RootServices,
    ::testing::Values(ROOTCASE{Y_IONOP, 0}, ROOTCASE{Y_IOCONTROL, Y_EBADOP},
                      ROOTCASE{Y_IOINFO, Y_EBADOP},
                      ROOTCASE{Y_IOFLUSH, Y_EBADOP},
                      ROOTCASE{Y_IOSEEK, Y_EBADOP},
                      ROOTCASE{Y_IOSETEOF, Y_EBADOP}, ROOTCASE{12, Y_EBADOP},
                      ROOTCASE{-1, Y_EBADOP}, ROOTCASE{INT(0x7FFF), Y_EBADOP}));

TEST(Requests, TheRootRefusesReadAndWriteOfADeviceWithoutThem) {
  InLife([] {
    Y_INST(&PIPEDEVICE);
    HANDLE h = 0;
    // With Y_IOROOT as the record's handler, reads and writes get to the root, which PIPEHANDLER
    // would have kept from it.
    ASSERT_EQ(Y_IOALLOC(&h, sizeof(Y_IOCB), Y_IOROOT), 0);
    TEXT buf[4];
    EXPECT_EQ(Y_READ(h, buf, 4), Y_EBADOP);
    EXPECT_EQ(Y_WRITE(h, buf, 4), Y_EBADOP);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

TEST(Requests, ServiceZeroEndsTheProcess) {
  // The code differs from the "21 28" of a closed handle and the "21 2A" of a value that is no
  // record, so the tests can tell the three refusals apart.
  ExpectPanic("21 29", [] { Y_IOW(OPENPIPE(), Y_IONONE); });
}

TEST(Requests, CloseOfTheNullHandleIssuesNothing) {
  InLife([] {
    OPENPIPE();
    PIPECALLS = 0;
    EXPECT_EQ(Y_CLOSE(0), 0);
    EXPECT_EQ(PIPECALLS, 0);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

TEST(Requests, AnIocRefusalCanBeWaitedFor) {
  InLife([] {
    HANDLE h = OPENPIPE();
    INT status = Y_EPENDING;
    EXPECT_EQ(Y_IOC(h, 12, &status), Y_EBADOP);
    EXPECT_EQ(status, Y_EBADOP);
    // Y_IOC reports a refusal like a completion, in the status and with a signal, so a caller may
    // wait without looking at the return value.
    EXPECT_EQ(IOCOUNT(), 1);
    Y_WAITSTAT(&status);
    EXPECT_EQ(IOCOUNT(), 0);
    status = 99;
    // Y_IOA and Y_IOF only return the refusal. The status keeps its 99 and no signal is given, so
    // there is nothing to wait for.
    EXPECT_EQ(Y_IOA(h, 12, &status), Y_EBADOP);
    EXPECT_EQ(Y_IOF(h, 12, &status), Y_EBADOP);
    EXPECT_EQ(status, 99);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

// The handle's record points to the newest layer, each layer to the one below it, and the oldest
// layer back to the record. With two layers the ring is h, second, first, h; without layers the
// record points to itself.
TEST(Layers, PushAndPopKeepTheRing) {
  InLife([] {
    HANDLE h = OPENPIPE();
    UWORD root = static_cast<UWORD>(h);
    Y_IOCB *first = NEWLAYER(PASSHANDLER);
    Y_IOCB *second = NEWLAYER(PASSHANDLER);

    EXPECT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(first)), 0);
    EXPECT_EQ(CHAINOF(PIPEOF(h)), Y_OFF(first));
    EXPECT_EQ(CHAINOF(first), root);
    EXPECT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(second)), 0);
    EXPECT_EQ(CHAINOF(PIPEOF(h)), Y_OFF(second));
    EXPECT_EQ(CHAINOF(second), Y_OFF(first));
    EXPECT_EQ(CHAINOF(first), root);

    EXPECT_EQ(Y_IOW(h, Y_IOPOP), 0);
    EXPECT_EQ(CHAINOF(PIPEOF(h)), Y_OFF(first));
    EXPECT_EQ(Y_IOW(h, Y_IOPOP), 0);
    EXPECT_EQ(CHAINOF(PIPEOF(h)), root);
    // A pop with no layer left succeeds and leaves the record pointing to itself.
    EXPECT_EQ(Y_IOW(h, Y_IOPOP), 0);
    EXPECT_EQ(CHAINOF(PIPEOF(h)), root);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

TEST(Layers, ARequestOnALayerGoesToTheRecordBelow) {
  InLife([] {
    HANDLE h = OPENPIPE();
    Y_IOCB *layer = NEWLAYER(PASSHANDLER);
    ASSERT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(layer)), 0);
    // The push was itself a request that reached the pipe, so the counters start again here.
    PASSCALLS = PIPECALLS = 0;
    EXPECT_EQ(Y_IOW(h, Y_IONOP), 0);
    EXPECT_EQ(PASSCALLS, 1);
    EXPECT_EQ(PIPECALLS, 1);
    // A request starts at the record that CHAIN names. From h that is the layer, from the layer it
    // is the pipe, so the layer is passed over and only PIPECALLS rises.
    EXPECT_EQ(Y_IOW(Y_IOHANDLE(layer), Y_IONOP), 0);
    EXPECT_EQ(PASSCALLS, 1);
    EXPECT_EQ(PIPECALLS, 2);
  });
}

TEST(Layers, APushOfNoUsableRecordIsRefused) {
  InLife([] {
    HANDLE h = OPENPIPE();
    Y_IOCB *layer = NEWLAYER(PASSHANDLER);
    ASSERT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(layer)), 0);
    // Refused in turn: a layer that is already in the ring, the handle's own record, no record at
    // all, and one that lies outside the heap. Linking either of the first two again would break
    // the ring.
    EXPECT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(layer)), Y_EARGS);
    EXPECT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(PIPEOF(h))), Y_EARGS);
    EXPECT_EQ(Y_IOW(h, Y_IOPUSH), Y_EARGS);
    static Y_IOCB outside;
    EXPECT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(&outside)), Y_EARGS);
    EXPECT_EQ(CHAINOF(PIPEOF(h)), Y_OFF(layer));
    EXPECT_EQ(CHAINOF(layer), static_cast<UWORD>(h));
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

// ---- Waiting ----------------------------------------------------------------

TEST(Waiting, SignalsOfOtherRequestsAreGivenBack) {
  InLife([] {
    OPENPIPE();
    // Static, because the function given to PC_RAISE captures nothing and still has to reach it.
    static INT status;
    status = Y_EPENDING;
    // Two signals that belong to other requests. The wait takes them, finds its status still
    // pending and goes on to the third; it then puts the two back, which leaves 2.
    Y_IOSIGNAL();
    Y_IOSIGNAL();
    PC_RAISE(
        [] {
          status = 0;
          Y_IOSIGNAL();
        },
        5);
    Y_WAITSTAT(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(IOCOUNT(), 2);
  });
}

// Each completion gives one signal, so a wait that returned early on a finished status would leave
// that signal behind and the count would drift upwards.
TEST(Waiting, AlwaysWaitsOnceEvenForACompletedStatus) {
  InLife([] {
    OPENPIPE();
    INT status = 0;
    Y_IOSIGNAL();
    Y_WAITSTAT(&status);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

// The write's completion comes turns after its handler returned, alone or
// behind a signal of another request that nobody took yet: the call waits
// for it, returns its result and gives the other signal back.
TEST(Waiting, ARequestCompletedLateIsWaitedFor) {
  for (INT others : {0, 1}) {
    InLife([others] {
      HANDLE h = OPENLATE();
      LATECOMPLETIONS = 0;
      Y_SEMINC(Y_IOSEM, others);
      EXPECT_EQ(Y_WRITE(h, "x", 1), LATERESULT) << others;
      EXPECT_EQ(LATECOMPLETIONS, 1) << others;
      EXPECT_EQ(IOCOUNT(), others);
    });
  }
}

// A close that the device refuses ends nothing: the handle takes requests
// and a close again.
TEST(Requests, ARefusedCloseLeavesTheHandleUsable) {
  InLife([] {
    INT blocks = Y_ALLCNT();
    HANDLE h = OPENLATE();
    auto *late = Y_IORECORD<LATEREC>(h);
    late->KEEPOPEN = 1;
    EXPECT_EQ(Y_CLOSE(h), Y_EINUSE);
    EXPECT_EQ(Y_WRITE(h, "x", 1), LATERESULT);
    late->KEEPOPEN = 0;
    EXPECT_EQ(Y_CLOSE(h), 0);
    EXPECT_EQ(Y_ALLCNT(), blocks);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

// ---- System vectors ---------------------------------------------------------

struct POLL {
  std::vector<INT> answers; // one per call; the last repeats
  int calls = 0;
};

// The call number before the increment picks the answer: {0, 2, 0} gives 0, 2, 0 and then 0 for
// good. The list must hold at least one answer.
INT POLLED(Y_ARG arg) {
  POLL *poll = Y_ARGPTR<POLL>(arg);
  size_t at = static_cast<size_t>(poll->calls++);
  return poll
      ->answers[at < poll->answers.size() ? at : poll->answers.size() - 1];
}

INT ARMEDOF(const Y_SVEC *vector) { return vector->ARMED; }

TEST(SystemVectors, AnUnclaimedTurnKeepsTheVectorArmed) {
  InLife([] {
    OPENPIPE();
    static POLL poll{{0}};
    Y_SVEC *vector = Y_SVECADD(POLLED, Y_PTRARG(&poll));
    ASSERT_NE(vector, nullptr);
    Y_IOYIELD();
    EXPECT_EQ(poll.calls, 0); // not armed yet
    // A new vector is not called until it is armed here; a second argument of 0 disarms it again.
    Y_SVECCALL(vector, 1);
    Y_IOYIELD();
    Y_IOYIELD();
    EXPECT_EQ(poll.calls, 2);
    EXPECT_EQ(ARMEDOF(vector), 1);
    Y_SVECCALL(vector, 0);
    Y_IOYIELD();
    EXPECT_EQ(poll.calls, 2);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

TEST(SystemVectors, AnswerTwoDisarmsUntilArmedAgain) {
  InLife([] {
    OPENPIPE();
    static POLL poll{{0, 2, 0}};
    static POLL other{{0}};
    Y_SVEC *vector = Y_SVECADD(POLLED, Y_PTRARG(&poll));
    Y_SVECCALL(vector, 1);
    Y_SVECCALL(Y_SVECADD(POLLED, Y_PTRARG(&other)), 1);
    // Three signals for two waits. The first wait uses one; the second uses two, because the claim
    // takes one up and the wait must go on to the next. In the claimed turn the other vector is
    // not called, which is why it has 2 calls and not 3.
    Y_IOSIGNAL();
    Y_IOSIGNAL();
    Y_IOSIGNAL();
    Y_IOWAIT(); // both answer 0
    Y_IOWAIT(); // poll claims with 2, then other answers 0 on the next signal
    EXPECT_EQ(poll.calls, 2);
    EXPECT_EQ(other.calls, 2);
    EXPECT_EQ(ARMEDOF(vector), 0);
    EXPECT_EQ(IOCOUNT(), 0);
    Y_IOYIELD();
    EXPECT_EQ(poll.calls, 2);
    EXPECT_EQ(other.calls, 3);
    // A nonzero argument arms the vector, and ARMED then holds 1, not the 7 passed in.
    Y_SVECCALL(vector, 7);
    Y_IOYIELD();
    EXPECT_EQ(poll.calls, 3);
    EXPECT_EQ(ARMEDOF(vector), 1);
  });
}

TEST(SystemVectors, AClaimMakesTheWaitTakeAnotherSignal) {
  InLife([] {
    OPENPIPE();
    // The answer 1 claims the first signal but, unlike 2, leaves the vector armed, so it is called
    // again for the second signal and lets the wait end with 0.
    static POLL poll{{1, 0}};
    Y_SVECCALL(Y_SVECADD(POLLED, Y_PTRARG(&poll)), 1);
    Y_IOSIGNAL();
    Y_IOSIGNAL();
    Y_IOWAIT();
    EXPECT_EQ(poll.calls, 2);
    EXPECT_EQ(IOCOUNT(), 0);
  });
}

TEST(SystemVectors, RemovalReleasesTheVectorAndNullIsIgnored) {
  InLife([] {
    OPENPIPE();
    INT blocks = Y_ALLCNT();
    static POLL poll{{0}};
    Y_SVEC *vector = Y_SVECADD(POLLED, Y_PTRARG(&poll));
    EXPECT_EQ(Y_ALLCNT(), blocks + 1);
    Y_SVECCALL(vector, 1);
    // The vector is removed while armed, so the yield below would call it if it were still linked.
    Y_SVECREM(vector);
    Y_SVECREM(nullptr);
    EXPECT_EQ(Y_ALLCNT(), blocks);
    Y_IOYIELD();
    EXPECT_EQ(poll.calls, 0);
  });
}

TEST(SystemVectors, AnExhaustedHeapGivesNoVector) {
  InLife([] {
    OPENPIPE();
    while (Y_ALLOC(64)) {
    }
    // The small blocks use up the gaps that 64 bytes did not fit into; a vector might still find
    // room in one of them.
    while (Y_ALLOC(2)) {
    }
    static POLL poll{{0}};
    EXPECT_EQ(Y_SVECADD(POLLED, Y_PTRARG(&poll)), nullptr);
    Y_IOYIELD();
    EXPECT_EQ(poll.calls, 0);
  });
}

// ---- Requests on handles that are not open -------------------------------

// A record freed by its device's close: by the root service, which marks it
// closed first, or by a device that releases it itself, as the binary file
// device does.
INT FREEINGHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  if (request->SERVICE != Y_IOCLOSE)
    return Y_IOROOT(record, request);
  // The record is gone after this line; COMPLETE touches only the request.
  Y_FREE(record);
  return COMPLETE(request, 0);
}

// Would show that a released record was read as if it were still open.
INT LOOKALIKE(Y_IOCB *, Y_IOREQ *request) {
  (void)!::write(1, "read", 4);
  return COMPLETE(request, 0);
}

// The released block, taken again and made to look like an open record.
void REUSE(HANDLE closed, UINT size) {
  auto *record = static_cast<Y_IOCB *>(Y_ALLOC(size));
  ASSERT_EQ(Y_IOHANDLE(record), closed);
  record->CHAIN = Y_OFF(record);
  record->HANDLER = LOOKALIKE;
}

TEST(ClosedHandles, ARequestEndsTheProcessWithoutReadingTheRecord) {
  // PIPEHANDLER leaves the close to the root service, FREEINGHANDLER frees the record itself; both
  // must end in the same panic.
  for (Y_HANDLER handler : {PIPEHANDLER, FREEINGHANDLER}) {
    ExpectPanic("21 28", [handler] {
      Y_INST(&PIPEDEVICE);
      HANDLE h = 0;
      ASSERT_EQ(Y_IOALLOC(&h, sizeof(PIPEREC), handler), 0);
      ASSERT_EQ(Y_CLOSE(h), 0);
      REUSE(h, sizeof(PIPEREC));
      Y_IOW(h, Y_IONOP);
    });
  }
}

TEST(ClosedHandles, ALayerOfAClosedHandleTakesNoRequest) {
  ExpectPanic("21 28", [] {
    HANDLE h = OPENPIPE();
    Y_IOCB *layer = NEWLAYER(PASSHANDLER);
    ASSERT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(layer)), 0);
    ASSERT_EQ(Y_CLOSE(h), 0);
    // The layer's own block is still allocated, but its CHAIN leads to the closed record.
    Y_IOW(Y_IOHANDLE(layer), Y_IONOP);
  });
}

// Closes what lies below it through its own record, then releases itself,
// as the text layer does.
INT CLOSINGLAYER(Y_IOCB *record, Y_IOREQ *request) {
  if (request->SERVICE != Y_IOCLOSE)
    return PASSHANDLER(record, request);
  // The close goes to the record below through this layer's CHAIN, so the layer may be freed only
  // afterwards.
  INT result = Y_CLOSE(Y_IOHANDLE(record));
  Y_FREE(record);
  return COMPLETE(request, result);
}

TEST(ClosedHandles, ALayerMayCloseTheHandleBelowItAndReleaseItself) {
  ExpectPanic("21 28", [] {
    INT blocks = Y_ALLCNT();
    HANDLE h = OPENPIPE();
    ASSERT_EQ(Y_IOW(h, Y_IOPUSH, Y_PTRARG(NEWLAYER(CLOSINGLAYER))), 0);
    EXPECT_EQ(Y_CLOSE(h), 0);
    EXPECT_EQ(Y_ALLCNT(), blocks);
    EXPECT_EQ(IOCOUNT(), 0);
    Y_IOW(h, Y_IONOP);
  });
}

TEST(ClosedHandles, AClosedHandleCanBeOpenedAgainAtItsPlace) {
  InLife([] {
    HANDLE first = OPENPIPE();
    ASSERT_EQ(Y_CLOSE(first), 0);
    HANDLE second = 0;
    ASSERT_EQ(Y_OPEN(&second, "PIP:", 0), 0);
    // The heap gives the same block again, so the old handle value is valid once more and the mark
    // of a closed handle must be gone.
    EXPECT_EQ(second, first);
    EXPECT_EQ(Y_IOW(second, Y_IONOP), 0);
  });
}

struct BOGUS {
  const char *what;
  // Gets a handle that is really open and derives the bad one from it, inside the process that is
  // to end.
  std::function<HANDLE(HANDLE open)> value;
};

const BOGUS BOGUSHANDLES[] = {
    {"the null handle", [](HANDLE) { return HANDLE{0}; }},
    {"an odd value", [](HANDLE h) { return static_cast<HANDLE>(h + 1); }},
    {"the middle of a record",
     [](HANDLE h) { return static_cast<HANDLE>(h + 4); }},
    {"the top of the segment",
     [](HANDLE) { return static_cast<HANDLE>(0xFFFE); }},
    {"a block that is no record",
     [](HANDLE) { return Y_IOHANDLE(Y_ALLOC(sizeof(Y_IOCB))); }},
    {"a popped layer",
     [](HANDLE h) {
       // The layer was a proper record while it was pushed. After the pop its block is still
       // allocated, but it belongs to no ring.
       Y_IOCB *layer = NEWLAYER(PASSHANDLER);
       Y_IOW(h, Y_IOPUSH, Y_PTRARG(layer));
       Y_IOW(h, Y_IOPOP);
       return Y_IOHANDLE(layer);
     }},
};

TEST(BogusHandles, ARequestEndsTheProcessWithoutTouchingMemory) {
  for (const BOGUS &bogus : BOGUSHANDLES) {
    SCOPED_TRACE(bogus.what);
    ExpectPanic("21 2A", [&bogus] {
      HANDLE open = OPENPIPE();
      TEXT buf[4];
      Y_READ(bogus.value(open), buf, 4);
    });
  }
}

} // namespace
