// The cipher, checksum and adapter-address rows, run through the runner as a button runs them.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/commands/CommandTable.h"
#include "app/commands/Runner.h"
#include "codecs/ConvBaseX.h"
#include "host/AdapterStatus.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

using Panes = RecordingFrontEnd;

struct CipherCommands : ::testing::Test {
  Panes panes;
  CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());

  Outcome run(std::string_view name) {
    const Command* command = FindCommand(name);
    EXPECT_NE(command, nullptr) << name;
    return command == nullptr ? Outcome::failed : RunCommand(*command, panes, environment);
  }
  // The upper pane's text after enciphering `text` and deciphering the lower pane unchanged.
  std::string roundTrip(std::string_view encrypt, std::string_view decrypt, std::string text) {
    panes.upper = std::move(text);
    EXPECT_EQ(run(encrypt), Outcome::done);
    panes.upper = "overwritten";
    EXPECT_EQ(run(decrypt), Outcome::done);
    return panes.upper;
  }
};

constexpr std::string_view kXorCommands[] = {"xor-hex-encrypt", "xor-b64-encrypt",
                                             "xor-hex-decrypt", "xor-b64-decrypt"};

TEST_F(CipherCommands, AKeyFieldThatIsNoIntegerShowsTheKeyMessageAndChangesNothing) {
  for (const std::string& key : {"12 "s, ""s, "$"s, "2147483648"s, "1.5"s}) {
    for (const std::string_view name : kXorCommands) {
      SCOPED_TRACE(testing::Message() << name << " with key '" << key << "'");
      panes = Panes{};
      panes.keyField = key;
      panes.upper = "upper";
      panes.lower = "lower";
      EXPECT_EQ(run(name), Outcome::refused);
      EXPECT_EQ(panes.messages, std::vector<std::string>{"유효한 키값을 입력해주세요"});
      EXPECT_EQ(panes.upper, "upper");
      EXPECT_EQ(panes.lower, "lower");
      EXPECT_EQ(panes.lastJob, "마지막 작업 :");
    }
  }
}

// The six XOR and NOT commands have no empty-pane check: an empty pane gives an empty one.
TEST_F(CipherCommands, AnEmptySourcePaneIsTransformedLikeAnyOther) {
  struct Case {
    std::string_view name, lastJob;
  };
  const Case cases[] = {
      {"xor-hex-encrypt", "XOR 암호화 + 16진수 인코딩"},
      {"xor-b64-encrypt", "XOR 암호화 + Base64 인코딩"},
      {"xor-hex-decrypt", "XOR 복호화 + 16진수 디코딩"},
      {"xor-b64-decrypt", "XOR 복호화 + Base 64 디코딩"},
      {"not-hex-encrypt", "Not 암호화 + 16진수 인코딩"},
      {"not-hex-decrypt", "Not 복호화 + 16진수 디코딩"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panes = Panes{};
    panes.upper = panes.lower = "";
    const Command* command = FindCommand(c.name);
    ASSERT_NE(command, nullptr);
    (command->target == Pane::encode ? panes.upper : panes.lower) = "old";
    EXPECT_EQ(run(c.name), Outcome::done);
    EXPECT_TRUE(panes.messages.empty());
    EXPECT_EQ(panes.upper, "");
    EXPECT_EQ(panes.lower, "");
    EXPECT_EQ(panes.lastJob, c.lastJob);
  }
}

// The key is read from the field by the check's own rules: hex, signs, spaces, the low 16 bits.
TEST_F(CipherCommands, KeysThatDenoteTheSameLow16BitsEncipherAlike) {
  struct Case {
    const char* name;
    std::string key, same;
  };
  const Case cases[] = {
      {"hex and decimal", "$210D", "8461"}, {"0x and decimal", "0x210d", "8461"},
      {"plus 65536", "73997", "8461"},      {"leading spaces and plus", "  +8461", "8461"},
      {"negative", "-1", "65535"},          {"hex all ones", "$FFFFFFFF", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panes.upper = "Zelvora \xB0\xA1\r\n";
    panes.keyField = c.key;
    ASSERT_EQ(run("xor-hex-encrypt"), Outcome::done);
    const std::string cipher = panes.lower;
    panes.keyField = c.same;
    ASSERT_EQ(run("xor-hex-encrypt"), Outcome::done);
    EXPECT_EQ(panes.lower, cipher);
  }
  panes.keyField = "8462";
  const std::string cipher = panes.lower;
  ASSERT_EQ(run("xor-hex-encrypt"), Outcome::done);
  EXPECT_NE(panes.lower, cipher);
}

TEST_F(CipherCommands, XorRoundTripsThroughThePanes) {
  const std::string text = "Zelvora \xB0\xA1\r\nline two";
  for (const std::string& key : {"8461"s, " -123"s, "$DEADBEEF"s}) {
    SCOPED_TRACE(key);
    panes.keyField = key;
    EXPECT_EQ(roundTrip("xor-hex-encrypt", "xor-hex-decrypt", text), text);
    EXPECT_EQ(panes.lastJob, "XOR 복호화 + 16진수 디코딩");
    EXPECT_EQ(roundTrip("xor-b64-encrypt", "xor-b64-decrypt", text), text);
    EXPECT_EQ(panes.lower, Base64Encode(panes.lower.empty() ? "" : Base64Decode(panes.lower)));
  }
}

TEST_F(CipherCommands, NotCommands) {
  panes.upper = "abc";
  EXPECT_EQ(run("btnEnNotHex"), Outcome::done);
  EXPECT_EQ(panes.lower, "9E9D9C");
  for (const std::string& hex : {"9E9D9C"s, "9e9d9c"s, "9E9D9C0"s}) {
    SCOPED_TRACE(hex);
    panes.lower = hex;
    panes.upper.clear();
    EXPECT_EQ(run("btnDeNotHex"), Outcome::done);
    EXPECT_EQ(panes.upper, "abc");
  }
  panes.lower = "FF";
  panes.lastJob.clear();
  EXPECT_EQ(run("btnDeNotHex"), Outcome::done);
  EXPECT_EQ(panes.upper, "\0"s) << "a window shows this as an empty pane";
  EXPECT_EQ(panes.lastJob, "Not 복호화 + 16진수 디코딩");
}

// A bad pair reaches the error box with "." appended, and nothing changes.
TEST_F(CipherCommands, ABadHexPairShowsTheErrorBox) {
  struct Case {
    std::string_view command;
    std::string lower, shown;
  };
  const Case cases[] = {
      {"not-hex-decrypt", "9G", "'$9G' is not a valid integer value."},
      {"not-hex-decrypt", "9E9D9C\r\n", "'$\r\n' is not a valid integer value."},
      {"xor-hex-decrypt", "zz", "'$zz' is not a valid integer value."},
      {"xor-hex-decrypt", "00 1", "'$ 1' is not a valid integer value."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lower);
    panes = Panes{};
    panes.upper = "keep";
    panes.lower = c.lower;
    EXPECT_EQ(run(c.command), Outcome::failed);
    EXPECT_EQ(panes.errors, std::vector<std::string>{c.shown});
    EXPECT_EQ(panes.upper, "keep");
    EXPECT_EQ(panes.lower, c.lower);
    EXPECT_EQ(panes.lastJob, "마지막 작업 :");
  }
}

std::string randomBytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(length, '\0');
  for (char& b : bytes) b = static_cast<char>(byte(random));
  return bytes;
}

// Any length, the old work-area size of 32,768 bytes and well beyond it alike.
TEST_F(CipherCommands, Rc4RoundTripsOfAnyLength) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{32767},
                                   std::size_t{32768}, std::size_t{32769}, std::size_t{1} << 20}) {
    SCOPED_TRACE(length);
    const std::string text = randomBytes(length, static_cast<unsigned>(length));
    EXPECT_EQ(roundTrip("rc4-encrypt", "rc4-decrypt", text), text);
    EXPECT_EQ(panes.lower.size(), (4 * length + 2) / 3);
    EXPECT_EQ(panes.lower.find('='), std::string::npos);
    EXPECT_EQ(panes.lastJob, "RC4 복호화");
  }
}

TEST_F(CipherCommands, Rc4CipherTextIsUnpaddedAndTheSameEveryTime) {
  for (const std::string& text : {"a"s, "ab"s, "abc"s}) {
    SCOPED_TRACE(text);
    panes.upper = text;
    ASSERT_EQ(run("rc4-encrypt"), Outcome::done);
    EXPECT_EQ(panes.lower.size(), text.size() + 1);
    EXPECT_EQ(panes.lastJob, "RC4 암호화");
    const std::string first = panes.lower;
    ASSERT_EQ(run("rc4-encrypt"), Outcome::done);
    EXPECT_EQ(panes.lower, first) << "the key schedule is set up afresh";
  }
}

TEST_F(CipherCommands, Rc4DecryptionOfPartsAndOfTextWithALineBreak) {
  const std::string text = "Zelvora RC4 \xB0\xA1 twelve more bytes";
  panes.upper = text;
  ASSERT_EQ(run("rc4-encrypt"), Outcome::done);
  const std::string cipher = panes.lower;

  // The first 4k characters give the first 3k bytes.
  panes.lower = cipher.substr(0, 8);
  ASSERT_EQ(run("rc4-decrypt"), Outcome::done);
  EXPECT_EQ(panes.upper, text.substr(0, 6));

  // A line break after the text (Enter in the lower pane) makes it no Base64: nothing deciphers.
  panes.lower = cipher + "\r\n";
  panes.lastJob.clear();
  ASSERT_EQ(run("rc4-decrypt"), Outcome::done);
  EXPECT_EQ(panes.upper, "");
  EXPECT_EQ(panes.lastJob, "RC4 복호화");
}

TEST_F(CipherCommands, AnRc4KeySettingOfTheWrongLengthShowsTheErrorBox) {
  for (const std::string& key : {""s, std::string(257, 'k')}) {
    SCOPED_TRACE(key.size());
    environment.rc4Key = key;
    for (const std::string_view name : {"rc4-encrypt", "rc4-decrypt"}) {
      panes = Panes{};
      panes.upper = "AAAA";
      panes.lower = "AAAA";
      EXPECT_EQ(run(name), Outcome::failed);
      EXPECT_EQ(panes.errors, std::vector<std::string>{"RC4: Invalid key length."});
      EXPECT_EQ(panes.upper, "AAAA");
      EXPECT_EQ(panes.lower, "AAAA");
    }
  }
}

TEST_F(CipherCommands, ChecksumRows) {
  panes.upper = "abc";
  EXPECT_EQ(run("btnEnCRC32"), Outcome::done);
  EXPECT_EQ(panes.lower, "CRC32 : 00000000352441C2");
  EXPECT_EQ(panes.lastJob, "CRC32 순환중복검사 체크");
  EXPECT_EQ(run("btnEnMD5"), Outcome::done);
  EXPECT_EQ(panes.lower, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(panes.lastJob, "MD5 해쉬 암호화");

  panes.upper.clear();
  for (const std::string_view name : {"crc32", "md5", "rc4-encrypt"}) {
    SCOPED_TRACE(name);
    panes.messages.clear();
    EXPECT_EQ(run(name), Outcome::refused);
    EXPECT_EQ(panes.messages, std::vector<std::string>{"유효한 입력값을 입력해주세요"});
    EXPECT_EQ(panes.lower, "900150983cd24fb0d6963f7d28e17f72");
  }
}

// The adapter address over a fake interface list: the first adapter's twelve digits into the
// upper pane, the last-job line left alone; no adapter at all is an error that changes nothing.
TEST_F(CipherCommands, MacAddressWritesTheUpperPaneOrTellsThatThereIsNoAdapter) {
  std::vector<NetworkInterface> interfaces;
  const auto service = MakeInterfaceListService([&] { return interfaces; });
  environment.adapterStatus = service.get();
  panes.upper = "old text";
  panes.lastJob = "MD5 해쉬 암호화";

  interfaces = {{.name = "lo",
                 .index = 1,
                 .hardwareAddress = {0, 0, 0, 0, 0, 0},
                 .loopback = true,
                 .up = true}};
  EXPECT_EQ(run("BitBtn18"), Outcome::failed);
  EXPECT_EQ(panes.errors,
            std::vector<std::string>{"No network adapter with a hardware address was found."});
  EXPECT_EQ(panes.upper, "old text");

  interfaces.push_back({.name = "eth0",
                        .index = 2,
                        .hardwareAddress = {0x02, 0xFC, 0x00, 0x00, 0x00, 0x01},
                        .up = true,
                        .backedByDevice = true});
  EXPECT_EQ(run("BitBtn18"), Outcome::done);
  EXPECT_EQ(panes.upper, "02FC00000001");
  EXPECT_EQ(panes.lastJob, "MD5 해쉬 암호화");
  EXPECT_TRUE(panes.messages.empty());
}

}  // namespace
}  // namespace zelvora
