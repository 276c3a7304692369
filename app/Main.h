#pragma once

// Unit Main: the main window TForm1, built from its description Main.ui. Each button's click is
// bound there to its handler, and each handler hands its row of the command table to the runner.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/commands/CommandTable.h"
#include "app/commands/Runner.h"

namespace Ui {
class TForm1;
}

namespace zelvora {

class TextPane;

class TForm1 : public QWidget, public FrontEnd {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Runs one row of the command table against this window: the one entry point of every
  // command handler.
  void runCommand(const Command& command);

  // The runner's view of the window.
  std::string readPane(Pane pane) override;
  void writePane(Pane pane, std::string_view bytes) override;
  std::string readKeyField() override;
  void showMessage(std::string_view utf8) override;
  void showError(std::string_view text) override;
  void setLastJob(std::string_view utf8) override;
  void showAbout() override;
  void closeWindow() override;
  void openHomepage() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void btnEnBase8Click();
  void btnEnBase16Click();
  void btnEnBase32Click();
  void btnEnBase64Click();
  void btnEnRC4Click();
  void btnEnSeed128Click();
  void btnEnCRC32Click();
  void btnEnMD5Click();
  void btnEnBinaryClick();
  void btnEnOctalClick();
  void btnEnHexaClick();
  void btnEnURLClick();
  void btnEnUTF8Click();
  void btnEnMIMEB64Click();
  void btnEnUUEncodeClick();
  void btnEnNotHexClick();
  void btnEnXORKeyHexClick();
  void btnEnXXClick();
  void btnDeBase8Click();
  void btnDeBase16Click();
  void btnDeBase32Click();
  void btnDeBase64Click();
  void btnDeRC4Click();
  void btnDeSeed128Click();
  void btnDeBinaryClick();
  void btnDeOctalClick();
  void btnDeHexaClick();
  void btnDeURLClick();
  void btnDeUTF8Click();
  void btnDeMIMEDecodeClick();
  void btnDeUUDecodeClick();
  void btnDeXXDecodeClick();
  void btnDeNotHexClick();
  void btnDeXORKeyHexClick();
  void btnDeClick();
  void BitBtn18Click();
  void BitBtn17Click();
  void BitBtn15Click();
  void BitBtn16Click();

 private:
  // The window has been created: its place, the key field's first text, the focus.
  void FormCreate();
  // A key went down in a pane. `key` is the key's code (the letters' upper-case ASCII codes);
  // a handler that sets it to 0 keeps the pane from processing the key.
  void mmEncodeKeyDown(TextPane& sender, std::uint16_t& key, Qt::KeyboardModifiers shift);
  void mmDecodeKeyDown(TextPane& sender, std::uint16_t& key, Qt::KeyboardModifiers shift);

  void run(std::string_view button);
  TextPane& paneWidget(Pane pane);

  std::unique_ptr<Ui::TForm1> ui_;
  CommandEnvironment environment_;
};

}  // namespace zelvora
