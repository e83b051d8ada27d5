// satellite.js timed on the element sets of a file, for the SGP4 benchmark (a child that
// the benchmark keeps running, so that its runs alternate with ours).
//   node sgp4_satellitejs.mjs MODULE SETS MINUTES
// Each line "run" on the input is answered with "<nanoseconds> <states>" of one pass over
// every set and minute 0 .. MINUTES-1 (the process's CPU time, as ours is timed); "pos K M"
// with set K's position at minute M (km).
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';

const [, , modulePath, setsFile, minutesText] = process.argv;
const sat = await import(pathToFileURL(modulePath).href);
const lines = readFileSync(setsFile, 'utf8').split('\n').filter((l) => l.length > 0);
const recs = [];
for (let i = 0; i + 1 < lines.length; i += 2) recs.push(sat.twoline2satrec(lines[i], lines[i + 1]));
const minutes = Number(minutesText);

function pass() {
  const t0 = process.cpuUsage();
  let n = 0;
  for (const r of recs) {
    for (let m = 0; m < minutes; ++m) {
      const pv = sat.sgp4(r, m);
      if (pv && pv.position) ++n;
    }
  }
  const dt = process.cpuUsage(t0);
  return [1000 * (dt.user + dt.system), n];
}
pass();  // the compiler's warm-up
pass();

const rl = createInterface({ input: process.stdin });
for await (const line of rl) {
  const w = line.trim().split(/\s+/);
  if (w[0] === 'run') {
    const [ns, n] = pass();
    process.stdout.write(`${ns} ${n}\n`);
  } else if (w[0] === 'pos') {
    const pv = sat.sgp4(recs[Number(w[1])], Number(w[2]));
    const p = pv && pv.position ? pv.position : { x: NaN, y: NaN, z: NaN };
    process.stdout.write(`${p.x.toPrecision(17)} ${p.y.toPrecision(17)} ${p.z.toPrecision(17)}\n`);
  }
}
