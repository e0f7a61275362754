// A solver of our own for the board the page shows, so that a test plays a whole game as a
// player would, by clicking tiles, without any hook in the page. It solves in three stages, each
// by a breadth-first search over where the tiles of that stage and the blank stand (the other
// tiles are alike to it): the top row, the second row, then the bottom half, which ends on
// either finished board (the one with 14 and 15 exchanged is finished too, and is the one that
// half of all shuffles can reach).
//
// A board is 16 numbers, the cells row by row, 0 for the blank. The answer is the list of cells
// (0 to 15) to click, in order.

const neighbours = Array.from({ length: 16 }, (_, cell) => {
  const row = Math.floor(cell / 4);
  const col = cell % 4;
  const list = [];
  if (row > 0) list.push(cell - 4);
  if (row < 3) list.push(cell + 4);
  if (col > 0) list.push(cell - 1);
  if (col < 3) list.push(cell + 1);
  return list;
});

function pack(positions) {
  let key = 0;
  for (const p of positions) key = key * 16 + p;
  return key;
}

// Moves the blank (positions[0]) among `free` cells until `done(positions)`; positions[1..] are
// the cells of `tiles`.
function stage(board, tiles, free, done) {
  const start = [board.indexOf(0), ...tiles.map((t) => board.indexOf(t))];
  const seen = new Map([[pack(start), null]]);
  let frontier = [start];
  let found = done(start) ? start : null;
  while (!found && frontier.length > 0) {
    const next = [];
    for (const positions of frontier) {
      const blank = positions[0];
      for (const cell of neighbours[blank]) {
        if (!free[cell]) continue;
        const moved = positions.slice();
        moved[0] = cell;
        const tile = positions.indexOf(cell, 1);
        if (tile > 0) moved[tile] = blank;
        const key = pack(moved);
        if (seen.has(key)) continue;
        seen.set(key, [pack(positions), cell]);
        if (done(moved)) {
          found = moved;
          break;
        }
        next.push(moved);
      }
      if (found) break;
    }
    frontier = next;
  }
  if (!found) throw new Error(`no way to place ${tiles.join(', ')} on ${board.join(' ')}`);
  const clicks = [];
  for (let step = seen.get(pack(found)); step; step = seen.get(step[0])) clicks.push(step[1]);
  return clicks.reverse();
}

function click(board, cell) {
  const blank = board.indexOf(0);
  if (!neighbours[blank].includes(cell)) throw new Error(`cell ${cell} is not next to the blank`);
  board[blank] = board[cell];
  board[cell] = 0;
}

export function solve(start) {
  if ([...start].sort((a, b) => a - b).join() !== [...Array(16).keys()].join()) {
    throw new Error(`not a board: ${start.join(' ')}`);
  }
  const board = start.slice();
  const all = [];
  const home = (tile) => tile - 1;
  const plan = [
    { tiles: [1, 2, 3, 4], from: 0, done: (p) => p.slice(1).every((c, i) => c === home(i + 1)) },
    { tiles: [5, 6, 7, 8], from: 4, done: (p) => p.slice(1).every((c, i) => c === home(i + 5)) },
    {
      tiles: [9, 10, 11, 12, 13, 14, 15],
      from: 8,
      // 9 to 13 at home, the blank in the corner, 14 and 15 in the two cells left either way.
      done: (p) => p[0] === 15 && p.slice(1, 6).every((c, i) => c === home(i + 9)),
    },
  ];
  for (const { tiles, from, done } of plan) {
    const free = Array.from({ length: 16 }, (_, cell) => cell >= from);
    for (const cell of stage(board, tiles, free, done)) {
      click(board, cell);
      all.push(cell);
    }
  }
  return all;
}

// Whether a board is one of the two finished ones.
export function finished(board) {
  const head = board.slice(0, 13).every((v, i) => v === i + 1);
  const tail = board.slice(13).join();
  return head && (tail === '14,15,0' || tail === '15,14,0');
}
