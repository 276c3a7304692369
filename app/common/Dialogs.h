#pragma once

// The ways the program speaks to the user. All are modal, titled with the application title,
// centred on the screen, and return once the user dismisses them; the message dialog and the
// error box have one OK button, a question two of its own. And the one way both windows ask the
// desktop to open a web address.

#include <QString>
#include <QStringList>
#include <functional>

class QUrl;

namespace zelvora {

// The message dialog: no icon.
void ShowMessageDialog(const QString& text);

// The error box: the error icon. The text is shown as given ("." rule already applied).
void ShowErrorBox(const QString& text);

// The message dialog with two buttons, `yes` (the default) and `no`: true when the user chose
// `yes`; Escape and the close box choose `no`.
bool AskInMessageDialog(const QString& text, const QString& yes, const QString& no);

// Asks the desktop to open a web address. True when a program took it; otherwise `reason` is
// what the toolkit said about the failure, or stays empty when it said nothing.
using WebAddressOpener = std::function<bool(const QUrl& address, QString& reason)>;

// Makes `opener` the one OpenWebAddress uses and returns the one it replaces (tests put a fake
// in). The first is the desktop's: the toolkit's open call, its warnings taken as the reason.
WebAddressOpener SetWebAddressOpener(WebAddressOpener opener);

// Which of the toolkit's warnings during a failed open says why: the last that names the
// address (the toolkit's own about the open do), else the last one; empty when there were none.
// Other warnings that come meanwhile (about the environment, say) are left out.
QString OpenFailureReason(const QStringList& warnings, const QUrl& address);

// Opens the address; when that fails, the error box names the address and the reason ("no
// program to open web addresses is set up" when the toolkit gave none). True when it opened.
bool OpenWebAddress(const QUrl& address);

}  // namespace zelvora
