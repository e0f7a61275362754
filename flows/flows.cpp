// What the six windows do, event by event, in the order the game has always done it.
#include "flows/flows.h"

#include <string>

#include "champions/cp1251.h"
#include "clock/time_text.h"

namespace fifteen {

Flows::Flows(FrontEnd& front, Game& game, Champions& table)
    : front_(front), game_(game), table_(table) {}

void Flows::TellFailure(const ChampionsOutcome& outcome, FormId over, bool afterOpening) {
  if (outcome.Failed()) {
    front_.ShowMessage({MessageBox::Kind::Error, kErrorTitle, outcome.Text(), over, afterOpening});
  }
}

void Flows::TellNotice(FormId over, bool afterOpening) {
  if (table_.Busy()) {
    return;  // told once the call under way has ended
  }
  const std::string notice = table_.TakeNotice();
  if (!notice.empty()) {
    front_.ShowMessage({MessageBox::Kind::Error, kErrorTitle, notice, over, afterOpening});
  }
}

// --- Form1 ---

void Flows::FormCreate() {
  // The game itself starts with the board locked and untimed.
  front_.RunStoreCall(StoreCall::FirstRead, [this] {
    TellFailure(table_.LoadChampions(), FormId::Form1);
    TellNotice(FormId::Form1);
  });
}

void Flows::Timer2Timer() {
  const GameState& state = game_.State();
  if (state.GameOver && !state.TimeUp) {
    // This tick judges the solved board, which reads the table. Later ticks would only count
    // seconds after the solving move, which this tick alone counts: they wait with it.
    if (judgeWaiting_) {
      return;
    }
    judgeWaiting_ = true;
    front_.RunStoreCall(StoreCall::Read, [this] {
      judgeWaiting_ = false;
      const GameState& now = game_.State();
      if (now.Clock.Timer2.Enabled && now.GameOver && !now.TimeUp) {
        game_.Timer2Timer();
      }
      // A read that failed while the result was judged.
      TellNotice(FormId::Form1);
    });
    return;
  }
  game_.Timer2Timer();
  TellNotice(FormId::Form1);
}

void Flows::N3Click() {
  game_.StopClock();
  // The file is written whenever the table changes; only a result whose save failed is left.
  front_.RunStoreCall(StoreCall::Change, [this] {
    const std::string lost = table_.SaveBeforeEnd();
    if (!lost.empty()) {
      front_.ShowMessage({MessageBox::Kind::Error, kErrorTitle, lost, FormId::Form1});
    }
    front_.EndApplication();
  });
}

void Flows::StoreChanged() {
  front_.RunStoreCall(StoreCall::Read, [this] {
    TellFailure(table_.LoadChampions(), FormId::Form1);
    TellNotice(FormId::Form1);
    if (front_.FormOpen(FormId::Form2)) {
      Form2FormActivate();
    }
  });
}

void Flows::N10Click() {
  front_.SetFormVisible(FormId::Form2, true);
}

void Flows::OpenHelpFile(std::string_view file) {
  helpFile_ = file;
  front_.OpenHelp(helpFile_, 0);
}

void Flows::N6Click() {
  OpenHelpFile(kRulesHelpFile);
}
void Flows::N5Click() {
  OpenHelpFile(kAuthorHelpFile);
}
void Flows::N9Click() {
  OpenHelpFile(kProgramHelpFile);
}
void Flows::N11Click() {
  OpenHelpFile(kWhatsNewHelpFile);
}

void Flows::Button1Help() {
  if (helpFile_.empty()) {
    return;  // no help file chosen yet: there is nothing to ask
  }
  front_.OpenHelp(helpFile_, 1);
}

void Flows::Button17Click() {
  front_.SetFormVisible(FormId::Form1, false);
  front_.SetFormVisible(FormId::Form6, true);
}

// --- Form2 ---

void Flows::Form2Show() {
  if (!table_.Busy()) {
    TellFailure(table_.ReadChampions(), FormId::Form2, true);
    TellNotice(FormId::Form2, true);
  }
  Form2FormActivate();
}

void Flows::Form2FormActivate() {
  static constexpr std::string_view kHeadings[] = {"Место", "Имя чемпиона", "Время"};
  for (int column = 0; column < 3; ++column) {
    front_.SetGridCell(0, column, kHeadings[column]);
  }
  const auto& names = table_.ChampionNames();
  const auto& times = table_.ChampionTimes();
  for (int place = 1; place <= 10; ++place) {
    const auto i = static_cast<std::size_t>(place);
    front_.SetGridCell(place, 0, Decimal(place));
    front_.SetGridCell(place, 1, DecodeCp1251(names[i]));
    front_.SetGridCell(place, 2, DecodeCp1251(times[i]));
  }
}

void Flows::Form2Button1Click() {
  front_.RaiseForm(FormId::Form1);
  front_.SetFormVisible(FormId::Form2, false);
}

void Flows::Form2Button2Click() {
  front_.RaiseForm(FormId::Form3);
}

// --- Form3 ---

void Flows::Form3Button1Click() {
  front_.RunStoreCall(StoreCall::Change, [this] {
    const ChampionsOutcome cleared = table_.ClearChampions();
    if (cleared.Failed()) {
      TellFailure(cleared, FormId::Form3);
      TellNotice(FormId::Form3);
      return;
    }
    TellNotice(FormId::Form3);
    front_.SetFormVisible(FormId::Form3, false);
    Form2FormActivate();
  });
}

void Flows::Form3Button2Click() {
  front_.SetFormVisible(FormId::Form3, false);
}

// --- Form4 ---

void Flows::Form4RadioButton1Click() {
  front_.SetControlVisible(ControlId::Form4ComboBox1, false);
}

void Flows::Form4RadioButton2Click() {
  front_.SetControlVisible(ControlId::Form4ComboBox1, true);
  front_.SelectEntry(ControlId::Form4ComboBox1, 0);
}

void Flows::Form4Button1Click(bool timed, int selectedIndex) {
  game_.ApplySettings(timed, selectedIndex);
}

// --- Form5 ---

void Flows::Form5Button1Click(bool championsChosen) {
  front_.RaiseForm(FormId::Form1);
  front_.SetFormVisible(FormId::Form5, false);
  front_.RaiseForm(championsChosen ? FormId::Form2 : FormId::Form1);
  front_.CheckControl(ControlId::Form5RadioButton1);
}

// --- Form6 ---

void Flows::Form6Edit1Change(std::string_view text) {
  front_.SetControlEnabled(ControlId::Form6Button1, !text.empty());
}

void Flows::Form6Button1Click(std::string_view name) {
  table_.SetNewChampionName(name);
  front_.SetFormVisible(FormId::Form6, false);
  front_.SetControlText(ControlId::Form6Edit1, "");
  Form6Edit1Change("");
  front_.SetFormEnabled(FormId::Form1, true);
  front_.RaiseForm(FormId::Form1);
  front_.SetButton17Enabled(false);
  front_.RunStoreCall(StoreCall::Change, [this] {
    const Recording recording = table_.RecordChampion();
    TellFailure(recording.outcome, FormId::Form1);
    if (!recording.outcome.Failed() && recording.recorded == Recorded::PushedOut) {
      // Another copy of the game filled the table with faster times while the name was typed.
      front_.ShowMessage(
          {MessageBox::Kind::Information, kChampionsTitle, kPushedOutText, FormId::Form1});
    }
    TellNotice(FormId::Form1);
    // An open champions window shows the table as it now is.
    if (front_.FormOpen(FormId::Form2)) {
      Form2FormActivate();
    }
  });
}

}  // namespace fifteen
