#pragma once

// Accessibility of TextPane: an editable-text role whose value is the pane's text, with the text
// interface (caret, selection, character rectangles) that screen readers ask for.

namespace zelvora {

// Installs the interface factory once; every TextPane constructor calls it.
void InstallTextPaneAccessibility();

}  // namespace zelvora
