// crc32-peer: the CRC-32 of standard input by ISA-L, read in blocks of 1 MiB: the streaming tool
// that zelvora-cli's crc32 command is timed against (bench/commands). Linked only here.

#include <isa-l/crc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main() {
  std::vector<unsigned char> block(1 << 20);
  std::uint32_t crc = 0;
  ssize_t got;
  while ((got = read(0, block.data(), block.size())) > 0)
    crc = crc32_gzip_refl(crc, block.data(), got);
  if (got < 0) return std::perror("crc32-peer: standard input"), 74;
  return std::printf("%08X\n", crc) < 0 ? 74 : 0;
}
