// The streaming forms of the command table and the streaming flow: every row that streams gives,
// wherever its source is cut into pieces, exactly the bytes of its whole-text transformation; and
// the flow, for a front end that takes the result in parts, over pieces, over a source at hand and
// over a held source, ends every row as it does for one that takes the result whole, with the
// same panes, messages and last-job line.

#include "commands/Streaming.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/support/PartsFrontEnd.h"
#include "tests/support/RecordingFrontEnd.h"
#include "tests/support/StreamedPieces.h"

namespace zelvora {
namespace {

// Bytes that the rules of the cuts turn on, drawn often: "%" and hex digits (URL escapes), "="
// (pads), spaces (removed by the decoders), line breaks, ASCII pairs and CP949 lead and trail
// bytes (the code-page layer), zero and high bytes; and every other byte now and then. Only the
// bytes of `allowed` are drawn.
using Allowed = std::array<bool, 256>;
std::string randomText(std::mt19937& random, std::size_t length, const Allowed& allowed) {
  static constexpr std::string_view kOften =
      "%%%===   \r\nAAQUJDZz09+/4F8aE-*.@\x00\x7F\x80\x81\xA1\xB0\xC7\xD1\xFE\xFF";
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<std::size_t> often(0, kOften.size() - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::string text;
  while (text.size() < length) {
    const char c = pick(random) != 0 ? kOften[often(random)] : static_cast<char>(anyByte(random));
    if (allowed[static_cast<unsigned char>(c)]) text += c;
  }
  return text;
}

CommandEnvironment environment() {
  CommandEnvironment environment = MakeEnvironment("\x01\x02\x03\x04\x05");
  environment.keyField = kDefaultKeyField;  // what the flow puts there after the key check
  return environment;
}

std::string whole(const Command& command, std::string_view source) {
  return WholeTransformation(command, source, environment());
}

std::string inPieces(const Command& command, std::string_view source,
                     const std::vector<std::size_t>& ends) {
  return StreamedTransformation(command, source, ends, environment());
}

// The bytes drawn for a row: those its check accepts; for `refusable` false, also only those of
// which its transformation accepts a pair (the hex reader's digits), so that the texts of a row
// that can refuse them run through as well as stop.
Allowed allowedFor(const Command& command, bool refusable) {
  Allowed allowed;
  for (int b = 0; b < 256; ++b) {
    const std::string pair(2, static_cast<char>(b));
    allowed[b] = SourceAccepted(command, pair.substr(0, 1)) &&
                 (refusable || !whole(command, pair).starts_with("error: "));
  }
  return allowed;
}

class StreamingForm : public testing::TestWithParam<const Command*> {};

// What a decode row reads most: the text an encode row writes, of a random text (kept only when
// the row's check accepts it), cut to `length`.
std::string encodedText(const Command& decoder, std::mt19937& random, std::size_t length) {
  std::vector<const Command*> encoders;
  for (const Command& command : CommandTable()) {
    if (command.source == Pane::encode && command.transform != nullptr)
      encoders.push_back(&command);
  }
  Allowed anyByte;
  anyByte.fill(true);
  for (int attempt = 0; attempt < 50; ++attempt) {
    const Command& encoder = *encoders[random() % encoders.size()];
    std::string text = whole(encoder, randomText(random, length, anyByte));
    text.resize(std::min(text.size(), length));
    if (!text.starts_with("error: ") && SourceAccepted(decoder, text)) return text;
  }
  return {};
}

// A text long enough to go to the cores in pieces, whose results are handed out a piece a call:
// then a text shorter than the next piece transformed (the pieces are made again), a few more,
// and the rest as the last, which takes what is left of them.
TEST_P(StreamingForm, PiecesSideBySideGiveTheWholeTransformation) {
  const Command& command = *GetParam();
  const ScopedSideBySide always(SideBySide::always);
  std::mt19937 random(1 << 20);
  const std::string source = randomText(random, (3 << 20) / 2, allowedFor(command, false));
  const std::vector<std::vector<std::size_t>> ends = {
      {1 << 20},
      {1 << 20, 100000, 200000, 900000, 1300000},
      {1 << 20, (1 << 20) + 5},
  };
  const std::string expected = whole(command, source);
  for (const std::vector<std::size_t>& piece : ends) {
    SCOPED_TRACE(piece.size());
    ASSERT_EQ(inPieces(command, source, piece), expected);
  }
}

// Every cut in two of short texts, then pieces of one byte more at a time, then random pieces of
// longer texts.
TEST_P(StreamingForm, PiecesGiveTheWholeTransformation) {
  const Command& command = *GetParam();
  std::mt19937 random(static_cast<unsigned>(std::hash<std::string_view>()(command.name)));
  const Allowed allowed[] = {allowedFor(command, false), allowedFor(command, true)};
  auto sourceOf = [&](std::size_t length, int sample) {
    if (command.source == Pane::decode && sample % 3 == 2) {
      return encodedText(command, random, length);
    }
    return randomText(random, length, allowed[sample % 3 == 1 ? 1 : 0]);
  };
  for (std::size_t length = 0; length <= 70; ++length) {
    for (int sample = 0; sample < 6; ++sample) {
      const std::string source = sourceOf(length, sample);
      const std::string expected = whole(command, source);
      SCOPED_TRACE(testing::Message() << testing::PrintToString(source));
      for (std::size_t cut = 0; cut <= length; ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(inPieces(command, source, {cut}), expected);
      }
      std::vector<std::size_t> byteByByte(length);
      for (std::size_t end = 0; end < length; ++end) byteByByte[end] = end + 1;
      ASSERT_EQ(inPieces(command, source, byteByByte), expected);
    }
  }
  for (const auto& [length, sample] : {std::pair{1000, 0}, {4099, 2}, {20000, 0}, {20000, 2}}) {
    const std::string source = sourceOf(length, sample);
    const std::string expected = whole(command, source);
    std::uniform_int_distribution<std::size_t> at(0, source.size());
    for (int sample = 0; sample < 20; ++sample) {
      std::vector<std::size_t> ends(1 + sample % 7);
      for (std::size_t& end : ends) end = at(random);
      std::sort(ends.begin(), ends.end());
      SCOPED_TRACE(testing::Message()
                   << length << " bytes, pieces ending at " << testing::PrintToString(ends));
      ASSERT_EQ(inPieces(command, source, ends), expected);
    }
  }
}

// Texts where a cut rule has to look beyond the byte it would cut before, cut in two at every
// position and fed a byte at a time. Each is written so that the whole-text transformation of
// some row reads the bytes on both sides of a cut together.
TEST_P(StreamingForm, EveryCutOfTextsThatJoinAcrossACut) {
  const Command& command = *GetParam();
  struct Case {
    const char* name;
    std::string source;
  };
  const Case cases[] = {
      // UTF-8 decoding reads a surrogate pair as one character, whose halves each start at a
      // byte that no sequence continues.
      {"a surrogate pair as escapes", "a%ED%A0%BD%ED%B8%80b"},
      {"a surrogate pair as bytes",
       "a\xED\xA0\xBD\xED\xB8\x80"
       "b"},
      {"a surrogate pair, its low half escaped", "\xED\xA0\xBD%ed%b8%80"},
      {"the low half in its other form", "%ED%A0%BD%FD%B0%80"},
      {"a tag character", "%AD%AD%80%AD%B0%89"},
      {"high halves before a low one", "%ED%A0%BD%ED%A0%BD%ED%B8%80%ED%B8%80"},
      {"a low half after a malformed escape", "%ED%A0%BD%zz%ED%B8%80"},
      // The code page goes on after a byte that is no character as at a fresh start.
      {"stray bytes before characters of each kind",
       "\xFE\x81\x5A\x80\x81\x41\xFF\xB0\xA1\xC6\x53\xFE\xFEx"},
      {"a lead byte before a lead byte", "\x81\x81\x81\x5A\xB0\xB0\xA1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!SourceAccepted(command, c.source)) continue;
    const std::string expected = whole(command, c.source);
    for (std::size_t cut = 0; cut <= c.source.size(); ++cut) {
      SCOPED_TRACE(cut);
      ASSERT_EQ(inPieces(command, c.source, {cut}), expected);
    }
    std::vector<std::size_t> byteByByte(c.source.size());
    for (std::size_t end = 0; end < c.source.size(); ++end) byteByByte[end] = end + 1;
    ASSERT_EQ(inPieces(command, c.source, byteByByte), expected);
  }
}

// Random texts made of the pieces that the cut rules turn on (for UTF-8 decoding, mostly of whole
// sequences), and what an encode row whose text the decode row accepts writes of them, in random
// pieces of one to seven bytes.
TEST_P(StreamingForm, SmallRandomPiecesOfTextsThatJoinAcrossCuts) {
  const Command& command = *GetParam();
  std::mt19937 random(static_cast<unsigned>(std::hash<std::string_view>()(command.name)) + 7);
  std::vector<const Command*> encoders;
  for (const Command& row : CommandTable()) {
    if (row.source == Pane::encode && row.transform != nullptr) encoders.push_back(&row);
  }
  int compared = 0;
  for (int sample = 0; sample < 1500; ++sample) {
    std::string choices(random() % 120, '\0');
    for (char& c : choices) c = static_cast<char>(random());
    std::string source = PieceText(choices, sample % 4 != 0);
    if (command.source == Pane::decode && sample % 2 == 1) {
      std::shuffle(encoders.begin(), encoders.end(), random);
      for (const Command* encoder : encoders) {
        const std::string encoded = whole(*encoder, source);
        if (SourceAccepted(command, encoded)) {
          source = encoded;
          break;
        }
      }
    }
    if (!SourceAccepted(command, source)) continue;
    ++compared;
    const std::string expected = whole(command, source);
    for (int cutting = 0; cutting < 3; ++cutting) {
      const auto ends = PieceEnds(source.size(), 7, [&] { return random(); });
      SCOPED_TRACE(testing::Message() << testing::PrintToString(source) << " in pieces ending at "
                                      << testing::PrintToString(ends));
      ASSERT_EQ(inPieces(command, source, ends), expected);
    }
  }
  EXPECT_GT(compared, 700);
}

std::string testName(const testing::TestParamInfo<const Command*>& info) {
  std::string name(info.param->name);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryStreamingRow, StreamingForm, testing::ValuesIn(StreamingRows()),
                         testName);

// ---------------------------------------------------------------------------------------------
// The flow

// Sources that end each row in each of its ways: empty, refused by its check, failing in its
// routine (UU, the hex reader), and accepted, short and long enough for several pieces.
std::vector<std::string> sourcesFor(const Command& command, std::mt19937& random) {
  std::vector<std::string> sources = {"", "QUJD", "abc", "begin", "9G", "12 ", "%41%4", "AB=="};
  sources.push_back(randomText(random, 300, allowedFor(command, true)));
  // Several pieces, and a piece that has to be widened for want of a cut (a long run of "%").
  if (Streams(command)) {
    sources.push_back(randomText(random, 2 * kStreamPiece + 17, allowedFor(command, false)));
    sources.push_back(std::string(kStreamPiece - 1, 'A') + std::string(kStreamPiece, '%') + "41");
    // Refused after the first pieces: a row that holds its result, and one whose check sees
    // the source a piece at a time, has written nothing.
    if (command.streaming.holdsResult || ChecksSource(command)) {
      sources.push_back(randomText(random, 2 * kStreamPiece, allowedFor(command, false)) +
                        "9G\r\n");
    }
  }
  return sources;
}

class StreamingFlow : public testing::TestWithParam<Delivery> {};

TEST_P(StreamingFlow, EndsEveryRowAsTheRunnerDoes) {
  std::mt19937 random(1);
  for (const Command& command : CommandTable()) {
    if (command.action != Action::transform || command.name == "mac-address") continue;
    for (const std::string& source : sourcesFor(command, random)) {
      const bool keyChecked =
          std::any_of(command.checks.begin(), command.checks.end(), [](const Check& check) {
            return check.accepts != nullptr && check.subject == Check::Subject::keyField;
          });
      for (const std::string key : {"8461", "12 "}) {
        if (key != "8461" && !keyChecked) continue;
        SCOPED_TRACE(testing::Message() << command.name << " on " << source.size()
                                        << " bytes, key field '" << key << "'");
        RecordingFrontEnd expected;
        expected.pane(command.source) = source;
        expected.keyField = key;
        CommandEnvironment environment = MakeEnvironment("\x01\x02\x03\x04\x05");
        const Outcome outcome = RunCommand(command, expected, environment);

        // Short sources go through in pieces of a few bytes, so that every cut rule meets edges.
        const bool large = source.size() > 1000;
        PartsFrontEnd streamed(source, GetParam(), large ? 65536 + 3 : 5,
                               large ? kStreamPiece : 11);
        streamed.target = "before";
        streamed.keyField = key;
        CommandEnvironment streamingEnvironment = MakeEnvironment("\x01\x02\x03\x04\x05");
        ASSERT_EQ(RunCommand(command, streamed, streamingEnvironment), outcome);
        EXPECT_FALSE(streamed.readAtHand);
        EXPECT_EQ(streamed.messages, expected.messages);
        EXPECT_EQ(streamed.errors, expected.errors);
        EXPECT_EQ(streamed.lastJob, expected.lastJob);
        if (outcome == Outcome::done) {
          ASSERT_EQ(streamed.target, expected.pane(command.target));
          EXPECT_GE(streamed.targetWrites, 1);
        } else {
          EXPECT_EQ(streamed.target, "before");
          EXPECT_EQ(streamed.targetWrites, 0);
        }
        // A row that streams reads its source in pieces unless a check must see all of it.
        const bool holds = !Streams(command) || ChecksWholeSource(command);
        if (GetParam() == Delivery::pieces) {
          EXPECT_EQ(streamed.held, holds);
        }
      }
    }
  }
}

std::string deliveryName(const testing::TestParamInfo<Delivery>& info) {
  constexpr const char* kNames[] = {"pieces", "at_hand", "held"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryDelivery, StreamingFlow,
                         testing::Values(Delivery::pieces, Delivery::atHand, Delivery::held),
                         deliveryName);

// A row's transformation error and memory that runs out are told before anything is written.
TEST(StreamingFlow, AnErrorWhenTheTransformerIsMadeWritesNothing) {
  PartsFrontEnd streamed("abc", Delivery::pieces, 5);
  CommandEnvironment environment = MakeEnvironment("");
  EXPECT_EQ(RunCommand(*FindCommand("rc4-encrypt"), streamed, environment), Outcome::failed);
  EXPECT_EQ(streamed.errors, std::vector<std::string>{"RC4: Invalid key length."});
  EXPECT_EQ(streamed.targetWrites, 0);
}

// A source checked a piece at a time ends at the first piece that holds a refused byte: a
// decoder refuses a stream that never ends (standard input of /dev/zero) at once.
TEST(StreamingFlow, ARefusedByteEndsTheReadingAtItsPiece) {
  for (const Command& command : CommandTable()) {
    if (!Streams(command) || !ChecksSource(command) || ChecksWholeSource(command)) continue;
    SCOPED_TRACE(command.name);
    std::string source(4 * kStreamPiece, 'A');
    source[10] = '\n';
    PartsFrontEnd streamed(source, Delivery::pieces, 65536);
    CommandEnvironment environment = MakeEnvironment("\x01\x02\x03\x04\x05");
    EXPECT_EQ(RunCommand(command, streamed, environment), Outcome::refused);
    EXPECT_LE(streamed.read, kStreamPiece);
    EXPECT_EQ(streamed.targetWrites, 0);
    EXPECT_FALSE(streamed.held);
  }
}

// A source at hand (a mapped file) is checked a piece at a time by a check that can be: a row
// whose first check refuses the first piece never reads the bytes behind it. Here they cannot be
// read at all (a mapping whose pages after the first piece are PROT_NONE), so a flow that read
// them would end this test with a segmentation fault.
TEST(StreamingFlow, ARefusedFirstPieceAtHandIsAllThatIsRead) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t piece = 16 * page, size = 4 * piece;
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  char* bytes = static_cast<char*>(mapping);
  std::fill_n(bytes, piece, '1');
  bytes[piece - 1] = '!';
  ASSERT_EQ(mprotect(bytes + piece, size - piece, PROT_NONE), 0);

  // Hands over the guarded mapping as its source at hand.
  class GuardedSource final : public PartsFrontEnd {
   public:
    GuardedSource(std::string_view source, std::size_t pieceSize)
        : PartsFrontEnd("", Delivery::atHand, pieceSize, pieceSize), guarded_(source) {}
    std::string_view holdSource(Pane) override { return guarded_; }
    std::optional<std::string_view> sourceAtHand(Pane) override { return guarded_; }

   private:
    std::string_view guarded_;
  };
  int rows = 0;
  for (const Command& command : CommandTable()) {
    const Check& first = command.checks[0];
    if (first.accepts == nullptr || first.subject != Check::Subject::sourcePane ||
        !first.bytewise) {
      continue;
    }
    SCOPED_TRACE(command.name);
    ++rows;
    GuardedSource streamed(std::string_view(bytes, size), piece);
    CommandEnvironment environment = MakeEnvironment("\x01\x02\x03\x04\x05");
    EXPECT_EQ(RunCommand(command, streamed, environment), Outcome::refused);
    const Failure refusal = Refusal{&first, first.message, piece};
    EXPECT_EQ(streamed.failures, std::vector<Failure>{refusal});
    EXPECT_EQ(streamed.targetWrites, 0);
  }
  EXPECT_GT(rows, 0);
  munmap(mapping, size);
}

}  // namespace
}  // namespace zelvora
