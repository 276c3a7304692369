// Integer radix conversion between decimal text and binary, octal or hexadecimal digit groups,
// over a small unsigned integer of any size (BigUnsigned).
//
// Radix 2, 8 and 16 read and write the value's bits directly, so those conversions are linear in
// the length; decimal text is read nine digits at a time (multiply by 10^9 and add) and written
// by repeated division by 10^9.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"

namespace zelvora {
namespace {

constexpr std::uint32_t kDecimalChunk = 1'000'000'000;  // 10^9, the largest power of 10 in a limb
constexpr int kDecimalChunkDigits = 9;

// Bits per digit of a power-of-two radix, or 0 for radix 10 and any other.
int bitsPerDigit(int radix) {
  switch (radix) {
    case 2:
      return 1;
    case 8:
      return 3;
    case 16:
      return 4;
    default:
      return 0;
  }
}

void trim(BigUnsigned& value) {
  while (!value.limbs.empty() && value.limbs.back() == 0) value.limbs.pop_back();
}

// value = value * factor + addend.
void multiplyAdd(BigUnsigned& value, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::uint32_t& limb : value.limbs) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) value.limbs.push_back(static_cast<std::uint32_t>(carry));
}

// value = value / divisor; returns the remainder.
std::uint32_t divide(BigUnsigned& value, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (auto limb = value.limbs.rbegin(); limb != value.limbs.rend(); ++limb) {
    const std::uint64_t current = remainder << 32 | *limb;
    *limb = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  trim(value);
  return static_cast<std::uint32_t>(remainder);
}

bool bitAt(const BigUnsigned& value, std::size_t bit) {
  return (value.limbs[bit / 32] >> (bit % 32) & 1) != 0;
}

std::size_t bitLength(const BigUnsigned& value) {
  if (value.limbs.empty()) return 0;
  std::size_t length = 32 * value.limbs.size();
  for (std::uint32_t top = value.limbs.back(); (top & 0x80000000u) == 0; top <<= 1) --length;
  return length;
}

// The value of one digit character in the radix; anything that is not such a digit reads as 0.
std::uint32_t digitValue(char c, int radix) {
  const auto position = RadixDigits.find(c);
  return position != std::string_view::npos && static_cast<int>(position) < radix
             ? static_cast<std::uint32_t>(position)
             : 0;
}

// The plain digits, most significant first, "0" for zero.
std::string plainDigits(BigUnsigned value, int radix) {
  if (const int bits = bitsPerDigit(radix); bits != 0) {
    const std::size_t count = std::max<std::size_t>(1, (bitLength(value) + bits - 1) / bits);
    std::string digits(count, '0');
    const std::size_t available = 32 * value.limbs.size();
    for (std::size_t d = 0; d < count; ++d) {
      unsigned v = 0;
      for (int b = 0; b < bits; ++b) {
        const std::size_t bit = d * bits + b;
        if (bit < available && bitAt(value, bit)) v |= 1u << b;
      }
      digits[count - 1 - d] = RadixDigits[v];
    }
    return digits;
  }
  std::vector<std::uint32_t> chunks;  // base 10^9, least significant first
  do {
    chunks.push_back(divide(value, kDecimalChunk));
  } while (!value.limbs.empty());
  std::string digits = std::to_string(chunks.back());
  for (auto chunk = chunks.rbegin() + 1; chunk != chunks.rend(); ++chunk) {
    const std::string part = std::to_string(*chunk);
    digits.append(kDecimalChunkDigits - part.size(), '0');
    digits += part;
  }
  return digits;
}

// Decimal numbers of up to this many significant digits are below 10^78913 < 2^kRadixMaxBits,
// so they all fit; 2^kRadixMaxBits has one digit more, so a longer number never fits. Only a
// number of exactly kDecimalDigitsAtLimit digits must be converted to tell.
constexpr std::size_t kDecimalDigitsBelowLimit = 78913;  // floor(262144 * log10(2))
constexpr std::size_t kDecimalDigitsAtLimit = kDecimalDigitsBelowLimit + 1;
static_assert(kRadixMaxBits == 262144, "the decimal digit counts above are worked out for it");

enum class Fit { within, beyond, unknown };

// What the significant digits alone tell of the number's size against kRadixMaxBits: exact for
// radix 2, 8 and 16 (the first digit's bits and bitsPerDigit for each further one), by the
// count of digits for radix 10. Spaces and leading zeros are not counted.
Fit fitByDigits(std::string_view text, int radix) {
  std::size_t count = 0;
  std::uint32_t first = 0;
  for (const char c : text) {
    if (c == ' ') continue;
    if (count == 0) {
      first = digitValue(c, radix);
      if (first == 0) continue;
    }
    ++count;
  }
  if (const int bits = bitsPerDigit(radix); bits != 0) {
    if (count == 0) return Fit::within;
    const std::size_t valueBits = (count - 1) * static_cast<std::size_t>(bits) +
                                  static_cast<std::size_t>(std::bit_width(first));
    return valueBits <= kRadixMaxBits ? Fit::within : Fit::beyond;
  }
  if (count <= kDecimalDigitsBelowLimit) return Fit::within;
  return count > kDecimalDigitsAtLimit ? Fit::beyond : Fit::unknown;
}

[[noreturn]] void tooLong(const char* routine) {
  throw Error(std::string(routine) + ": Number too long");
}

bool isConvertibleRadix(int radix) {
  return radix == 2 || radix == 8 || radix == 16;
}

int groupWidthOf(int radix) {
  return radix == 2 ? 8 : radix == 8 ? 3 : 2;
}

}  // namespace

BigUnsigned DigitsToInt(std::string_view text, int radix) {
  std::string digits = RemoveSpaces(text);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  BigUnsigned value;
  if (const int bits = bitsPerDigit(radix); bits != 0) {
    value.limbs.assign((digits.size() * bits + 31) / 32, 0);
    for (std::size_t d = 0; d < digits.size(); ++d) {
      const std::uint32_t v = digitValue(digits[digits.size() - 1 - d], radix);
      for (int b = 0; b < bits; ++b) {
        const std::size_t bit = d * bits + b;
        if ((v >> b & 1) != 0) value.limbs[bit / 32] |= std::uint32_t{1} << (bit % 32);
      }
    }
  } else if (radix == 10) {
    // The first chunk takes the digits that do not fill nine, so every later one is whole.
    std::size_t chunkLength = digits.size() % kDecimalChunkDigits;
    if (chunkLength == 0) chunkLength = kDecimalChunkDigits;
    for (std::size_t start = 0; start < digits.size(); start += chunkLength) {
      if (start != 0) chunkLength = kDecimalChunkDigits;
      std::uint32_t factor = 1;
      std::uint32_t chunk = 0;
      for (std::size_t i = start; i < start + chunkLength; ++i) {
        factor *= 10;
        chunk = chunk * 10 + digitValue(digits[i], 10);
      }
      multiplyAdd(value, factor, chunk);
    }
  }
  trim(value);
  return value;
}

std::string IntToBase(const BigUnsigned& value, int radix, int groupWidth) {
  if (!isConvertibleRadix(radix) && radix != 10) return {};
  const std::size_t width = static_cast<std::size_t>(std::max(groupWidth, 1));
  std::string digits = plainDigits(value, radix);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  const std::size_t padded = std::max(width, (digits.size() + width - 1) / width * width);
  digits.insert(0, padded - digits.size(), '0');
  if (radix == 10 || width >= digits.size()) return digits;

  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / width);
  for (std::size_t i = 0; i < digits.size(); i += width) {
    if (i != 0) grouped += ' ';
    grouped.append(digits, i, width);
  }
  return grouped;
}

bool IsRadixTextWithinLimit(std::string_view text, int radix) {
  if (!isConvertibleRadix(radix) && radix != 10) return false;
  switch (fitByDigits(text, radix)) {
    case Fit::within:
      return true;
    case Fit::beyond:
      return false;
    case Fit::unknown:
      break;
  }
  return bitLength(DigitsToInt(text, 10)) <= kRadixMaxBits;
}

std::string IntToRadix(std::string_view decimalText, int radix) {
  if (decimalText.empty() || !isConvertibleRadix(radix)) return {};
  if (fitByDigits(decimalText, 10) == Fit::beyond) tooLong("IntToRadix");
  const BigUnsigned value = DigitsToInt(decimalText, 10);
  if (bitLength(value) > kRadixMaxBits) tooLong("IntToRadix");
  return IntToBase(value, radix, groupWidthOf(radix));
}

std::string RadixToInt(std::string_view digitText, int radix) {
  if (digitText.empty() || !isConvertibleRadix(radix)) return {};
  if (fitByDigits(digitText, radix) != Fit::within) tooLong("RadixToInt");
  return IntToBase(DigitsToInt(digitText, radix), 10, 1);
}

}  // namespace zelvora
