// MD5: the RFC 1321 test suite, the command's edge cases and OpenSSL as an independent peer.

#include "ciphers/MD5.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>

namespace zelvora {
namespace {

// The RFC 1321 test suite, then the line break and CP949 cases (checked with Python's hashlib).
TEST(MD5, DigestTexts) {
  struct Case {
    const char* name;
    std::string text, digest;
  };
  const Case cases[] = {
      {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"letters and digits", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"eight times 1234567890",
       "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"line break counts", "abc\r\n", "c13b6afecf97ea6b38d21a8f5167fa1e"},
      {"CP949 character", "\xB0\xA1", "795d6a1c51f0ac4b0856f5cac1846f3f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MD5ToHex(MD5Digest(c.text)), c.digest);
  }
}

TEST(MD5, HexIsLowerCase) {
  MD5DigestBytes digest;
  for (int k = 0; k < 16; ++k) digest[k] = static_cast<unsigned char>(k * 17);
  EXPECT_EQ(MD5ToHex(digest), "00112233445566778899aabbccddeeff");
}

std::string peerDigest(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr), 1);
  return std::string(reinterpret_cast<char*>(digest), size);
}

// OpenSSL's MD5 on every length around the padding boundaries and on random texts of 0 bytes to
// 1 MiB.
TEST(MD5, AgreesWithOpenSSL) {
  std::mt19937 random(1321);
  std::uniform_int_distribution<std::size_t> textLength(0, 1 << 20);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  lengths.push_back(1 << 20);
  for (int k = 0; k < 12; ++k) lengths.push_back(textLength(random));
  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    const std::string text = RandomBytes(length, random());
    const MD5DigestBytes digest = MD5Digest(text);
    ASSERT_EQ(std::string(digest.begin(), digest.end()), peerDigest(text));
  }
}

// The hasher fed in pieces gives the one-call digest: a text cut in two at every offset (so
// that the cut falls on each position of a block and of the padding), and in pieces of random
// sizes.
TEST(MD5, PiecesGiveTheWholeDigest) {
  std::mt19937 random(64);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text(300, '\0');
  for (char& b : text) b = static_cast<char>(byte(random));
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{55}, std::size_t{64}, std::size_t{300}}) {
    const std::string_view whole = std::string_view(text).substr(0, length);
    for (std::size_t cut = 0; cut <= length; ++cut) {
      SCOPED_TRACE(testing::Message() << length << " bytes cut at " << cut);
      MD5Hasher hasher;
      hasher.update(whole.substr(0, cut));
      hasher.update(whole.substr(cut));
      ASSERT_EQ(hasher.finish(), MD5Digest(whole));
    }
  }
  std::uniform_int_distribution<std::size_t> pieceLength(0, 200);
  std::string large(100000, '\0');
  for (char& b : large) b = static_cast<char>(byte(random));
  MD5Hasher hasher;
  for (std::size_t at = 0; at < large.size();) {
    const std::size_t length = std::min(pieceLength(random), large.size() - at);
    hasher.update(std::string_view(large).substr(at, length));
    at += length;
  }
  EXPECT_EQ(hasher.finish(), MD5Digest(large));
}

}  // namespace
}  // namespace zelvora
