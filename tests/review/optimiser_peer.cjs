'use strict';
// Fits the memory model's parameters with an independent optimiser: the
// FSRS optimiser compiled for Node.js (npm @open-spaced-repetition/binding),
// its computeParameters without short-term steps, for the optimiser tests
// to compare ours with.
//
// Standard input: one card's history a line, its answers in date order,
// each written G/DAYS: the grade (1 Again, 2 Hard, 3 Good, 4 Easy) and the
// whole days since the answer before (0 for the first).
// Standard output: the 21 parameters it fits, on one line.
// With --version: the binding's version, once it has loaded.
//
// Run with the binding installed beside this file or in a folder above it
// (npm ci here, with the package.json and package-lock.json beside it).
const binding = require('@open-spaced-repetition/binding');
const readline = require('node:readline');

if (process.argv[2] === '--version') {
  const main = require.resolve('@open-spaced-repetition/binding');
  console.log(require(require('node:path').join(main, '..', '..', 'package.json')).version);
  process.exit(0);
}

// One item a later answer of a card, holding the answers before it too.
const items = [];
let count = 0;
const lines = readline.createInterface({ input: process.stdin });
lines.on('line', (line) => {
  ++count;
  const reviews = [];
  for (const answer of line.trim().split(/\s+/).filter(Boolean)) {
    const parts = /^([1-4])\/(\d+)$/.exec(answer);
    if (!parts) throw new Error(`line ${count}: "${answer}" is no answer (G/DAYS)`);
    reviews.push(new binding.FSRSBindingReview(Number(parts[1]), reviews.length === 0 ? 0 : Number(parts[2])));
    if (reviews.length > 1) items.push(new binding.FSRSBindingItem(reviews.slice()));
  }
});
lines.on('close', () => {
  binding.computeParameters(items, { enableShortTerm: false }).then(
    (w) => process.stdout.write(`${w.join(' ')}\n`),
    (error) => {
      process.stderr.write(`computeParameters failed: ${error}\n`);
      process.exit(1);
    });
});
