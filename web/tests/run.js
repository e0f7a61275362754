// The browser tests, one file after another in one process (node's test runner reports them
// together): `make test` runs this after building the site.
import './champion.test.js';
import './keyboard.test.js';
import './tabs.test.js';
import './clock.test.js';
import './storage.test.js';
import './files.test.js';
import './together.test.js';
import './offline.test.js';
import './update.test.js';
import './policy.test.js';
import './fonts.test.js';
import './windows.test.js';
import './input.test.js';
import './engines.test.js';
import './quirks.test.js';
import './pixels.test.js';
import './screens.test.js';
import './firstpaint.test.js';
import './axe.test.js';
import './page.test.js';
