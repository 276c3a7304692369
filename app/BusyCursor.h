#pragma once

// BusyCursor: the wait cursor for as long as a command runs. The cursor is set when the command
// starts and restored when it ends, and the user sees it only on a command that lasts long enough
// to notice (the window system shows a cursor change at once, a few milliseconds of it pass
// unseen).
//
//   void TForm1::runCommand(const Command& command) { BusyCursor busy; RunCommand(...); }
//
// A message dialog shown during the command should not wear the wait cursor: hold a
// BusyCursor::Pause around it. While the command's progress dialog offers its Cancel button,
// hold a BusyCursor::Interactive: the cursor says that the program works and still takes a
// click. All nest; an exception leaving the command restores the cursor before the error box
// appears.

#include <QCursor>
#include <QGuiApplication>

namespace zelvora {

class BusyCursor {
 public:
  BusyCursor() { set(); }
  ~BusyCursor() { unset(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // True while some command holds a BusyCursor that is not paused.
  static bool active() { return depth() > 0 && paused() == 0; }

  class Pause {
   public:
    Pause() {
      if (depth() > 0 && paused()++ == 0) QGuiApplication::restoreOverrideCursor();
    }
    ~Pause() {
      if (depth() > 0 && --paused() == 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
  };

  class Interactive {
   public:
    Interactive() : changed_(active()) {
      if (changed_) QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
    }
    ~Interactive() {
      if (changed_ && active()) QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    }
    Interactive(const Interactive&) = delete;
    Interactive& operator=(const Interactive&) = delete;

   private:
    bool changed_;
  };

 private:
  static int& depth() {
    static int d = 0;
    return d;
  }
  static int& paused() {
    static int p = 0;
    return p;
  }
  static void set() {
    if (depth()++ == 0 && paused() == 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  static void unset() {
    if (--depth() == 0 && paused() == 0) QGuiApplication::restoreOverrideCursor();
  }
};

}  // namespace zelvora
