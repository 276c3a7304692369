// ASCII kernels: plain loops on any CPU, 16 bytes per step with SSE2.

#include "codecs/AsciiKernels.h"

#include <array>

#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <emmintrin.h>
#endif

namespace zelvora::ascii {
namespace {

// Also finishes the last bytes for runSse2. The result is n when no byte ends the run, and 0 for
// empty input.
std::size_t runPortable(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

std::size_t unitRunPortable(const char16_t* units, std::size_t n) {
  std::size_t i = 0;
  while (i < n && units[i] < 0x80) ++i;
  return i;
}

std::size_t lineRunPortable(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
  return i;
}

// The source bytes are unsigned, so each is zero-extended: 0xE9 would become 0x00E9, not 0xFFE9.
void widenPortable(char16_t* out, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = p[i];
}

// The cast keeps the low byte of a unit, which is the whole value only for the small units callers
// promise.
void narrowPortable(char* out, const char16_t* units, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(units[i]);
}

#ifdef ZELVORA_X86_KERNELS

// The sign bits of 16 bytes: a byte of 0x80 and above has its bit set.
std::size_t runSse2(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  // The bound lets a step start only where 16 whole bytes remain, so no load reads past n. The
  // loads are unaligned ones, so p may be any address.
  for (; i + 16 <= n; i += 16) {
    const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    // Bit k of the mask belongs to byte p[i + k], so the lowest set bit is the first byte outside
    // ASCII. With p[i + 5] = 0xC3 as the first one, the count of trailing zeros is 5. The test for
    // zero must come first, as __builtin_ctz is undefined for 0.
    if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(high));
  }
  return i + runPortable(p + i, n - i);
}

// 16 bytes per step, each compared with CR and with LF.
std::size_t lineRunSse2(const unsigned char* p, std::size_t n) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int breaks =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(in, cr), _mm_cmpeq_epi8(in, lf)));
    // For a step that starts with "ab\r\n" bits 2 and 3 are set, and the lowest gives a run of 2
    // more bytes.
    if (breaks != 0) return i + static_cast<std::size_t>(__builtin_ctz(breaks));
  }
  return i + lineRunPortable(p + i, n - i);
}

// Eight units per step; a unit is ASCII when its bits 0xFF80 are clear. The comparison gives two
// mask bits per unit.
std::size_t unitRunSse2(const char16_t* units, std::size_t n) {
  const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const int ascii =
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(in, notAscii), _mm_setzero_si128()));
    // The mask is inverted to find the first unit that failed, and halved because each unit owns
    // two bits. If only unit 3 fails, ascii is 0xFF3F, the inverse is 0x00C0, and 6 trailing zeros
    // give unit 3.
    if (ascii != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~ascii & 0xFFFF)) / 2;
  }
  return i + unitRunPortable(units + i, n - i);
}

void widenSse2(char16_t* out, const unsigned char* p, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Interleaving with zero puts a zero byte after each source byte, which on little-endian x86
    // is its high half: 0x41 becomes 0x0041. The low eight bytes fill the first eight units, the
    // high eight the next.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(in, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(in, zero));
  }
  widenPortable(out + i, p + i, n - i);
}

void narrowSse2(char* out, const char16_t* units, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
    // The pack saturates where narrowPortable truncates: a unit of 0x0141 would give 0xFF here and
    // 0x41 there. The two kernels agree only while callers keep to ASCII units. The units of a
    // come out before those of b.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
  narrowPortable(out + i, units + i, n - i);
}

#endif  // ZELVORA_X86_KERNELS

// One row holds all five operations of a kernel, so they are chosen together. Every row has to
// give the same results for input that meets the preconditions.
struct Implementation {
  kernels::Kernel kernel;
  std::size_t (*run)(const unsigned char* p, std::size_t n);
  std::size_t (*unitRun)(const char16_t* units, std::size_t n);
  std::size_t (*lineRun)(const unsigned char* p, std::size_t n);
  void (*widen)(char16_t* out, const unsigned char* p, std::size_t n);
  void (*narrow)(char* out, const char16_t* units, std::size_t n);
};

constexpr std::array kImplementations = {
    Implementation{kernels::Kernel::portable, runPortable, unitRunPortable, lineRunPortable,
                   widenPortable, narrowPortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{kernels::Kernel::sse2, runSse2, unitRunSse2, lineRunSse2, widenSse2, narrowSse2},
#endif
};

// Called once per public operation, so the choice of kernel is made outside the loops and not at
// each step.
const Implementation& active() {
  return kernels::ActiveOf<kernels::Family::ascii, kImplementations>();
}

}  // namespace

// The cast to unsigned matters for the comparison with 0x80: as signed char, a byte such as 0xC3
// would be negative and count as ASCII.
std::size_t AsciiRunLength(std::string_view text) {
  return active().run(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::size_t AsciiRunLength(std::u16string_view units) {
  return active().unitRun(units.data(), units.size());
}

std::size_t LineRunLength(std::string_view text) {
  return active().lineRun(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Nothing checks the room at out. Both kernels write exactly ascii.size() units, since the SSE2
// loop stores only whole steps that fit.
void Widen(char16_t* out, std::string_view ascii) {
  active().widen(out, reinterpret_cast<const unsigned char*>(ascii.data()), ascii.size());
}

void Narrow(char* out, std::u16string_view ascii) {
  active().narrow(out, ascii.data(), ascii.size());
}

// The old length is kept before the resize, and out.data() is read after it because growing may
// move the buffer. The text already in out stays in front of the new units.
void AppendWidened(std::u16string& out, std::string_view ascii) {
  const std::size_t start = out.size();
  out.resize(start + ascii.size());
  active().widen(out.data() + start, reinterpret_cast<const unsigned char*>(ascii.data()),
                 ascii.size());
}

// As the string may be reallocated by the resize, ascii must not point into the storage of out.
void AppendNarrowed(std::string& out, std::u16string_view ascii) {
  const std::size_t start = out.size();
  out.resize(start + ascii.size());
  active().narrow(out.data() + start, ascii.data(), ascii.size());
}

}  // namespace zelvora::ascii
