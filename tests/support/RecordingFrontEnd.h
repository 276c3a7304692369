#pragma once

// A front end for running command rows in tests: the panes, the key field and the last-job line
// are strings, and what the user would be shown is recorded.

#include <string>
#include <string_view>
#include <vector>

#include "commands/Runner.h"
#include "tests/support/Messages.h"

namespace zelvora {

class RecordingFrontEnd : public FrontEnd {
 public:
  std::string upper, lower, keyField{kDefaultKeyField}, lastJob{kLastJobAtStart};
  std::vector<std::string> messages, errors;  // as RecordShown() words them
  std::vector<Failure> failures;
  std::vector<std::string> calls;  // "about", "close", "homepage", in order
  std::vector<Pane> writes;        // the panes written, in order
  int paneReads = 0, lastJobSets = 0;

  std::string& pane(Pane which) { return which == Pane::encode ? upper : lower; }

  std::string_view holdSource(Pane which) override {
    ++paneReads;
    return pane(which);  // a command never writes its source pane
  }
  void writeTarget(Pane which, std::string_view bytes) override {
    writes.push_back(which);
    pane(which) = bytes;
  }
  std::string readKeyField() override { return keyField; }
  void showMessage(std::string_view utf8) override { messages.emplace_back(utf8); }
  void showFailure(const Failure& failure) override {
    failures.push_back(failure);
    RecordShown(failure, messages, errors);
  }
  void setLastJob(std::string_view utf8) override {
    ++lastJobSets;
    lastJob = utf8;
  }
  void showAbout() override { calls.emplace_back("about"); }
  void closeWindow() override { calls.emplace_back("close"); }
  void openHomepage() override { calls.emplace_back("homepage"); }
};

}  // namespace zelvora
