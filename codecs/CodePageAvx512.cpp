// The code-page kernels with AVX-512: a block of 64 bytes (or 32 units) at a time. The masks of
// a block say where its steps or characters begin; their table indices are packed together
// (VBMI2's compression) and looked up one by one, which is faster than a gather; a block of ASCII
// alone is copied whole. What is left at the end of the text goes one step at a time.

#include <array>
#include <cstring>

#include "codecs/CodePageSteps.h"
#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <immintrin.h>

#define ZELVORA_AVX512_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt")))

namespace zelvora::codepage::avx512 {
namespace {

constexpr std::uint64_t kEvenBits = 0x5555555555555555;

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The halves of a register (in the masked forms: the plain ones trip a false warning of GCC 12).
ZELVORA_AVX512_TARGET __m256i lowHalf(__m512i x) {
  return _mm512_maskz_extracti64x4_epi64(0xF, x, 0);
}
ZELVORA_AVX512_TARGET __m256i highHalf(__m512i x) {
  return _mm512_maskz_extracti64x4_epi64(0xF, x, 1);
}

// The leads of the pairs in a block that begins at a step, from the bytes that take the byte
// after them (bit j: a step that began at byte j would be a pair): a run of such bytes is lead,
// trail, lead, trail ... from its first, so the leads are the bits at an even distance from the
// start of their run. Adding a run's lowest bit to it clears the run: so the runs that start at
// an odd bit are found at once, and in them the odd bits are leads.
std::uint64_t pairLeads(std::uint64_t takes) {
  const std::uint64_t runStarts = takes & ~(takes << 1);
  const std::uint64_t oddRuns = ((takes + (runStarts & ~kEvenBits)) ^ takes) & takes;
  return (takes & ~oddRuns & kEvenBits) | (oddRuns & ~kEvenBits);
}

// The step indices of 32 bytes with the byte after each (codecs/CodePageSteps.h): 16 bits each,
// (byte - 0x80) << 8 | next for a byte of 0x80 and above, kAsciiSteps + byte below.
ZELVORA_AVX512_TARGET __m512i stepIndices(__m256i bytes, __m256i next) {
  const __m512i b = _mm512_cvtepu8_epi16(bytes);
  const __m512i following = _mm512_cvtepu8_epi16(next);
  const __mmask32 high = _mm512_cmpge_epu16_mask(b, _mm512_set1_epi16(0x80));
  const __m512i pair = _mm512_xor_si512(_mm512_or_si512(_mm512_slli_epi16(b, 8), following),
                                        _mm512_set1_epi16(static_cast<short>(0x8000)));
  const __m512i ascii = _mm512_add_epi16(b, _mm512_set1_epi16(static_cast<short>(kAsciiSteps)));
  return _mm512_mask_blend_epi16(high, ascii, pair);
}

// The 16-bit lanes of the two halves of a block whose bits are set in `keep`, packed at out
// (which has room for 64); returns how many.
ZELVORA_AVX512_TARGET std::size_t packLanes(__m512i low, __m512i high, std::uint64_t keep,
                                            std::uint16_t* out) {
  const auto lowKeep = static_cast<__mmask32>(keep);
  const auto highKeep = static_cast<__mmask32>(keep >> 32);
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi16(lowKeep, low));
  const auto lowCount = static_cast<std::size_t>(_mm_popcnt_u32(lowKeep));
  _mm512_storeu_si512(out + lowCount, _mm512_maskz_compress_epi16(highKeep, high));
  return lowCount + static_cast<std::size_t>(_mm_popcnt_u32(highKeep));
}

// The writers of a block's steps, from the bytes of the block, the bytes whose steps were looked
// up (`looked`, the entries at `entries` in order) and the bytes that begin a step (`starts`). A
// step of an ASCII byte is the byte itself; the others are the entries.
struct Utf16Writer {
  using Entry = std::uint16_t;
  static constexpr const std::array<std::uint32_t, kStepCount>& kTable = kSteps;
  char16_t* to;

  ZELVORA_AVX512_TARGET void ascii(__m512i block) {
    _mm512_storeu_si512(to, _mm512_cvtepu8_epi16(lowHalf(block)));
    _mm512_storeu_si512(to + 32, _mm512_cvtepu8_epi16(highHalf(block)));
    to += 64;
  }
  ZELVORA_AVX512_TARGET void steps(__m512i block, std::uint64_t looked, std::uint64_t starts,
                                   const Entry* entries) {
    const auto lowLooked = static_cast<__mmask32>(looked);
    __m512i low = _mm512_cvtepu8_epi16(lowHalf(block));
    __m512i high = _mm512_cvtepu8_epi16(highHalf(block));
    low = _mm512_mask_expand_epi16(low, lowLooked, _mm512_loadu_si512(entries));
    high = _mm512_mask_expand_epi16(high, static_cast<__mmask32>(looked >> 32),
                                    _mm512_loadu_si512(entries + _mm_popcnt_u32(lowLooked)));
    const auto lowStarts = static_cast<__mmask32>(starts);
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi16(lowStarts, low));
    to += _mm_popcnt_u32(lowStarts);
    const auto highStarts = static_cast<__mmask32>(starts >> 32);
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi16(highStarts, high));
    to += _mm_popcnt_u32(highStarts);
  }
  Converted rest(std::string_view text, std::size_t from, std::size_t limit) {
    return portable::StepsToUtf16(text, from, limit, to);
  }
};

// A group of 16 bytes whose steps are all ASCII bytes is copied; any other is widened to 32-bit
// lanes, the looked-up entries put in theirs, and the bytes of each lane's step kept: none for
// the second byte of a pair, one for an ASCII byte, the entry's count for the others.
struct Utf8Writer {
  using Entry = std::uint32_t;
  static constexpr const std::array<std::uint32_t, kStepCount>& kTable = kStepsUtf8;
  char* to;

  ZELVORA_AVX512_TARGET void ascii(__m512i block) {
    _mm512_storeu_si512(to, block);
    to += 64;
  }
  ZELVORA_AVX512_TARGET void steps(__m512i block, std::uint64_t looked, std::uint64_t starts,
                                   const Entry* entries) {
    alignas(64) unsigned char bytes[64];
    _mm512_store_si512(bytes, block);
    const __m512i byteInLane = _mm512_set1_epi32(0x03020100);
    const __m512i countToBytes = _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0);
    for (int group = 0; group < 4; ++group) {
      const auto groupLooked = static_cast<__mmask16>(looked >> (16 * group));
      const auto groupStarts = static_cast<__mmask16>(starts >> (16 * group));
      const __m128i groupBytes = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes) + group);
      if (groupLooked == 0 && groupStarts == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), groupBytes);
        to += 16;
        continue;
      }
      __m512i lanes = _mm512_maskz_cvtepu8_epi32(0xFFFF, groupBytes);
      lanes = _mm512_mask_expand_epi32(lanes, groupLooked, _mm512_loadu_si512(entries));
      entries += _mm_popcnt_u32(groupLooked);
      // An entry's count is in its bits 24-25; an ASCII byte's lane has none, and takes 1.
      const __m512i counts = _mm512_maskz_max_epu32(
          groupStarts, _mm512_set1_epi32(1),
          _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, lanes, 24), _mm512_set1_epi32(3)));
      // Each lane's count in each of its bytes, against the byte's place in the lane.
      const __m512i countInEachByte = _mm512_shuffle_epi8(counts, countToBytes);
      const std::uint64_t keep = _mm512_cmplt_epu8_mask(byteInLane, countInEachByte);
      _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(keep, lanes));
      to += _mm_popcnt_u64(keep);
    }
  }
  Converted rest(std::string_view text, std::size_t from, std::size_t limit) {
    return portable::StepsToUtf8(text, from, limit, to);
  }
};

// A block is first read as Korean text reads: every byte of 0x80 and above that begins a step
// takes the byte after it. Where one of them does not (its entry is a stray's), the block is read
// again from what each byte takes.
template <typename Writer>
ZELVORA_AVX512_TARGET Converted readSteps(std::string_view text, std::size_t from,
                                          std::size_t limit, Writer& out) {
  const unsigned char* p = bytesOf(text);
  const std::size_t n = text.size();
  alignas(64) std::uint16_t indices[64];  // the step of each byte of the block
  alignas(64) std::uint16_t looked[64];   // those of the bytes of 0x80 and above that begin one
  alignas(64) typename Writer::Entry entries[64 + 16];
  std::uint32_t seen = 0;
  auto* const start = out.to;
  const auto lookUp = [&](std::size_t count) {
    std::uint32_t all = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t entry = Writer::kTable[looked[k]];
      entries[k] = static_cast<typename Writer::Entry>(entry);
      all |= entry;
    }
    return all;
  };
  std::size_t i = from;
  while (i < limit && n - i >= 65) {
    const __m512i block = _mm512_loadu_si512(p + i);
    const std::uint64_t high = _mm512_movepi8_mask(block);
    if (high == 0) {
      out.ascii(block);
      i += 64;
      continue;
    }
    const __m512i next = _mm512_loadu_si512(p + i + 1);
    const __m512i low = stepIndices(lowHalf(block), lowHalf(next));
    const __m512i up = stepIndices(highHalf(block), highHalf(next));
    std::uint64_t leads = pairLeads(high);
    std::uint64_t starts = ~(leads << 1);
    std::uint32_t found = lookUp(packLanes(low, up, leads, looked));
    if ((found & kStray) != 0) {
      _mm512_store_si512(indices, low);
      _mm512_store_si512(indices + 32, up);
      std::uint64_t takes = 0;
      for (std::uint64_t m = high; m != 0; m &= m - 1) {
        const auto j = static_cast<unsigned>(_tzcnt_u64(m));
        takes |= std::uint64_t{(kSteps[indices[j]] & kTakesPair) != 0} << j;
      }
      leads = pairLeads(takes);
      starts = ~(leads << 1);
      found = lookUp(packLanes(low, up, high & starts, looked));
    }
    seen |= found;
    out.steps(block, high & starts, starts, entries);
    i += 64 + (leads >> 63);
  }
  const Converted rest = out.rest(text, i, limit);
  return {rest.next, static_cast<std::size_t>(out.to - start) + rest.written,
          rest.strays || (seen & kStray) != 0};
}

// The bytes of `count` entries of kUnitBytes looked up from the indices, at out (which has room
// for 64 bytes past what is written); returns how many. The entries are gathered into 16-bit
// lanes, of which the low byte always stays and the high one when it is not 0.
ZELVORA_AVX512_TARGET std::size_t putUnitBytes(const std::uint16_t* indices, std::size_t count,
                                               char* out) {
  alignas(64) std::uint16_t bytes[64];
  for (std::size_t k = 0; k < count; ++k) bytes[k] = kUnitBytes[indices[k]];
  std::size_t written = 0;
  for (std::size_t k = 0; k < count; k += 32) {
    const std::size_t lanes = count - k < 32 ? count - k : 32;
    const __m512i entries = _mm512_load_si512(bytes + k);
    const std::uint64_t inLanes = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(2 * lanes));
    const std::uint64_t keep =
        (kEvenBits | (_mm512_test_epi8_mask(entries, entries) & ~kEvenBits)) & inLanes;
    _mm512_storeu_si512(out + written, _mm512_maskz_compress_epi8(keep, entries));
    written += static_cast<std::size_t>(_mm_popcnt_u64(keep));
  }
  return written;
}

}  // namespace

Converted StepsToUtf16(std::string_view text, std::size_t from, std::size_t limit, char16_t* out) {
  Utf16Writer writer{out};
  return readSteps(text, from, limit, writer);
}

Converted StepsToUtf8(std::string_view text, std::size_t from, std::size_t limit, char* out) {
  Utf8Writer writer{out};
  return readSteps(text, from, limit, writer);
}

// A block with a surrogate goes one unit at a time, which pairs the halves.
ZELVORA_AVX512_TARGET Converted UnitsToCodePage(std::u16string_view units, std::size_t from,
                                                std::size_t limit, char* out) {
  const char16_t* p = units.data();
  const std::size_t n = units.size();
  std::size_t k = 0;
  std::size_t i = from;
  while (i < limit && n - i >= 32) {
    const __m512i block = _mm512_loadu_si512(p + i);
    if (_mm512_test_epi16_mask(block, _mm512_set1_epi16(static_cast<short>(0xFF80))) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                          _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, block));
      k += 32;
      i += 32;
      continue;
    }
    const __m512i surrogate = _mm512_set1_epi16(static_cast<short>(0xD800));
    const __m512i halves = _mm512_and_si512(block, _mm512_set1_epi16(static_cast<short>(0xF800)));
    if (_mm512_cmpeq_epi16_mask(halves, surrogate) != 0) {
      const Converted some = portable::UnitsToCodePage(units, i, i + 32, out + k);
      k += some.written;
      i = some.next;
      continue;
    }
    k += putUnitBytes(reinterpret_cast<const std::uint16_t*>(p + i), 32, out + k);
    i += 32;
  }
  const Converted rest = portable::UnitsToCodePage(units, i, limit, out + k);
  return {rest.next, k + rest.written, false};
}

namespace {

// The bytes of 64 lanes x - low <= high - low.
ZELVORA_AVX512_TARGET std::uint64_t within(__m512i x, unsigned char low, unsigned char high) {
  return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(low))),
                                _mm512_set1_epi8(static_cast<char>(high - low)));
}

ZELVORA_AVX512_TARGET std::uint64_t equal(__m512i x, unsigned char value) {
  return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(value)));
}

// Where UTF-8 characters of two, three or four bytes begin in a block (bit j: at byte j), read
// from the block and the block one, two and three bytes on.
struct Characters {
  std::uint64_t two, three, four;
};

ZELVORA_AVX512_TARGET Characters charactersOf(__m512i b0, __m512i b1, __m512i b2, __m512i b3) {
  const std::uint64_t c1 = within(b1, 0x80, 0xBF);
  const std::uint64_t c2 = within(b2, 0x80, 0xBF);
  const std::uint64_t c3 = within(b3, 0x80, 0xBF);
  const std::uint64_t overlongOrSurrogate =
      (equal(b0, 0xE0) & within(b1, 0x80, 0x9F)) | (equal(b0, 0xED) & within(b1, 0xA0, 0xBF));
  const std::uint64_t overlongOrBeyond =
      (equal(b0, 0xF0) & within(b1, 0x80, 0x8F)) | (equal(b0, 0xF4) & within(b1, 0x90, 0xBF));
  return {within(b0, 0xC2, 0xDF) & c1, within(b0, 0xE0, 0xEF) & c1 & c2 & ~overlongOrSurrogate,
          within(b0, 0xF0, 0xF4) & c1 & c2 & c3 & ~overlongOrBeyond};
}

// The bytes of one half of a block in 16-bit lanes, and the mask bits of that half.
template <int half>
ZELVORA_AVX512_TARGET __m512i lanesOf(__m512i x) {
  return _mm512_cvtepu8_epi16(half == 0 ? lowHalf(x) : highHalf(x));
}
template <int half>
__mmask32 bitsOf(std::uint64_t mask) {
  return static_cast<__mmask32>(mask >> (32 * half));
}

// The code points of the characters of two and three bytes that begin in a half of a block (the
// lanes of other bytes hold what the bytes make of them).
template <int half>
ZELVORA_AVX512_TARGET __m512i codePoints(__m512i b0, __m512i b1, __m512i b2, const Characters& c) {
  const __m512i first = lanesOf<half>(b0);
  const __m512i second = _mm512_and_si512(lanesOf<half>(b1), _mm512_set1_epi16(0x3F));
  const __m512i third = _mm512_and_si512(lanesOf<half>(b2), _mm512_set1_epi16(0x3F));
  const __m512i two = _mm512_or_si512(
      _mm512_slli_epi16(_mm512_and_si512(first, _mm512_set1_epi16(0x1F)), 6), second);
  const __m512i three = _mm512_or_si512(
      _mm512_or_si512(_mm512_slli_epi16(first, 12), _mm512_slli_epi16(second, 6)), third);
  return _mm512_mask_blend_epi16(bitsOf<half>(c.three), two, three);
}

// The bytes of the positions of a half that need no table: an ASCII byte itself, a character
// beyond the basic plane and a byte that begins no character their entries.
template <int half>
ZELVORA_AVX512_TARGET __m512i fixedBytes(__m512i b0, const Characters& c, std::uint64_t nonAscii) {
  const std::uint64_t none = nonAscii & ~(c.two | c.three | c.four);
  __m512i bytes = lanesOf<half>(b0);
  bytes =
      _mm512_mask_mov_epi16(bytes, bitsOf<half>(c.four),
                            _mm512_set1_epi16(static_cast<short>(kUnitBytes[kBeyondBasicPlane])));
  return _mm512_mask_mov_epi16(bytes, bitsOf<half>(none),
                               _mm512_set1_epi16(static_cast<short>(kUnitBytes[kReplacement])));
}

// The bytes of the 16-bit entries of the lanes of `written` at out: the low byte, and the high
// one when it is not 0. Returns how many.
ZELVORA_AVX512_TARGET std::size_t putEntries(__m512i entries, __mmask32 written, char* out) {
  const std::uint64_t lows = _pdep_u64(written, kEvenBits);
  const std::uint64_t keep = lows | (_mm512_test_epi8_mask(entries, entries) & (lows << 1));
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, entries));
  return static_cast<std::size_t>(_mm_popcnt_u64(keep));
}

}  // namespace

// The bytes a character takes after its first are taken, and the block after it begins after
// them. Only the characters of two and three bytes are looked up.
ZELVORA_AVX512_TARGET Converted Utf8TextToCodePage(std::string_view bytes, std::size_t from,
                                                   std::size_t limit, char* out) {
  const unsigned char* p = bytesOf(bytes);
  const std::size_t n = bytes.size();
  alignas(64) std::uint16_t indices[64];
  alignas(64) std::uint16_t entries[64 + 32];
  std::size_t k = 0;
  std::size_t i = from;
  while (i < limit && n - i >= 67) {
    const __m512i b0 = _mm512_loadu_si512(p + i);
    const std::uint64_t nonAscii = _mm512_movepi8_mask(b0);
    if (nonAscii == 0) {
      _mm512_storeu_si512(out + k, b0);
      k += 64;
      i += 64;
      continue;
    }
    const __m512i b1 = _mm512_loadu_si512(p + i + 1);
    const __m512i b2 = _mm512_loadu_si512(p + i + 2);
    const Characters c = charactersOf(b0, b1, b2, _mm512_loadu_si512(p + i + 3));
    const std::uint64_t twoOrMore = c.two | c.three | c.four;
    const std::uint64_t threeOrMore = c.three | c.four;
    const std::uint64_t written = ~(twoOrMore << 1 | threeOrMore << 2 | c.four << 3);
    const std::uint64_t takenPast = twoOrMore >> 63 | threeOrMore >> 62 | c.four >> 61;
    const std::uint64_t looked = c.two | c.three;
    const std::size_t count =
        packLanes(codePoints<0>(b0, b1, b2, c), codePoints<1>(b0, b1, b2, c), looked, indices);
    for (std::size_t j = 0; j < count; ++j) entries[j] = kUnitBytes[indices[j]];
    const auto lowLooked = static_cast<__mmask32>(looked);
    const __m512i low = _mm512_mask_expand_epi16(fixedBytes<0>(b0, c, nonAscii), lowLooked,
                                                 _mm512_loadu_si512(entries));
    const __m512i high =
        _mm512_mask_expand_epi16(fixedBytes<1>(b0, c, nonAscii), bitsOf<1>(looked),
                                 _mm512_loadu_si512(entries + _mm_popcnt_u32(lowLooked)));
    k += putEntries(low, bitsOf<0>(written), out + k);
    k += putEntries(high, bitsOf<1>(written), out + k);
    i += 64 + static_cast<std::size_t>(_mm_popcnt_u64(takenPast));
  }
  const Converted rest = portable::Utf8TextToCodePage(bytes, i, limit, out + k);
  return {rest.next, k + rest.written, false};
}

}  // namespace zelvora::codepage::avx512

#endif  // ZELVORA_X86_KERNELS
