// The program's icon: one picture drawn at 16, 24, 32, 48, 64, 128 and 256 pixels square in
// 32-bit colour, the same pictures the desktop's icon theme gets, and the window icon of the main
// window and of the About window.
#pragma once

#include <QIcon>

namespace zelvora {

// Returns the icon with its seven sizes; the toolkit picks the size each place needs.
QIcon zelvoraIcon();

// Registers the About library's pictures (the icon sizes and the About picture) with the
// resource system. The library is static, so its resources are registered on first use rather
// than at load; every entry point of the library calls this, and calling it again does nothing.
void ensureAboutResources();

}  // namespace zelvora
