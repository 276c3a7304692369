// The XOR and NOT ciphers and their hexadecimal text.

#include "ciphers/UEncrypt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "codecs/Error.h"
#include "tests/support/Bytes.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

// Worked examples of the hexadecimal form and of the NOT cipher (255 - b per byte).
TEST(HexText, EncodesAndDecodes) {
  struct Case {
    const char* name;
    std::string bytes, hex;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"zero byte", "\0"s, "00"},
      {"digits of both halves", "\x0F\xF0\x9A", "0FF09A"},
      {"CP949 character", "\xB0\xA1", "B0A1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BytesToHex(c.bytes), c.hex);
    EXPECT_EQ(HexToBytes(c.hex), c.bytes);
  }
  const std::string hex = BytesToHex(AllBytes());
  EXPECT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(HexToBytes(hex), AllBytes());
}

TEST(HexText, ReadsLowerCaseAndIgnoresTheLastOddCharacter) {
  EXPECT_EQ(HexToBytes("9e9d9c"), "\x9E\x9D\x9C");
  EXPECT_EQ(HexToBytes("aBcD"), "\xAB\xCD");
  EXPECT_EQ(HexToBytes("9E9D9C0"), "\x9E\x9D\x9C");
  EXPECT_EQ(HexToBytes("9E9D9Cz"), "\x9E\x9D\x9C") << "the odd character is never examined";
  EXPECT_EQ(HexToBytes("z"), "");
}

// The first invalid pair is quoted as it stands, whatever its bytes; later pairs do not matter.
TEST(HexText, RefusesThePairThatIsNoHexNumber) {
  struct Case {
    const char* name;
    std::string text, message;
  };
  const Case cases[] = {
      {"letters past f", "zz", "'$zz' is not a valid integer value"},
      {"second digit", "9G", "'$9G' is not a valid integer value"},
      {"line break after the digits", "9E9D9C\r\n", "'$\r\n' is not a valid integer value"},
      {"space inside a pair", "AB G1", "'$ G' is not a valid integer value"},
      {"space between pairs", "AB 01", "'$ 0' is not a valid integer value"},
      {"first of two bad pairs", "00zzyy", "'$zz' is not a valid integer value"},
      {"sign", "-1", "'$-1' is not a valid integer value"},
      {"prefix", "0x1F", "'$0x' is not a valid integer value"},
      {"CP949 bytes", "\xB0\xA1", "'$\xB0\xA1' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto decode : {&HexToBytes, &NotDecryptHex}) {
      try {
        decode(c.text);
        ADD_FAILURE() << "no error";
      } catch (const Error& error) {
        EXPECT_EQ(error.what(), c.message);
      }
    }
    EXPECT_THROW(XorDecryptHex(c.text, 8461), Error);
  }
}

TEST(NotCipher, InvertsEveryBit) {
  EXPECT_EQ(NotEncryptHex("abc"), "9E9D9C");
  EXPECT_EQ(NotDecryptHex("9E9D9C"), "abc");
  EXPECT_EQ(NotDecryptHex("9e9d9c"), "abc");
  EXPECT_EQ(NotDecryptHex("9E9D9C0"), "abc");
  EXPECT_EQ(NotDecryptHex("FF"), "\0"s);
  EXPECT_EQ(NotEncryptHex(""), "");
  EXPECT_EQ(NotDecryptHex(""), "");
  EXPECT_EQ(NotDecryptHex(NotEncryptHex(AllBytes())), AllBytes());
}

// Worked by hand from the key stream: the state starts at the key's low 16 bits, its high byte
// is XORed in, and the state then takes the cipher byte and the two constants. These pin the
// constants: a change would make every cipher text made so far unreadable.
TEST(XorCipher, WorkedExamples) {
  // Key 0: first key byte 0x00; the state then becomes 0 * multiplier + addend = 0x3657.
  EXPECT_EQ(XorEncryptHex("\0\0"s, 0), "0036");
  // Key 0x1234: first key byte 0x12.
  EXPECT_EQ(XorEncryptHex("A", 0x1234), "53");
  EXPECT_EQ(XorEncryptHex("", 8461), "");
  EXPECT_EQ(XorEncryptBase64("", 8461), "");
  EXPECT_EQ(XorDecryptHex("", 8461), "");
  EXPECT_EQ(XorDecryptBase64("", 8461), "");
}

// Decryption restores every text, in both forms, under random, negative and large keys.
TEST(XorCipher, DecryptionRestoresTheText) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::int32_t> anyKey(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<std::size_t> length(0, 4096);
  const std::int32_t fixedKeys[] = {0,     1,  255,   256,       8461,     65535,
                                    65536, -1, -8461, INT32_MIN, INT32_MAX};
  std::vector<std::string> texts = {"", "a", "\0"s, AllBytes(), "\xB0\xA1\r\n"};
  for (int k = 0; k < 40; ++k) texts.push_back(RandomBytes(length(random), random()));
  for (const std::string& text : texts) {
    std::vector<std::int32_t> keys(std::begin(fixedKeys), std::end(fixedKeys));
    keys.push_back(anyKey(random));
    for (const std::int32_t key : keys) {
      SCOPED_TRACE(testing::Message() << "length " << text.size() << ", key " << key);
      const std::string hex = XorEncryptHex(text, key);
      ASSERT_EQ(hex.size(), 2 * text.size());
      ASSERT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
      ASSERT_EQ(XorDecryptHex(hex, key), text);
      ASSERT_EQ(XorDecryptBase64(XorEncryptBase64(text, key), key), text);
    }
  }
}

TEST(XorCipher, OnlyTheKeysLow16BitsCount) {
  const std::string text = RandomBytes(1000, 7);
  struct Case {
    const char* name;
    std::int32_t key, same;
  };
  const Case cases[] = {
      {"K and K + 65536", 8461, 8461 + 65536},
      {"K and K - 65536", 8461, 8461 - 65536},
      {"-1 and 65535", -1, 65535},
      {"-8461 and its low half", -8461, 65536 - 8461},
      {"smallest and 0", INT32_MIN, 0},
      {"largest and 65535", INT32_MAX, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XorEncryptHex(text, c.key), XorEncryptHex(text, c.same));
    EXPECT_EQ(XorEncryptBase64(text, c.key), XorEncryptBase64(text, c.same));
  }
  EXPECT_NE(XorEncryptHex(text, 8461), XorEncryptHex(text, 8462));
}

// A key below 256 has a zero high byte, so the first byte passes unchanged.
TEST(XorCipher, AKeyBelow256LeavesTheFirstByte) {
  for (const std::int32_t key : {0, 1, 200, 255, 65536 + 17}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(XorEncryptHex("Zelvora", key).substr(0, 2), "5A");
  }
  EXPECT_NE(XorEncryptHex("Zelvora", 256).substr(0, 2), "5A");
}

// The key stream is fed by the cipher bytes: a changed cipher byte spoils its own position and
// later ones, never earlier ones.
TEST(XorCipher, AChangedCipherByteSpoilsOnlyItsOwnAndLaterPositions) {
  std::mt19937 random(99);
  for (int trial = 0; trial < 50; ++trial) {
    const std::string text = RandomBytes(200, random());
    const std::int32_t key = static_cast<std::int32_t>(random());
    std::string cipher = HexToBytes(XorEncryptHex(text, key));
    const std::size_t changed = random() % 150;
    cipher[changed] = static_cast<char>(cipher[changed] ^ (1 + random() % 255));
    const std::string plain = XorDecryptHex(BytesToHex(cipher), key);
    SCOPED_TRACE(testing::Message() << "key " << key << ", position " << changed);
    EXPECT_EQ(plain.substr(0, changed), text.substr(0, changed));
    EXPECT_NE(plain[changed], text[changed]);
    EXPECT_NE(plain.substr(changed + 1), text.substr(changed + 1));
  }
}

// Base64 text that is not well formed decodes to some bytes and deciphers without an error.
TEST(XorCipher, Base64DecryptionTakesAnyText) {
  for (const std::string& text : {"QUJD\r\n"s, "!!!!"s, "A"s, "\xB0\xA1\xB0\xA1"s, "===="s}) {
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(XorDecryptBase64(text, 8461));
  }
}

}  // namespace
}  // namespace zelvora
