#pragma once

// The command table: one row per command button, as data. The runner (Runner.h) carries out the
// same flow for every row; the GUI buttons and zelvora-cli both run these rows.

#include <array>
#include <cstddef>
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
};

// What a row does besides (or instead of) a transformation. Only the shell's own buttons use
// anything but `transform`.
enum class Action { transform, showMessage, showAbout, closeWindow, openHomepage };

struct Command {
  std::string_view name;     // command-line name ("base64-encode"); empty: no command-line form
  std::string_view button;   // the button's object name ("btnEnBase64")
  std::string_view caption;  // the button's caption ("to Base64")
  Pane source = Pane::none;
  bool emptyCheck = false;        // the empty-pane check of the source pane comes first
  std::array<Check, 2> checks{};  // the further checks, in order; unused ones have no `accepts`
  Action action = Action::transform;
  Transform transform = nullptr;  // set exactly when action is Action::transform
  Pane target = Pane::none;
  std::string_view message;  // the text shown by Action::showMessage (UTF-8)
  std::string_view lastJob;  // empty: the last-job line keeps its text (UTF-8)
};

// How many rows the table has: one per button of the window but the hidden reserved one.
inline constexpr std::size_t kCommandCount = 39;

// Every row, in the order of the buttons on the window (encode group, decode group, bottom row).
std::span<const Command, kCommandCount> CommandTable();

// The row with this command-line name or button name, or nullptr.
const Command* FindCommand(std::string_view nameOrButton);

inline constexpr std::string_view kEmptyPaneMessage = "유효한 입력값을 입력해주세요";
inline constexpr std::string_view kInvalidKeyMessage = "유효한 키값을 입력해주세요";

// The error of the adapter-address command when no adapter has a hardware address to report.
inline constexpr std::string_view kNoAdapterMessage =
    "No network adapter with a hardware address was found";

// The key field's text when the window opens, and the command line's key without --key.
inline constexpr std::string_view kDefaultKeyField = "8461";

}  // namespace zelvora
