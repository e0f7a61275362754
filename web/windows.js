// The page's windows as a desktop shows them: placed (layout.js sizes the desktop to the screen,
// places the windows on it and moves them by their title bars), raised and activated, Tab kept
// inside the active one; the message box; captions narrowed to fit their labels. Every handler
// runs guarded.
import { keepInside, place as placeOnDesktop, scale } from './layout.js';

export const $ = (id) => document.getElementById(id);

// Every handler runs guarded: a fault is said in the page, never left uncaught.
export function report(error) {
  const text = error && error.message ? error.message : String(error);
  showMessage("Ошибка", text);
}
export function guard(fn) {
  return function guarded(...args) {
    try {
      const result = fn.apply(this, args);
      if (result && typeof result.catch === "function") {
        result.catch(report);
      }
      return result;
    } catch (error) {
      report(error);
      return undefined;
    }
  };
}
export function on(target, type, fn, options) {
  target.addEventListener(type, guard(fn), options);
}

export const forms = ["Form1", "Form2", "Form3", "Form4", "Form5", "Form6"].map($);
export const windows = [...forms, $("MessageBox")];
// The main window is placed already (layout.js, before the first frame).
const placed = new Set(forms.filter((w) => w.classList.contains("placed")));
const lastFocus = new Map();
export let active = null;
let topZ = 1;
let ended = false;

// What the game does when a window opens or becomes the active one (game.js sets them).
export const hooks = {
  opened() {},
  activated() {},
};

export const isOpen = (w) => !w.hidden;

// A window is placed the first time it opens: centred on the desktop, as it was created, or
// where its design puts it; opened again, it is where it was left, pulled onto the desktop if
// the screen has changed since (layout.js).
function place(w) {
  if (placed.has(w)) {
    keepInside(w);
    return;
  }
  placed.add(w);
  placeOnDesktop(w, w.id === "Form3" ? {left: 273, top: 190} : null);
}

// The controls that take the focus, in the window's tab order.
function tabOrder(w) {
  const visible = (el) => el && !el.disabled && el.offsetParent !== null;
  const checkedRadio = (a, b) => ($(a).checked ? $(a) : $(b));
  let order;
  switch (w.id) {
    case "Form1":
      order = Array.from({length: 16}, (_, i) => $(`Button${i + 1}`));
      break;
    case "Form2":
      order = [$("Form2_StringGrid1"), $("Form2_Button1"), $("Form2_Button2")];
      break;
    case "Form3":
      order = [$("Form3_Button1"), $("Form3_Button2")];
      break;
    case "Form4":
      order = [checkedRadio("Form4_RadioButton1", "Form4_RadioButton2"), $("Form4_Button1"),
        $("Form4_ComboBox1")];
      break;
    case "Form5":
      order = [$("Form5_Button1"), checkedRadio("Form5_RadioButton1", "Form5_RadioButton2")];
      break;
    case "Form6":
      order = [$("Form6_Edit1"), $("Form6_Button1")];
      break;
    default:
      order = [$("MessageBox_Button")];
  }
  return order.filter(visible);
}

// A window opened again gives the focus back to the control that had it when it was hidden,
// as the desktop's windows do: the focus named by data-focus is only the first opening's (so
// after a click on "Нет, не удалять!", Enter in the reopened question answers no again).
export function focusIn(w) {
  const order = tabOrder(w);
  const remembered = lastFocus.get(w) || $(w.dataset.focus);
  const target = order.includes(remembered) ? remembered : order[0];
  if (target) {
    target.focus({preventScroll: true});
  } else {
    w.tabIndex = -1;
    w.focus({preventScroll: true});
  }
}

// The window comes in front and becomes the active one.
export function activate(w, focus = true) {
  if (!isOpen(w)) {
    return;
  }
  w.style.zIndex = String(++topZ);
  const wasActive = active === w;
  if (!wasActive) {
    if (active) {
      active.classList.remove("active");
    }
    active = w;
    w.classList.add("active");
    hooks.activated(w);
  }
  if (focus && !w.contains(document.activeElement)) {
    focusIn(w);
  }
}
function activateTopmost() {
  const open = windows.filter(isOpen);
  open.sort((a, b) => Number(b.style.zIndex || 0) - Number(a.style.zIndex || 0));
  if (active && !isOpen(active)) {
    active.classList.remove("active");
    active = null;
  }
  if (open.length > 0) {
    activate(open[0]);
  }
}

// As the game's own buttons open a window: shown if hidden, and brought forward either way.
export function bringForward(w) {
  if (ended) {
    return;
  }
  const opening = !isOpen(w);
  w.hidden = false;
  place(w);
  if (opening) {
    hooks.opened(w);
  }
  fitWindow(w);
  activate(w);
}
// As the logic opens a window: a hidden one appears in front, active; an open one is left.
export function openIfHidden(w) {
  if (!isOpen(w)) {
    bringForward(w);
  }
}
export function hide(w) {
  if (!isOpen(w)) {
    return;
  }
  w.hidden = true;
  if (active === w) {
    activateTopmost();
  }
}

for (const w of windows) {
  on(w, "focusin", (event) => {
    lastFocus.set(w, event.target);
    activate(w, false);
  });
  on(w, "pointerdown", () => activate(w));
  // Tab and Shift+Tab go round the active window's controls.
  on(w, "keydown", (event) => {
    if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    if (w.contains(document.activeElement) && document.activeElement.closest(".menubar")) {
      return;
    }
    event.preventDefault();
    const order = tabOrder(w);
    if (order.length === 0) {
      return;
    }
    const at = order.indexOf(document.activeElement);
    const step = event.shiftKey ? -1 : 1;
    const next = at < 0 ? (event.shiftKey ? order.length - 1 : 0)
                        : (at + step + order.length) % order.length;
    order[next].focus();
  });
}
// Tab with no window's control focused goes to the active window. F6 goes from the windows
// to the file bar below them and back, since Tab stays within a window, as on the desktop.
on(document, "keydown", (event) => {
  const inBar = Boolean(event.target.closest && event.target.closest(".filebar"));
  if (event.key === "F6") {
    event.preventDefault();
    if (inBar || !active) {
      if (active) {
        focusIn(active);
      }
    } else {
      $("SaveFile").focus();
    }
    return;
  }
  if (event.key === "Tab" && !inBar && !event.target.closest?.(".window") && active) {
    event.preventDefault();
    focusIn(active);
  }
});

export function showMessage(title, text) {
  const box = $("MessageBox");
  box.setAttribute("aria-label", title);
  box.querySelector(".caption").textContent = title;
  $("MessageBox_Text").textContent = text;
  box.hidden = false;
  placed.delete(box);
  place(box);
  activate(box);
  $("MessageBox_Button").focus();
}
on($("MessageBox_Button"), "click", () => hide($("MessageBox")));

// The game ends: every window goes, and none opens again; a message box just shown stays to
// be read.
export function endAll() {
  ended = true;
  for (const w of forms) {
    w.hidden = true;
  }
  active = null;
  if (isOpen($("MessageBox"))) {
    activate($("MessageBox"));
  }
}

// A caption wider than its fixed label is narrowed to fit, its height kept.
function condenseToFit(label) {
  const text = label.firstElementChild;
  text.style.transform = "";
  text.style.marginLeft = "";
  const room = label.clientWidth;
  const width = text.getBoundingClientRect().width / scale;
  if (width > room && width > 0) {
    // In whole percent, as the desktop narrows its face, whose width it then sets in 64ths of a
    // pixel, cut down: 89 % of 16 px is 911/64 px, not 14.24.
    const height = Math.round(64 * parseFloat(getComputedStyle(text).fontSize));
    const percent = Math.floor((100 * room) / width);
    text.style.transform = `scaleX(${Math.floor((height * percent) / 100) / height})`;
    text.style.marginLeft = `${(room - width) / 2}px`;
  }
}
// The faces a small window draws that the main window does not: the page starts with the main
// window's alone (index.html preloads them), and a small window's are asked for when it first
// opens (the offline worker has them by then, after the first visit).
const faces = {
  Form2: ['13px "Fifteen Round"'],
  Form3: ['bold 16px "Fifteen Round"'],
  Form4: ['11px "Fifteen Sans"'],
  Form5: ['bold 13px "Fifteen Round"', '11px "Fifteen Sans"'],
  Form6: ['bold 16px "Fifteen Round"'],
};
const fitted = new Set();
function measure(w) {
  w.querySelectorAll(".fit").forEach(condenseToFit);
}
function fitWindow(w) {
  if (fitted.has(w)) {
    return;
  }
  fitted.add(w);
  const wanted = (faces[w.id] || []).filter((face) => !document.fonts || !document.fonts.check(face));
  if (wanted.length === 0 || !document.fonts) {
    measure(w);
    return;
  }
  // A window whose faces are still on their way opens unseen (yet active, its focus set) and
  // shows a frame or so later in its faces, measured in them, so it never shows a caption in a
  // stand-in face or narrowed for one.
  w.style.opacity = "0";
  Promise.all(wanted.map((face) => document.fonts.load(face))).catch(() => {}).then(guard(() => {
    w.style.opacity = "";
    measure(w);
  }));
}
// A face that arrives after its window first opened has it measured again.
function refit() {
  for (const w of Array.from(fitted)) {
    fitted.delete(w);
    if (isOpen(w)) {
      fitWindow(w);
    }
  }
}
if (document.fonts) {
  document.fonts.addEventListener("loadingdone", guard(refit));
}
