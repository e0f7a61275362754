// The toolkit's floor: a bare Qt Widgets window of the game window's size, shown and nothing
// else. The size may be given as WIDTHxHEIGHT.
#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int width = 313;
  int height = 264;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: bare_qt [WIDTHxHEIGHT]\n");
    return 2;
  }
  QWidget window;
  window.setFixedSize(width, height);
  window.show();
  return QApplication::exec();
}
