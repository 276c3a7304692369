#include "commands/Runner.h"

#include <exception>
#include <new>
#include <string>

#include "BuildSettings.h"
#include "ciphers/UEncrypt.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

// 279620268 as "279,620,268".
std::string withThousands(std::size_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) text += '.';
  return text;
}

std::string ReadOutOfMemoryText() {
  return ErrorBoxText("Not enough memory to read the text of the source pane");
}

std::string TransformOutOfMemoryText(std::size_t sourceBytes) {
  return ErrorBoxText("Not enough memory for this command on a text of " +
                      withThousands(sourceBytes) + " bytes");
}

std::string WriteOutOfMemoryText(std::size_t resultBytes) {
  return ErrorBoxText("Not enough memory to show a result of " + withThousands(resultBytes) +
                      " bytes");
}

std::string DefaultRc4Key() {
  // The build checks that the setting is an even number of hexadecimal digits.
  return HexToBytes(settings::kRc4KeyHex);
}

CommandEnvironment MakeEnvironment(std::string rc4Key) {
  CommandEnvironment environment;
  environment.rc4Key = std::move(rc4Key);
  return environment;
}

Outcome RunCommand(const Command& command, FrontEnd& frontEnd, CommandEnvironment& environment) {
  switch (command.action) {
    case Action::showAbout:
      frontEnd.showAbout();
      return Outcome::done;
    case Action::closeWindow:
      frontEnd.closeWindow();
      return Outcome::done;
    case Action::openHomepage:
      frontEnd.openHomepage();
      return Outcome::done;
    case Action::showMessage:
      frontEnd.showMessage(command.message);
      if (!command.lastJob.empty()) frontEnd.setLastJob(command.lastJob);
      return Outcome::done;
    case Action::transform:
      break;
  }

  // The source is read once: nothing can change it between the checks and the transformation,
  // since a check that shows its message ends the command.
  std::string source;
  if (command.source != Pane::none) {
    try {
      source = frontEnd.readPane(command.source);
    } catch (const std::bad_alloc&) {
      frontEnd.showError(ReadOutOfMemoryText());
      return Outcome::failed;
    }
  }
  if (command.emptyCheck && source.empty()) {
    frontEnd.showMessage(kEmptyPaneMessage);
    return Outcome::refused;
  }
  for (const Check& check : command.checks) {
    if (check.accepts == nullptr) continue;
    if (check.subject == Check::Subject::keyField) environment.keyField = frontEnd.readKeyField();
    const std::string_view examined =
        check.subject == Check::Subject::keyField ? environment.keyField : source;
    if (!check.accepts(examined)) {
      frontEnd.showMessage(check.message);
      return Outcome::refused;
    }
  }

  std::string result;
  try {
    result = frontEnd.runTransformation([&] { return command.transform(source, environment); });
  } catch (const Cancelled&) {
    return Outcome::cancelled;
  } catch (const std::bad_alloc&) {
    frontEnd.showError(TransformOutOfMemoryText(source.size()));
    return Outcome::failed;
  } catch (const std::exception& error) {
    // Error carries the routine's own message; any other exception is told the same way, and the
    // program goes on.
    frontEnd.showError(ErrorBoxText(error.what()));
    return Outcome::failed;
  }
  std::string().swap(source);  // the memory of a large source is free for the write
  if (command.target != Pane::none) {
    try {
      frontEnd.writePane(command.target, result);
    } catch (const std::bad_alloc&) {
      frontEnd.showError(WriteOutOfMemoryText(result.size()));
      return Outcome::failed;
    }
  }
  if (!command.lastJob.empty()) frontEnd.setLastJob(command.lastJob);
  return Outcome::done;
}

}  // namespace zelvora
