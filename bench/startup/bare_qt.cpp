// The toolkit's floor: a bare Qt Widgets window of the game window's size (313 × 264 client
// area and the menu bar's 19 pixels), shown and nothing else. With --text it shows one line of
// text too: the floor of any window with text, which pays for the font database at start-up.
//
//   bare_qt [WIDTHxHEIGHT] [--text]
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int width = 313;
  int height = 283;
  bool text = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--text") == 0) {
      text = true;
    } else if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2) {
      std::fprintf(stderr, "usage: bare_qt [WIDTHxHEIGHT] [--text]\n");
      return 2;
    }
  }
  QWidget window;
  window.setFixedSize(width, height);
  if (text) {
    auto* label = new QLabel(QStringLiteral("Количество ходов :"), &window);
    label->move(16, 224);
  }
  window.show();
  return QApplication::exec();
}
