#include "app/commands/Runner.h"

#include <exception>
#include <string>

#include "BuildSettings.h"
#include "ciphers/UEncrypt.h"

namespace zelvora {
namespace {}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) text += '.';
  return text;
}

std::string DefaultRc4Key() {
  // The build checks that the setting is an even number of hexadecimal digits.
  return HexToBytes(settings::kRc4KeyHex);
}

CommandEnvironment MakeEnvironment(std::string rc4Key) {
  CommandEnvironment environment;
  environment.keyField = "8461";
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
  if (command.transform == nullptr) return Outcome::notBuilt;

  // The source is read once: nothing can change it between the checks and the transformation,
  // since a check that shows its message ends the command.
  std::string source;
  if (command.source != Pane::none) source = frontEnd.readPane(command.source);
  if (command.emptyCheck && source.empty()) {
    frontEnd.showMessage(kEmptyPaneMessage);
    return Outcome::refused;
  }
  if (command.check.accepts != nullptr) {
    if (command.check.subject == Check::Subject::keyField) {
      environment.keyField = frontEnd.readKeyField();
    }
    const std::string_view examined =
        command.check.subject == Check::Subject::keyField ? environment.keyField : source;
    if (!command.check.accepts(examined)) {
      frontEnd.showMessage(command.check.message);
      return Outcome::refused;
    }
  }

  std::string result;
  try {
    result = command.transform(source, environment);
  } catch (const std::exception& error) {
    // Error carries the routine's own message; anything else (memory exhausted on a huge
    // pane) is reported the same way, and the program goes on.
    frontEnd.showError(ErrorBoxText(error.what()));
    return Outcome::failed;
  }
  if (command.target != Pane::none) frontEnd.writePane(command.target, result);
  if (!command.lastJob.empty()) frontEnd.setLastJob(command.lastJob);
  return Outcome::done;
}

}  // namespace zelvora
