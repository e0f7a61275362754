// The first thing the page runs, from its head, after the store (storage.js) and the compiled
// game's loader (fifteen.js): web/site.sh writes the three into index.html, their digest in the
// page's policy, which runs no other script written inline.
// - The compiled game is asked for and compiled as it arrives, and made as soon as it is
//   compiled, while the page is still parsed and its style and faces arrive; the stored
//   champions are read meanwhile. So game.js, which needs the page's elements, finds both ready
//   and starts the game before the first frame is drawn.
// - Why the game did not start, when the browser refused to load its module (game.js): a page
//   opened from a file on disk may not read the files beside it, nor may a page in a frame
//   sandboxed without its own origin read its own site's. It is heard from here, before the
//   module, and said in the message box.
"use strict";

// A host that names the file's type wrongly cannot have it compiled as it arrives: then it is
// compiled once whole. game.js says it if neither works.
const FifteenCompiled = fetch("fifteen.wasm", {credentials: "same-origin"})
  .then((response) => WebAssembly.compileStreaming(response))
  .catch(() => fetch("fifteen.wasm", {credentials: "same-origin"})
    .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.status))))
    .then((bytes) => WebAssembly.compile(bytes)));
// The game, made; game.js gives it the page (Module.page) before it calls it.
let FifteenNotMade;
const FifteenGame = Promise.race([
  new Promise((resolve, reject) => {
    FifteenNotMade = reject;
  }),
  FifteenModule({
    locateFile: (path) => path,
    instantiateWasm(imports, made) {
      FifteenCompiled.then((compiled) => WebAssembly.instantiate(compiled, imports))
        .then((instance) => made(instance), FifteenNotMade);
      return {};
    },
  }),
]);
FifteenGame.catch(() => {});  // heard by game.js; not a fault of its own before then
// The stored file, read while the page loads: the logic reads it as the game starts.
const FifteenStored = ChampionsFile.load();

document.addEventListener("error", (event) => {
  const script = event.target;
  if (!(script instanceof HTMLScriptElement && script.type === "module")) {
    return;
  }
  let why = "";
  if (location.protocol === "file:") {
    why = " Страница открыта из файла на диске, а браузер не даёт ей читать файлы рядом с ней: " +
          "откройте её через веб-сервер.";
  } else if (self.origin === "null") {
    why = " Страница открыта в изолированной рамке (sandbox) другой страницы, и браузер не даёт " +
          "ей читать файлы игры: откройте игру в отдельной вкладке.";
  }
  document.getElementById("MessageBox_Text").textContent = `Не удалось загрузить игру (game.js).${why}`;
  document.getElementById("MessageBox").hidden = false;
}, true);
