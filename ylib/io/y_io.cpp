// Requests: issuing them to the handler of a handle's top record, waiting
// for their completion, and the synchronous calls built on the two.
#include "io/y_io.h"

#include "io/y_iorec.h"
#include "mem/y_mem.h"

INT Y_IOSEM = -1;

namespace {

// Reads the status word from memory: an interrupt routine may complete the
// request while the main flow waits.
INT STATUSNOW(const INT *status) {
  return *static_cast<const volatile INT *>(status);
}

// The record that a request issued on a record goes to: the one its CHAIN
// names, checked as the record itself was.
Y_IOCB *TARGETOF(UWORD own) {
  UWORD chain = Y_DPTR<Y_IOCB>(own)->CHAIN;
  if (chain != own) // a root without layers names itself, checked already
    IORECCHECK(chain);
  return Y_DPTR<Y_IOCB>(chain);
}

// An accepted close ends the whole handle: its root and every layer pushed
// on it. The root is looked up before the handler releases anything. Out
// of line, so that other requests keep nothing across their handler.
[[gnu::noinline]] INT CLOSEREQUEST(Y_IOCB *target, Y_IOREQ *request,
                                   UWORD root) {
  INT result = target->HANDLER(target, request);
  if (result == 0)
    IORECCLOSE(root);
  return result;
}

// Waits on while the request is pending; the signals taken meanwhile, and
// the first one, were other requests' completions, which are given back
// for their own waiters to find. Out of line: every handler of this system
// completes before it returns, so the first wait finds its request done.
[[gnu::noinline]] void WAITFURTHER(const INT *status) {
  INT others = 0;
  do {
    Y_IOWAIT();
    ++others;
  } while (STATUSNOW(status) == Y_EPENDING);
  Y_SEMINC(Y_IOSEM, others);
}

} // namespace

INT Y_IOA(HANDLE handle, INT service, INT *status, Y_ARG arg1, Y_ARG arg2) {
  Y_IOREQ request{service, status, arg1, arg2};
  UWORD own = static_cast<UWORD>(handle);
  UWORD root = IORECCHECK(own);
  Y_IOCB *target = TARGETOF(own);
  if (service == Y_IOCLOSE)
    return CLOSEREQUEST(target, &request, root);
  return target->HANDLER(target, &request);
}

INT Y_IOF(HANDLE handle, INT service, INT *status, Y_ARG arg1, Y_ARG arg2) {
  return Y_IOA(handle, service, status, arg1, arg2);
}

INT Y_IOC(HANDLE handle, INT service, INT *status, Y_ARG arg1, Y_ARG arg2) {
  INT result = Y_IOA(handle, service, status, arg1, arg2);
  if (result != 0)
    Y_IODONE(status, result);
  return result;
}

// The status word starts as pending, so that a handler that accepts a
// request without completing it leaves the wait waiting rather than reading
// an unset word.
INT Y_IOW(HANDLE handle, INT service, Y_ARG arg1, Y_ARG arg2) {
  INT status = Y_EPENDING;
  INT result = Y_IOA(handle, service, &status, arg1, arg2);
  if (result != 0)
    return result;
  Y_WAITSTAT(&status);
  return status;
}

void Y_WAITSTAT(INT *status) {
  Y_IOWAIT();
  if (STATUSNOW(status) == Y_EPENDING)
    WAITFURTHER(status);
}

INT Y_READ(HANDLE handle, void *buffer, INT count) {
  INT result = Y_IOW(handle, Y_IOREAD, Y_PTRARG(buffer), Y_PTRARG(&count));
  return result != 0 ? result : count;
}

INT Y_WRITE(HANDLE handle, const void *buffer, INT count) {
  return Y_IOW(handle, Y_IOWRITE, Y_PTRARG(buffer), Y_PTRARG(&count));
}

INT Y_SEEK(HANDLE handle, INT mode, LONG *position) {
  return Y_IOW(handle, Y_IOSEEK, Y_PTRARG(&mode), Y_PTRARG(position));
}

INT Y_CLOSE(HANDLE handle) {
  return handle == 0 ? 0 : Y_IOW(handle, Y_IOCLOSE);
}
