// The main window's menu: a click on a title opens its list; the keyboard reaches it with F10
// or Alt, and goes through it with the arrows, Enter or Space, and Escape.
import { $, activate, active, focusIn, forms, isOpen, on } from './windows.js';

const menus = ["N1", "N7", "N4"].map($);
let menuReturn = null;
export function closeMenus() {
  for (const title of menus) {
    title.setAttribute("aria-expanded", "false");
    $(`${title.id}_List`).hidden = true;
  }
}
function openMenu(title, focusItem) {
  closeMenus();
  title.setAttribute("aria-expanded", "true");
  const list = $(`${title.id}_List`);
  list.hidden = false;
  if (focusItem) {
    list.querySelector("button").focus();
  } else {
    title.focus();
  }
}
function leaveMenu() {
  closeMenus();
  const back = menuReturn;
  menuReturn = null;
  if (back && back.offsetParent !== null) {
    back.focus();
  } else if (active) {
    focusIn(active);
  }
}
// `commands` runs each item's command, by the item's id.
export function setUpMenus(commands) {
  for (const title of menus) {
    on(title, "pointerdown", (event) => {
      event.preventDefault();
      if (!menuReturn && !title.closest(".menubar").contains(document.activeElement)) {
        menuReturn = document.activeElement;
      }
      if (title.getAttribute("aria-expanded") === "true") {
        leaveMenu();
      } else {
        openMenu(title, false);
      }
    });
    on(title, "pointerenter", () => {
      if (menus.some((t) => t !== title && t.getAttribute("aria-expanded") === "true")) {
        openMenu(title, false);
      }
    });
  }
  for (const [id, command] of Object.entries(commands)) {
    on($(id), "click", () => {
      leaveMenu();
      command();
    });
  }
  on($("MainMenu1"), "keydown", (event) => {
    const title = event.target.closest(".menu").querySelector("[aria-haspopup]");
    const at = menus.indexOf(title);
    const list = $(`${title.id}_List`);
    const items = Array.from(list.querySelectorAll("button"));
    const item = items.indexOf(event.target);
    switch (event.key) {
      case "ArrowLeft":
      case "ArrowRight": {
        const next = menus[(at + (event.key === "ArrowLeft" ? menus.length - 1 : 1)) % menus.length];
        openMenu(next, item >= 0);
        break;
      }
      case "ArrowDown":
      case "ArrowUp":
        if (item < 0) {
          openMenu(title, true);
        } else {
          const step = event.key === "ArrowDown" ? 1 : items.length - 1;
          items[(item + step) % items.length].focus();
        }
        break;
      case "Enter":
      case " ":
        if (item < 0) {
          openMenu(title, true);
        } else {
          event.target.click();
        }
        break;
      case "Escape":
      case "Tab":
        leaveMenu();
        break;
      default:
        return;
    }
    event.preventDefault();
  });
  let altAlone = false;
  on(document, "keydown", (event) => {
    altAlone = event.key === "Alt";
    if (event.key === "F10" && !event.shiftKey && isOpen(forms[0])) {
      event.preventDefault();
      menuReturn = document.activeElement;
      activate(forms[0], false);
      menus[0].focus();
    }
  });
  on(document, "keyup", (event) => {
    if (event.key === "Alt" && altAlone && isOpen(forms[0])) {
      event.preventDefault();
      if ($("MainMenu1").contains(document.activeElement)) {
        leaveMenu();
      } else {
        menuReturn = document.activeElement;
        activate(forms[0], false);
        menus[0].focus();
      }
    }
    altAlone = false;
  });
  on(document, "pointerdown", (event) => {
    if (!event.target.closest(".menubar")) {
      closeMenus();
    }
  });
}
