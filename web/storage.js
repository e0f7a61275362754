// Where the web edition keeps toppop.res: in the page's localStorage, as the file's exact
// bytes (windows-1251, CR LF), one character U+0000 to U+00FF per byte. localStorage answers at
// once, so the champions table's transactions run in one go; the Web Lock makes each of them
// one transaction across all of the game's tabs, on what is stored at that moment.
"use strict";

const ChampionsFile = {
  key: "toppop.res",
  lockName: "fifteen-toppop.res",

  // The stored bytes; null when the store refuses to be read. A file never stored is empty.
  read() {
    let text;
    try {
      text = window.localStorage.getItem(this.key);
    } catch (error) {
      return null;
    }
    const bytes = new Uint8Array(text === null ? 0 : text.length);
    for (let i = 0; i < bytes.length; ++i) {
      bytes[i] = text.charCodeAt(i) & 0xff;
    }
    return bytes;
  },

  // 0 stored, 1 refused, 2 full.
  write(bytes) {
    let text = "";
    const piece = 0x8000;
    for (let i = 0; i < bytes.length; i += piece) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + piece));
    }
    try {
      window.localStorage.setItem(this.key, text);
      return 0;
    } catch (error) {
      const full = error && (error.name === "QuotaExceededError" || error.code === 22);
      return full ? 2 : 1;
    }
  },

  // Runs `change` as one transaction under the lock every tab of the game honours. Where the
  // browser has no Web Locks (a page opened from a file), there is one tab to think of and
  // `change` runs at once.
  transaction(change) {
    if (navigator.locks && navigator.locks.request) {
      return navigator.locks.request(this.lockName, () => change());
    }
    return Promise.resolve().then(change);
  },

  // `changed` runs when another tab changed the stored file.
  watch(changed) {
    window.addEventListener("storage", (event) => {
      if (event.key === this.key || event.key === null) {
        changed();
      }
    });
  },
};
