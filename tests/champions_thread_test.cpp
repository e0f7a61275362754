// The champions file's worker thread, as the windows meet it: while a call waits, clicks and
// keys wait for it, however they came the commands that need the table wait too, and the call
// is waited for to its end; a call that does not end is given up after the patience, and what
// it still does never reaches the game. What the store tells crosses the threads under a lock
// (the thread sanitizer's build checks that).
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "champions/champions.h"
#include "fixtures/fake_store.h"
#include "fixtures/form_table.h"
#include "forms/champions_thread.h"
#include "forms/error.h"
#include "forms/forms.h"
#include "forms/game_board.h"
#include "forms/top.h"

namespace fifteen {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::function<void()> Sleep(milliseconds time) {
  return [time] { std::this_thread::sleep_for(time); };
}

// A worker over a store of the test's own, which the test keeps a hand on.
struct Worker {
  explicit Worker(milliseconds patience = ChampionsThread::kPatience) {
    auto made = std::make_unique<testing::FakeStore>();
    store = made.get();
    thread = std::make_unique<ChampionsThread>(std::move(made), patience);
  }
  testing::FakeStore* store;
  std::unique_ptr<ChampionsThread> thread;
};

// A click or a key comes from the window system while a read waits for the store: it is
// taken only once the read has ended, in its order.
TEST(ChampionsThread, ClicksAndKeysWaitForTheCallUnderWay) {
  enum class Way { Mouse, Keyboard };
  for (const Way way : {Way::Mouse, Way::Keyboard}) {
    SCOPED_TRACE(way == Way::Mouse ? "mouse" : "keyboard");
    Worker worker;
    worker.store->stored = testing::Entries(2);
    worker.store->before = Sleep(milliseconds(300));
    QPushButton button(QStringLiteral("Перемешать"));
    button.resize(120, 40);
    button.show();
    button.activateWindow();
    button.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&button));
    bool reading = false;
    int clicksDuringTheRead = 0;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
      ++clicks;
      clicksDuringTheRead += reading ? 1 : 0;
    });
    QTimer::singleShot(50, [&button, way] {
      QWindow* window = button.windowHandle();
      const QPointF middle(60, 20);
      if (way == Way::Mouse) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
          QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
              window, middle, window->mapToGlobal(middle),
              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
              type);
        }
      } else {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
          QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
              window, type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        }
      }
    });
    reading = true;
    const StoreResult read = worker.thread->Load();
    reading = false;
    EXPECT_EQ(read.outcome.Text(), "");
    EXPECT_EQ(read.entries, testing::Entries(2));
    EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks == 1; }))
        << "the click was lost on the way";
    EXPECT_EQ(clicksDuringTheRead, 0) << "taken while the read waited";
  }
}

// The event loop a call waits in ends when the application is told to end; the call is still
// waited for to its end, and its result is the store's.
TEST(ChampionsThread, ACallIsWaitedForToItsEndWhenTheApplicationEndsMeanwhile) {
  Worker worker;
  worker.store->stored = testing::Entries(3);
  worker.store->before = Sleep(milliseconds(400));
  QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
  const auto start = Clock::now();
  const StoreResult read = worker.thread->Load();
  EXPECT_GE(Clock::now() - start, milliseconds(350));
  EXPECT_EQ(read.outcome.Text(), "");
  EXPECT_EQ(read.entries, testing::Entries(3));
  // The next test's loops run again.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QApplication::exec();
}

// A disk that does not answer: past the patience the windows give the call up and are told in
// Russian; an update given up before it changed anything never writes, whenever the store
// comes back; the next call is waited for again, within the patience too.
TEST(ChampionsThread, ACallThatDoesNotEndIsGivenUpAfterThePatience) {
  Worker worker(milliseconds(300));
  worker.store->stored = testing::Entries(2);
  worker.store->before = Sleep(milliseconds(1500));
  const auto start = Clock::now();
  EXPECT_EQ(worker.thread->Update([](const ChampionList&) { return ChampionList{}; }).outcome,
            ChampionsOutcome::FileError(
                "Файл чемпионов /home/player/toppop.res не ответил за 1 с: не отвечает диск или "
                "сетевая папка, где он лежит. Игра больше не ждёт его; файл не изменён."))
      << "the update was waited for";
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, milliseconds(300));
  EXPECT_LT(waited, milliseconds(1200)) << "waited for the store instead of the patience";

  // A read asked for meanwhile waits behind the stuck call, and is given up the same way.
  EXPECT_EQ(worker.thread->Load().outcome.Text(),
            "Файл чемпионов /home/player/toppop.res не ответил за 1 с: не отвечает диск или "
            "сетевая папка, где он лежит. Игра больше не ждёт его, таблица осталась такой, как "
            "была.");
  EXPECT_LT(Clock::now() - start, milliseconds(1400));

  // The store comes back: the given-up clear empties nothing, the read left behind reads.
  worker.store->before = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&worker] { return worker.store->loads == 1; }, 5000));
  EXPECT_EQ(worker.store->stored, testing::Entries(2)) << "a given-up update wrote after all";
  const StoreResult read = worker.thread->Load();
  EXPECT_EQ(read.outcome.Text(), "");
  EXPECT_EQ(read.entries, testing::Entries(2));
}

// Waited for without windows (as once the windows are gone at the end), a call is taken as it
// ends, not when the patience is up.
TEST(ChampionsThread, ACallWaitedForWithoutWindowsIsTakenAsItEnds) {
  Worker worker(milliseconds(20000));
  worker.thread->WaitWithoutWindows();
  worker.store->stored = testing::Entries(2);
  worker.store->before = Sleep(milliseconds(50));
  const auto start = Clock::now();
  const StoreResult read = worker.thread->Load();
  EXPECT_EQ(read.outcome.Text(), "");
  EXPECT_EQ(read.entries, testing::Entries(2));
  EXPECT_LT(Clock::now() - start, milliseconds(10000)) << "waited for the patience";
}

// A command held while a call waits runs once the windows give that call up, not only when the
// store that does not answer comes back.
TEST(ChampionsThread, ACommandHeldForACallGivenUpRunsOnceItIsGivenUp) {
  auto made = std::make_unique<testing::FakeStore>();
  testing::FakeStore& store = *made;
  std::atomic<bool> back{false};
  store.before = [&back] {
    for (int i = 0; i < 1000 && !back; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
  };
  Champions table(std::make_unique<ChampionsThread>(std::move(made), milliseconds(300)));
  bool ran = false;
  QObject context;
  QTimer::singleShot(50, [&] { WhenTableFree(&context, table, [&ran] { ran = true; }); });
  EXPECT_TRUE(table.ReadChampions().Failed()) << "the read was waited for";
  EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, 3000)) << "held until the store came back";
  // A read behind the stuck one ends only after it: nothing of this test is used afterwards.
  back = true;
  EXPECT_EQ(table.ReadChampions().Text(), "");
}

// A slip of the store's own code (not a failure of the file) ends its call, not the game: the
// call fails as the windows tell it, the message of the code's own never shown, and the thread
// takes the next call.
TEST(ChampionsThread, AStoresOwnSlipFailsTheCallAndTheThreadGoesOn) {
  Worker worker;
  worker.store->stored = testing::Entries(1);
  worker.store->before = [] { throw std::runtime_error("Нет памяти для таблицы."); };
  EXPECT_EQ(worker.thread->Load().outcome, ChampionsOutcome::FileError("Нет памяти для таблицы."));
  worker.store->before = [] { throw std::out_of_range("basic_string::substr"); };
  EXPECT_EQ(worker.thread->Update([](ChampionList stored) { return stored; }).outcome,
            ChampionsOutcome::GameFault());
  worker.store->before = nullptr;
  const StoreResult read = worker.thread->Load();
  EXPECT_EQ(read.outcome, kDone);
  EXPECT_EQ(read.entries, testing::Entries(1));
}

// What the store tells is handed over under the worker's lock while the windows take it at any
// moment; each notice comes once.
TEST(ChampionsThread, TheStoresNoticesAreTakenWhileACallRuns) {
  Worker worker;
  worker.store->notice = "Блокировка файлов здесь не работает.";
  worker.store->before = Sleep(milliseconds(100));
  std::string taken;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] { taken += worker.thread->TakeNotice(); });
  poll.start(1);
  EXPECT_EQ(worker.thread->Load().outcome.Text(), "");
  worker.store->notice = "Второе.";
  EXPECT_EQ(worker.thread->Load().outcome.Text(), "");
  poll.stop();
  taken += worker.thread->TakeNotice();
  EXPECT_EQ(taken, "Блокировка файлов здесь не работает.Второе.");
}

// A screen reader's «Press» is no click or key: the event loop a call waits in does not hold it.
// «Да, удалить!» pressed so while a read waits clears the list once the read has ended, with no
// box and no English.
TEST(ChampionsThread, AScreenReadersPressWaitsForTheCallUnderWay) {
  auto made = std::make_unique<testing::FakeStore>();
  testing::FakeStore& store = *made;
  store.stored = testing::Entries(4);
  testing::FormTable forms;
  TForm1 form1(forms, std::move(made));
  ASSERT_TRUE(QTest::qWaitFor([&store] { return store.loads == 1; }));
  TForm2 form2(form1.Flow());
  TForm3 form3(form1.Flow());
  forms.Put(FormId::Form1, &form1);
  forms.Put(FormId::Form2, &form2);
  forms.Put(FormId::Form3, &form3);
  form2.show();
  form3.show();
  QTest::qWait(50);

  store.before = Sleep(milliseconds(400));
  QTimer::singleShot(20, [&form3] {
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form3.Button1);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  });
  // A box would fail the test (tests/qt_main.cpp).
  EXPECT_EQ(form1.ChampionTable().ReadChampions().Text(), "");
  store.before = nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&store] { return store.stored.Get().empty(); }))
      << "the clear was dropped";
  EXPECT_FALSE(form3.isVisible());
  EXPECT_EQ(form1.ChampionTable().ChampionCount(), 0);
  EXPECT_EQ(store.updates, 1);
}

}  // namespace
}  // namespace fifteen
