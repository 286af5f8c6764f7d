// The stand-in's process-wide hooks: what runs before the stand-in writes to
// the host's standard output or error, and what runs when the program ends,
// which gives the terminal the user's modes back.
#include "start/start.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

std::vector<void (*)()> OUTPUTHOOKS;
std::vector<PC_SHUTDOWN> SHUTDOWNHOOKS;
std::vector<std::function<void(int)>> TERMINATEHOOKS;

} // namespace

void PC_BEFOREOUTPUT(void (*hook)()) { OUTPUTHOOKS.push_back(hook); }

void PC_OUTPUTHOOKS() {
  static bool running = false; // a hook that writes does not call itself
  if (running)
    return;
  running = true;
  for (auto hook : OUTPUTHOOKS)
    hook();
  running = false;
}

void PC_ONSHUTDOWN(PC_SHUTDOWN hook) { SHUTDOWNHOOKS.push_back(hook); }
void PC_ONTERMINATE(std::function<void(int)> hook) {
  TERMINATEHOOKS.push_back(std::move(hook));
}

void PC_TERMINATE(int code) {
  for (auto it = SHUTDOWNHOOKS.rbegin(); it != SHUTDOWNHOOKS.rend(); ++it)
    (*it)();
  for (auto &hook : TERMINATEHOOKS)
    hook(code & 0xFF);
  HOST_USERMODES();
  std::fflush(nullptr);
  ::_exit(code & 0xFF);
}
