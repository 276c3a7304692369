#include "commands/Streaming.h"

#include "commands/Pieces.h"

namespace zelvora {
namespace {

// A row whose cut rule says where its source may be cut: each piece up to a cut goes through the
// row's own transformation.
class CutPieces final : public IncrementalTransform {
 public:
  CutPieces(const Command& command, CommandEnvironment& environment)
      : command_(command), environment_(environment) {}

  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    const std::size_t taken = last ? text.size() : command_.streaming.cut(text);
    if (taken == 0 && !last) return 0;
    pieces::Append(out, command_.transform(text.substr(0, taken), environment_));
    return taken;
  }

 private:
  const Command& command_;
  CommandEnvironment& environment_;
};

}  // namespace

bool Streams(const Command& command) {
  return command.streaming.cut != nullptr || command.streaming.open != nullptr;
}

std::unique_ptr<IncrementalTransform> OpenStreaming(const Command& command,
                                                    CommandEnvironment& environment) {
  if (command.streaming.open != nullptr) return command.streaming.open(environment);
  if (command.streaming.cut != nullptr) return std::make_unique<CutPieces>(command, environment);
  return nullptr;
}

}  // namespace zelvora
