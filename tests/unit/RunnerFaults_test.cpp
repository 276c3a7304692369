// The runner's flow when a step fails from outside the input: memory running out while the
// source is read, the transformation runs or the result is written, and a transformation that the
// user cancels. Each changes nothing; memory is told in words, a cancel shows nothing.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "codecs/Error.h"
#include "codecs/Progress.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

// A recording front end whose pane reads or writes can be made to run out of memory, to fail as
// a file does or to be cancelled, and which counts the transformations handed to it.
class FaultyFrontEnd final : public RecordingFrontEnd {
 public:
  bool readRunsOut = false, writeRunsOut = false, readCancelled = false;
  std::string readFails, writeFails;  // the reason, when not empty
  int transformations = 0;

  std::string_view holdSource(Pane which) override {
    if (readRunsOut) throw std::bad_alloc();
    if (readCancelled) throw Cancelled();
    if (!readFails.empty()) throw InputOutputError(readFails);
    return RecordingFrontEnd::holdSource(which);
  }
  void writeTarget(Pane which, std::string_view bytes) override {
    if (writeRunsOut) throw std::bad_alloc();
    if (!writeFails.empty()) throw InputOutputError(writeFails);
    RecordingFrontEnd::writeTarget(which, bytes);
  }
  void runTransformation(const std::function<void()>& work) override {
    ++transformations;
    work();
  }
};

// Rows of the same shape as the table's, with transformations that fail in the ways above.
Command rowWith(Transform transform) {
  return {.name = "test-row",
          .button = "btnTest",
          .caption = "Test",
          .source = Pane::encode,
          .emptyCheck = true,
          .transform = transform,
          .target = Pane::decode,
          .lastJob = "must not appear"};
}

struct RunnerFaults : ::testing::Test {
  FaultyFrontEnd frontEnd;
  CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());

  void SetUp() override {
    frontEnd.upper = "source text";
    frontEnd.lower = "lower text";
  }
  void expectNothingChanged() {
    EXPECT_EQ(frontEnd.upper, "source text");
    EXPECT_EQ(frontEnd.lower, "lower text");
    EXPECT_EQ(frontEnd.lastJob, "마지막 작업 :");
    EXPECT_TRUE(frontEnd.messages.empty());
    EXPECT_TRUE(frontEnd.writes.empty());
  }
};

// The front end is told what ended each command, with its figures, and the outcome follows from
// it. The sizes: "source text" is 11 bytes, its Base64 16; the key field's check refuses "12 ".
TEST_F(RunnerFaults, EachFailureReachesTheFrontEndWithItsFigures) {
  const Command& base64 = RowOf("base64-encode");
  const Command& decode = RowOf("base64-decode");
  const Command& xor_ = RowOf("xor-hex-encrypt");
  const Command exhausted =
      rowWith([](std::string_view, CommandEnvironment&) -> std::string { throw std::bad_alloc(); });
  const Command raising = rowWith(
      [](std::string_view, CommandEnvironment&) -> std::string { throw Error("Raised: 1"); });
  using Phase = OutOfMemory::Phase;
  struct Case {
    const char* name;
    const Command& row;
    void (*fault)(FaultyFrontEnd&);
    Outcome outcome;
    Failure failure;
  };
  const Case cases[] = {
      {"memory, reading", base64, [](FaultyFrontEnd& f) { f.readRunsOut = true; }, Outcome::failed,
       OutOfMemory{Phase::reading, 0}},
      {"memory, transforming", exhausted, [](FaultyFrontEnd&) {}, Outcome::failed,
       OutOfMemory{Phase::transforming, 11}},
      {"memory, writing", base64, [](FaultyFrontEnd& f) { f.writeRunsOut = true; }, Outcome::failed,
       OutOfMemory{Phase::writing, 16}},
      {"the empty-pane check", base64, [](FaultyFrontEnd& f) { f.upper.clear(); }, Outcome::refused,
       Refusal{nullptr, kEmptyPaneMessage, 0}},
      {"a check of the source", decode, [](FaultyFrontEnd& f) { f.lower = "not Base64!"; },
       Outcome::refused, Refusal{&decode.checks[0], decode.checks[0].message, 11}},
      {"the key field's check", xor_, [](FaultyFrontEnd& f) { f.keyField = "12 "; },
       Outcome::refused, Refusal{&xor_.checks[0], xor_.checks[0].message, 0}},
      {"a routine's error", raising, [](FaultyFrontEnd&) {}, Outcome::failed,
       RoutineError{"Raised: 1"}},
      {"reading the source fails", base64,
       [](FaultyFrontEnd& f) { f.readFails = "upper: Input/output error"; }, Outcome::failed,
       IoFailure{"upper: Input/output error"}},
      {"writing the result fails", base64,
       [](FaultyFrontEnd& f) { f.writeFails = "lower: No space left on device"; }, Outcome::failed,
       IoFailure{"lower: No space left on device"}},
      {"cancelled while the source is read", base64,
       [](FaultyFrontEnd& f) { f.readCancelled = true; }, Outcome::cancelled, Cancellation{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFrontEnd faulty;
    faulty.upper = "source text";
    faulty.lower = "lower text";
    c.fault(faulty);
    const std::string upper = faulty.upper, lower = faulty.lower;
    EXPECT_EQ(RunCommand(c.row, faulty, environment), c.outcome);
    EXPECT_EQ(faulty.failures, std::vector<Failure>{c.failure});
    EXPECT_EQ(faulty.upper, upper);
    EXPECT_EQ(faulty.lower, lower);
    EXPECT_TRUE(faulty.writes.empty());
    EXPECT_EQ(faulty.lastJob, "마지막 작업 :");
  }
}

TEST_F(RunnerFaults, MemoryRunningOutIsToldInWordsAtEveryStep) {
  const Command* base64 = FindCommand("base64-encode");
  ASSERT_NE(base64, nullptr);
  const Command exhausted =
      rowWith([](std::string_view, CommandEnvironment&) -> std::string { throw std::bad_alloc(); });
  struct Case {
    const char* name;
    const Command& row;
    bool readRunsOut, writeRunsOut;
    std::string error;
  };
  const Case cases[] = {
      {"reading the source", *base64, true, false,
       "Not enough memory to read the text of the source pane."},
      {"transforming", exhausted, false, false,
       "Not enough memory for this command on a text of 11 bytes."},
      {"writing the result", *base64, false, true,
       "Not enough memory to show a result of 16 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    frontEnd.errors.clear();
    frontEnd.readRunsOut = c.readRunsOut;
    frontEnd.writeRunsOut = c.writeRunsOut;
    EXPECT_EQ(RunCommand(c.row, frontEnd, environment), Outcome::failed);
    EXPECT_EQ(frontEnd.errors, std::vector<std::string>{c.error});
    expectNothingChanged();
  }
}

TEST_F(RunnerFaults, ALargeResultIsCountedWithThousandsSeparators) {
  const Command large =
      rowWith([](std::string_view, CommandEnvironment&) { return std::string(1'234'567, 'A'); });
  frontEnd.writeRunsOut = true;
  EXPECT_EQ(RunCommand(large, frontEnd, environment), Outcome::failed);
  EXPECT_EQ(frontEnd.errors,
            std::vector<std::string>{"Not enough memory to show a result of 1,234,567 bytes."});
}

// A transformation that reports its progress to a listener that cancels: the command ends as
// cancelled, shows nothing and changes nothing.
TEST_F(RunnerFaults, ACancelledTransformationChangesNothingAndShowsNothing) {
  struct CancelAtOnce final : ProgressListener {
    void progressed(std::size_t, std::size_t) override { throw Cancelled(); }
  } listener;
  ScopedProgressListener scope(listener);
  const Command reporting = rowWith([](std::string_view text, CommandEnvironment&) {
    ReportProgress(0, text.size());
    return std::string("never written");
  });
  EXPECT_EQ(RunCommand(reporting, frontEnd, environment), Outcome::cancelled);
  EXPECT_EQ(frontEnd.failures, std::vector<Failure>{Cancellation{}});
  EXPECT_TRUE(frontEnd.errors.empty() && frontEnd.messages.empty());
  expectNothingChanged();
}

// Every row that reads its source reports its progress while it runs, so that Cancel ends it
// early: a listener that cancels at its second report ends each row well before the end of a
// 16 MiB text (a row whose routine reported nothing would run to its end and be done).
TEST_F(RunnerFaults, CancelEndsEveryRowOfALargeTextEarly) {
  struct CancelAtSecondReport final : ProgressListener {
    int reports = 0;
    void progressed(std::size_t, std::size_t) override {
      if (++reports == 2) throw Cancelled();
    }
  };
  // As the window does, the listener watches the transformation alone.
  struct Watching final : RecordingFrontEnd {
    CancelAtSecondReport listener;
    void runTransformation(const std::function<void()>& work) override {
      ScopedProgressListener scope(listener);
      work();
    }
  };
  for (const Command& command : CommandTable()) {
    if (command.action != Action::transform || command.source == Pane::none) continue;
    SCOPED_TRACE(command.name);
    // The radix rows take numbers far shorter than a block, the UU rows one line of 45 bytes.
    const bool short_ = command.name.find("-int") != std::string_view::npos ||
                        command.name.starts_with("int-to") || command.name.starts_with("uu-");
    if (short_) continue;
    Watching source;
    source.pane(command.source) = std::string(16 << 20, 'A');  // every other row reads it through
    CommandEnvironment env = MakeEnvironment(DefaultRc4Key());
    EXPECT_EQ(RunCommand(command, source, env), Outcome::cancelled);
    EXPECT_EQ(source.listener.reports, 2);
    EXPECT_TRUE(source.errors.empty() && source.messages.empty());
  }
}

// The transformation is handed to the front end exactly once per command that gets that far.
TEST_F(RunnerFaults, TheFrontEndRunsEachTransformationOnce) {
  const Command* base64 = FindCommand("base64-encode");
  ASSERT_NE(base64, nullptr);
  EXPECT_EQ(RunCommand(*base64, frontEnd, environment), Outcome::done);
  EXPECT_EQ(frontEnd.transformations, 1);
  frontEnd.upper.clear();
  EXPECT_EQ(RunCommand(*base64, frontEnd, environment), Outcome::refused);
  EXPECT_EQ(frontEnd.transformations, 1) << "a refusal comes before the transformation";
}

}  // namespace
}  // namespace zelvora
