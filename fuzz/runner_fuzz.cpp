// The command runner over every row of the command table, with any pane texts and key field,
// against a front end that records what the command does. A command never writes its source
// pane; a refused check or an error changes nothing; a done command writes only its target and
// sets the last-job line exactly when its row gives a text.

#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <vector>

#include "app/commands/CommandTable.h"
#include "app/commands/Runner.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

constexpr std::string_view kInitialLastJob = "마지막 작업 :";

class RecordingFrontEnd final : public FrontEnd {
 public:
  std::string upper, lower, keyField;
  std::string lastJob{kInitialLastJob};
  std::vector<Pane> writes;
  std::vector<std::string> messages, errors;
  int lastJobSets = 0, abouts = 0, closes = 0, homepages = 0;

  std::string readPane(Pane pane) override { return pane == Pane::encode ? upper : lower; }
  void writePane(Pane pane, std::string_view bytes) override {
    FUZZ_CHECK(pane != Pane::none);
    writes.push_back(pane);
    (pane == Pane::encode ? upper : lower) = bytes;
  }
  std::string readKeyField() override { return keyField; }
  void showMessage(std::string_view utf8) override { messages.emplace_back(utf8); }
  void showError(std::string_view text) override { errors.emplace_back(text); }
  void setLastJob(std::string_view utf8) override {
    ++lastJobSets;
    lastJob = utf8;
  }
  void showAbout() override { ++abouts; }
  void closeWindow() override { ++closes; }
  void openHomepage() override { ++homepages; }
};

// The message the flow must stop with, if any, worked out from the row alone.
std::optional<std::string_view> expectedRefusal(const Command& command, std::string_view source,
                                                std::string_view keyField) {
  if (command.emptyCheck && source.empty()) return kEmptyPaneMessage;
  if (command.check.accepts != nullptr) {
    const bool onKey = command.check.subject == Check::Subject::keyField;
    if (!command.check.accepts(onKey ? keyField : source)) return command.check.message;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const auto table = CommandTable();
  const Command& command = table[provider.ConsumeIntegral<std::uint8_t>() % table.size()];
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

  // Never the source pane, whatever the outcome.
  for (const Pane written : frontEnd.writes) FUZZ_CHECK(written != command.source);
  FUZZ_CHECK((command.source == Pane::encode ? frontEnd.upper : frontEnd.lower) ==
                 (command.source == Pane::encode ? upper : lower) ||
             command.source == Pane::none);

  const bool unchanged = frontEnd.writes.empty() && frontEnd.upper == upper &&
                         frontEnd.lower == lower && frontEnd.lastJobSets == 0 &&
                         frontEnd.lastJob == kInitialLastJob;
  const int shellCalls = frontEnd.abouts + frontEnd.closes + frontEnd.homepages;

  if (command.action != Action::transform) {
    FUZZ_CHECK(outcome == Outcome::done);
    FUZZ_CHECK(frontEnd.writes.empty() && frontEnd.errors.empty());
    FUZZ_CHECK(frontEnd.upper == upper && frontEnd.lower == lower);
    FUZZ_CHECK(frontEnd.abouts == (command.action == Action::showAbout));
    FUZZ_CHECK(frontEnd.closes == (command.action == Action::closeWindow));
    FUZZ_CHECK(frontEnd.homepages == (command.action == Action::openHomepage));
    if (command.action == Action::showMessage) {
      FUZZ_CHECK(frontEnd.messages.size() == 1 && frontEnd.messages[0] == command.message);
    } else {
      FUZZ_CHECK(frontEnd.messages.empty());
    }
  } else {
    FUZZ_CHECK(shellCalls == 0);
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
    FUZZ_CHECK(frontEnd.lastJobSets == 0 && frontEnd.lastJob == kInitialLastJob);
  } else {
    FUZZ_CHECK(frontEnd.lastJobSets == 1 && frontEnd.lastJob == command.lastJob);
  }
  return 0;
}
