#pragma once

// What assistive tools are told of the main window's frames: the window is a frame of the
// desktop, named by its caption, and a group frame is a grouping named by its caption that holds
// only the children it shows (the decode group's hidden Reserved button is no part of the
// window).

namespace zelvora {

// Installs the factory of these descriptions once; later calls do nothing.
void InstallAccessibleFrames();

}  // namespace zelvora
