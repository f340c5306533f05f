/*
 * Shows the core's messages and questions as QMessageBox dialogs over Parent, with the text
 * decoded from Windows-1252. RunOnGuiThread runs a call on the application's thread and blocks the
 * caller until it ends. GuiThreadPrompt uses it, so a worker thread can raise these dialogs.
 */
#include "ide/DialogPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "ide/TextCodec.h"

namespace dedavi::ide {

void DialogPrompt::ShowMessage(TPromptIcon icon, const std::string& text) {
  QString body = DecodeCp1252(text);
  QString title = QApplication::applicationDisplayName();
  switch (icon) {
    case TPromptIcon::Error: QMessageBox::critical(Parent, title, body); break;
    case TPromptIcon::Warning: QMessageBox::warning(Parent, title, body); break;
    default: QMessageBox::information(Parent, title, body); break;
  }
}

TPromptAnswer DialogPrompt::Ask(const std::string& text, TPromptButtons buttons, TPromptAnswer def,
                                const std::string& title) {
  // Yes and No by default; YesNoCancel adds Cancel and Ok replaces both.
  QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
  if (buttons == TPromptButtons::YesNoCancel) shown |= QMessageBox::Cancel;
  if (buttons == TPromptButtons::Ok) shown = QMessageBox::Ok;
  // The default answer becomes the default button; an answer other than Yes, No or Cancel maps to
  // Ok.
  auto toButton = [](TPromptAnswer a) {
    switch (a) {
      case TPromptAnswer::Yes: return QMessageBox::Yes;
      case TPromptAnswer::No: return QMessageBox::No;
      case TPromptAnswer::Cancel: return QMessageBox::Cancel;
      default: return QMessageBox::Ok;
    }
  };
  QString caption = title.empty() ? QApplication::applicationDisplayName() : DecodeCp1252(title);
  auto pressed = QMessageBox::question(Parent, caption, DecodeCp1252(text), shown, toButton(def));
  switch (pressed) {
    case QMessageBox::Yes: return TPromptAnswer::Yes;
    case QMessageBox::No: return TPromptAnswer::No;
    case QMessageBox::Cancel: return TPromptAnswer::Cancel;
    case QMessageBox::Ok: return TPromptAnswer::Ok;
    // Any other result counts as Cancel for a three-button question, else as the default answer.
    default: return buttons == TPromptButtons::YesNoCancel ? TPromptAnswer::Cancel : def;
  }
}

void RunOnGuiThread(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  // No application, or already on its thread: the call runs directly, since a blocking queued call
  // to the current thread would wait for itself.
  if (!app || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  // The caller waits until `work` has returned, which lets GuiThreadPrompt capture its arguments
  // by reference.
  QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

}  // namespace dedavi::ide
