// The game's end when the session ends it rather than the player: a logout's SIGTERM or SIGHUP,
// Ctrl+C's SIGINT in a terminal, the X server going away. Each ends the game as «Выход» does, so
// that a result whose save failed is tried once more and, when it is lost after all, named.
#pragma once

#include <memory>

class QObject;

namespace fifteen {

class TForm1;

// From now until the returned object is gone: SIGTERM, SIGHUP and SIGINT end the game through
// `form` (TForm1::EndOnSignal), from its event loop (the signal handler only writes a byte to a
// pipe; no Qt code runs in it); and a process that ends from under the windows (Qt exits when
// the X server's connection breaks) first runs TForm1::EndWithoutDisplay. Build `form` first.
std::unique_ptr<QObject> EndWithTheSession(TForm1& form);

}  // namespace fifteen
