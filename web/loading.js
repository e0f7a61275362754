// The first thing the page runs, from its head (web/site.sh writes it into index.html, its
// digest in the page's policy, which runs no other script written inline):
// - the compiled game asked for and compiled while the page is still parsed and its style and
//   faces arrive, so that game.js finds it ready and the game starts before the first frame;
// - why the game did not start, when the browser refused to load its module (game.js): a page
//   opened from a file on disk may not read the files beside it, nor may a page in a frame
//   sandboxed without its own origin read its own site's. It is heard from here, before the
//   module, and said in the message box.
"use strict";

// A host that names the file's type wrongly cannot have it compiled as it arrives: then it is
// compiled once whole. game.js says it if neither works.
self.FifteenWasm = fetch("fifteen.wasm", {credentials: "same-origin"})
  .then((response) => WebAssembly.compileStreaming(response))
  .catch(() => fetch("fifteen.wasm", {credentials: "same-origin"})
    .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.status))))
    .then((bytes) => WebAssembly.compile(bytes)));
// Heard by game.js; not a fault of its own before then.
self.FifteenWasm.catch(() => {});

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
