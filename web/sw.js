// The offline copy: every file the game plays with is kept in a cache when the worker is
// installed, and served from there first, so that after the first visit the game plays with no
// network; what else the site has (the icons, the fonts' licences) is kept when first asked for.
//
// This script is the version's list of files with the digest of each (web/site.sh fills it in),
// and the browser compares it with the installed one at every load, past its HTTP cache. A new
// version's files are checked against their digests by the browser itself (a fetch with its
// integrity, which keeps no copy of the file in the worker): each is taken first from the
// browser's HTTP cache as it stands, with no request (what the page has just loaded is there),
// and fetched past that cache when it is not there or not the one listed; a file missing or
// still not the one listed (a deployment half done) fails the install, its cache is dropped, and
// the installed copy goes on playing. What the page does not ask for at its start (the small
// windows' faces, the help pages) comes in one file, offline.pack, which says where each of its
// files lies in it, and each is served from there. A page is served all its files from the
// version it was loaded from: an older version's cache stays while a page loaded from it is open.
"use strict";

const VERSION = "@VERSION@";
const FILES = [@FILES@];  // [address relative to the site, its SHA-256 as an integrity]
const CACHE = `fifteen-${VERSION}`;
const PAGE = new URL("./", self.location).href;
// Which version each open page was loaded from, kept where a restarted worker finds it.
const PAGES = "fifteen-pages";
const PACK = new URL("offline.pack", self.location).href;

async function fetchChecked([file, integrity]) {
  for (const cache of ["force-cache", "reload"]) {
    let response;
    try {
      // A body that is not the one listed fails the fetch.
      response = await fetch(new Request(file, {cache, integrity}));
    } catch (error) {
      continue;
    }
    if (response.ok) {
      return [file, response];
    }
    if (cache === "reload") {
      throw new Error(`${file}: ${response.status}`);
    }
  }
  throw new Error(`${file}: not the file of version ${VERSION}`);
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    // Everything is fetched and checked before the cache is made, so a failed install leaves
    // no cache behind.
    const fetched = await Promise.all(FILES.map(fetchChecked));
    try {
      const cache = await caches.open(CACHE);
      await Promise.all(fetched.map(([file, response]) => cache.put(file, response)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    await self.skipWaiting();
  })());
});

// The versions still in use: this one and those of the pages open now; the others are dropped.
async function dropUnused(arriving = null) {
  const pages = await open(PAGES);
  const live = new Set((await self.clients.matchAll({includeUncontrolled: true, type: "all"}))
    .map((client) => client.id));
  if (arriving) {
    live.add(arriving);  // the page being loaded, not yet among the clients
  }
  const used = new Set([CACHE]);
  // A page loaded just now, its note perhaps not yet written, is known from memory.
  for (const id of live) {
    if (loadedFrom.has(id)) {
      used.add(loadedFrom.get(id));
    }
  }
  for (const request of await pages.keys()) {
    const id = new URL(request.url).searchParams.get("page");
    if (live.has(id)) {
      used.add(await (await pages.match(request)).text());
    } else {
      await pages.delete(request);
    }
  }
  const keys = await caches.keys();
  // A page loaded before versions were noted for pages is served by the newest other version.
  const older = keys.filter((k) => k.startsWith("fifteen-") && k !== PAGES && k !== CACHE);
  const noted = new Set((await pages.keys()).map((r) => new URL(r.url).searchParams.get("page")));
  loadedFrom.forEach((version, id) => noted.add(id));
  if ([...live].some((id) => !noted.has(id)) && older.length > 0) {
    used.add(older[older.length - 1]);
  }
  await Promise.all(older.filter((k) => !used.has(k)).map((k) => {
    opened.delete(k);
    packs.delete(k);
    return caches.delete(k);
  }));
}

function noteKey(id) {
  return new URL(`./?page=${encodeURIComponent(id)}`, self.location).href;
}

// Kept in memory while the worker runs, so that a page's files each cost one look-up in one
// cache (the warm reload's every file comes through here): the caches opened, and the version
// each page was loaded from (noted in PAGES too, for a worker started again).
const opened = new Map();
function open(name) {
  if (!opened.has(name)) {
    opened.set(name, caches.open(name));
  }
  return opened.get(name);
}
const loadedFrom = new Map();

// A version's pack: the files in it by their address, and its body, read once. A version's
// own pack says where its files are, so a page of an older version is served that version's.
const packs = new Map();
function packOf(version) {
  if (!packs.has(version)) {
    packs.set(version, (async () => {
      const response = await (await open(version)).match(PACK);
      if (!response) {
        return null;  // a version kept before there were packs: each file is an entry
      }
      const body = await response.blob();
      const head = await body.slice(0, 4096).text();
      const from = head.indexOf("\n") + 1;
      const files = new Map(JSON.parse(head.slice(0, from)).map(([file, start, end, type]) =>
        [new URL(file, self.location).href, {start: from + start, end: from + end, type}]));
      return {body, files};
    })());
    packs.get(version).catch(() => packs.delete(version));
  }
  return packs.get(version);
}

// A file of a version: its own entry (what the page asks for at its start, and what was kept
// at its first use), or its place in the version's pack.
async function lookUp(version, key) {
  const hit = await (await open(version)).match(key, {ignoreSearch: true});
  if (hit) {
    return hit;
  }
  const pack = await packOf(version);
  const address = new URL(typeof key === "string" ? key : key.url);
  address.search = "";
  const file = pack && pack.files.get(address.href);
  return file && new Response(pack.body.slice(file.start, file.end),
    {headers: {"Content-Type": file.type}});
}

async function versionOf(clientId) {
  if (!clientId) {
    return CACHE;
  }
  if (loadedFrom.has(clientId)) {
    return loadedFrom.get(clientId);
  }
  const noted = await (await open(PAGES)).match(noteKey(clientId));
  if (noted) {
    const version = await noted.text();
    loadedFrom.set(clientId, version);
    return version;
  }
  const older = (await caches.keys()).filter((k) => k.startsWith("fifteen-") && k !== PAGES && k !== CACHE);
  return older.length > 0 ? older[older.length - 1] : CACHE;
}

self.addEventListener("activate", (event) => {
  event.waitUntil(dropUnused().then(() => self.clients.claim()));
});

const swept = new Set();
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  const page = request.mode === "navigate";
  // The page is kept once, as "./"; "index.html" is the same file.
  const key = new URL(request.url).pathname.endsWith("/index.html") ? PAGE : request;
  event.respondWith((async () => {
    const version = page ? CACHE : await versionOf(event.clientId);
    const hit = await lookUp(version, key) || (version !== CACHE && await lookUp(CACHE, key));
    if (page && event.resultingClientId) {
      // Its files are served from this version from now on; the note for a worker started
      // again is written while the page loads.
      loadedFrom.set(event.resultingClientId, CACHE);
      event.waitUntil(open(PAGES).then((pages) =>
        pages.put(noteKey(event.resultingClientId), new Response(CACHE))));
    } else if (event.clientId && !swept.has(event.clientId)) {
      // The page this one replaced (a reload) is gone once it asks for its files.
      swept.add(event.clientId);
      event.waitUntil(dropUnused());
    }
    if (hit) {
      return hit;
    }
    // A file the install left for its first use (an icon, a licence) is kept from then on.
    const response = await fetch(request);
    if (response.ok && !page) {
      const copy = response.clone();
      event.waitUntil(open(version).then((cache) => cache.put(key, copy)));
    }
    return response;
  })());
});
