#pragma once

// The MD5 message digest and its lower-case hexadecimal text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

using MD5DigestBytes = std::array<unsigned char, 16>;

// The 16-byte MD5 digest of every byte of the text (any length, empty included): the four
// chaining words in order, each low byte first. The working state (chaining words, bit count,
// block buffer) is overwritten with zeros before returning.
MD5DigestBytes MD5Digest(std::string_view text);

// The same digest over a text that arrives in pieces: update() with each piece in order, then
// finish(), gives MD5Digest of their concatenation, wherever the pieces are cut. finish() and the
// destructor overwrite the working state with zeros; after finish() the hasher takes nothing more.
class MD5Hasher {
 public:
  MD5Hasher();
  ~MD5Hasher();
  MD5Hasher(const MD5Hasher&) = delete;
  MD5Hasher& operator=(const MD5Hasher&) = delete;

  void update(std::string_view piece);
  MD5DigestBytes finish();

 private:
  std::array<std::uint32_t, 4> chaining_;
  std::uint64_t length_ = 0;  // bytes so far; the last length_ % 64 of them wait in block_
  std::array<unsigned char, 64> block_{};
};

// The digest as 32 lower-case hex digits, the high four bits of each byte first. (Every other
// hexadecimal text of the program is upper case.)
std::string MD5ToHex(const MD5DigestBytes& digest);

}  // namespace zelvora
