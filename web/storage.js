// Where the web edition keeps toppop.res: in the site's IndexedDB, as the file's exact bytes
// (windows-1251, CR LF). Every change of the champions is one IndexedDB transaction that reads
// the file and writes it again: the browser runs one such transaction at a time for all of the
// site's tabs, on what the last one committed, so no result saved in one tab is undone by
// another, and a clear holds. This works on a plain-http site too, where the browser offers
// neither Web Locks nor a service worker. The other tabs are told of each change.
//
// The game's C++ reads and writes the file at once, in the middle of a call; so a change runs
// inside the transaction, on the bytes it read, and what it writes is put in the same
// transaction; a call that only reads runs in a transaction that reads. The first read, as the
// game starts, is of the copy read while the game loaded.
"use strict";

const ChampionsFile = {
  key: "toppop.res",
  database: "fifteen",
  files: "files",
  // The localStorage copy that earlier versions kept, as it was when it was taken over.
  takenKey: "toppop.res from localStorage",
  channelName: "fifteen-toppop.res",

  known: null,    // the file's bytes as last read or written; null while the store refuses
  now: null,      // during a change: {bytes, write}
  // Set by the game: `keep(run)` runs a change with the game's state kept, and returns
  // {result, commit(), undo()}: commit once the change is stored, undo puts the state back.
  keep: null,

  db: null,
  opening: null,
  channel: null,

  // The stored bytes; null when the store refuses to be read. A file never stored is empty.
  read() {
    return this.now ? this.now.bytes : this.known;
  },

  // 0 stored, 1 refused, 2 full. Only a change writes.
  write(bytes) {
    return this.now ? this.now.write(bytes) : 1;
  },

  // The database, opened once; null when the browser refuses it (site data blocked, a
  // sandboxed frame). The first visit of this version takes over the copy in localStorage.
  connect() {
    if (this.db) {
      return Promise.resolve(this.db);
    }
    if (!this.opening) {
      this.opening = new Promise((resolve) => {
        let request;
        try {
          request = indexedDB.open(this.database, 1);
        } catch (error) {
          resolve(null);
          return;
        }
        request.onupgradeneeded = () => {
          const store = request.result.createObjectStore(this.files);
          const legacy = this.legacy();
          if (legacy) {
            store.put(legacy, this.key);
            store.put(legacy, this.takenKey);
          }
        };
        request.onsuccess = () => {
          const db = request.result;
          // A newer version of the game needs the database changed: let it.
          db.onversionchange = () => {
            db.close();
            this.db = null;
          };
          db.onclose = () => {
            this.db = null;
          };
          this.db = db;
          resolve(db);
        };
        request.onerror = (event) => {
          event.preventDefault();
          resolve(null);
        };
      });
      this.opening.then(() => {
        this.opening = null;
      });
    }
    return this.opening;
  },

  // The file as earlier versions kept it in localStorage, one character per byte; null when
  // there is none.
  legacy() {
    let text = null;
    try {
      text = window.localStorage.getItem(this.key);
    } catch (error) {
      return null;
    }
    if (text === null) {
      return null;
    }
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < bytes.length; ++i) {
      bytes[i] = text.charCodeAt(i) & 0xff;
    }
    return bytes;
  },

  // Reads the stored file into `known`; null there when the store refuses.
  load() {
    return this.connect().then((db) => new Promise((resolve) => {
      const refused = () => {
        this.known = null;
        resolve();
      };
      if (!db) {
        refused();
        return;
      }
      let get;
      try {
        get = db.transaction(this.files, "readonly").objectStore(this.files).get(this.key);
      } catch (error) {
        refused();
        return;
      }
      get.onsuccess = () => {
        this.known = bytesOf(get.result);
        resolve();
      };
      get.onerror = (event) => {
        event.preventDefault();
        refused();
      };
    }));
  },

  // Runs `read` (which reads through read()) in a transaction that reads the stored file; a
  // store that refuses gives it null.
  reading(read) {
    return this.connect().then((db) => new Promise((resolve, reject) => {
      const run = (bytes) => {
        try {
          resolve(this.run(read, bytes, () => 1));
        } catch (error) {
          reject(error);
        }
      };
      let get;
      try {
        get = db.transaction(this.files, "readonly").objectStore(this.files).get(this.key);
      } catch (error) {
        run(null);  // no database, or a store that refuses
        return;
      }
      get.onsuccess = () => {
        this.known = bytesOf(get.result);
        run(this.known);
      };
      get.onerror = (event) => {
        event.preventDefault();
        run(null);
      };
    }));
  },

  // Runs `change` (which reads and writes through read() and write()) as one transaction on
  // the stored file; resolves with what `change` returned. If the store refuses after the change
  // has run (full when the transaction commits), the game's state is put back and the change
  // runs again on a store that refuses, so it says so and keeps the result as with full
  // storage.
  transaction(change) {
    return this.connect().then((db) => new Promise((resolve, reject) => {
      const again = (bytes, code) => {
        try {
          resolve(this.run(change, bytes, () => code));
        } catch (error) {
          reject(error);
        }
      };
      let tx;
      let store;
      let get;
      try {
        // Throws when there is no database, or the store refuses. Committed when on disk, as
        // the desktop's save is: a power cut just after it does not undo it.
        tx = db.transaction(this.files, "readwrite", {durability: "strict"});
        store = tx.objectStore(this.files);
        get = store.get(this.key);
      } catch (error) {
        if (tx) {
          tx.abort();
        }
        again(null, 1);
        return;
      }
      let ran = null;  // {bytes, kept, result, wrote}
      let failed = null;
      get.onsuccess = () => {
        const bytes = bytesOf(get.result);
        ran = {bytes, kept: null, wrote: null};
        const write = (written) => {
          try {
            store.put(written.slice(), this.key);
          } catch (error) {
            return isFull(error) ? 2 : 1;
          }
          ran.wrote = written.slice();
          return 0;
        };
        try {
          if (this.keep) {
            ran.kept = this.keep(() => this.run(change, bytes, write));
            ran.result = ran.kept.result;
          } else {
            ran.result = this.run(change, bytes, write);
          }
        } catch (error) {
          failed = error;
          tx.abort();
        }
      };
      tx.oncomplete = () => {
        this.known = ran.wrote || ran.bytes;
        if (ran.wrote) {
          this.tell();
        }
        if (ran.kept) {
          ran.kept.commit();
        }
        resolve(ran.result);
      };
      tx.onabort = () => {
        if (failed) {
          reject(failed);
        } else if (!ran) {
          again(null, 1);  // not even read
        } else {
          if (ran.kept) {
            ran.kept.undo();
          }
          again(ran.bytes, isFull(tx.error) ? 2 : 1);
        }
      };
    }));
  },

  // `change` with read() giving `bytes` (null: refused) and write() answered by `write`; once
  // written, read() gives what was written.
  run(change, bytes, write) {
    const now = {bytes};
    now.write = (written) => {
      const code = write(written);
      if (code === 0) {
        now.bytes = written.slice();
      }
      return code;
    };
    this.now = now;
    try {
      return change();
    } finally {
      this.now = null;
    }
  },

  // The other tabs read the file again.
  tell() {
    try {
      this.channel = this.channel || new BroadcastChannel(this.channelName);
      this.channel.postMessage("changed");
    } catch (error) {
      // No other tab can be told; each reads the file again at its next change.
    }
  },

  // `changed` runs when another tab changed the stored file.
  watch(changed) {
    try {
      this.channel = this.channel || new BroadcastChannel(this.channelName);
      this.channel.onmessage = () => changed();
    } catch (error) {
      // A browser without BroadcastChannel: the other tabs' changes show at the next change.
    }
    // A tab of an earlier version, still open, keeps its changes in localStorage. They are
    // taken over as long as no tab of this version has changed the file since it took over the
    // localStorage copy; after that, taking one over would undo what this version stored.
    window.addEventListener("storage", (event) => {
      if (event.key === this.key && event.newValue !== null) {
        this.takeOver().then((taken) => taken && changed());
      }
    });
  },

  takeOver() {
    return this.connect().then((db) => new Promise((resolve) => {
      const legacy = this.legacy();
      if (!db || !legacy) {
        resolve(false);
        return;
      }
      let taken = false;
      try {
        const tx = db.transaction(this.files, "readwrite");
        const store = tx.objectStore(this.files);
        const file = store.get(this.key);
        const before = store.get(this.takenKey);
        before.onsuccess = () => {
          if (before.result !== undefined && sameBytes(bytesOf(file.result), bytesOf(before.result))) {
            store.put(legacy, this.key);
            store.put(legacy, this.takenKey);
            taken = true;
          }
        };
        tx.oncomplete = () => {
          if (taken) {
            this.known = legacy;
            this.tell();
          }
          resolve(taken);
        };
        tx.onabort = () => resolve(false);
      } catch (error) {
        resolve(false);
      }
    }));
  },
};

function bytesOf(value) {
  return value === undefined ? new Uint8Array(0) : new Uint8Array(value);
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

function isFull(error) {
  return Boolean(error && (error.name === "QuotaExceededError" || error.code === 22));
}
