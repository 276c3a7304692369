// The command flow over every row of the command table, with any pane texts and key field,
// against a front end that records what the command does. A command never writes its source
// pane; a refused check or an error changes nothing; a done command writes only its target and
// sets the last-job line exactly when its row gives a text. The same flow for a front end that
// takes the result in parts, its source read in pieces of a few bytes, ends the same way.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/PartsFrontEnd.h"
#include "tests/support/RecordingFrontEnd.h"

using namespace zelvora;

namespace {

// The message the flow must stop with, if any, worked out from the row alone.
std::optional<std::string_view> expectedRefusal(const Command& command, std::string_view source,
                                                std::string_view keyField) {
  if (command.emptyCheck && source.empty()) return kEmptyPaneMessage;
  for (const Check& check : command.checks) {
    if (check.accepts == nullptr) continue;
    const bool onKey = check.subject == Check::Subject::keyField;
    if (!check.accepts(onKey ? keyField : source)) return check.message;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const auto table = CommandTable();
  const Command& command = table[provider.ConsumeIntegral<std::uint8_t>() % table.size()];
  const std::size_t readSize = 1 + provider.ConsumeIntegral<std::uint8_t>() % 7;
  const std::size_t pieceSize = 1 + provider.ConsumeIntegral<std::uint8_t>() % 64;
  RecordingFrontEnd frontEnd;
  frontEnd.upper = provider.ConsumeRandomLengthString();
  frontEnd.lower = provider.ConsumeRandomLengthString();
  frontEnd.keyField = provider.ConsumeRemainingBytesAsString();
  const std::string upper = frontEnd.upper, lower = frontEnd.lower;
  const std::string source = command.source == Pane::encode   ? upper
                             : command.source == Pane::decode ? lower
                                                              : "";

  CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
  const Outcome outcome = RunCommand(command, frontEnd, environment);

  PartsFrontEnd inParts(source, Delivery::pieces, readSize, pieceSize);
  inParts.keyField = frontEnd.keyField;
  inParts.target = "before";
  CommandEnvironment partsEnvironment = MakeEnvironment(DefaultRc4Key());
  FUZZ_CHECK(RunCommand(command, inParts, partsEnvironment) == outcome);
  FUZZ_CHECK(inParts.messages == frontEnd.messages && inParts.errors == frontEnd.errors);
  FUZZ_CHECK(inParts.lastJob == frontEnd.lastJob);
  if (outcome == Outcome::done && command.target != Pane::none) {
    FUZZ_CHECK(inParts.target ==
               (command.target == Pane::encode ? frontEnd.upper : frontEnd.lower));
  } else if (outcome != Outcome::done) {
    FUZZ_CHECK(inParts.target == "before" && inParts.targetWrites == 0);
  }

  // Never the source pane, whatever the outcome.
  for (const Pane written : frontEnd.writes) {
    FUZZ_CHECK(written != Pane::none && written != command.source);
  }
  FUZZ_CHECK((command.source == Pane::encode ? frontEnd.upper : frontEnd.lower) ==
                 (command.source == Pane::encode ? upper : lower) ||
             command.source == Pane::none);

  const bool unchanged = frontEnd.writes.empty() && frontEnd.upper == upper &&
                         frontEnd.lower == lower && frontEnd.lastJobSets == 0 &&
                         frontEnd.lastJob == kLastJobAtStart;
  auto calls = [&](std::string_view call) {
    return static_cast<int>(std::count(frontEnd.calls.begin(), frontEnd.calls.end(), call));
  };

  if (command.action != Action::transform) {
    FUZZ_CHECK(outcome == Outcome::done);
    FUZZ_CHECK(frontEnd.writes.empty() && frontEnd.errors.empty());
    FUZZ_CHECK(frontEnd.upper == upper && frontEnd.lower == lower);
    FUZZ_CHECK(calls("about") == (command.action == Action::showAbout));
    FUZZ_CHECK(calls("close") == (command.action == Action::closeWindow));
    FUZZ_CHECK(calls("homepage") == (command.action == Action::openHomepage));
    if (command.action == Action::showMessage) {
      FUZZ_CHECK(frontEnd.messages.size() == 1 && frontEnd.messages[0] == command.message);
    } else {
      FUZZ_CHECK(frontEnd.messages.empty());
    }
  } else {
    FUZZ_CHECK(frontEnd.calls.empty());
    const auto refusal = expectedRefusal(command, source, frontEnd.keyField);
    switch (outcome) {
      case Outcome::cancelled:  // no listener is set, so nothing cancels
        FUZZ_CHECK(false);
        return 0;
      case Outcome::refused:
        FUZZ_CHECK(refusal.has_value());
        FUZZ_CHECK(unchanged && frontEnd.errors.empty());
        FUZZ_CHECK(frontEnd.messages.size() == 1 && frontEnd.messages[0] == *refusal);
        return 0;
      case Outcome::failed:
        FUZZ_CHECK(!refusal.has_value());
        FUZZ_CHECK(unchanged && frontEnd.messages.empty());
        FUZZ_CHECK(frontEnd.errors.size() == 1 && !frontEnd.errors[0].empty());
        return 0;
      case Outcome::done:
        FUZZ_CHECK(!refusal.has_value());
        FUZZ_CHECK(frontEnd.messages.empty() && frontEnd.errors.empty());
        FUZZ_CHECK(frontEnd.writes.size() == (command.target == Pane::none ? 0u : 1u));
        if (command.target != Pane::none) FUZZ_CHECK(frontEnd.writes[0] == command.target);
        break;
    }
  }
  // Done: the last-job line is set exactly when the row gives a text, and to that text.
  if (command.lastJob.empty()) {
    FUZZ_CHECK(frontEnd.lastJobSets == 0 && frontEnd.lastJob == kLastJobAtStart);
  } else {
    FUZZ_CHECK(frontEnd.lastJobSets == 1 && frontEnd.lastJob == command.lastJob);
  }
  return 0;
}
