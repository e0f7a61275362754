// Fixed-size windows on Wayland: a request to maximise one of them (the maximise button of Qt's
// own title bar, a compositor's binding) must neither change its size nor end the game.
#pragma once

namespace fifteen {

// From now on every fixed-size window of the application turns a maximised or full-screen state
// straight back into its normal one. On Wayland the compositor ends a client whose maximised
// window keeps a size other than the one it was told, so the window may take that size for the
// moment the compositor holds it maximised, and has its own back as soon as it is normal again.
// Elsewhere only the state is turned back. Once per application; later calls do nothing.
void KeepFixedSizeWindowsUnmaximised();

}  // namespace fifteen
