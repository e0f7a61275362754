// What an X window manager is told of a small window beyond what Qt tells it. Qt has no setting
// for either, so they are written on the window's native handle.
#pragma once

class QWidget;

namespace fifteen {

// From now on, each time `window` is about to be mapped on X11, its native window says that the
// window manager may move it, nothing more: no minimise (a minimised small window would leave the
// board locked with nothing to click), no maximise, no close (it has no close box); that it has
// no task-bar entry of its own while the window it belongs to is shown (that window's entry
// stands for the whole game), and has one while that window is hidden; and, when it belongs to
// the main window under openbox (which offers a minimise all the same, and minimises a dialog
// with the window it is transient for), that it is transient for the game's group of windows,
// so that minimising it does not take the main window with it. Call it once the
// window belongs to its owner. Elsewhere (Wayland, offscreen) nothing is done.
void MarkSmallWindowForX11(QWidget& window);

}  // namespace fifteen
