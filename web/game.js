// The page's side of the web edition: the wiring of every click, key and tick to the game's
// handlers in the C++ logic, and what the logic writes shown in the page's windows
// (windows.js), its menu (menus.js) and its list of time limits (combo.js). As on the desktop
// the windows decide no rule: what each window does on its events is the logic's (the same as
// the desktop's), and the page shows what it writes through Module.page.
import { Form4 } from './combo.js';
import { closeMenus, setUpMenus } from './menus.js';
import {
  $,
  bringForward,
  endAll,
  forms,
  guard,
  hide,
  hooks,
  isOpen,
  on,
  openIfHidden,
  report,
  showMessage,
} from './windows.js';

// --- The logic ---

let M = null;  // the compiled game, once it has loaded
let ready = null;
const encoder = new TextEncoder();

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

const timer = new GameTimer(() => M._Timer2Timer());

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
  // The game has ended: the windows go; a box just shown stays to be read.
  end() {
    closeMenus();
    endAll();
    // A browser lets a page close only a window it opened itself (or an installed app's);
    // where it stays, the player is offered a new start.
    if (window.opener || window.matchMedia("(display-mode: standalone)").matches) {
      window.close();
    }
    $("Ended").hidden = false;
    if (!isOpen($("MessageBox"))) {
      $("Ended_Again").focus();
    }
  },
  storeCall(call, change) {
    const run = () => M._RunStoreCall(call);
    (change ? ChampionsFile.transaction(run) : ChampionsFile.reading(run)).catch(report);
  },
  readStored() {
    return ChampionsFile.read();
  },
  writeStored(bytes) {
    return ChampionsFile.write(bytes);
  },
};

// While a change of the stored file runs, what it shows is held for its commit (see
// ChampionsFile.keep below); whether a window is open is answered as it will then be.
let held = null;
for (const name of Object.keys(page)) {
  const fn = page[name];
  if (name === "formOpen") {
    page[name] = (number) => (held && held.forms.has(number) ? held.forms.get(number) : fn(number));
  } else if (name !== "readStored" && name !== "writeStored") {
    page[name] = (...args) => {
      if (!held) {
        return fn.apply(page, args);
      }
      if (name === "form" || name === "raise") {
        held.forms.set(args[0], name === "raise" || args[1]);
      }
      held.calls.push([fn, args]);
      return undefined;
    };
  }
}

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
// "Выход" and the close box.
on($("Form1_Close"), "click", () => withGame((m) => m._N3Click()));
on($("Ended_Again"), "click", () => location.reload());

setUpMenus({
  N2: () => withGame((m) => m._N2Click()),
  N10: () => withGame((m) => m._N10Click()),
  N3: () => withGame((m) => m._N3Click()),
  N8: () => withGame((m) => m._N8Click()),
  N6: () => withGame((m) => m._N6Click()),
  N5: () => withGame((m) => m._N5Click()),
  N9: () => withGame((m) => m._N9Click()),
  N11: () => withGame((m) => m._N11Click()),
});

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

// A radio button's handler runs only when it turns checked.
on($("Form4_RadioButton1"), "change", () => withGame((m) => m._Form4RadioButton1Click()));
on($("Form4_RadioButton2"), "change", () => withGame((m) => m._Form4RadioButton2Click()));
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
    M._StoreChanged();
  }
}));

// --- Start ---

// A change whose storing the browser refuses only when it commits is undone in the game's
// memory and run again on a refusing store (see storage.js).
// What the change shows waits for the commit too: an undone change shows nothing, and the run
// again shows what a refusing store makes the logic say.
ChampionsFile.keep = (run) => {
  if (!M) {
    return {result: run(), commit() {}, undo() {}};  // no game yet, nothing to put back
  }
  // The stack holds nothing between calls: what lies below and above it is the game's state.
  const low = M._StackLow();
  const high = M._StackHigh();
  const end = M._HeapEnd();
  const below = M.HEAPU8.slice(0, low);
  const above = M.HEAPU8.slice(high, end);
  held = {calls: [], forms: new Map()};
  let shown;
  let result;
  try {
    result = run();
  } finally {
    shown = held;
    held = null;
  }
  return {
    result,
    commit() {
      for (const [fn, args] of shown.calls) {
        fn.apply(page, args);
      }
    },
    undo() {
      M.HEAPU8.set(below, 0);
      M.HEAPU8.set(above, high);
    },
  };
};
// The game was made and the stored file read while the page loaded (loading.js, in the page's
// head): the game starts here, before the first frame is drawn.
ready = FifteenGame.then((module) => FifteenStored.then(() => {
  M = module;
  M.page = page;
  M._FormCreate();
}));
bringForward(forms[0]);
ready.catch(() => {
  // The compiled game could not be fetched: a page opened from a file on disk may not read
  // the files beside it.
  const where = location.protocol === "file:"
    ? " Страница открыта из файла на диске, а браузер не даёт ей читать файлы рядом с ней: " +
      "откройте её через веб-сервер."
    : "";
  showMessage("Ошибка", `Не удалось загрузить игру (fifteen.wasm).${where}`);
});

// Once the game is ready and the page has loaded, when the page is idle after the frame that
// shows the game ready: the rest of the main window's faces (the start has only what it shows:
// fonts.css), so its menus, counters and messages draw at once; then the offline worker, which
// keeps what the page loaded as it stands and fetches the rest, so that neither competes with
// what the game needs to start, and nothing is fetched twice.
const loaded = document.readyState === "complete" ? Promise.resolve()
  : new Promise((resolve) => window.addEventListener("load", resolve, {once: true}));
const idle = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(() =>
  (window.requestIdleCallback ? window.requestIdleCallback(resolve, {timeout: 1000})
    : setTimeout(resolve, 50)))));
const mainFaces = () => Promise.all([...(document.fonts || [])]
  .filter((face) => face.status === "unloaded" &&
    (/^"?(DejaVu Sans|Fifteen Serif)"?$/.test(face.family) ||
     (/^"?Fifteen Sans"?$/.test(face.family) && face.weight === "700")))
  .map((face) => face.load().catch(() => {})));
const started = Promise.all([ready, loaded]).then(idle).then(mainFaces);

// Offline after the first visit, where the page is served (a file opened from disk has none).
// In a sandboxed frame merely asking for the worker throws.
let workers = null;
try {
  workers = location.protocol.startsWith("http") ? navigator.serviceWorker : null;
} catch (error) {
  workers = null;
}
if (workers) {
  // A new version took over at this load (the worker fetched and checked it): a page the
  // player has not touched yet is loaded again from it, so the update shows at once.
  const hadVersion = Boolean(workers.controller);
  let touched = false;
  for (const type of ["pointerdown", "keydown", "drop"]) {
    document.addEventListener(type, () => {
      touched = true;
    }, {capture: true, once: true});
  }
  workers.addEventListener("controllerchange", () => {
    if (hadVersion && !touched) {
      location.reload();
    }
  });
  started.then(() => workers.register("sw.js")).catch(() => {});
}

// The champions window reads the file as it opens, and shows the table each time it becomes
// the active window.
hooks.opened = (w) => {
  if (w.id === "Form2" && M) {
    M._Form2Show();
  }
};
hooks.activated = (w) => {
  if (w.id === "Form2" && M) {
    M._Form2FormActivate();
  }
};
