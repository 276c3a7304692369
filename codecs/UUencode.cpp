// UUencode: one line of a length character and groups of four six-bit characters.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

constexpr std::size_t kMaxLineBytes = 45;
constexpr char kGraveAccent = '`';  // the character of the value 0, and the empty line

// A six-bit value v as v + 32, with the grave accent for 0 (never the space).
constexpr char uuCharacter(unsigned value) {
  return value == 0 ? kGraveAccent : static_cast<char>(value + 32);
}

// Any byte b as (b - 32) mod 64.
unsigned uuValue(unsigned char byte) {
  return (byte - 32u) & 0x3F;
}

// kPairs[v]: the two characters of the twelve bits v, the first in the low byte (the lower
// address).
constexpr std::array<std::uint16_t, 4096> kPairs = [] {
  std::array<std::uint16_t, 4096> pairs{};
  for (unsigned v = 0; v < 4096; ++v) {
    pairs[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(uuCharacter(v >> 6)) |
                                          static_cast<unsigned char>(uuCharacter(v & 63)) << 8);
  }
  return pairs;
}();

}  // namespace

std::string UUEncode(std::string_view text) {
  if (text.size() > kMaxLineBytes) throw Error("UUEncode: String too long");
  if (text.empty()) return std::string(1, kGraveAccent);
  return static_cast<char>(text.size() + 32) + UUEncodeGroups(text);
}

// Three bytes b1 b2 b3 as four six-bit values:
//   b1: aaaaaabb  b2: bbbbcccc  b3: ccdddddd
// Whole groups take two characters per twelve bits from kPairs.
std::string UUEncodeGroups(std::string_view text) {
  const std::size_t groups = (text.size() + 2) / 3;
  std::string result(4 * groups, kGraveAccent);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  char* const out = result.data();
  const std::size_t whole = text.size() / 3;
  ProgressMeter meter(text.size());
  meter.blocks(3 * whole, 3, [&](std::size_t from, std::size_t to) {
    for (std::size_t g = from / 3; g < to / 3; ++g) {
      const std::uint32_t v =
          std::uint32_t{p[3 * g]} << 16 | std::uint32_t{p[3 * g + 1]} << 8 | p[3 * g + 2];
      const std::uint32_t four = kPairs[v >> 12] | std::uint32_t{kPairs[v & 0xFFF]} << 16;
      std::memcpy(out + 4 * g, &four, 4);
    }
  });
  if (whole < groups) {
    // A short final group is completed with zero bytes.
    auto byte = [&](std::size_t i) -> unsigned { return i < text.size() ? p[i] : 0u; };
    const std::size_t g = whole;
    const unsigned b1 = byte(3 * g), b2 = byte(3 * g + 1), b3 = byte(3 * g + 2);
    result[4 * g] = uuCharacter(b1 >> 2);
    result[4 * g + 1] = uuCharacter((b1 & 3) << 4 | b2 >> 4);
    result[4 * g + 2] = uuCharacter((b2 & 0x0F) << 2 | b3 >> 6);
    result[4 * g + 3] = uuCharacter(b3 & 0x3F);
  }
  meter.finish();
  return result;
}

std::string UUDecode(std::string_view text) {
  const auto first = text.empty() ? 0u : static_cast<unsigned char>(text.front());
  if (first < 0x21 || first > 0x61) throw Error("UUDecode: Incorrect string format");
  std::string bytes = UUDecodeGroups(text.substr(1));
  if (first != static_cast<unsigned char>(kGraveAccent)) {
    bytes.resize(std::min<std::size_t>(bytes.size(), first - 32));
  }
  return bytes;
}

// Whole groups of four characters first, then a final run of two or three.
std::string UUDecodeGroups(std::string_view text) {
  const std::size_t groups = (text.size() + 2) / 4;
  std::string result(3 * groups, '\0');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  char* const out = result.data();
  const std::size_t whole = text.size() / 4;
  auto put = [out](std::size_t g, unsigned w, unsigned x, unsigned y, unsigned z) {
    out[3 * g] = static_cast<char>((w << 2 | x >> 4) & 0xFF);
    out[3 * g + 1] = static_cast<char>((x << 4 | y >> 2) & 0xFF);
    out[3 * g + 2] = static_cast<char>((y << 6 | z) & 0xFF);
  };
  ProgressMeter meter(text.size());
  meter.blocks(4 * whole, 4, [&](std::size_t from, std::size_t to) {
    for (std::size_t g = from / 4; g < to / 4; ++g) {
      put(g, uuValue(p[4 * g]), uuValue(p[4 * g + 1]), uuValue(p[4 * g + 2]),
          uuValue(p[4 * g + 3]));
    }
  });
  if (whole < groups) {
    // Positions that a short final group lacks read as 0.
    auto value = [&](std::size_t i) { return i < text.size() ? uuValue(p[i]) : 0u; };
    const std::size_t g = whole;
    put(g, value(4 * g), value(4 * g + 1), value(4 * g + 2), value(4 * g + 3));
  }
  meter.finish();
  return result;
}

}  // namespace zelvora
