// The main of the window tests: one QApplication on the offscreen platform, set up as the game
// sets up its own; each test builds the windows it needs. A modal box that the test does not
// expect fails the test with its text and is closed, instead of waiting for ever for a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "fixtures/modal_boxes.h"
#include "forms/start_up.h"

namespace {

class UnexpectedModalBoxes : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) {
      return false;
    }
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !window->isModal() ||
        fifteen::testing::ExpectedModalBoxScopes() > 0) {
      return false;
    }
    QString text = window->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
      text += QStringLiteral(": ") + box->text();
    }
    ADD_FAILURE() << "a modal box opened that nobody answers: " << text.toStdString();
    // Closed from within its own event loop, which is not running yet while it is being shown.
    QTimer::singleShot(0, window, [box = QPointer<QWidget>(window)] {
      if (auto* dialog = qobject_cast<QDialog*>(box.data())) {
        dialog->done(QDialog::Rejected);
      } else if (box != nullptr) {
        box->close();
      }
    });
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The window tests never need a screen: CTest also lists them (before their environment
  // applies), and a run by hand on a desktop should not flash windows.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  fifteen::SetUpGame();
  UnexpectedModalBoxes guard;
  app.installEventFilter(&guard);
  return RUN_ALL_TESTS();
}
