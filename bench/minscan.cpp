// The least a worksheet repair can do, as the yardstick of the karvo
// benchmark: reads the file in large chunks, walks the record headers to
// the first end record and cuts the file behind it. No screen, no checks
// beyond what finding the end needs.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CHUNK = 1 << 20;
constexpr unsigned ENDRECORD = 1;
constexpr off_t HEADERSIZE = 4;

unsigned WORDAT(const unsigned char *p) {
  return static_cast<unsigned>(p[0] | p[1] << 8);
}

// Position behind the first end record, or the end of the file when there
// is none (a partial record at the end counts as none).
off_t FINDEND(int fd, off_t size) {
  std::vector<unsigned char> chunk(CHUNK);
  off_t start = 0, stop = 0, pos = 0;
  while (pos + HEADERSIZE <= size) {
    if (pos + HEADERSIZE > stop) {
      ssize_t n = ::pread(fd, chunk.data(), CHUNK, pos);
      if (n < HEADERSIZE)
        return size;
      start = pos;
      stop = pos + n;
    }
    const unsigned char *header = chunk.data() + (pos - start);
    unsigned type = WORDAT(header);
    pos += HEADERSIZE + WORDAT(header + 2);
    if (type == ENDRECORD)
      return pos <= size ? pos : size;
  }
  return size;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minscan FILE\n");
    return 2;
  }
  int fd = ::open(argv[1], O_RDWR);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::fprintf(stderr, "minscan: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  off_t end = FINDEND(fd, st.st_size);
  if (end < st.st_size && ::ftruncate(fd, end) != 0) {
    std::fprintf(stderr, "minscan: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(end));
  return ::close(fd) == 0 ? 0 : 1;
}
