// What the game does on Wayland to keep its windows within the player's reach, where a
// compositor minimises or hides a window without telling the program, and no program may raise
// its own windows.
#pragma once

class QWidget;

namespace fifteen {

// Whether the game is a Wayland client.
bool OnWayland();

// `window`, which Qt reports shown, may be minimised or hidden (sway's scratchpad) without the
// game knowing: it is drawn once more, and if the compositor does not take that frame (a hidden
// window's frames are not taken), the window is opened afresh, in front and unminimised. A window
// on the screen is left as it is. Nothing happens off Wayland.
void ShowAgainIfUnseen(QWidget& window);

// `window`, which Qt reports shown, is made sure to be on the screen and in front: a small window
// is opened afresh (KWin minimises a window without telling the program, and keeps taking its
// frames, so the game cannot tell), the main window only if the compositor does not take its
// frames (sway's scratchpad), since opening it afresh would let the compositor place it anew.
// Nothing happens off Wayland.
void ReachOnWayland(QWidget& window);

// `window`, shown, is opened afresh, which brings it in front on every compositor: no Wayland
// client can raise a window that is already mapped. On Wayland it happens a moment later, once
// the compositor has answered the window's last frame.
void OpenAfresh(QWidget& window);

// From now on, on Wayland, `window` comes in front again each time the small window it belongs
// to becomes the active one while it is open, once the click that did it is over: sway keeps its
// floating windows in one stack that a click reorders, and would put the clearing question
// behind «Чемпионы». Nothing happens off Wayland.
void KeepInFrontOfItsOwner(QWidget& window);

}  // namespace fifteen
