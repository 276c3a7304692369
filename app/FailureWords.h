#pragma once

// How the window words the reason a command ended without its result (commands/Failure.h), in
// the window's language.

#include <QString>

#include "commands/Failure.h"

namespace zelvora {

// What the window shows for the failure: a refusal's message (the message dialog shows it), the
// error box's text for the others (memory that ran out in the window's language, a routine's
// message as it stands with the "." rule), nothing for a Cancellation.
QString FailureWords(const Failure& failure);

}  // namespace zelvora
