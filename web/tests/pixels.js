// The web windows beside the desktop's pictures of them (docs/screenshots/): the client area of a
// window cut from a screenshot of the page, laid over the desktop's picture of the same state,
// and the pixels that differ counted. A pixel differs when one of its channels is more than
// `tolerance` apart: what anti-aliasing and hinting leave is mostly below that.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const desktopPictures = path.resolve(here, '../../docs/screenshots');

export const readPng = (file) => PNG.sync.read(fs.readFileSync(file));

// The part of `png` at (left, top) of width × height, as a new picture (RGBA).
export function crop(png, left, top, width, height) {
  const out = new PNG({ width, height });
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const from = ((top + y) * png.width + left + x) * 4;
      const to = (y * width + x) * 4;
      const inside = left + x < png.width && top + y < png.height && left + x >= 0 && top + y >= 0;
      for (let c = 0; c < 4; c++) out.data[to + c] = inside ? png.data[from + c] : c === 3 ? 255 : 0;
    }
  }
  return out;
}

// Compares two pictures of one size. Returns the share of differing pixels, the worst square
// of `block` pixels (its place and its share), and a picture of the differences (red where they
// differ, the desktop's picture faded elsewhere).
export function compare(web, desktop, { tolerance = 48, block = 16 } = {}) {
  if (web.width !== desktop.width || web.height !== desktop.height) {
    throw new Error(`sizes differ: ${web.width}×${web.height} against ${desktop.width}×${desktop.height}`);
  }
  const { width, height } = desktop;
  const diff = new PNG({ width, height });
  const blocks = new Map();
  let differing = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      let apart = 0;
      for (let c = 0; c < 3; c++) apart = Math.max(apart, Math.abs(web.data[i + c] - desktop.data[i + c]));
      const differs = apart > tolerance;
      if (differs) {
        differing++;
        const key = `${Math.floor(x / block)},${Math.floor(y / block)}`;
        blocks.set(key, (blocks.get(key) ?? 0) + 1);
      }
      const grey = Math.round((desktop.data[i] + desktop.data[i + 1] + desktop.data[i + 2]) / 3);
      diff.data.set(differs ? [255, 0, 0, 255] : [200 + grey / 5, 200 + grey / 5, 200 + grey / 5, 255], i);
    }
  }
  let worst = null;
  for (const [key, count] of blocks) {
    if (!worst || count > worst.count) {
      const [bx, by] = key.split(',').map(Number);
      worst = { x: bx * block, y: by * block, width: block, height: block, count };
    }
  }
  if (worst) worst.share = worst.count / (Math.min(block, width - worst.x) * Math.min(block, height - worst.y));
  return { share: differing / (width * height), worst, diff };
}

export const writePng = (file, png) => fs.writeFileSync(file, PNG.sync.write(png));
