#pragma once

// The two ways the program speaks to the user. Both are modal, titled with the application
// title, centred on the screen, with one OK button, and return once the user dismisses them.

#include <QString>

namespace zelvora {

// The message dialog: no icon.
void ShowMessageDialog(const QString& text);

// The error box: the error icon. The text is shown as given ("." rule already applied).
void ShowErrorBox(const QString& text);

}  // namespace zelvora
