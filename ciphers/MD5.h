#pragma once

// The MD5 message digest and its lower-case hexadecimal text.

#include <array>
#include <string>
#include <string_view>

namespace zelvora {

using MD5DigestBytes = std::array<unsigned char, 16>;

// The 16-byte MD5 digest of every byte of the text (any length, empty included): the four
// chaining words in order, each low byte first. The working state (chaining words, bit count,
// block buffer) is overwritten with zeros before returning.
MD5DigestBytes MD5Digest(std::string_view text);

// The digest as 32 lower-case hex digits, the high four bits of each byte first. (Every other
// hexadecimal text of the program is upper case.)
std::string MD5ToHex(const MD5DigestBytes& digest);

}  // namespace zelvora
