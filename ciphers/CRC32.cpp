// CRC-32 through the fastest kernel this CPU runs (ciphers/CRC32Kernels.cpp).

#include "ciphers/CRC32.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "ciphers/CRC32Kernels.h"
#include "codecs/Parallel.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

// Pre-conditioning: the register starts with all ones, so leading zero bytes change the sum.
constexpr std::uint32_t kInitialRegister = 0xFFFFFFFF;
// Post-conditioning: the register is complemented at the end.
constexpr std::uint32_t kFinalComplement = 0xFFFFFFFF;

// The register after a long text, a block at a time with progress between blocks.
[[gnu::noinline]] std::uint32_t registerInBlocks(std::uint32_t crc, std::string_view more) {
  const auto* data = reinterpret_cast<const unsigned char*>(more.data());
  ProgressMeter meter(more.size());
  meter.blocks(more.size(), 1, [&](std::size_t from, std::size_t to) {
    crc = crc32::Update(crc, data + from, to - from);
  });
  meter.finish();
  return crc;
}

// A checksum is its register complemented; the checksum 0 of no bytes is the initial register.
static_assert((0 ^ kFinalComplement) == kInitialRegister);
std::uint32_t continued(std::uint32_t checksum, std::string_view more) {
  const std::uint32_t crc = checksum ^ kFinalComplement;
  // A text of one block goes without a word of progress.
  if (more.size() <= kProgressBlock) {
    return crc32::Update(crc, reinterpret_cast<const unsigned char*>(more.data()), more.size()) ^
           kFinalComplement;
  }
  return registerInBlocks(crc, more) ^ kFinalComplement;
}

}  // namespace

std::uint32_t CRC32OfText(std::string_view text) {
  return continued(0, text);
}

std::uint32_t CRC32Continue(std::uint32_t checksum, std::string_view more) {
  return continued(checksum, more);
}

namespace {

// Polynomials in the register's reading: bit 31 the coefficient of x^0, bit 0 that of x^31.
constexpr std::uint32_t kOne = 0x80000000;

// a * b mod P: b times x once for each coefficient of a, from x^0 up.
constexpr std::uint32_t productModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t coefficient = kOne; coefficient != 0; coefficient >>= 1) {
    if ((a & coefficient) != 0) product ^= b;
    b = (b & 1) != 0 ? (b >> 1) ^ kCRC32Polynomial : b >> 1;
  }
  return product;
}

// kSquares[k]: x^(2^k) mod P.
constexpr std::array<std::uint32_t, 64> kSquares = [] {
  std::array<std::uint32_t, 64> squares{};
  squares[0] = kOne >> 1;
  for (std::size_t k = 1; k < squares.size(); ++k) {
    squares[k] = productModP(squares[k - 1], squares[k - 1]);
  }
  return squares;
}();
static_assert(kSquares[5] == productModP(kSquares[4], kSquares[4]) && kSquares[0] == 0x40000000);

// x^(8 bytes) mod P, from the squares of the bits of 8 bytes (of a length below 2^61).
constexpr std::uint32_t shiftOver(std::uint64_t bytes) {
  std::uint32_t power = kOne;
  for (std::size_t k = 3; bytes != 0 && k < kSquares.size(); ++k, bytes >>= 1) {
    if ((bytes & 1) != 0) power = productModP(power, kSquares[k]);
  }
  return power;
}

// A part sums at least this much, so that the wait for the pool is small beside it.
constexpr std::size_t kLeastPart = std::size_t{1} << 20;
// Parts begin on this boundary, so that no page is read by two threads.
constexpr std::size_t kPartAlignment = std::size_t{64} << 10;
constexpr std::size_t kMostParts = 256;

}  // namespace

std::uint32_t CRC32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
  return productModP(first, shiftOver(secondLength)) ^ second;
}

// The calling thread reports how much of the whole all the parts have summed, after each block
// of the parts it sums; once a report has thrown, the parts not yet begun end at once.
std::uint32_t CRC32ContinueAcrossCores(std::uint32_t checksum, std::string_view more) {
  if (more.size() < 2 * kLeastPart) return CRC32Continue(checksum, more);
  const std::size_t parts = std::min({ParallelWidth(), more.size() / kLeastPart, kMostParts});
  if (parts <= 1) return CRC32Continue(checksum, more);
  const auto* data = reinterpret_cast<const unsigned char*>(more.data());
  const auto boundary = [&](std::size_t k) {
    return k == parts ? more.size() : more.size() / parts * k / kPartAlignment * kPartAlignment;
  };
  std::array<std::uint32_t, kMostParts> sums{};
  std::atomic<std::size_t> summed{0};
  std::atomic<bool> stopped{false};
  const std::thread::id caller = std::this_thread::get_id();
  RunParallel(parts, [&](std::size_t k) {
    const bool reports = std::this_thread::get_id() == caller;
    std::uint32_t crc = (k == 0 ? checksum : 0) ^ kFinalComplement;
    for (std::size_t at = boundary(k), end = boundary(k + 1); at < end;) {
      if (stopped.load(std::memory_order_relaxed)) return;
      const std::size_t block = std::min(kProgressBlock, end - at);
      crc = crc32::Update(crc, data + at, block);
      at += block;
      const std::size_t now = summed.fetch_add(block, std::memory_order_relaxed) + block;
      try {
        if (reports) ReportProgress(now, more.size());
      } catch (...) {
        stopped = true;
        throw;
      }
    }
    sums[k] = crc ^ kFinalComplement;
  });
  std::uint32_t whole = sums[0];
  for (std::size_t k = 1; k < parts; ++k) {
    whole = CRC32Combine(whole, sums[k], boundary(k + 1) - boundary(k));
  }
  return whole;
}

std::string CRC32Line(std::uint32_t checksum) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string line = "CRC32 : ";
  const std::uint64_t value = checksum;
  for (int shift = 60; shift >= 0; shift -= 4) line.push_back(digits[(value >> shift) & 0x0F]);
  return line;
}

}  // namespace zelvora
