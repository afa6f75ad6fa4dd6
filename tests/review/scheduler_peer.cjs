'use strict';
// Replays review histories through ts-fsrs, the independent scheduler the
// review tests compare ours with: its FSRS-6 scheduler without short-term
// steps or fuzz, with its default parameters and the desired retention given
// as the first argument (0.9 without one).
//
// Standard input: one history a line, its answers in date order, each
// written DAY/G, DAY in whole days since 1970-01-01 and G the grade (1
// Again, 2 Hard, 3 Good, 4 Easy).
// Standard output: one line a history, five numbers per answer, the card
// after it: stability, difficulty, reviews, lapses, and the days to the
// next review that its interval formula gives for that stability.
// With --version: the version of ts-fsrs, and nothing read.
//
// Run with ts-fsrs installed beside this file or in a folder above it
// (npm ci here, with the package.json and package-lock.json beside it).
const { fsrs, generatorParameters, createEmptyCard, FSRSVersion } = require('ts-fsrs');
const readline = require('node:readline');

if (process.argv[2] === '--version') {
  console.log(FSRSVersion);
  process.exit(0);
}

const scheduler = fsrs(generatorParameters({
  enable_short_term: false,
  enable_fuzz: false,
  request_retention: process.argv[2] === undefined ? 0.9 : Number(process.argv[2]),
  ...(process.argv[3] === undefined ? {} : { w: process.argv[3].split(',').map(Number) }),
}));
const dayMilliseconds = 24 * 60 * 60 * 1000;

function replay(line, lineNumber) {
  let card = null;
  const states = [];
  for (const answer of line.trim().split(/\s+/).filter(Boolean)) {
    const parts = /^(-?\d+)\/([1-4])$/.exec(answer);
    if (!parts) throw new Error(`line ${lineNumber}: "${answer}" is no answer (DAY/G)`);
    // Noon of the day in UTC, where ts-fsrs counts its days.
    const when = new Date(Number(parts[1]) * dayMilliseconds + dayMilliseconds / 2);
    card = scheduler.next(card ?? createEmptyCard(when), when, Number(parts[2])).card;
    states.push(`${card.stability} ${card.difficulty} ${card.reps} ${card.lapses} ${scheduler.next_interval(card.stability, 0)}`);
  }
  return states.join(' ');
}

const lines = readline.createInterface({ input: process.stdin });
const out = [];
let count = 0;
lines.on('line', (line) => out.push(replay(line, ++count)));
lines.on('close', () => process.stdout.write(out.map((l) => `${l}\n`).join('')));
