// Every case of the shared table of command cases, run by the runner against a front end that
// records what the user would see: the pane written and its text, the message or error box
// shown, the last-job line, and nothing changed by a command that stops.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/support/CommandCases.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

constexpr std::string_view kUpperBefore = "upper before", kLowerBefore = "lower before";
constexpr std::string_view kPreviousJob = "previous job";

TEST(CommandCases, EveryCaseThroughTheRunner) {
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(testing::Message() << c.command << ": " << c.name);
    const Command& row = RowOf(c.command);
    RecordingFrontEnd frontEnd;
    frontEnd.upper = kUpperBefore;
    frontEnd.lower = kLowerBefore;
    frontEnd.lastJob = kPreviousJob;
    frontEnd.keyField = c.keyField;
    if (row.source != Pane::none) frontEnd.pane(row.source) = SourceOf(c);
    const std::string upper = frontEnd.upper, lower = frontEnd.lower;
    CommandEnvironment environment = MakeEnvironment(Rc4KeyOf(c));

    const Outcome outcome = RunCommand(row, frontEnd, environment);

    if (c.expect == Expect::adapterAddress && outcome == Outcome::failed) {
      EXPECT_EQ(frontEnd.errors, std::vector<std::string>{NoAdapterErrorText()});
    } else {
      ASSERT_EQ(outcome, OutcomeOf(c));
    }
    const bool done = outcome == Outcome::done;
    EXPECT_EQ(frontEnd.paneReads, row.source != Pane::none ? 1 : 0) << "the source is read once";
    // A command never writes its source, and one that stops changes nothing.
    if (row.source != Pane::none) {
      EXPECT_EQ(frontEnd.pane(row.source), SourceOf(c));
    }
    if (done && row.target != Pane::none) {
      const Pane other = row.target == Pane::encode ? Pane::decode : Pane::encode;
      EXPECT_EQ(frontEnd.pane(other), other == Pane::encode ? upper : lower);
    } else {
      EXPECT_EQ(frontEnd.upper, upper);
      EXPECT_EQ(frontEnd.lower, lower);
    }
    EXPECT_EQ(frontEnd.writes.size(), done && row.target != Pane::none ? 1u : 0u);
    EXPECT_EQ(frontEnd.lastJob, done && !row.lastJob.empty() ? row.lastJob : kPreviousJob);

    const std::optional<std::string_view> message = MessageOf(c);
    EXPECT_EQ(frontEnd.messages, message ? std::vector<std::string>{std::string(*message)}
                                         : std::vector<std::string>{});
    switch (c.expect) {
      case Expect::writes:
        EXPECT_EQ(frontEnd.pane(row.target), c.result);
        break;
      case Expect::fails:
        EXPECT_EQ(frontEnd.errors, std::vector<std::string>{std::string(c.result)});
        break;
      case Expect::adapterAddress:
        if (done) {
          EXPECT_TRUE(IsAdapterAddress(frontEnd.pane(row.target))) << frontEnd.upper;
        }
        break;
      case Expect::shellAction:
        EXPECT_EQ(frontEnd.calls, std::vector<std::string>{std::string(c.result)});
        break;
      case Expect::says:
      case Expect::emptyPane:
      case Expect::refused:
        break;
    }
    if (c.expect != Expect::fails && c.expect != Expect::adapterAddress) {
      EXPECT_TRUE(frontEnd.errors.empty());
    }
    if (c.expect != Expect::shellAction) {
      EXPECT_TRUE(frontEnd.calls.empty());
    }
  }
}

// The table holds what each row can do: every check refuses in some case, a row with the
// empty-pane check is refused on an empty pane and a row without it transforms one, and every
// row that transforms a source has a text it writes from.
TEST(CommandCases, EveryRowsChecksAndPathsHaveTheirCases) {
  std::set<const Command*> rows;
  for (const CommandCase& c : kCommandCases) rows.insert(&RowOf(c.command));
  EXPECT_EQ(rows.size(), CommandTable().size());
  EXPECT_EQ(cases::distinctCommands(), rows.size()) << "each row is named one way throughout";

  for (const Command& row : CommandTable()) {
    SCOPED_TRACE(row.button);
    auto has = [&](auto predicate) {
      return std::any_of(
          std::begin(kCommandCases), std::end(kCommandCases),
          [&](const CommandCase& c) { return &RowOf(c.command) == &row && predicate(c); });
    };
    for (std::size_t index = 0; index < row.checks.size(); ++index) {
      if (row.checks[index].accepts == nullptr) continue;
      EXPECT_TRUE(has([&](const CommandCase& c) {
        return c.expect == Expect::refused && c.check == index;
      })) << "check "
          << index;
    }
    if (row.action != Action::transform || row.source == Pane::none) continue;
    EXPECT_TRUE(has([&](const CommandCase& c) {
      return c.source.empty() && c.expect == (row.emptyCheck ? Expect::emptyPane : Expect::writes);
    })) << "an empty source pane";
    EXPECT_TRUE(AcceptedSample(row).has_value());
  }
}

}  // namespace
}  // namespace zelvora
