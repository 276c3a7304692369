#pragma once

// The signals whose default action ends the program leave no temporary file of a replacement
// behind (files/ReplaceFile.h), whatever the file system: once CatchEndingSignals has run, each
// of them removes those files and then ends the program as it would have (a fault of the
// processor comes again, to the handler before; a signal that was sent is sent again). All are
// caught but SIGKILL and SIGSTOP, which no program can catch; a signal the program was started
// with ignored stays ignored.

#include <signal.h>

namespace zelvora {

// Called by the handler of each caught signal once the temporary files are gone, with nothing
// but the calls a signal handler may make; it may end the program itself (with _exit).
using EndingSignalHook = void (*)(int signal, const siginfo_t& info);

// Catches the ending signals, the first time it is called; a hook given is called first from
// then on.
void CatchEndingSignals(EndingSignalHook hook = nullptr);

}  // namespace zelvora
