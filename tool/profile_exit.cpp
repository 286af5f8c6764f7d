// Linked into the instrumented karvo of the profile's training run only.
// The stand-in ends the process with _exit, which skips the exit handlers
// that write the profile; the link sends its calls here first.
extern "C" void __gcov_dump();
extern "C" [[noreturn]] void __real__exit(int code);

extern "C" [[noreturn]] void __wrap__exit(int code) {
  __gcov_dump();
  __real__exit(code);
}
