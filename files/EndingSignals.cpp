#include "files/EndingSignals.h"

#include <atomic>
#include <mutex>

#include "files/ReplaceFile.h"

namespace zelvora {
namespace {

// Each signal whose default action ends the program, but SIGKILL and SIGSTOP.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
struct sigaction gBefore[NSIG];
std::atomic<EndingSignalHook> gHook{nullptr};
static_assert(std::atomic<EndingSignalHook>::is_always_lock_free);

bool raisedByTheProcessor(int signal, const siginfo_t* info) {
  const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
  return fault && info->si_code > 0;
}

extern "C" void onEndingSignal(int signal, siginfo_t* info, void*) {
  RemoveUnfinishedReplacements();
  if (const EndingSignalHook hook = gHook.load()) hook(signal, *info);
  // Then the signal ends the program as it would have: a fault of the processor comes again once
  // the handler returns, to the handler before this one; a signal that was sent is sent again.
  sigaction(signal, &gBefore[signal], nullptr);
  if (!raisedByTheProcessor(signal, info)) raise(signal);
}

void take(int signal) {
  struct sigaction action {};
  action.sa_sigaction = onEndingSignal;
  action.sa_flags = SA_SIGINFO;
  sigfillset(&action.sa_mask);
  if (sigaction(signal, nullptr, &gBefore[signal]) != 0) return;
  if (gBefore[signal].sa_handler == SIG_IGN) return;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchEndingSignals(EndingSignalHook hook) {
  if (hook != nullptr) gHook.store(hook);
  static std::once_flag caught;
  std::call_once(caught, [] {
    for (const int signal : kEndingSignals) take(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal);
  });
}

}  // namespace zelvora
