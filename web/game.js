// The page's side of the web edition: the six windows as a desktop shows them (placed, moved by
// their title bars, raised and activated, Tab kept inside the active one), the menu, and the
// wiring of every click, key and tick to the game's handlers in the C++ logic. As on the desktop
// the windows decide no rule: what each window does on its events is the logic's (the same as
// the desktop's), and the page shows what it writes through Module.page.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);

  // Every handler runs guarded: a fault is said in the page, never left uncaught.
  function report(error) {
    const text = error && error.message ? error.message : String(error);
    showMessage("Ошибка", text);
  }
  function guard(fn) {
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
  function on(target, type, fn, options) {
    target.addEventListener(type, guard(fn), options);
  }

  // --- The logic ---

  let M = null;  // the compiled game, once it has loaded
  let ready = null;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // Runs `fn` with the game; calls made before it has loaded wait for it, in order.
  function withGame(fn) {
    const run = () => {
      timer.catchUp();
      return fn(M);
    };
    if (M) {
      return run();
    }
    const result = ready.then(run);
    ready = result.catch(() => {});  // one failed call does not hold up the next
    return result;
  }
  function withText(text, fn) {
    const bytes = encoder.encode(text);
    const p = M._malloc(bytes.length + 1);
    M.HEAPU8.set(bytes, p);
    M.HEAPU8[p + bytes.length] = 0;
    try {
      return fn(p);
    } finally {
      M._free(p);
    }
  }
  // A text the logic handed back (its length by HandedLength).
  function handed(p) {
    return M.HEAPU8.slice(p, p + M._HandedLength());
  }
  function handedText(p) {
    return decoder.decode(handed(p));
  }

  const timer = new GameTimer(() => M._Timer2Timer());

  // --- Windows ---

  const forms = ["Form1", "Form2", "Form3", "Form4", "Form5", "Form6"].map($);
  const windows = [...forms, $("MessageBox")];
  const placed = new Set();
  const lastFocus = new Map();
  let active = null;
  let topZ = 1;
  let ended = false;

  const isOpen = (w) => !w.hidden;

  // A window is placed the first time it opens: centred on the desktop, as it was created, or
  // where its design puts it.
  function place(w) {
    if (placed.has(w)) {
      return;
    }
    placed.add(w);
    if (w.id === "Form3") {
      moveTo(w, 273, 190);
      return;
    }
    const desk = $("Desktop");
    moveTo(w, (desk.clientWidth - w.offsetWidth) / 2, (desk.clientHeight - w.offsetHeight) / 2);
  }
  function moveTo(w, left, top) {
    const desk = $("Desktop");
    // The title bar stays within reach.
    const x = Math.min(Math.max(left, 40 - w.offsetWidth), desk.clientWidth - 40);
    const y = Math.min(Math.max(top, 0), Math.max(0, desk.clientHeight - 24));
    w.style.left = `${Math.round(x)}px`;
    w.style.top = `${Math.round(y)}px`;
  }

  // A smaller browser window keeps every title bar within reach.
  on(window, "resize", () => {
    for (const w of windows) {
      if (placed.has(w) && isOpen(w)) {
        moveTo(w, w.offsetLeft, w.offsetTop);
      }
    }
  });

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
  function focusIn(w) {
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
  function activate(w, focus = true) {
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
      // The champions window shows the table each time it becomes the active window.
      if (w.id === "Form2" && M) {
        M._Form2FormActivate();
      }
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
  function bringForward(w) {
    if (ended) {
      return;
    }
    const opening = !isOpen(w);
    w.hidden = false;
    place(w);
    // The champions window reads the file as it opens.
    if (opening && w.id === "Form2" && M) {
      M._Form2Show();
    }
    fitWindow(w);
    activate(w);
  }
  // As the logic opens a window: a hidden one appears in front, active; an open one is left.
  function openIfHidden(w) {
    if (!isOpen(w)) {
      bringForward(w);
    }
  }
  function hide(w) {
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
    // Moved by the title bar.
    const bar = w.querySelector(".title");
    on(bar, "pointerdown", (event) => {
      if (event.button !== 0 || event.target.closest("button")) {
        return;
      }
      event.preventDefault();
      const startX = event.clientX - w.offsetLeft;
      const startY = event.clientY - w.offsetTop;
      bar.setPointerCapture(event.pointerId);
      const move = guard((e) => moveTo(w, e.clientX - startX, e.clientY - startY));
      const stop = () => {
        bar.removeEventListener("pointermove", move);
        bar.removeEventListener("pointerup", stop);
        bar.removeEventListener("pointercancel", stop);
      };
      bar.addEventListener("pointermove", move);
      bar.addEventListener("pointerup", stop);
      bar.addEventListener("pointercancel", stop);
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

  function showMessage(title, text) {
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

  // --- What the logic writes ---

  const labels = ["Label1", "Label2", "Label3", "Label4", "Label5", "Label99"].map($);
  const tiles = Array.from({length: 16}, (_, i) => $(`Button${i + 1}`));

  const page = {
    tile(number, caption, visible) {
      const button = tiles[number - 1];
      button.textContent = caption;
      if (!visible && document.activeElement === button) {
        // The focus moves on to the next tile, as it does when a focused control goes away.
        const next = tiles.slice(number).concat(tiles.slice(0, number - 1)).find((t) => !t.hidden);
        button.hidden = true;
        if (next) {
          next.focus();
        }
        return;
      }
      button.hidden = !visible;
    },
    label(label, text) {
      labels[label].textContent = text;
    },
    timeControl(visible) {
      $("GroupBox1").hidden = !visible;
      $("Label5").hidden = !visible;
      $("ProgressBar1").hidden = !visible;
      // The main window sizes itself to its visible controls.
      $("Form1_Client").style.height = visible ? "337px" : "264px";
    },
    progress(min, max, position, enabled) {
      const bar = $("ProgressBar1");
      bar.setAttribute("aria-valuemin", String(min));
      bar.setAttribute("aria-valuemax", String(max));
      bar.setAttribute("aria-valuenow", String(position));
      // A limit of 0 seconds shows an empty bar.
      const part = max > min ? (position - min) / (max - min) : 0;
      bar.firstElementChild.style.width = `${Math.max(0, Math.min(1, part)) * 100}%`;
      bar.classList.toggle("disabled", !enabled);
    },
    timer(interval, enabled) {
      timer.set(interval, enabled);
    },
    button17(enabled) {
      $("Button17").disabled = !enabled;
    },
    clickButton17() {
      if (!$("Button17").disabled) {
        M._Button17Click();
      }
    },
    form(number, visible) {
      const w = forms[number - 1];
      if (visible) {
        openIfHidden(w);
      } else {
        hide(w);
      }
    },
    error(text) {
      showMessage("Ошибка", text);
    },
    raise(number) {
      bringForward(forms[number - 1]);
    },
    formOpen(number) {
      return isOpen(forms[number - 1]);
    },
    controlVisible(control, visible) {
      controls[control].box.hidden = !visible;
    },
    controlEnabled(control, enabled) {
      controls[control].element.disabled = !enabled;
    },
    controlText(control, text) {
      controls[control].element.value = text;
    },
    check(control) {
      controls[control].element.checked = true;
    },
    select(control, index) {
      Form4.Select(index);
    },
    grid(row, column, text) {
      $(`Form2_Cell_${row}_${column}`).firstElementChild.textContent = text;
    },
    box(information, title, text, over, afterOpening) {
      if (afterOpening) {
        // From the open window, not from within its opening.
        setTimeout(guard(() => showMessage(title, text)), 0);
      } else {
        showMessage(title, text);
      }
    },
    help(file, topic) {
      // A page has no topics: the help file's page is the nearest thing.
      window.open(helpPages[file], "_blank", "noopener");
    },
    storeCall(call) {
      ChampionsFile.transaction(() => M._RunStoreCall(call)).catch(report);
    },
    readStored() {
      return ChampionsFile.read();
    },
    writeStored(bytes) {
      return ChampionsFile.write(bytes);
    },
  };

  // --- The main window ---

  // The controls the logic writes, by their number in the logic (ControlId).
  const controls = [
    {element: $("Form4_ComboBox1"), box: $("Form4_ComboBox1_Box")},
    {element: $("Form5_RadioButton1")},
    {element: $("Form6_Edit1")},
    {element: $("Form6_Button1")},
  ];

  // The help files of the "Помощь" menu are the game's own pages.
  const helpPages = {
    "help_1.hlp": "help/rules.html",
    "help_2.hlp": "help/author.html",
    "help_3.hlp": "help/program.html",
    "help_4.hlp": "help/whats_new.html",
  };

  const Form1 = {
    // "Выход" and the close box: the clock stops and the game ends, nothing asked.
    EndApplication() {
      withGame((m) => m._StopClock());
      closeMenus();
      ended = true;
      for (const w of windows) {
        w.hidden = true;
      }
      active = null;
      // A browser lets a page close only a window it opened itself (or an installed app's).
      if (window.opener || window.matchMedia("(display-mode: standalone)").matches) {
        window.close();
      }
    },
  };

  tiles.forEach((button, i) => {
    on(button, "click", () => withGame((m) => m._ButtonClick(i + 1)));
  });
  // F1 on Button1 asks for the help file chosen last; before any was chosen, nothing happens.
  on($("Button1"), "keydown", (event) => {
    if (event.key === "F1") {
      event.preventDefault();
      withGame((m) => m._Button1Help());
    }
  });
  on($("Button17"), "click", () => withGame((m) => m._Button17Click()));
  on($("Form1_Close"), "click", () => Form1.EndApplication());

  // The menu: a click on a title opens its list; the keyboard reaches it with F10 or Alt, and
  // goes through it with the arrows, Enter or Space, and Escape.
  const menus = ["N1", "N7", "N4"].map($);
  let menuReturn = null;
  function closeMenus() {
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
  const commands = {
    N2: () => withGame((m) => m._N2Click()),
    N10: () => withGame((m) => m._N10Click()),
    N3: () => Form1.EndApplication(),
    N8: () => withGame((m) => m._N8Click()),
    N6: () => withGame((m) => m._N6Click()),
    N5: () => withGame((m) => m._N5Click()),
    N9: () => withGame((m) => m._N9Click()),
    N11: () => withGame((m) => m._N11Click()),
  };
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

  // A caption wider than its fixed label is narrowed to fit, its height kept.
  function condenseToFit(label) {
    const text = label.firstElementChild;
    text.style.transform = "";
    text.style.marginLeft = "";
    const room = label.clientWidth;
    const width = text.getBoundingClientRect().width;
    if (width > room && width > 0) {
      text.style.transform = `scaleX(${room / width})`;
      text.style.marginLeft = `${(room - width) / 2}px`;
    }
  }
  // The champions grid is narrowed as a whole until each heading fits its column.
  function condenseGrid() {
    const grid = $("Form2_StringGrid1");
    grid.style.removeProperty("--stretch");
    let stretch = 1;
    for (let column = 0; column < 3; ++column) {
      const cell = $(`Form2_Cell_0_${column}`);
      const style = getComputedStyle(cell);
      const room = cell.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const width = cell.firstElementChild.getBoundingClientRect().width;
      if (width > room && width > 0) {
        stretch = Math.min(stretch, room / width);
      }
    }
    if (stretch < 1) {
      grid.style.setProperty("--stretch", String(stretch));
    }
  }
  const fitted = new Set();
  function fitWindow(w) {
    if (fitted.has(w)) {
      return;
    }
    fitted.add(w);
    w.querySelectorAll(".fit").forEach(condenseToFit);
    if (w.id === "Form2") {
      condenseGrid();
    }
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
    // The small windows' faces are asked for at once, so they are there when a window opens.
    for (const face of ['bold 16px "Fifteen Round"', '13px "Fifteen Round"',
      'bold 13px "Fifteen Round"']) {
      document.fonts.load(face).then(guard(refit), () => {});
    }
  }

  // --- The champions window and the clearing ---

  {
    const rows = $("Form2_Rows");
    for (let place = 1; place <= 10; ++place) {
      const row = document.createElement("tr");
      for (let column = 0; column < 3; ++column) {
        const cell = document.createElement("td");
        cell.id = `Form2_Cell_${place}_${column}`;
        cell.appendChild(document.createElement("span")).className = "cell";
        row.appendChild(cell);
      }
      rows.appendChild(row);
    }
  }
  function refreshChampions() {
    if (isOpen(forms[1])) {
      M._Form2FormActivate();
    }
  }
  on($("Form2_Button1"), "click", () => withGame((m) => m._Form2Button1Click()));
  on($("Form2_Button2"), "click", () => withGame((m) => m._Form2Button2Click()));

  on($("Form3_Button1"), "click", () => withGame((m) => m._Form3Button1Click()));
  on($("Form3_Button2"), "click", () => withGame((m) => m._Form3Button2Click()));

  // --- The settings window ---

  const combo = $("Form4_ComboBox1");
  const comboList = $("Form4_ComboBox1_List");
  const comboItems = Array.from(comboList.children);
  const Form4 = {
    Select(index) {
      combo.value = comboItems[index].textContent;
      Form4.Highlight(index);
    },
    Highlight(index) {
      comboItems.forEach((item, i) => item.setAttribute("aria-selected", String(i === index)));
      if (index >= 0) {
        combo.setAttribute("aria-activedescendant", comboItems[index].id);
        comboItems[index].scrollIntoView({block: "nearest"});
      } else {
        combo.removeAttribute("aria-activedescendant");
      }
    },
    // The entry the field's text names; a text that is none of them chooses none (-1).
    SelectedIndex() {
      return comboItems.findIndex((item) => item.textContent === combo.value);
    },
    OpenList(open) {
      comboList.hidden = !open;
      combo.setAttribute("aria-expanded", String(open));
      if (open) {
        Form4.Highlight(Form4.SelectedIndex());
      }
    },
  };
  Form4.Highlight(0);
  // A radio button's handler runs only when it turns checked.
  on($("Form4_RadioButton1"), "change", () => withGame((m) => m._Form4RadioButton1Click()));
  on($("Form4_RadioButton2"), "change", () => withGame((m) => m._Form4RadioButton2Click()));
  on($("Form4_ComboBox1_Open"), "pointerdown", (event) => {
    event.preventDefault();
    combo.focus();
    Form4.OpenList(comboList.hidden);
  });
  on(comboList, "pointerdown", (event) => {
    event.preventDefault();
    const item = event.target.closest("li");
    if (item) {
      Form4.Select(comboItems.indexOf(item));
      Form4.OpenList(false);
    }
  });
  on(combo, "input", () => Form4.Highlight(Form4.SelectedIndex()));
  on(combo, "blur", () => Form4.OpenList(false));
  on(combo, "keydown", (event) => {
    const open = !comboList.hidden;
    const at = open ? comboItems.findIndex((i) => i.getAttribute("aria-selected") === "true")
                    : Form4.SelectedIndex();
    if ((event.key === "ArrowDown" && event.altKey) || event.key === "F4") {
      Form4.OpenList(!open);
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      const next = Math.min(14, Math.max(0, at + (event.key === "ArrowDown" ? 1 : -1)));
      if (open) {
        Form4.Highlight(next);
      } else {
        Form4.Select(next);
      }
    } else if (open && event.key === "Enter") {
      if (at >= 0) {
        Form4.Select(at);
      }
      Form4.OpenList(false);
    } else if (open && event.key === "Escape") {
      Form4.OpenList(false);
    } else {
      return;
    }
    event.preventDefault();
  });
  on($("Form4_Button1"), "click", () => {
    const timed = $("Form4_RadioButton2").checked ? 1 : 0;
    const index = Form4.SelectedIndex();
    withGame((m) => m._Form4Button1Click(timed, index));
  });

  // --- The result windows ---

  on($("Form5_Button1"), "click", () => {
    const champions = $("Form5_RadioButton1").checked ? 1 : 0;
    withGame((m) => m._Form5Button1Click(champions));
  });

  const edit = $("Form6_Edit1");
  on(edit, "input", () => {
    const text = edit.value;
    withGame((m) => withText(text, (p) => m._Form6Edit1Change(p)));
  });
  on($("Form6_Button1"), "click", () => {
    const name = edit.value;
    withGame((m) => withText(name, (p) => m._Form6Button1Click(p)));
  });

  // --- The champions file: taken out, brought in, changed by another tab ---

  on($("SaveFile"), "click", () => withGame((m) => {
    const bytes = handed(m._TableFile());
    const url = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
    const link = document.createElement("a");
    link.href = url;
    link.download = "toppop.res";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }));

  // What the desktop's reader says for a file that cannot be read.
  function causeOf(error) {
    switch (error && error.name) {
      case "NotFoundError":
        return "нет такого файла или каталога";
      case "SecurityError":
      case "NotAllowedError":
        return "доступ запрещён";
      default:
        return "ошибка ввода-вывода";
    }
  }
  function importFailed(m, name, step, cause) {
    withText(name, (n) => withText(step, (s) => withText(cause, (c) => m._ImportFailed(n, s, c))));
  }
  let bringing = Promise.resolve();
  // One file at a time, read in pieces by the file's rules until they say it has ended, so a
  // huge file costs no more memory than the table keeps, and the page stays responsive.
  function bringIn(file, isDirectory) {
    bringing = bringing.then(() => withGame(async (m) => {
      const name = file.name || "toppop.res";
      if (isDirectory) {
        importFailed(m, name, "прочитать", "это каталог, а не файл");
        return;
      }
      withText(name, (n) => m._ImportBegin(n));
      const piece = 256 * 1024;
      try {
        for (let at = 0; at < file.size;) {
          const bytes = new Uint8Array(await file.slice(at, at + piece).arrayBuffer());
          if (bytes.length === 0) {
            break;
          }
          at += bytes.length;
          // The buffer first: making room may move the module's memory.
          const into = m._ImportBuffer(bytes.length);
          M.HEAPU8.set(bytes, into);
          if (!m._ImportFeed()) {
            break;
          }
        }
      } catch (error) {
        importFailed(m, name, "прочитать", causeOf(error));
        return;
      }
      await ChampionsFile.transaction(() => m._ImportEnd());
      refreshChampions();
    })).catch(report);
  }
  on($("OpenFile"), "change", (event) => {
    const input = event.target;
    const file = input.files && input.files[0];
    input.value = "";
    if (file) {
      bringIn(file, false);
    }
  });
  on(document, "dragover", (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
    document.body.classList.add("dropping");
  });
  on(document, "dragleave", (event) => {
    if (event.relatedTarget === null) {
      document.body.classList.remove("dropping");
    }
  });
  on(document, "drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    const data = event.dataTransfer;
    const file = data.files && data.files[0];
    if (!file) {
      // Text or a link dropped: there is no file to read.
      const what = (data.getData("text/plain") || "").slice(0, 200);
      withGame((m) => importFailed(m, what, "открыть", "это не обычный файл"));
      return;
    }
    const item = data.items && data.items[0];
    const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    bringIn(file, Boolean(entry && entry.isDirectory));
  });
  ChampionsFile.watch(guard(() => {
    if (M) {
      M._LoadChampions();
      refreshChampions();
    }
  }));

  // --- Start ---

  bringForward(forms[0]);
  ready = FifteenModule({page, locateFile: (path) => path}).then((module) => {
    M = module;
    M._FormCreate();
  });
  ready.catch(() => {
    // The compiled game could not be fetched: a page opened from a file on disk may not read
    // the files beside it.
    const where = location.protocol === "file:"
      ? " Страница открыта из файла на диске, а браузер не даёт ей читать файлы рядом с ней: " +
        "откройте её через веб-сервер."
      : "";
    showMessage("Ошибка", `Не удалось загрузить игру (fifteen.wasm).${where}`);
  });

  // Offline after the first visit, where the page is served (a file opened from disk has none).
  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }
})();
