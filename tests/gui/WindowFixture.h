#pragma once

// The real main window and About window of a test, created and shown before each test function
// and gone after it, with ways to reach their controls by name.

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "app/Main.h"
#include "app/about/About.h"
#include "app/textview/TextPane.h"
#include "commands/CommandTable.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/support/Messages.h"
#include "tests/support/QtText.h"

namespace zelvora {

// The last-job line's text before any command has completed.
inline const QString kLastJobAtStartText = FromUtf8(kLastJobAtStart);

class WindowFixture {
 protected:
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TfrmAbout> about_;

  // Call from init(): both windows created as start-up creates them, the main one shown and
  // active. Returns false (after a failed check) when the window never became active.
  bool openWindows() {
    form_ = std::make_unique<TForm1>();
    about_ = std::make_unique<TfrmAbout>();
    frmAbout = about_.get();
    form_->show();
    return QTest::qWaitForWindowActive(form_.get());
  }
  // Call from cleanup().
  void closeWindows() {
    about_.reset();
    form_.reset();
  }

  template <typename T>
  T* control(const char* name) {
    T* widget = form_->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }
  TextPane* pane(Pane which) {
    return control<TextPane>(which == Pane::decode ? "mmDecode" : "mmEncode");
  }
  TextPane* upper() { return pane(Pane::encode); }
  TextPane* lower() { return pane(Pane::decode); }
  QString lastJob() { return control<QLabel>("lblLastJob")->text(); }

  // Runs, to their end, the calls the main window has queued for itself: a context menu's file
  // dialog, a drop's file. The window queues them so that they run once the menu's or the drop's
  // own handling has returned.
  void runQueued() { QCoreApplication::sendPostedEvents(form_.get(), QEvent::MetaCall); }

  // A real click on the button; the message boxes it brings up are read and dismissed.
  std::vector<SeenDialog> click(const char* button) {
    return AcceptDialogs([&] { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); },
                         [this] { return lastJob(); });
  }
};

}  // namespace zelvora
