// Check kernels: every byte looked up in a set, and spaces dropped; plain loops on any CPU, 32
// bytes per step with AVX2.

#include "codecs/CheckKernels.h"

#include <cstring>

#include "codecs/BytePacking.h"
#include "codecs/KernelParts.h"
#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <immintrin.h>
#endif

namespace zelvora::checks {
namespace {

// Bytes per step of the check loops, between which a refused byte ends the check.
constexpr std::size_t kCheckBlock = 256;
// The removal's buffer: bytes in per append.
constexpr std::size_t kChunk = 4096;

bool allInPortable(const ByteSet& set, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; i += kCheckBlock) {
    const std::size_t end = std::min(n, i + kCheckBlock);
    bool all = true;
    for (std::size_t k = i; k < end; ++k) all &= set.contains(p[k]);
    if (!all) return false;
  }
  return true;
}

std::size_t withoutSpacesPortable(char* out, const char* in, std::size_t n) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[k] = in[i];
    k += in[i] != ' ';
  }
  return k;
}

#ifdef ZELVORA_X86_KERNELS

#define ZELVORA_AVX2 __attribute__((target("avx2")))

// A byte b belongs when the set's row of its low four bits has the bit of its high four bits:
// rows[b & 15] & (1 << (b >> 4)), both taken by byte shuffles from 16-byte tables (a high part
// of 8 and above, a byte of 0x80 and above, finds no bit).
ZELVORA_AVX2 __m256i outside(__m256i in, __m256i rows) {
  const __m256i highBit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                           2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i row = _mm256_shuffle_epi8(rows, _mm256_and_si256(in, nibble));
  const __m256i bit =
      _mm256_shuffle_epi8(highBit, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble));
  return _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256());
}

ZELVORA_AVX2 __m256i load256(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ZELVORA_AVX2 bool allInAvx2(const ByteSet& set, const unsigned char* p, std::size_t n) {
  const __m256i rows = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(set.rows.data())));
  std::size_t i = 0;
  for (; i + kCheckBlock <= n; i += kCheckBlock) {
    __m256i any = _mm256_setzero_si256();
    for (std::size_t k = i; k < i + kCheckBlock; k += 64) {
      any = _mm256_or_si256(
          any, _mm256_or_si256(outside(load256(p + k), rows), outside(load256(p + k + 32), rows)));
    }
    if (!_mm256_testz_si256(any, any)) return false;
  }
  for (; i + 32 <= n; i += 32) {
    const __m256i any = outside(load256(p + i), rows);
    if (!_mm256_testz_si256(any, any)) return false;
  }
  return allInPortable(set, p + i, n - i);
}

// 32 bytes per step; a step without a space is copied whole, any other is packed an 8-byte
// group at a time by the shuffle of its kept bytes.
ZELVORA_AVX2 std::size_t withoutSpacesAvx2(char* out, const char* in, std::size_t n) {
  const __m256i space = _mm256_set1_epi8(' ');
  char* const start = out;
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const auto spaces =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, space)));
    if (spaces == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      out += 32;
      continue;
    }
    for (unsigned g = 0; g < 4; ++g) {
      const unsigned keep = ~spaces >> (8 * g) & 0xFF;
      const __m128i group = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i + 8 * g));
      const __m128i order =
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackIndexes[keep].data()));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(group, order));
      out += kKeptCounts[keep];
    }
  }
  out += withoutSpacesPortable(out, in + i, n - i);
  return static_cast<std::size_t>(out - start);
}

#endif  // ZELVORA_X86_KERNELS

struct Implementation {
  kernels::Kernel kernel;
  bool (*allIn)(const ByteSet& set, const unsigned char* p, std::size_t n);
  // Writes the bytes other than spaces to out, which has room for n; returns how many.
  std::size_t (*withoutSpaces)(char* out, const char* in, std::size_t n);
};

constexpr std::array kImplementations = {
    Implementation{kernels::Kernel::portable, allInPortable, withoutSpacesPortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{kernels::Kernel::avx2, allInAvx2, withoutSpacesAvx2},
#endif
};

const Implementation& active() {
  return kernels::ActiveOf<kernels::Family::checks, kImplementations>();
}

}  // namespace

bool AllIn(const ByteSet& set, std::string_view text) {
  return active().allIn(set, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void AppendWithoutSpaces(std::string& out, std::string_view text) {
  if (text.empty()) return;
  // The run before the first space is appended as it stands.
  const void* space = std::memchr(text.data(), ' ', text.size());
  const std::size_t clean =
      space == nullptr ? text.size()
                       : static_cast<std::size_t>(static_cast<const char*>(space) - text.data());
  out.append(text.data(), clean);
  const auto withoutSpaces = active().withoutSpaces;
  AppendByChunks<kChunk, kChunk>(out, text.data() + clean, text.size() - clean,
                                 [&](char* buffer, const char* p, std::size_t n, std::size_t) {
                                   return withoutSpaces(buffer, p, n);
                                 });
}

std::string_view WithoutSpaces(std::string_view text, std::string& storage) {
  if (text.empty() || std::memchr(text.data(), ' ', text.size()) == nullptr) return text;
  storage.clear();
  storage.reserve(text.size() - 1);
  AppendWithoutSpaces(storage, text);
  return storage;
}

}  // namespace zelvora::checks
