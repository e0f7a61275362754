// The help window and its pages.
#include "help/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtGlobal>

namespace fifteen {

namespace {

const char* PageFile(HelpPage page) {
  switch (page) {
    case HelpPage::Rules:
      return ":/help/rules.html";
    case HelpPage::Author:
      return ":/help/author.html";
    case HelpPage::Program:
      return ":/help/program.html";
    case HelpPage::WhatsNew:
      return ":/help/whats_new.html";
  }
  return "";
}

}  // namespace

QString HelpPageTitle(HelpPage page) {
  switch (page) {
    case HelpPage::Rules:
      return QStringLiteral("Правила игры");
    case HelpPage::Author:
      return QStringLiteral("Об авторе");
    case HelpPage::Program:
      return QStringLiteral("О программе");
    case HelpPage::WhatsNew:
      return QStringLiteral("Что нового?");
  }
  return {};
}

QString HelpPageHtml(HelpPage page) {
  QFile file(QString::fromLatin1(PageFile(page)));
  if (!file.open(QIODevice::ReadOnly)) {
    // The pages are compiled in; a page missing from the program is a broken build.
    qFatal("help page %s is missing from the program", PageFile(page));
  }
  QString html = QString::fromUtf8(file.readAll());
  html.replace(QLatin1String("@VERSION@"), QStringLiteral(FIFTEEN_VERSION));
  html.replace(QLatin1String("@QT_VERSION@"), QString::fromLatin1(qVersion()));
  html.replace(QLatin1String("@HOME@"), QStringLiteral(FIFTEEN_HOME_URL));
  return html;
}

HelpWindow::HelpWindow(QWidget* owner)
    // A dialog of its owner: in front of it, on its task-bar entry; free to grow for long pages.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint),
      Text(new QTextBrowser(this)),
      CloseButton(new QPushButton(QStringLiteral("Закрыть"), this)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowModality(Qt::NonModal);
  resize(520, 440);

  Text->setObjectName(QStringLiteral("HelpText"));
  // The home page opens in the desktop's browser.
  Text->setOpenExternalLinks(true);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setAutoDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text);
  layout->addLayout(buttons);
  SetPage(HelpPage::Rules);
}

void HelpWindow::SetPage(HelpPage page) {
  page_ = page;
  const QString title = HelpPageTitle(page);
  setWindowTitle(QStringLiteral("Справка — ") + title);
  Text->setAccessibleName(title);
  Text->setHtml(HelpPageHtml(page));
}

void HelpWindow::ShowPage(HelpPage page) {
  SetPage(page);
  show();
  raise();
  activateWindow();
  CloseButton->setFocus();
}

}  // namespace fifteen
