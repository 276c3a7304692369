// The RC4 key schedule and generator: published vectors and OpenSSL as an independent peer.

#include "ciphers/RC4.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level RC4 calls, present but deprecated in 3.x
#include <openssl/rc4.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codecs/Error.h"

namespace zelvora {
namespace {

using Bytes = std::vector<unsigned char>;

// Each call schedules the key into a state of its own, so the key stream starts at its first byte
// and results don't depend on earlier calls. RC4 XORs that stream with the input, hence the same
// function enciphers and deciphers. The output is as long as the input, and an Error from RC4Init
// for a bad key length passes through to the caller.
Bytes crypt(std::string_view key, const Bytes& input) {
  RC4State state;
  RC4Init(state, key);
  Bytes output(input.size());
  RC4Crypt(state, input.data(), output.data(), input.size());
  return output;
}

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// RFC 6229: key stream bytes (the encipherment of zeros) at offsets 0, 240 and 4080, 32 bytes
// from each offset.
TEST(RC4, Rfc6229KeyStream) {
  struct Case {
    const char* name;
    Bytes key;
    // Number of key stream bytes to skip before the 32 that are compared.
    std::size_t offset;
    Bytes stream;
  };
  const Bytes key40 = {0x01, 0x02, 0x03, 0x04, 0x05};
  const Bytes key64 = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  const Bytes key128 = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                        0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10};
  const Case cases[] = {
      {"40-bit key, offset 0", key40, 0, {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27,
                                          0xcc, 0xc3, 0x52, 0x4a, 0x0a, 0x11, 0x18, 0xa8,
                                          0x69, 0x82, 0x94, 0x4f, 0x18, 0xfc, 0x82, 0xd5,
                                          0x89, 0xc4, 0x03, 0xa4, 0x7a, 0x0d, 0x09, 0x19}},
      {"40-bit key, offset 240", key40, 240, {0x28, 0xcb, 0x11, 0x32, 0xc9, 0x6c, 0xe2, 0x86,
                                              0x42, 0x1d, 0xca, 0xad, 0xb8, 0xb6, 0x9e, 0xae,
                                              0x1c, 0xfc, 0xf6, 0x2b, 0x03, 0xed, 0xdb, 0x64,
                                              0x1d, 0x77, 0xdf, 0xcf, 0x7f, 0x8d, 0x8c, 0x93}},
      {"40-bit key, offset 4080", key40, 4080, {0x06, 0x83, 0x26, 0xa2, 0x11, 0x84, 0x16, 0xd2,
                                                0x1f, 0x9d, 0x04, 0xb2, 0xcd, 0x1c, 0xa0, 0x50,
                                                0xff, 0x25, 0xb5, 0x89, 0x95, 0x99, 0x67, 0x07,
                                                0xe5, 0x1f, 0xbd, 0xf0, 0x8b, 0x34, 0xd8, 0x75}},
      {"64-bit key, offset 0", key64, 0, {0x97, 0xab, 0x8a, 0x1b, 0xf0, 0xaf, 0xb9, 0x61,
                                          0x32, 0xf2, 0xf6, 0x72, 0x58, 0xda, 0x15, 0xa8,
                                          0x82, 0x63, 0xef, 0xdb, 0x45, 0xc4, 0xa1, 0x86,
                                          0x84, 0xef, 0x87, 0xe6, 0xb1, 0x9e, 0x5b, 0x09}},
      {"128-bit key, offset 0", key128, 0, {0x9a, 0xc7, 0xcc, 0x9a, 0x60, 0x9d, 0x1e, 0xf7,
                                            0xb2, 0x93, 0x28, 0x99, 0xcd, 0xe4, 0x1b, 0x97,
                                            0x52, 0x48, 0xc4, 0x95, 0x90, 0x14, 0x12, 0x6a,
                                            0x6e, 0x8a, 0x84, 0xf1, 0x1d, 0x1a, 0x9e, 0x1c}},
      {"128-bit key, offset 4080", key128, 4080, {0xff, 0x38, 0x26, 0x5c, 0x16, 0x42, 0xc1, 0xab,
                                                  0xe8, 0xd3, 0xc2, 0xfe, 0x5e, 0x57, 0x2b, 0xf8,
                                                  0xa3, 0x6a, 0x4c, 0x30, 0x1a, 0xe8, 0xac, 0x13,
                                                  0x61, 0x0c, 0xcb, 0xc1, 0x22, 0x56, 0xca, 0xcc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key(c.key.begin(), c.key.end());
    // XOR with zeros leaves the bare key stream. For offset 4080 the input is 4080 + 32 = 4112
    // zeros, and the first 4080 bytes of the result are dropped, since the generator can't jump
    // ahead.
    const Bytes stream = crypt(key, Bytes(c.offset + c.stream.size(), 0));
    EXPECT_EQ(Bytes(stream.begin() + c.offset, stream.end()), c.stream);
  }
}

// Widely published plain-text examples of the cipher.
TEST(RC4, TextExamples) {
  struct Case {
    const char* key;
    const char* plain;
    Bytes cipher;
  };
  const Case cases[] = {
      {"Key", "Plaintext", {0xbb, 0xf3, 0x16, 0xe8, 0xd9, 0x40, 0xaf, 0x0a, 0xd3}},
      {"Wiki", "pedia", {0x10, 0x21, 0xbf, 0x04, 0x20}},
      {"Secret",
       "Attack at dawn",
       {0x45, 0xa0, 0x1f, 0x64, 0x5f, 0xc3, 0x5b, 0x38, 0x35, 0x52, 0x54, 0x4b, 0x9b, 0xf5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(crypt(c.key, bytesOf(c.plain)), c.cipher);
    // The reverse direction uses the same call: for "Key" the first stream byte is 0xeb, which
    // turns 'P' (0x50) into 0xbb and 0xbb back into 0x50.
    EXPECT_EQ(crypt(c.key, c.cipher), bytesOf(c.plain));
  }
}

TEST(RC4, RefusesAKeyOfNoBytesOrMoreThan256BeforeTouchingTheState) {
  // The lengths just outside the range at both ends, 0 and 257, and one far beyond it.
  for (const std::size_t length : {std::size_t{0}, std::size_t{257}, std::size_t{1000}}) {
    SCOPED_TRACE(length);
    RC4State state;
    // A fill of one repeated value is no permutation, so a key schedule that had begun before the
    // length check would show in the comparison below.
    state.S.fill(0xA5);
    try {
      RC4Init(state, std::string(length, 'k'));
      // Not fatal, so the state is still compared when the exception is missing.
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "RC4: Invalid key length");
    }
    for (const unsigned char b : state.S) ASSERT_EQ(b, 0xA5);
  }
  RC4State state;
  // The shortest and the longest key allowed. The single zero byte counts as a key of length 1,
  // because the length comes from the string and not from a terminator.
  EXPECT_NO_THROW(RC4Init(state, std::string(1, '\0')));
  EXPECT_NO_THROW(RC4Init(state, std::string(256, '\xFF')));
}

TEST(RC4, TheKeyScheduleGivesAPermutationAndACountOfZeroDoesNothing) {
  RC4State state;
  RC4Init(state, "Zelvo");
  std::vector<bool> seen(256);
  // Marks each value met; 256 marks mean that no value from 0 to 255 is missing.
  for (const unsigned char b : state.S) seen[b] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
  const RC4State before = state;
  unsigned char byte = 7;
  // Input and output are the same byte, and with a count of 0 neither it nor the state may change.
  RC4Crypt(state, &byte, &byte, 0);
  EXPECT_EQ(byte, 7);
  EXPECT_EQ(state.S, before.S);
}

// OpenSSL's RC4 on random keys of 1 to 256 bytes and random texts of 0 bytes to 1 MiB.
TEST(RC4, AgreesWithOpenSSL) {
  // The fixed seed repeats the same keys and texts on every run with the same standard library.
  // The distribution yields int because the standard doesn't allow character types there.
  std::mt19937 random(6229);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> keyLength(1, 256);
  std::uniform_int_distribution<std::size_t> textLength(0, 1 << 20);
  // Besides the empty and the one-byte text, these lie around 256, where RC4's byte-sized index
  // wraps, and at the upper limit of 1 MiB. Twelve random lengths follow, which makes 18 texts.
  std::vector<std::size_t> lengths = {0, 1, 255, 256, 257, 1 << 20};
  for (int k = 0; k < 12; ++k) lengths.push_back(textLength(random));
  for (const std::size_t length : lengths) {
    std::string key(keyLength(random), '\0');
    for (char& b : key) b = static_cast<char>(byte(random));
    Bytes text(length);
    for (unsigned char& b : text) b = static_cast<unsigned char>(byte(random));
    SCOPED_TRACE(testing::Message() << "key " << key.size() << " bytes, text " << length);

    RC4_KEY peer;
    RC4_set_key(&peer, static_cast<int>(key.size()),
                reinterpret_cast<const unsigned char*>(key.data()));
    Bytes expected(length);
    RC4(&peer, length, text.data(), expected.data());
    // Fatal, so the first disagreement ends the test with the key and text lengths in the trace.
    ASSERT_EQ(crypt(key, text), expected);
  }
}

// Continued over pieces, the generator gives the key stream of one call over the whole text:
// cut in two at every offset around the short and the long path (1024 bytes), and in pieces of
// random sizes.
TEST(RC4, ContinuedOverPiecesGivesOneCallsBytes) {
  std::mt19937 random(4095);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes text(3000);
  for (unsigned char& b : text) b = static_cast<unsigned char>(byte(random));
  // The reference comes from a single RC4Crypt call, so the test also ties RC4Continue to that
  // function.
  const Bytes expected = crypt("Zelvo", text);
  // Enciphers the text in the pieces that the cuts mark off. The cuts must be in ascending order
  // and within the text, because to - from is unsigned and would wrap round to a huge count.
  auto inPieces = [&](const std::vector<std::size_t>& cuts) {
    RC4State state;
    RC4Init(state, "Zelvo");
    // Lives as long as the state and goes with it into each call; a new one per piece would lose
    // the place in the key stream.
    RC4Position position;
    Bytes output(text.size());
    std::size_t from = 0;
    for (std::size_t to : cuts) {
      RC4Continue(state, position, text.data() + from, output.data() + from, to - from);
      from = to;
    }
    // The rest after the last cut; it is empty when that cut is the end of the text.
    RC4Continue(state, position, text.data() + from, output.data() + from, text.size() - from);
    return output;
  };
  // Steps by 1 up to 1100, then by 97 to 1876 and 1973, and from there by 1 again. The first
  // stretch takes the first piece across 1024 bytes, the last one the second piece: a cut at 1973
  // leaves 1027 bytes, one at 1976 leaves 1024. Cuts at 0 and 3000 make one piece empty.
  for (std::size_t cut = 0; cut <= text.size(); cut += cut < 1100 || cut > 1900 ? 1 : 97) {
    SCOPED_TRACE(cut);
    ASSERT_EQ(inPieces({cut}), expected);
  }
  std::uniform_int_distribution<std::size_t> at(0, text.size());
  for (int k = 0; k < 20; ++k) {
    std::vector<std::size_t> cuts = {at(random), at(random), at(random)};
    // Puts the cuts into the order that inPieces needs. Equal cuts may remain and give an empty
    // piece, which must not move the key stream.
    std::sort(cuts.begin(), cuts.end());
    ASSERT_EQ(inPieces(cuts), expected);
  }
}

}  // namespace
}  // namespace zelvora
