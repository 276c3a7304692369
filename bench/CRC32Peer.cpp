// crc32-peer [FILE]...: the CRC-32 of standard input, or of each FILE one after the other in this
// one process, by ISA-L, read in blocks of 1 MiB: the streaming tool that zelvora-cli's crc32
// command is timed against (bench/commands). Linked only here.

#include <fcntl.h>
#include <isa-l/crc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Writes the CRC-32 of what `descriptor` holds, followed by `name` when there is one.
bool writeCrcOf(int descriptor, const char* name, std::vector<unsigned char>& block) {
  std::uint32_t crc = 0;
  ssize_t got;
  while ((got = read(descriptor, block.data(), block.size())) > 0)
    crc = crc32_gzip_refl(crc, block.data(), got);
  if (got < 0) return std::perror(name != nullptr ? name : "standard input"), false;
  const int wrote =
      name != nullptr ? std::printf("%08X  %s\n", crc, name) : std::printf("%08X\n", crc);
  return wrote >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned char> block(1 << 20);
  if (argc == 1) return writeCrcOf(0, nullptr, block) ? 0 : 74;
  int status = 0;
  for (int k = 1; k < argc; ++k) {
    const int descriptor = open(argv[k], O_RDONLY);
    if (descriptor < 0) {
      std::perror(argv[k]);
      status = 74;
      continue;
    }
    if (!writeCrcOf(descriptor, argv[k], block)) status = 74;
    close(descriptor);
  }
  return status;
}
