// The champions window: a fixed grid of ten places, refreshed each time the window is activated.
#include "forms/top.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "flows/flows.h"
#include "forms/plain_window.h"

namespace fifteen {

namespace {

constexpr int kPlaces = 10;
constexpr int kColumnWidths[] = {47, 266, 64};
constexpr int kRowHeight = 24;
const QString kHeadings[3] = {QStringLiteral("Место"), QStringLiteral("Имя чемпиона"),
                              QStringLiteral("Время")};

// The window's own font is "MS Sans Serif" at 5 pixels. That bitmap font never came smaller
// than 8 points, which is what players saw; a scalable font at 5 pixels would be unreadable.
QFont SmallestSansSerif(bool bold) {
  QFont font(InstalledFamily("MS Sans Serif"));
  font.setPointSize(8);
  font.setBold(bold);
  return font;
}

// The stand-in for Comic Sans MS runs wider than the original: the grid's text is narrowed
// (its height kept) until each heading fits its column, as the original's did.
void CondenseToHeadings(QTableWidget& grid, const QString (&headings)[3]) {
  const int margins = 2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &grid);
  QFont font = grid.font();
  int stretch = 100;
  for (int column = 0; column < 3; ++column) {
    const int advance = QFontMetrics(font).horizontalAdvance(headings[column]);
    const int room = kColumnWidths[column] - margins;
    if (advance > room) {
      stretch = std::min(stretch, 100 * room / advance);
    }
  }
  if (stretch < 100) {
    font.setStretch(stretch);
    grid.setFont(font);
  }
}

}  // namespace

TForm2::TForm2(Flows& flows)
    : StringGrid1(new QTableWidget(kPlaces, 3, this)),
      Button1(new QPushButton(QStringLiteral("Закрыть"), this)),
      Button2(new QPushButton(QStringLiteral("Очистить список"), this)),
      flows_(flows) {
  setObjectName(QStringLiteral("Form2"));
  SetUpPlainWindow(*this, QStringLiteral("Чемпионы"), 402, 320);
  setFont(SmallestSansSerif(false));

  // The heading row is the grid's fixed row: it neither scrolls nor takes the selection.
  QTableWidget& grid = *StringGrid1;
  Place(StringGrid1, "StringGrid1", 10, 5, 383, 276);
  grid.setAccessibleName(QStringLiteral("Список чемпионов"));
  grid.setFont(PixelFont("Comic Sans MS", 13));
  CondenseToHeadings(grid, kHeadings);
  grid.verticalHeader()->hide();
  QHeaderView& heading = *grid.horizontalHeader();
  heading.setFont(grid.font());
  heading.setFixedHeight(kRowHeight);
  heading.setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  heading.setSectionsClickable(false);
  heading.setHighlightSections(false);
  heading.setMinimumSectionSize(1);
  heading.setSectionResizeMode(QHeaderView::Fixed);
  heading.setStretchLastSection(false);
  for (int column = 0; column < 3; ++column) {
    grid.setColumnWidth(column, kColumnWidths[column]);
    grid.setHorizontalHeaderItem(column, new QTableWidgetItem());
  }
  QHeaderView& rows = *grid.verticalHeader();
  rows.setMinimumSectionSize(1);
  rows.setDefaultSectionSize(kRowHeight);
  rows.setSectionResizeMode(QHeaderView::Fixed);
  for (int row = 0; row < kPlaces; ++row) {
    for (int column = 0; column < 3; ++column) {
      auto* cell = new QTableWidgetItem();
      cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      grid.setItem(row, column, cell);
    }
  }
  grid.setShowGrid(true);
  grid.setWordWrap(false);
  grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setSelectionMode(QAbstractItemView::SingleSelection);
  grid.setSelectionBehavior(QAbstractItemView::SelectItems);
  grid.setTabKeyNavigation(false);

  Place(Button1, "Button1", 224, 288, 97, 25);
  Button1->setFont(SmallestSansSerif(true));
  Button1->setAutoDefault(true);
  Place(Button2, "Button2", 80, 288, 121, 25);
  Button2->setFont(SmallestSansSerif(true));
  Button2->setAutoDefault(true);
  setTabOrder(StringGrid1, Button1);
  setTabOrder(Button1, Button2);

  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

  CenterOnScreen(*this);
}

void TForm2::FormActivate() {
  flows_.Form2FormActivate();
}

void TForm2::Button1Click() {
  flows_.Form2Button1Click();
}

void TForm2::Button2Click() {
  flows_.Form2Button2Click();
}

bool TForm2::event(QEvent* event) {
  // A window being opened is refreshed even where the desktop does not make it the active one
  // (focus-stealing prevention, no window manager); opened, it always became active before.
  if (event->type() == QEvent::Show) {
    flows_.Form2Show();
  } else if (event->type() == QEvent::WindowActivate) {
    FormActivate();
  }
  return QWidget::event(event);
}

void TForm2::closeEvent(QCloseEvent* event) {
  // Only "Закрыть" leaves this window; a close asked for by the desktop is refused.
  RefuseDesktopClose(*event);
}

}  // namespace fifteen
