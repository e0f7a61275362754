// The game's start: the application set up as the game needs it, and the owner of its six
// windows.
#pragma once

#include <memory>

#include "forms/forms.h"

class QObject;

namespace fifteen {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;

// The six windows of the game, each built once and kept until the game ends. The main window
// comes first; each hidden one is built only when it is first asked for, so that the player sees
// the game sooner and a game that never needs a window never holds it. They are built in their
// order all the same, Form4, Form2, Form6, Form5, Form3: asking for one builds those before it
// that are not built yet.
class Forms final : public FormFinder {
 public:
  Forms();
  ~Forms();
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;

  // The main window, built on the first call.
  TForm1& Form1();
  // Each builds its window, and the hidden ones before it, if they are not built yet.
  TForm2& Form2();
  TForm3& Form3();
  TForm4& Form4();
  TForm5& Form5();
  TForm6& Form6();

  // Null only for a hidden window asked for by one still being built.
  QWidget* Find(FormId id) override;

  // Whether the window is built yet.
  bool IsBuilt(FormId id) const;

 private:
  // Declared in the order of building, so that they go in the reverse order.
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm4> form4_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm6> form6_;
  std::unique_ptr<TForm5> form5_;
  std::unique_ptr<TForm3> form3_;
  // Builds the main window, then the hidden ones up to `id` in their order.
  void BuildUpTo(FormId id);
  QWidget* Built(FormId id) const;

  // Last, so that it goes first and does nothing while the windows go.
  std::unique_ptr<QObject> firstPaintWatch_;
  bool building_ = false;
};

// Sets the application up for the game: its characters read as UTF-8 whatever the locale (so
// that the desktop gets the Russian titles right under LANG=C or none), the fonts the windows name
// mapped to installed ones, the toolkit's own texts in Russian, the application's icon (set as the
// first window that shows it opens; no other picture is decoded before the main window's first
// paint) and the launcher's id, the small windows announced to screen readers as dialogs,
// fixed-size windows that a maximise leaves as they are, and an end only through the main window
// (never because the last window closed: the main window hides while a champion's name is asked
// for). Returns the owner of the windows, none built yet. Call it once the QApplication exists;
// `main` then shows Form1 and runs the message loop. A second call sets nothing up twice and
// returns a new owner.
std::unique_ptr<Forms> SetUpGame();

}  // namespace fifteen
