// The terminal's modes in a web page, which has no terminal: standard input
// is never one, so no key mode is ever in effect and the user's modes are
// never changed.
#include "host/host.h"

bool HOST_KEYMODE(int) { return false; }
bool HOST_KEYSINEFFECT(int) { return false; }
void HOST_LINEMODE() {}
void HOST_USERMODES() {}
