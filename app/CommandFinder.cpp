#include "app/CommandFinder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "commands/CommandSearch.h"

namespace zelvora {
namespace {

// The field's widest (a row of the longest caption, name, panes and last-job text fits), and its
// distance from the window's edges.
constexpr int kWidest = 600;
constexpr int kMargin = 8;
// Rows the list shows before it scrolls.
constexpr int kRowsShown = 8;

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CommandFinder::CommandFinder(QWidget& window, std::function<void(const Command&)> run,
                             Identifier identify, FileRunner runOnFile)
    : QFrame(&window),
      window_(window),
      run_(std::move(run)),
      identify_(std::move(identify)),
      runOnFile_(std::move(runOnFile)) {
  setObjectName(QStringLiteral("commandFinder"));
  setAccessibleName(tr("Find a command"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("commandFinderField"));
  field_->setAccessibleName(tr("Find a command"));
  field_->setPlaceholderText(
      tr("Caption, command name or last job (Shift+Enter: run it on a file)"));
  field_->setClearButtonEnabled(false);
  what_ = new QLabel(this);
  what_->setObjectName(QStringLiteral("commandFinderWhat"));
  what_->setTextFormat(Qt::PlainText);
  what_->hide();
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("commandFinderList"));
  list_->setAccessibleName(tr("Commands found"));
  // The focus stays in the field while Up and Down choose in the list.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setUniformItemSizes(true);
  // In a window narrower than the rows, a row ends in "..." instead of scrolling sideways.
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(field_);
  layout->addWidget(what_);
  layout->addWidget(list_);
  field_->installEventFilter(this);
  window_.installEventFilter(this);
  connect(field_, &QLineEdit::textChanged, this, [this] { refill(); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    choose(list_->row(item));
    runChosen();
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (isVisible() && now != nullptr && !isAncestorOf(now)) dismiss();
  });
  hide();
}

QString CommandFinder::Describe(const Command& command) {
  QStringList parts{fromUtf8(command.caption)};
  if (!command.name.empty()) parts << fromUtf8(command.name);
  if (command.source == Pane::encode && command.target == Pane::decode) {
    parts << tr("upper pane to lower pane");
  } else if (command.source == Pane::decode && command.target == Pane::encode) {
    parts << tr("lower pane to upper pane");
  } else if (command.target == Pane::encode) {
    parts << tr("into the upper pane");
  }
  if (!command.lastJob.empty()) parts << fromUtf8(command.lastJob).trimmed();
  return parts.join(QStringLiteral("  \u00B7  "));
}

QString CommandFinder::DescribeReading(const DecoderReading& reading) {
  const QString preview = fromUtf8(reading.preview);
  QString made;
  switch (reading.kind) {
    case DecoderReading::Kind::accepted:
      made = reading.readsAsText ? tr("reads it as text: %1").arg(preview)
                                 : tr("reads it as bytes: %1").arg(preview);
      break;
    case DecoderReading::Kind::refused:
      made = tr("refuses it: %1").arg(preview);
      break;
    case DecoderReading::Kind::failed:
      made = tr("fails: %1").arg(preview);
      break;
    case DecoderReading::Kind::empty:
      made = tr("gives nothing");
      break;
    case DecoderReading::Kind::unchanged:
      made = tr("leaves it as it is");
      break;
  }
  const Command& command = *reading.command;
  return fromUtf8(command.caption) + QStringLiteral("  \u00B7  ") + fromUtf8(command.name) +
         QStringLiteral("  \u2192  ") + made;
}

void CommandFinder::open() {
  if (!isVisible()) {
    focusBefore_ = QApplication::focusWidget();
    identified_ = identify_ ? identify_() : std::nullopt;
    field_->clear();
    refill();
    placeOverWindow();
    show();
    raise();
  }
  field_->selectAll();
  field_->setFocus(Qt::ShortcutFocusReason);
}

void CommandFinder::dismiss() {
  if (!isVisible()) return;
  const bool hadFocus = isAncestorOf(QApplication::focusWidget());
  hide();
  if (hadFocus && focusBefore_ != nullptr) focusBefore_->setFocus(Qt::OtherFocusReason);
}

void CommandFinder::refill() {
  shown_ = SearchCommands(field_->text().toStdString());
  list_->clear();
  const bool identifying = identified_ && field_->text().trimmed().isEmpty();
  if (identifying) {
    // The decoders first, as they read the lower pane; then every other command.
    std::vector<const Command*> rest;
    for (const Command* command : shown_) {
      const bool read =
          std::any_of(identified_->readings.begin(), identified_->readings.end(),
                      [&](const DecoderReading& reading) { return reading.command == command; });
      if (!read) rest.push_back(command);
    }
    shown_.clear();
    for (const DecoderReading& reading : identified_->readings) {
      shown_.push_back(reading.command);
      list_->addItem(DescribeReading(reading));
    }
    for (const Command* command : rest) {
      shown_.push_back(command);
      list_->addItem(Describe(*command));
    }
    QString what = identified_->accepted == 0
                       ? tr("What is this? No decoder accepts the lower pane's text.")
                       : tr("What is this? The lower pane's text, as each decoder reads it:");
    if (identified_->partial) {
      what += QLatin1Char(' ') +
              tr("(its first %1 bytes)").arg(static_cast<qulonglong>(identified_->tried));
    }
    what_->setText(what);
  } else {
    for (const Command* command : shown_) list_->addItem(Describe(*command));
  }
  what_->setVisible(identifying);
  if (shown_.empty()) {
    auto* none = new QListWidgetItem(tr("No command holds \"%1\"").arg(field_->text()), list_);
    none->setFlags(Qt::NoItemFlags);
  }
  choose(0);
}

void CommandFinder::choose(int row) {
  if (shown_.empty()) return;
  row = std::clamp(row, 0, static_cast<int>(shown_.size()) - 1);
  list_->setCurrentRow(row);
  // The list tells assistive tools of its new current row itself.
  list_->scrollToItem(list_->item(row));
}

void CommandFinder::runChosen(bool onFile, bool toFile) {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(shown_.size())) return;
  const Command& command = *shown_[static_cast<std::size_t>(row)];
  dismiss();
  if (onFile && runOnFile_) {
    runOnFile_(command, toFile);
  } else {
    run_(command);
  }
}

void CommandFinder::placeOverWindow() {
  const int width = std::min(kWidest, window_.width() - 2 * kMargin);
  const int rows = std::min(kRowsShown, std::max(1, list_->count()));
  const int rowHeight =
      list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : fontMetrics().height() + 2;
  const QMargins frame = contentsMargins() + layout()->contentsMargins();
  const int label = !what_->isHidden() ? what_->sizeHint().height() + layout()->spacing() : 0;
  const int wanted = field_->sizeHint().height() + label + layout()->spacing() + rows * rowHeight +
                     2 * list_->frameWidth() + frame.top() + frame.bottom();
  const int height = std::min(wanted, window_.height() - 2 * kMargin);
  setGeometry((window_.width() - width) / 2, kMargin, std::max(width, 0), std::max(height, 0));
}

bool CommandFinder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    if (event->type() == QEvent::Resize && isVisible()) placeOverWindow();
    return false;
  }
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
        dismiss();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        runChosen(held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier));
        return true;
      }
      case Qt::Key_Up:
        choose(list_->currentRow() - 1);
        return true;
      case Qt::Key_Down:
        choose(list_->currentRow() + 1);
        return true;
      case Qt::Key_PageUp:
        choose(list_->currentRow() - kRowsShown);
        return true;
      case Qt::Key_PageDown:
        choose(list_->currentRow() + kRowsShown);
        return true;
      default:
        break;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace zelvora
