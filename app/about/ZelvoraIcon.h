// The program's icon: one picture drawn at 32 x 32, 24 x 24 and 16 x 16 pixels in 32-bit colour,
// the window icon of the main window and of the About window.
#pragma once

#include <QIcon>

namespace zelvora {

// Returns the icon with its three sizes; the toolkit picks the size each place needs.
QIcon zelvoraIcon();

// Registers the About library's pictures (the icon sizes and the About picture) with the
// resource system. The library is static, so its resources are registered on first use rather
// than at load; every entry point of the library calls this, and calling it again does nothing.
void ensureAboutResources();

}  // namespace zelvora
