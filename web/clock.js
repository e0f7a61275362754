// Timer2 of the web edition: the game's 955 ms tick, kept to the monotonic clock.
//
// What the player sees with the game's tab in the background (for the README): browsers run a
// hidden tab's timers at most once a second, and after some minutes hidden only about once a
// minute. The game does not count those late wake-ups as ticks: every tick is due at a fixed
// time, the start of the timer plus a whole number of 955 ms periods, read from
// performance.now(), and each wake-up delivers all ticks that have come due since the last one,
// at once and in order, exactly as many as the desktop's timer would have delivered. So:
// - while the tab is hidden, the clock line and the bar may stand still or jump;
// - the moment the tab is shown again (and before any click of the player is handled), the
//   missed ticks are caught up: the clock line shows the full elapsed time and the bar its full
//   length at once, as if the tab had never been hidden;
// - a limit that ran out while the tab was hidden ends on the tick it would have ended on:
//   the player comes back to "Ваше время истекло", the clock line at the limit (for one minute,
//   "1 минута"), and the board locked; a hidden tab never gives a player more time;
// - a board solved just before the tab was hidden is judged on the next due tick, with the
//   time of that tick, as on the desktop.
// The time a machine spends asleep (lid closed) is not counted by performance.now() in every
// browser; those minutes may not count against the limit.
"use strict";

class GameTimer {
  // `tick` runs one tick of the game; it may stop the timer.
  constructor(tick) {
    this.tick = tick;
    this.interval = 1000;
    this.enabled = false;
    this.due = 0;
    this.handle = 0;
    this.ticking = false;
    document.addEventListener("visibilitychange", () => this.catchUp());
  }

  // Timer2 was started or stopped; starting always begins a full new period.
  set(interval, enabled) {
    this.interval = interval;
    this.enabled = enabled;
    clearTimeout(this.handle);
    this.handle = 0;
    if (enabled) {
      this.due = performance.now() + interval;
      this.schedule();
    }
  }

  // Delivers every tick that has come due; the game's handlers call this before they act, so a
  // click never lands before a tick that was due ahead of it.
  catchUp() {
    if (this.ticking) {
      return;
    }
    this.ticking = true;
    try {
      while (this.enabled && performance.now() >= this.due) {
        this.due += this.interval;
        this.tick();
      }
    } finally {
      this.ticking = false;
    }
    if (this.enabled) {
      this.schedule();
    }
  }

  schedule() {
    clearTimeout(this.handle);
    const wait = Math.max(0, this.due - performance.now());
    this.handle = setTimeout(() => {
      this.handle = 0;
      this.catchUp();
    }, wait);
  }
}
