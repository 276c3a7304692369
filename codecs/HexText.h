#pragma once

// The hexadecimal text form of bytes: the cipher texts of the XOR and NOT ciphers and the
// adapter address are written in it.

#include <string>
#include <string_view>

namespace zelvora {

// Two upper-case hexadecimal digits per byte, the high four bits first: 2n characters, no
// separators.
std::string BytesToHex(std::string_view bytes);

// One byte per pair of characters from the first; "a"-"f" read as "A"-"F". The last character of
// an odd-length text is never examined. Spaces and line breaks are not skipped: the first pair
// that is not two hex digits raises Error("'$zz' is not a valid integer value"), quoting that
// pair's two bytes as they stand.
std::string HexToBytes(std::string_view text);

}  // namespace zelvora
