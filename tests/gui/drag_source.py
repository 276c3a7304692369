#!/usr/bin/python3
"""A drag source in a process of its own, as a file manager or another program is one.

    drag_source.py file PATH X Y     drags PATH (as a file address, and its path as text)
    drag_source.py text TEXT X Y     drags TEXT

The drag offers a copy or a move and proposes the move, as a file manager does within one
disk; the pointer is taken, through the X server's test extension, from this program's window
to the screen point X, Y and released there. Prints what the drop answered: "copy", "move",
"link" or "ignore". Exits 77 when PyQt6 or the test extension is missing.
"""

import ctypes
import sys

try:
    from PyQt6.QtCore import QMimeData, QTimer, QUrl, Qt
    from PyQt6.QtGui import QDrag
    from PyQt6.QtWidgets import QApplication, QWidget
except ImportError:
    print("PyQt6 is not installed", file=sys.stderr)
    sys.exit(77)

try:
    xlib = ctypes.CDLL("libX11.so.6")
    xtest = ctypes.CDLL("libXtst.so.6")
except OSError:
    print("libXtst is not installed", file=sys.stderr)
    sys.exit(77)
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_ulong]
xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]


class Pointer:
    """The X server's pointer, moved and pressed as a mouse does."""

    def __init__(self):
        self.display = xlib.XOpenDisplay(None)
        if not self.display:
            print("no X display", file=sys.stderr)
            sys.exit(77)

    def move(self, x, y):
        xtest.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        xlib.XFlush(self.display)

    def button(self, pressed):
        xtest.XTestFakeButtonEvent(self.display, 1, 1 if pressed else 0, 0)
        xlib.XFlush(self.display)


ACTIONS = {
    Qt.DropAction.CopyAction: "copy",
    Qt.DropAction.MoveAction: "move",
    Qt.DropAction.LinkAction: "link",
    Qt.DropAction.IgnoreAction: "ignore",
}


class Source(QWidget):
    def __init__(self, kind, payload, target, pointer):
        super().__init__()
        self.kind, self.payload, self.target, self.pointer = kind, payload, target, pointer
        self.setWindowTitle("drag source")
        self.resize(160, 120)
        self.dragged = False

    def mousePressEvent(self, event):
        if self.dragged:
            return
        self.dragged = True
        data = QMimeData()
        if self.kind == "file":
            data.setUrls([QUrl.fromLocalFile(self.payload)])
            data.setText(self.payload)
        else:
            data.setText(self.payload)
        drag = QDrag(self)
        drag.setMimeData(data)
        # While the drag runs its own event loop: the pointer goes to the target in steps (each
        # answered by the target's status) and is released there.
        start = self.mapToGlobal(self.rect().center())
        steps = 12
        for step in range(1, steps + 1):
            x = start.x() + (self.target[0] - start.x()) * step // steps
            y = start.y() + (self.target[1] - start.y()) * step // steps
            QTimer.singleShot(100 + 60 * step, lambda x=x, y=y: self.pointer.move(x, y))
        QTimer.singleShot(100 + 60 * steps + 400, lambda: self.pointer.button(False))
        action = drag.exec(Qt.DropAction.CopyAction | Qt.DropAction.MoveAction,
                           Qt.DropAction.MoveAction)
        print(ACTIONS.get(action, str(action)), flush=True)
        # The drop's data is still asked of this program after exec() has returned: it ends
        # only once the target has had time to read it, as a file manager would stay.
        QTimer.singleShot(1500, QApplication.instance().quit)

    def press(self):
        centre = self.mapToGlobal(self.rect().center())
        self.pointer.move(centre.x(), centre.y())
        QTimer.singleShot(150, lambda: self.pointer.button(True))


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("file", "text"):
        print(__doc__, file=sys.stderr)
        return 64
    app = QApplication(sys.argv[:1])
    source = Source(sys.argv[1], sys.argv[2], (int(sys.argv[3]), int(sys.argv[4])), Pointer())
    source.move(20, 20)
    source.show()
    QTimer.singleShot(600, source.press)
    # A drag that never ends is a failure, not a hang.
    QTimer.singleShot(20000, lambda: (print("timeout", flush=True), app.exit(1)))
    return app.exec()


if __name__ == "__main__":
    sys.exit(main())
