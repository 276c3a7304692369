// The cipher, checksum and adapter-address rows, run through the runner as a button runs them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/ConvBaseX.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "host/AdapterStatus.h"
#include "tests/support/Bytes.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

using Panes = RecordingFrontEnd;

// Googletest builds a fresh fixture for each test, so a pane, key field or environment setting
// changed in one test never reaches the next.
struct CipherCommands : ::testing::Test {
  Panes panes;
  CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());

  // Checks, transformation and pane writes all happen inside this call: the outcome tells how the
  // row ended, and `panes` holds what it wrote or showed.
  Outcome run(std::string_view name) { return RunCommand(RowOf(name), panes, environment); }
  // The upper pane's text after enciphering `text` and deciphering the lower pane unchanged.
  std::string roundTrip(std::string_view encrypt, std::string_view decrypt, std::string text) {
    panes.upper = std::move(text);
    EXPECT_EQ(run(encrypt), Outcome::done);
    // The source is wiped between the two runs, so the text returned can only come from
    // deciphering the lower pane.
    panes.upper = "overwritten";
    EXPECT_EQ(run(decrypt), Outcome::done);
    return panes.upper;
  }
};

constexpr std::string_view kXorCommands[] = {"xor-hex-encrypt", "xor-b64-encrypt",
                                             "xor-hex-decrypt", "xor-b64-decrypt"};

TEST_F(CipherCommands, AKeyFieldThatIsNoIntegerShowsTheKeyMessageAndChangesNothing) {
  // In turn: a trailing space, nothing, a hex sign without digits, one more than the largest
  // signed 32-bit integer, and a fraction.
  for (const std::string& key : {"12 "s, ""s, "$"s, "2147483648"s, "1.5"s}) {
    for (const std::string_view name : kXorCommands) {
      SCOPED_TRACE(testing::Message() << name << " with key '" << key << "'");
      // Messages accumulate in the recorder, so without new panes the one-message comparison below
      // would fail from the second run on.
      panes = Panes{};
      panes.keyField = key;
      panes.upper = "upper";
      panes.lower = "lower";
      EXPECT_EQ(run(name), Outcome::refused);
      EXPECT_EQ(panes.messages, std::vector<std::string>{std::string(kInvalidKeyMessage)});
      EXPECT_EQ(panes.upper, "upper");
      EXPECT_EQ(panes.lower, "lower");
      EXPECT_EQ(panes.lastJob, kLastJobAtStart);
    }
  }
}

// The key is read from the field by the check's own rules: hex, signs, spaces, the low 16 bits.
TEST_F(CipherCommands, KeysThatDenoteTheSameLow16BitsEncipherAlike) {
  struct Case {
    const char* name;
    std::string key, same;
  };
  // $210D is 8461, and 73997 - 65536 = 8461; -1 has the low 16 bits 0xFFFF, which is 65535.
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
    // Encryption writes only the lower pane, so this run enciphers the same upper text under the
    // second spelling of the key.
    ASSERT_EQ(run("xor-hex-encrypt"), Outcome::done);
    EXPECT_EQ(panes.lower, cipher);
  }
  // The lower pane still holds the last case's text, enciphered with low bits 0xFFFF; 8462 is
  // 0x210E, so the output must differ.
  panes.keyField = "8462";
  const std::string cipher = panes.lower;
  ASSERT_EQ(run("xor-hex-encrypt"), Outcome::done);
  EXPECT_NE(panes.lower, cipher);
}

TEST_F(CipherCommands, XorRoundTripsThroughThePanes) {
  const std::string text = "Zelvora \xB0\xA1\r\nline two";
  // The low 16 bits in use are 0x210D, 0xFF85 and 0xBEEF.
  for (const std::string& key : {"8461"s, " -123"s, "$DEADBEEF"s}) {
    SCOPED_TRACE(key);
    panes.keyField = key;
    EXPECT_EQ(roundTrip("xor-hex-encrypt", "xor-hex-decrypt", text), text);
    EXPECT_EQ(roundTrip("xor-b64-encrypt", "xor-b64-decrypt", text), text);
    // The lower pane still holds the Base64 cipher text; decoding and encoding it again gives the
    // same characters only if it is in the encoder's own form, pads included.
    EXPECT_EQ(panes.lower, Base64Encode(panes.lower.empty() ? "" : Base64Decode(panes.lower)));
  }
}

// Any length, the old work-area size of 32,768 bytes and well beyond it alike.
TEST_F(CipherCommands, Rc4RoundTripsOfAnyLength) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{32767},
                                   std::size_t{32768}, std::size_t{32769}, std::size_t{1} << 20}) {
    SCOPED_TRACE(length);
    const std::string text = RandomBytes(length, length);
    EXPECT_EQ(roundTrip("rc4-encrypt", "rc4-decrypt", text), text);
    // The unpadded Base64 length, 4n/3 rounded up: 1 byte gives 6/3 = 2 characters, 2 bytes give
    // 10/3 = 3, and 32768 bytes give 43691.
    EXPECT_EQ(panes.lower.size(), (4 * length + 2) / 3);
    EXPECT_EQ(panes.lower.find('='), std::string::npos);
  }
}

TEST_F(CipherCommands, Rc4CipherTextIsUnpaddedAndTheSameEveryTime) {
  for (const std::string& text : {"a"s, "ab"s, "abc"s}) {
    SCOPED_TRACE(text);
    panes.upper = text;
    ASSERT_EQ(run("rc4-encrypt"), Outcome::done);
    // One, two and three bytes take two, three and four digits without pads; size plus one holds
    // for these lengths only.
    EXPECT_EQ(panes.lower.size(), text.size() + 1);
    const std::string first = panes.lower;
    ASSERT_EQ(run("rc4-encrypt"), Outcome::done);
    EXPECT_EQ(panes.lower, first) << "the key schedule is set up afresh";
  }
}

TEST_F(CipherCommands, Rc4DecryptionOfParts) {
  const std::string text = "Zelvora RC4 \xB0\xA1 twelve more bytes";
  panes.upper = text;
  ASSERT_EQ(run("rc4-encrypt"), Outcome::done);
  const std::string cipher = panes.lower;

  // The first 4k characters give the first 3k bytes.
  panes.lower = cipher.substr(0, 8);
  // RC4 combines each byte with its own keystream byte, so a prefix deciphers without the rest: 8
  // digits carry 6 bytes, "Zelvor".
  ASSERT_EQ(run("rc4-decrypt"), Outcome::done);
  EXPECT_EQ(panes.upper, text.substr(0, 6));
}

TEST_F(CipherCommands, AnRc4KeySettingOfTheWrongLengthShowsTheErrorBox) {
  // RC4 takes keys of 1 to 256 bytes; these lengths lie just outside both ends.
  for (const std::string& key : {""s, std::string(257, 'k')}) {
    SCOPED_TRACE(key.size());
    environment.rc4Key = key;
    for (const std::string_view name : {"rc4-encrypt", "rc4-decrypt"}) {
      panes = Panes{};
      // Both panes hold valid, non-empty Base64, so neither an empty source nor bad digits can be
      // the cause of the failure.
      panes.upper = "AAAA";
      panes.lower = "AAAA";
      EXPECT_EQ(run(name), Outcome::failed);
      EXPECT_EQ(panes.errors, std::vector<std::string>{"RC4: Invalid key length."});
      EXPECT_EQ(panes.upper, "AAAA");
      EXPECT_EQ(panes.lower, "AAAA");
    }
  }
}

// The adapter address over a fake interface list: the first adapter's twelve digits into the
// upper pane, the last-job line left alone; no adapter at all is an error that changes nothing.
TEST_F(CipherCommands, MacAddressWritesTheUpperPaneOrTellsThatThereIsNoAdapter) {
  std::vector<NetworkInterface> interfaces;
  // The lambda captures the list by reference, so interfaces added later are seen by the next run;
  // the list and the service must both outlive the last run.
  const auto service = MakeInterfaceListService([&] { return interfaces; });
  environment.adapterStatus = service.get();
  panes.upper = "old text";
  panes.lastJob = "MD5 해쉬 암호화";

  // A loopback interface with an all-zero address does not count as an adapter, so the list is as
  // good as empty.
  interfaces = {{.name = "lo",
                 .index = 1,
                 .hardwareAddress = {0, 0, 0, 0, 0, 0},
                 .loopback = true,
                 .up = true}};
  EXPECT_EQ(run("BitBtn18"), Outcome::failed);
  EXPECT_EQ(panes.errors,
            std::vector<std::string>{"No network adapter with a hardware address was found."});
  EXPECT_EQ(panes.upper, "old text");

  // The loopback entry stays first, so the row has to pass over it to reach this one.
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
