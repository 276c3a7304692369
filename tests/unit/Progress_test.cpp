// Progress and cancellation through the routines: a listener sees the progress of a few
// representative routines on inputs of several megabytes rise to the total, and a listener that
// throws Cancelled ends the routine with it.

#include "codecs/Progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ciphers/CRC32.h"
#include "ciphers/MD5.h"
#include "ciphers/RC4.h"
#include "ciphers/UEncrypt.h"
#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "tests/support/Bytes.h"

namespace zelvora {
namespace {

// Runs each routine of a table while a listener is in force that stores each progress report and
// can throw at a chosen one. The input is built before the listener is installed, so the encoders
// that prepare it leave no reports of their own. One test then reads the stored pairs for order
// and bounds, the next makes the second report throw, and the last compares an RC4 state before
// and after a cancelled call. Five progress blocks plus 12345 bytes give the routines enough work
// to report repeatedly.
constexpr std::size_t kSize = 5 * kProgressBlock + 12345;

class Recorder : public ProgressListener {
 public:
  void progressed(std::size_t done, std::size_t total) override {
    reports.emplace_back(done, total);
    // The report is stored before the throw, so the cancelling one is counted too: cancelAt 2
    // leaves two entries.
    if (cancelAt != 0 && reports.size() == cancelAt) throw Cancelled();
  }
  std::vector<std::pair<std::size_t, std::size_t>> reports;
  std::size_t cancelAt = 0;  // the report that throws; 0: none
};

std::string randomBytes(std::size_t n) {
  return RandomBytes(n, kSize);
}

// The routines, each on an input of kSize or so made from random bytes.
struct Case {
  const char* name;
  // A function rather than a ready string, so that each large input exists only while its own case
  // runs.
  std::function<std::string()> input;
  std::function<void(const std::string&)> run;
};

const Case kCases[] = {
    {"Base64Encode", [] { return randomBytes(kSize); },
     [](const std::string& in) { Base64Encode(in); }},
    {"Base64Decode of wrapped text",
     [] {
       // Base64 writes 4 characters for 3 bytes, so three quarters of kSize gives a text of about
       // kSize.
       const std::string line = Base64Encode(randomBytes(kSize / 4 * 3));
       std::string wrapped;
       // Each 76 characters gain a CR LF, about 2.6 percent more text; substr shortens the last
       // piece by itself.
       for (std::size_t i = 0; i < line.size(); i += 76) wrapped += line.substr(i, 76) + "\r\n";
       return wrapped;
     },
     [](const std::string& in) { Base64Decode(in); }},
    {"IsBaseXText", [] { return Base16Encode(randomBytes(kSize / 2)); },
     [](const std::string& in) { EXPECT_TRUE(IsBaseXText(in, 16)); }},
    {"Base32Decode", [] { return Base32Encode(randomBytes(kSize / 8 * 5)); },
     [](const std::string& in) { Base32Decode(in); }},
    {"URLDecode", [] { return URLEncode(randomBytes(kSize / 2)); },
     [](const std::string& in) { URLDecode(in); }},
    {"CodePageToUtf16 of bytes that are no text", [] { return randomBytes(kSize); },
     [](const std::string& in) { CodePageToUtf16(in); }},
    {"Utf8ToCodePage, two steps", [] { return CodePageToUtf8(randomBytes(kSize / 2)); },
     [](const std::string& in) { Utf8ToCodePage(in); }},
    {"XorEncryptHex, two steps", [] { return randomBytes(kSize); },
     [](const std::string& in) { XorEncryptHex(in, 8461); }},
    {"XorDecryptBase64, two steps", [] { return XorEncryptBase64(randomBytes(kSize), 8461); },
     [](const std::string& in) { XorDecryptBase64(in, 8461); }},
    {"CRC32OfText", [] { return randomBytes(kSize); },
     [](const std::string& in) { CRC32OfText(in); }},
    {"MD5Digest", [] { return randomBytes(kSize); }, [](const std::string& in) { MD5Digest(in); }},
    {"RC4Crypt", [] { return randomBytes(kSize); },
     [](const std::string& in) {
       RC4State state;
       RC4Init(state, "key");
       std::string out(in.size(), '\0');
       RC4Crypt(state, reinterpret_cast<const unsigned char*>(in.data()),
                reinterpret_cast<unsigned char*>(out.data()), in.size());
     }},
};

TEST(Progress, RisesToTheTotalOfTheInput) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.input();
    Recorder recorder;
    {
      // The inner block takes the listener away before the reports are examined.
      const ScopedProgressListener scope(recorder);
      c.run(input);
    }
    // Fatal on purpose: front() and back() below must not be called on an empty vector.
    ASSERT_GE(recorder.reports.size(), 4u);
    const std::size_t total = recorder.reports.front().second;
    // The total may count units other than input bytes, but a routine of two steps that added up
    // both at full size would exceed the upper bound.
    EXPECT_GE(total, input.size() / 2);
    EXPECT_LE(total, input.size());
    std::size_t before = 0;
    // One total and a count that never falls also hold across the two-step routines, whose second
    // step must not start again from 0. Equal neighbours are allowed.
    for (const auto& [done, reportedTotal] : recorder.reports) {
      EXPECT_EQ(reportedTotal, total);
      EXPECT_GE(done, before);
      EXPECT_LE(done, total);
      before = done;
    }
    EXPECT_EQ(recorder.reports.back().first, total);
  }
}

TEST(Progress, CancelledEndsTheRoutine) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.input();
    Recorder recorder;
    // The first report returns normally, so the throw interrupts a routine that has already gone
    // on past one report.
    recorder.cancelAt = 2;
    const ScopedProgressListener scope(recorder);
    EXPECT_THROW(c.run(input), Cancelled);
    EXPECT_EQ(recorder.reports.size(), 2u);
  }
}

// Ended in the middle, the RC4 permutation stays as it was given.
TEST(Progress, CancelledRC4LeavesItsStateAsItWas) {
  const std::string input = randomBytes(kSize);
  RC4State state;
  RC4Init(state, "key");
  const RC4State before = state;
  Recorder recorder;
  // Cancelling at the third report lets the cipher go on twice before it ends, so there is
  // progress that could have reached the state.
  recorder.cancelAt = 3;
  std::string out(input.size(), '\0');
  {
    const ScopedProgressListener scope(recorder);
    EXPECT_THROW(RC4Crypt(state, reinterpret_cast<const unsigned char*>(input.data()),
                          reinterpret_cast<unsigned char*>(out.data()), input.size()),
                 Cancelled);
  }
  EXPECT_EQ(state.S, before.S);
}

}  // namespace
}  // namespace zelvora
