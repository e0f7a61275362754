// Says why the game did not start when the browser refused to load its module (game.js): a page
// opened from a file on disk may not read the files beside it, nor may a page in a frame
// sandboxed without its own origin read its own site's. A file of its own, because the page's
// policy runs no script written inline, and loaded before the module so that it hears the
// module's failure.
"use strict";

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
