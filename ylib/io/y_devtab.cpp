// The device table: the installed device entries, linked through NEXT with
// the latest in front, the default device that takes names without a device
// prefix, the exit routine that lets every device clean up, and the routing
// of names to devices by Y_OPEN.
#include "io/y_io.h"

#include "io/y_iorec.h"
#include "mem/y_mem.h"
#include "str/y_str.h"

namespace {

Y_DENT *DEVLIST;
Y_DENT *DEVDEFAULT;
Y_EXITREC DEVEXITREC;
bool EXITREGISTERED;

// Devices added last are removed first.
void DEVEXIT() {
  for (Y_DENT *entry = DEVLIST; entry; entry = entry->NEXT)
    if (entry->REMOVE)
      entry->REMOVE();
}

} // namespace

Y_DENT *Y_DEVFND(const TEXT *name, Y_DENT ***link) {
  for (Y_DENT **at = &DEVLIST; *at; at = &(*at)->NEXT)
    if (Y_SCMPI(name, (*at)->NAME) == 0) {
      if (link)
        *link = at;
      return *at;
    }
  return nullptr;
}

void Y_DEVADD(Y_DENT *list) {
  Y_DENT *next;
  for (Y_DENT *entry = list; entry; entry = next) {
    next = entry->NEXT;
    if (Y_DEVFND(entry->NAME))
      continue;
    entry->NEXT = DEVLIST;
    DEVLIST = entry;
    if (Y_SCMPI(entry->NAME, "FIL") == 0)
      DEVDEFAULT = entry;
    if (entry->INSTALL)
      entry->INSTALL();
  }
}

// The default device stays in place even when its entry is removed.
void Y_DEVREM(const TEXT *name) {
  Y_DENT **link;
  Y_DENT *entry = Y_DEVFND(name, &link);
  if (!entry)
    return;
  *link = entry->NEXT;
  if (entry->REMOVE)
    entry->REMOVE();
}

// The exit record can stand in the exit queue only once, so a second call
// adds its lists without registering again.
void Y_IOINST(Y_DENT *const lists[]) {
  for (Y_DENT *const *list = lists; *list; ++list)
    Y_DEVADD(*list);
  if (!EXITREGISTERED) {
    EXITREGISTERED = true;
    Y_ONEXIT(&DEVEXITREC, DEVEXIT);
  }
}

namespace {

constexpr INT PREFIXLEN = 3; // "SCR" of "SCR:"

// A fourth character ':' makes a device prefix, unless a fifth follows it:
// "LOC::" belongs to the default device.
bool HASPREFIX(const TEXT *name) {
  INT n = Y_SLEN(name);
  return n >= PREFIXLEN + 1 && name[PREFIXLEN] == ':' &&
         (n == PREFIXLEN + 1 || name[PREFIXLEN + 1] != ':');
}

} // namespace

// The records that a failed open created are forgotten: the device has
// released them, and their handle was never given out.
INT Y_OPEN(HANDLE *out, const TEXT *name, UWORD mode) {
  Y_DENT *device = DEVDEFAULT;
  const TEXT *passed = name;
  if (HASPREFIX(name)) {
    TEXT prefix[PREFIXLEN + 1];
    Y_BCPY(prefix, name, PREFIXLEN);
    prefix[PREFIXLEN] = 0;
    if (Y_DENT *named = Y_DEVFND(prefix)) {
      device = named;
      passed = name + PREFIXLEN + 1;
    }
  }
  if (!device)
    return Y_ENODEV;
  UWORD before = IORECSERIAL();
  INT result = device->OPEN(out, passed, mode);
  if (result != 0)
    IORECFORGET(before);
  return result;
}
