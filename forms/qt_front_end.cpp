// The Qt windows as the windows' behaviour's front end.
#include "forms/qt_front_end.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>
#include <utility>

#include "champions/champions.h"
#include "forms/champions_thread.h"
#include "forms/forms.h"
#include "forms/plain_window.h"

namespace fifteen {

namespace {

// The view carries its own length and need not end in a zero byte, so the size is passed along
// instead of letting Qt search for the end.
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtFrontEnd::QtFrontEnd(GameWindow& main, QWidget* mainWindow, FormFinder& forms, Champions& table,
                       ChampionsThread* const& thread)
    : main_(main), mainWindow_(mainWindow), forms_(forms), table_(table), thread_(thread) {}

void QtFrontEnd::SetFormVisible(FormId form, bool visible) {
  QWidget* window = forms_.Find(form);
  if (window == nullptr) {
    return;
  }
  if (visible) {
    // OpenIfHidden leaves a window already open on the screen where it is, except on Wayland;
    // RaiseForm is the call that brings an open one forward too.
    OpenIfHidden(window);
  } else {
    window->hide();
  }
}

void QtFrontEnd::EndApplication() {
  // exit() only asks the event loop to return, so the caller's remaining code still runs; Ended()
  // already answers true during that time.
  ended_ = true;
  QCoreApplication::exit(0);
}

void QtFrontEnd::OpenHelp(std::string_view file, int topic) {
  if (help_) {
    help_(file, topic);
  }
}

void QtFrontEnd::RaiseForm(FormId form) {
  BringForward(forms_.Find(form));
}

bool QtFrontEnd::FormOpen(FormId form) {
  const QWidget* window = forms_.Find(form);
  // Qt counts a minimised window as visible, so it is reported as open here.
  return window != nullptr && window->isVisible();
}

void QtFrontEnd::SetFormEnabled(FormId form, bool enabled) {
  if (QWidget* window = forms_.Find(form)) {
    window->setEnabled(enabled);
  }
}

QWidget* QtFrontEnd::Control(ControlId control) {
  // The rows are picked by the numeric value of ControlId, so their order must follow the enum,
  // and a new control needs its row here.
  const struct {
    FormId form;
    const char* name;
  } controls[] = {{FormId::Form4, "ComboBox1"},
                  {FormId::Form5, "RadioButton1"},
                  {FormId::Form6, "Edit1"},
                  {FormId::Form6, "Button1"}};
  const auto& c = controls[static_cast<int>(control)];
  QWidget* window = forms_.Find(c.form);
  // The search goes by object name, the one Place() gives the control. A renamed control yields
  // null, and the setters below then silently do nothing.
  return window == nullptr ? nullptr : window->findChild<QWidget*>(QLatin1String(c.name));
}

void QtFrontEnd::SetControlVisible(ControlId control, bool visible) {
  if (QWidget* widget = Control(control)) {
    widget->setVisible(visible);
  }
}

void QtFrontEnd::SetControlEnabled(ControlId control, bool enabled) {
  if (QWidget* widget = Control(control)) {
    widget->setEnabled(enabled);
  }
}

void QtFrontEnd::SetControlText(ControlId control, std::string_view text) {
  // qobject_cast turns null into null, so a missing window and a control of another type both end
  // in no change.
  if (auto* field = qobject_cast<QLineEdit*>(Control(control))) {
    field->setText(FromUtf8(text));
  }
}

void QtFrontEnd::CheckControl(ControlId control) {
  if (auto* button = qobject_cast<QAbstractButton*>(Control(control))) {
    button->setChecked(true);
  }
}

void QtFrontEnd::SelectEntry(ControlId control, int index) {
  if (auto* list = qobject_cast<QComboBox*>(Control(control))) {
    list->setCurrentIndex(index);
  }
}

void QtFrontEnd::SetGridCell(int row, int column, std::string_view text) {
  QWidget* window = forms_.Find(FormId::Form2);
  auto* grid =
      window == nullptr ? nullptr : window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  if (grid == nullptr) {
    return;
  }
  // Row 0 is the table's header line, which Qt keeps apart from the cells; row 3, for example, is
  // written to item row 2. A position without an item is skipped.
  QTableWidgetItem* cell =
      row == 0 ? grid->horizontalHeaderItem(column) : grid->item(row - 1, column);
  if (cell != nullptr) {
    cell->setText(FromUtf8(text));
  }
}

void QtFrontEnd::ShowMessage(const MessageBox& box) {
  QWidget* over = box.over == FormId::Form1 ? mainWindow_ : forms_.Find(box.over);
  const QPointer<QWidget> parent = over;
  const bool error = box.kind == MessageBox::Kind::Error;
  const QString title = FromUtf8(box.title);
  const QString text = FromUtf8(box.text);
  // The lambda owns copies of the texts because it may run after this call has returned and `box`
  // is gone. The QPointer turns null if the window is destroyed first.
  const auto show = [this, parent, error, title, text, said = std::string(box.text)] {
    if (error) {
      if (toStandardError_) {
        const std::string line = said + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
      }
      // Set before critical(), which runs an event loop of its own until the box is closed:
      // handlers called meanwhile can ask ErrorBoxOpen() and Untold().
      errorBoxOpen_ = true;
      untold_ = toStandardError_ ? std::string() : said;
      QMessageBox::critical(parent, title, text);
      errorBoxOpen_ = false;
      untold_.clear();
    } else {
      QMessageBox::information(parent, title, text);
    }
  };
  if (box.afterOpening) {
    // From the open window, not from within its opening.
    QObject* context = parent;
    // With a zero delay the box opens on a later turn of the event loop. The context object drops
    // the call if that window is destroyed before then.
    QTimer::singleShot(0, context != nullptr ? context : QCoreApplication::instance(), show);
  } else {
    show();
  }
}

void QtFrontEnd::RunStoreCall(StoreCall kind, std::function<void()> call) {
  // Without a thread, even the first read takes the other branch and waits for the table like the
  // rest.
  if (kind == StoreCall::FirstRead && thread_ != nullptr) {
    // The window does not wait: the table is taken in once the file could be read.
    thread_->ReadAhead(std::move(call));
  } else {
    WhenTableFree(QCoreApplication::instance(), table_, std::move(call));
  }
}

}  // namespace fifteen
