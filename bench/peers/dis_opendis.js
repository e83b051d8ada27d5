// open-dis timed decoding Entity State PDUs, for the DIS benchmark (a child that the
// benchmark keeps running, so that its runs alternate with ours).
//   node dis_opendis.js MODULE IMAGES
// IMAGES holds the PDUs back to back, 144 octets each. Each line "run" on the input is
// answered with "<nanoseconds> <pdus>" of one pass decoding every PDU (the process's CPU time).
const fs = require('fs');
const readline = require('readline');
global.dis = {};
require(process.argv[2]);
const d = global.dis;
const all = fs.readFileSync(process.argv[3]);
const images = [];
for (let k = 0; k + 144 <= all.length; k += 144) {
  images.push(all.buffer.slice(all.byteOffset + k, all.byteOffset + k + 144));
}

function pass() {
  const t0 = process.cpuUsage();
  let n = 0;
  for (const img of images) {
    const p = new d.EntityStatePdu();
    p.initFromBinary(new d.InputStream(img));
    if (p.entityID.site >= 0) ++n;
  }
  const dt = process.cpuUsage(t0);
  return [1000 * (dt.user + dt.system), n];
}
pass();  // the compiler's warm-up
pass();

const rl = readline.createInterface({ input: process.stdin });
rl.on('line', (line) => {
  if (line.trim() === 'run') {
    const [ns, n] = pass();
    process.stdout.write(`${ns} ${n}\n`);
  }
});
