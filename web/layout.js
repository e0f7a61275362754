// The desktop the windows stand on, on any screen: its size and scale, where a window opens,
// how it is moved by its title bar (mouse or finger), and the name entry kept above a phone's
// on-screen keyboard. The page loads it before the first frame is drawn; windows.js uses it.
//
// The windows keep the desktop's pixel geometry. On a screen too small for the largest of them
// («Чемпионы» is 404 px wide, the timed main window 386 px high) the whole desktop is scaled down
// as a picture is, one factor for every window, chosen from all six so that it does not change
// as windows open and close, only when the screen does; it is never scaled up. The page itself
// never scrolls. Letting it scroll instead was measured on phones in Chromium's emulation, with
// «Чемпионы» open in a timed game: on a 360×640 phone the page became 405 px wide (a phone's
// browser zooms such a page out) and the grid's right edge was off the screen; on a 320×480 one
// «Закрыть» was too; on a 1366×768 laptop at 200 % (683×325) the progress bar was 28 px below
// the screen's edge and all of «Чемпионы»' controls were off it. Scaled, every control of every
// window is on the screen at once: at 360 px tiles of 36.5 px, buttons 22 px high, the grid's
// text 11.6 px; at 320 px (0.79) tiles of 32.5 px, buttons 20 px, text 10.3 px; taps and
// drags land where the finger is, as the browser maps them through the scale.
//
// The file bar has a strip of its own, below the desktop, or at its right where that leaves the
// windows a larger scale (a phone held sideways), so it never covers a window.
const desk = document.getElementById("Desktop");
const bar = document.getElementById("FileBar");
const windows = Array.from(desk.querySelectorAll(".window"));
const forms = windows.filter((w) => /^Form\d$/.test(w.id));

// Of a window moved by its title bar this much stays on the desktop, enough to take it back
// with a finger beside the close box.
const GRIP = 64;
const SNAP = 24;
const BAR_MARGIN = 8;

export let scale = 1;
let width = 0;   // the desktop in the windows' own pixels
let height = 0;

// The largest each window can be, as the page declares it (checked against the drawn windows
// by windows.test.js): «Чемпионы» 404 px wide, the main window 382 px high when game.js shows
// its time control. Declared, not measured: measuring the hidden windows cost the start a style
// and layout for each of them (11 ms of the first 40 in Chromium), and a face named would be
// fetched for a window not yet open.
const size = (text) => {
  const [w, h] = text.split(" ").map(Number);
  return {width: w, height: h};
};
const largest = size(desk.dataset.largest);
// The file bar's strip below the desktop is as high as its buttons, whatever their face; beside
// it, as wide as its widest caption, measured only on a screen too small for the windows at
// full size, where the strip's place is chosen.
const barBelow = Number(bar.dataset.height) + 2 * BAR_MARGIN;

// The screen is shared between the file bar's strip and the desktop; of the two places for
// the strip, the one that lets the windows stand larger.
function measure(screenW, screenH) {
  const fit = (w, h) => Math.min(1, w / largest.width, h / largest.height);
  const scaleBelow = fit(screenW, screenH - barBelow);
  let side = false;
  let beside = 0;
  if (scaleBelow < 1) {
    bar.classList.add("side");
    beside = bar.offsetWidth + 2 * BAR_MARGIN;
    side = fit(screenW - beside, screenH) > scaleBelow + 0.01;
  }
  bar.classList.toggle("side", side);
  const areaW = side ? screenW - beside : screenW;
  const areaH = side ? screenH : screenH - barBelow;
  scale = Math.max(0.1, side ? fit(screenW - beside, screenH) : scaleBelow);
  width = Math.floor(areaW / scale);
  height = Math.floor(areaH / scale);
  desk.style.width = `${width}px`;
  desk.style.height = `${height}px`;
  desk.style.transform = scale < 1 ? `scale(${scale})` : "";
  desk.style.setProperty("--desk-width", `${width}px`);
}

const isOpen = (w) => !w.hidden;

// Moved by the player: the title bar stays within reach.
function moveTo(w, left, top) {
  const x = Math.min(Math.max(left, GRIP - w.offsetWidth), width - GRIP);
  const y = Math.min(Math.max(top, 0), Math.max(0, height - 24));
  w.style.left = `${Math.round(x)}px`;
  w.style.top = `${Math.round(y)}px`;
}
// Moved the least distance that puts the whole window on the desktop; one larger than the
// desktop keeps its title bar and left edge on it.
export function keepInside(w) {
  const x = Math.max(0, Math.min(w.offsetLeft, width - w.offsetWidth));
  const y = Math.max(0, Math.min(w.offsetTop, height - w.offsetHeight));
  w.style.left = `${Math.round(x)}px`;
  w.style.top = `${Math.round(y)}px`;
}
// Let go within a finger's breadth of the desktop's edges, a window that fits is put wholly on
// it: a window as wide as a phone cannot be laid exactly by hand.
function snap(w) {
  const outX = Math.max(0, -w.offsetLeft, w.offsetLeft + w.offsetWidth - width);
  const outY = Math.max(0, -w.offsetTop, w.offsetTop + w.offsetHeight - height);
  if (outX <= SNAP && outY <= SNAP) {
    keepInside(w);
  }
}
// A window opens where the design puts it (`at`), or else centred, as it was created; where
// that is off the desktop it is moved the least distance onto it. Its size is measured unless
// given (`known`: the main window's at the start, as the page declares it, so that its first
// placing lays nothing out).
export function place(w, at, known = null) {
  const {width: ww, height: wh} = known || {width: w.offsetWidth, height: w.offsetHeight};
  const left = at ? at.left : (width - ww) / 2;
  const top = at ? at.top : (height - wh) / 2;
  const x = Math.max(0, Math.min(Math.round(left), width - ww));
  const y = Math.max(0, Math.min(Math.round(top), height - wh));
  w.style.left = `${Math.round(x)}px`;
  w.style.top = `${Math.round(y)}px`;
  w.classList.add("placed");
}

// A point of the screen in the desktop's pixels.
function onDesk(clientX, clientY) {
  const box = desk.getBoundingClientRect();
  return {x: (clientX - box.left) / scale, y: (clientY - box.top) / scale};
}

// Moved by the title bar, with the mouse or a finger.
for (const w of windows) {
  const title = w.querySelector(".title");
  title.addEventListener("pointerdown", (event) => {
    if (event.button !== 0 || event.target.closest("button")) {
      return;
    }
    event.preventDefault();
    const at = onDesk(event.clientX, event.clientY);
    const startX = at.x - w.offsetLeft;
    const startY = at.y - w.offsetTop;
    title.setPointerCapture(event.pointerId);
    const move = (e) => {
      const p = onDesk(e.clientX, e.clientY);
      moveTo(w, p.x - startX, p.y - startY);
    };
    const stop = () => {
      snap(w);
      title.removeEventListener("pointermove", move);
      title.removeEventListener("pointerup", stop);
      title.removeEventListener("pointercancel", stop);
    };
    title.addEventListener("pointermove", move);
    title.addEventListener("pointerup", stop);
    title.addEventListener("pointercancel", stop);
  });
  // A finger's drag is the window's alone: were it also a scroll, a finger lifted while still
  // moving would start a fling, and the browser would spend the next tap on stopping it.
  title.addEventListener("touchmove", (event) => event.preventDefault(), {passive: false});
}

// A window whose size changes (the main window's time control) stays on the desktop.
const grown = new ResizeObserver((entries) => {
  for (const entry of entries) {
    const w = entry.target;
    if (isOpen(w) && w.classList.contains("placed")) {
      keepInside(w);
    }
  }
});
windows.forEach((w) => grown.observe(w));

// The on-screen keyboard covers the bottom of the screen: the window being typed in is moved
// up above it (visualViewport says how much of the page is still seen).
function clearKeyboard() {
  const view = window.visualViewport;
  const field = document.activeElement;
  // A page the player has zoomed in on is theirs to pan.
  if (!view || view.scale > 1.01 || !field || !field.matches("input[type=text]")) {
    return;
  }
  const w = field.closest(".window");
  if (!w || !isOpen(w)) {
    return;
  }
  const box = w.getBoundingClientRect();
  const bottom = view.offsetTop + view.height;
  if (box.bottom > bottom) {
    const top = onDesk(0, Math.max(view.offsetTop, bottom - box.height)).y;
    w.style.top = `${Math.floor(Math.max(0, top))}px`;
  }
}

// Some browsers make the page itself shorter for the keyboard: then only the window typed in
// moves; the desktop keeps its scale, not shrunk for the time a name is typed.
let measured = {width: 0, height: 0};
const typing = () => window.matchMedia("(pointer: coarse)").matches &&
  Boolean(document.activeElement && document.activeElement.matches("input[type=text]"));
function refit() {
  const root = document.documentElement;
  if (root.clientWidth === measured.width && root.clientHeight < measured.height && typing()) {
    clearKeyboard();
    return;
  }
  measure(root.clientWidth, root.clientHeight);
  measured = {width: root.clientWidth, height: root.clientHeight};
  for (const w of windows) {
    if (isOpen(w) && w.classList.contains("placed")) {
      keepInside(w);
    }
  }
  clearKeyboard();
}
window.addEventListener("resize", refit);
if (window.visualViewport) {
  window.visualViewport.addEventListener("resize", clearKeyboard);
}
document.addEventListener("focusin", clearKeyboard);

// At the start the screen's size is read from the window, which lays nothing out (the page's
// root, asked, would be laid out first): the page never scrolls, so the two are the same until
// the player zooms in.
measured = {width: window.innerWidth, height: window.innerHeight};
measure(measured.width, measured.height);
// The main window is in its place before the first frame is drawn.
const main = document.getElementById("Form1");
place(main, null, size(main.dataset.size));
