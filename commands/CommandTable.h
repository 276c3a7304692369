#pragma once

// The command table: one row per command button, as data. The runner (Runner.h) carries out the
// same flow for every row; the GUI buttons and zelvora-cli both run these rows.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zelvora {

class AdapterStatusService;

// The two panes: mmEncode (upper, source of encode and encrypt commands) and mmDecode (lower,
// source of decode and decrypt commands).
enum class Pane { none, encode, decode };

// What a transformation may use besides its source text. One lives as long as the main window.
struct CommandEnvironment {
  std::string keyField;  // the key field's text, read by the runner after the checks
  std::string rc4Key;    // the RC4Key setting
  // Where the adapter address is asked; the system's service when null (tests set a fake).
  AdapterStatusService* adapterStatus = nullptr;
};

using Transform = std::string (*)(std::string_view source, CommandEnvironment& environment);

// A check that runs after the empty-pane check, in the row's order; a refusal shows `message`
// and ends the command.
struct Check {
  enum class Subject { sourcePane, keyField };
  Subject subject = Subject::sourcePane;
  bool (*accepts)(std::string_view text) = nullptr;  // nullptr: the row has no further check
  std::string_view message;                          // UTF-8
  // The check accepts a text exactly when it accepts each of its bytes alone, so a source that
  // streams can be checked a piece at a time as it is read, and refused at its first piece
  // that holds a refused byte instead of after all of it.
  bool bytewise = false;
};

// A transformation that takes its source in pieces, for a front end that streams a large source
// (zelvora-cli). Each consume() takes a prefix of the text it is given and appends that prefix's
// part of the result to `out`; the next call's text begins where the prefix ended. The parts
// together are exactly what the row's `transform` returns for the whole source.
class IncrementalTransform {
 public:
  virtual ~IncrementalTransform() = default;
  // Returns the length of the prefix taken; 0 asks for a longer text. With `last`, `text` is the
  // rest of the source, and all of it is taken.
  virtual std::size_t consume(std::string_view text, bool last, std::string& out) = 0;
};

// A row's streaming form beside its `transform`: at most one of `cut` and `open` is set. For a
// row with a check of its source pane, the pieces give the whole result of every source the check
// accepts.
struct Streaming {
  // `transform` of consecutive pieces of the source, concatenated, is `transform` of the whole
  // when every piece but the last ends at a cut. For a text that begins at a cut, cut(text) is
  // the length of its longest prefix that ends at one (0 when only the empty one does).
  std::size_t (*cut)(std::string_view text) = nullptr;
  // A transformer with a state of its own (a digest, a key stream). It may raise the row's error
  // when it is made, and later only on a row that holds its result.
  std::unique_ptr<IncrementalTransform> (*open)(CommandEnvironment& environment) = nullptr;
  // The transformation may refuse its source partway (the hex reader): the result is written
  // only once it is whole, so that a refusal writes nothing.
  bool holdsResult = false;
  // `open`'s transformer works on several cores when it is handed a long text (the CRC-32's
  // parts, joined): a source at hand goes to it several pieces at a time, as to a cut rule.
  bool acrossCores = false;
};

// What a row does besides (or instead of) a transformation. Only the shell's own buttons use
// anything but `transform`.
enum class Action { transform, showMessage, showAbout, closeWindow, openHomepage };

struct Command {
  std::string_view name;     // command-line name ("base64-encode"); empty: no command-line form
  std::string_view button;   // the button's object name ("btnEnBase64"); its click runs the row
  std::string_view caption;  // the button's caption ("to Base64")
  Pane source = Pane::none;
  bool emptyCheck = false;        // the empty-pane check of the source pane comes first
  std::array<Check, 2> checks{};  // the further checks, in order; unused ones have no `accepts`
  Action action = Action::transform;
  Transform transform = nullptr;  // set exactly when action is Action::transform
  Streaming streaming{};          // optional: the same transformation in pieces
  Pane target = Pane::none;
  std::string_view message;  // the text shown by Action::showMessage (UTF-8)
  std::string_view lastJob;  // empty: the last-job line keeps its text (UTF-8)
};

// Every row, in the order of the buttons on the window (encode group, decode group, bottom row):
// one per button but the hidden reserved one.
std::span<const Command> CommandTable();

// The row with this command-line name or button name, or nullptr.
const Command* FindCommand(std::string_view nameOrButton);

// True when one of the row's checks examines its source pane; of those, one that must see all of
// it at once (not Check::bytewise).
bool ChecksSource(const Command& command);
bool ChecksWholeSource(const Command& command);

inline constexpr std::string_view kEmptyPaneMessage = "유효한 입력값을 입력해주세요";
inline constexpr std::string_view kInvalidKeyMessage = "유효한 키값을 입력해주세요";

// The error of the adapter-address command when no adapter has a hardware address to report.
inline constexpr std::string_view kNoAdapterMessage =
    "No network adapter with a hardware address was found";

// The key field's text when the window opens, and the command line's key without --key.
inline constexpr std::string_view kDefaultKeyField = "8461";

}  // namespace zelvora
