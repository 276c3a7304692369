// The runner's flow when a step fails from outside the input: memory running out while the
// source is read, the transformation runs or the result is written, and a transformation that the
// user cancels. Each changes nothing; memory is told in words, a cancel shows nothing.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "codecs/Progress.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

// A recording front end whose pane reads or writes can be made to run out of memory, and which
// counts the transformations handed to it.
class FaultyFrontEnd final : public RecordingFrontEnd {
 public:
  bool readRunsOut = false, writeRunsOut = false;
  int transformations = 0;

  std::string_view holdSource(Pane which) override {
    if (readRunsOut) throw std::bad_alloc();
    return RecordingFrontEnd::holdSource(which);
  }
  void writeTarget(Pane which, std::string_view bytes) override {
    if (writeRunsOut) throw std::bad_alloc();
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
  }
};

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
  EXPECT_TRUE(frontEnd.errors.empty());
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
