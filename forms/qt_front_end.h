// The windows' behaviour (flows/flows.h) drawn in the Qt windows: what it asks of a small window
// is done to the window the finder holds, what it asks of the main window to that window, and
// its calls on the champions file run on the store's thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "flows/front_end.h"

class QWidget;

namespace fifteen {

class Champions;
class ChampionsThread;
class FormFinder;

class QtFrontEnd final : public FrontEnd {
 public:
  using HelpOpener = std::function<void(std::string_view file, int topic)>;

  // Writes the main window's part to `main`, the window `mainWindow`, and finds the others in
  // `forms`; the table's calls wait for `table` to be free, and the first read is begun ahead
  // on `thread` (when there is none, it runs at once). All outlive it; `thread` is read when
  // the first read begins.
  QtFrontEnd(GameWindow& main, QWidget* mainWindow, FormFinder& forms, Champions& table,
             ChampionsThread* const& thread);

  // Where the help goes (the main window's help); none: help opens nothing.
  void SetHelp(HelpOpener help) { help_ = std::move(help); }

  void ShowTileButton(int number, std::string_view caption, bool visible) override {
    main_.ShowTileButton(number, caption, visible);
  }
  void SetLabelText(LabelId label, std::string_view text) override {
    main_.SetLabelText(label, text);
  }
  void SetTimeControlVisible(bool visible) override { main_.SetTimeControlVisible(visible); }
  void ProgressBarChanged(const ProgressBar& bar) override { main_.ProgressBarChanged(bar); }
  void TimerChanged(const Timer& timer) override { main_.TimerChanged(timer); }
  void SetButton17Enabled(bool enabled) override { main_.SetButton17Enabled(enabled); }
  void ClickButton17() override { main_.ClickButton17(); }
  void SetFormVisible(FormId form, bool visible) override;

  void RaiseForm(FormId form) override;
  bool FormOpen(FormId form) override;
  void SetFormEnabled(FormId form, bool enabled) override;
  void SetControlVisible(ControlId control, bool visible) override;
  void SetControlEnabled(ControlId control, bool enabled) override;
  void SetControlText(ControlId control, std::string_view text) override;
  void CheckControl(ControlId control) override;
  void SelectEntry(ControlId control, int index) override;
  void SetGridCell(int row, int column, std::string_view text) override;
  // An error or information box, modal, over its window.
  void ShowMessage(const MessageBox& box) override;
  void OpenHelp(std::string_view file, int topic) override;
  void RunStoreCall(StoreCall kind, std::function<void()> call) override;
  // The message loop ends.
  void EndApplication() override;

  // The session ends the game: from now on an error box is written on the standard error as
  // well, where the player finds it once the display has gone with the session.
  void TellAlsoOnStandardError() { toStandardError_ = true; }
  // Whether an error box is open now, and what it tells that is not on the standard error too
  // (empty when it is there, or no box is open).
  bool ErrorBoxOpen() const { return errorBoxOpen_; }
  const std::string& Untold() const { return untold_; }
  // Whether the game was told to end.
  bool Ended() const { return ended_; }

 private:
  QWidget* Control(ControlId control);

  GameWindow& main_;
  QWidget* mainWindow_;
  FormFinder& forms_;
  Champions& table_;
  ChampionsThread* const& thread_;
  HelpOpener help_;
  bool toStandardError_ = false;
  bool errorBoxOpen_ = false;
  std::string untold_;
  bool ended_ = false;
};

}  // namespace fifteen
