#!/usr/bin/python3
"""Times the SGP4 peers on the benchmark's element-set mix (bench/sgp4_mix.h): states per
second over 1 440 times (one day at a minute) per set, near Earth and deep space apart.

  /usr/bin/python3 tools/bench_sgp4_peers.py [sets]

python3-sgp4 (Debian) is timed on its own Satrec API (the C++ accelerated module when the
package has it, else pure Python); satellite.js (npm) under nodejs when `npm` can install
it into build/peers. Pure Python is slow, so by default 200 sets of each kind are timed:
the rate per state does not depend on the number of sets. Medians of five runs."""
import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
TIMES = 1440


def bases():
    text = open(os.path.join(ROOT, "bench", "sgp4_mix.h")).read()
    out = {}
    for name in ("kSgp4NearEarth", "kSgp4DeepSpace"):
        block = text[text.index(name):]
        block = block[:block.index("};")]
        lines = re.findall(r'"([12] [^"]+)"', block)
        out[name] = list(zip(lines[0::2], lines[1::2]))
    return out


def mix_set(base, k):
    l1, l2 = base
    node = float(l2[17:25]) + (k * 37) % 360
    ma = float(l2[43:51]) + (k * 101) % 360
    while node >= 360:
        node -= 360
    while ma >= 360:
        ma -= 360
    l2 = l2[:17] + "%8.4f" % node + l2[25:43] + "%8.4f" % ma + l2[51:]
    return l1, l2


def python_sgp4(sets):
    from sgp4.api import Satrec, WGS72, accelerated
    import numpy as np
    sats = [Satrec.twoline2rv(a, b, WGS72) for a, b in sets]
    minutes = np.arange(TIMES, dtype=float)
    t0 = time.perf_counter()
    n = 0
    for s in sats:
        if accelerated:
            jd = np.full(TIMES, s.jdsatepoch)
            fr = s.jdsatepochF + minutes / 1440.0
            e, r, v = s.sgp4_array(jd, fr)
            n += TIMES
        else:
            for m in minutes:
                s.sgp4_tsince(m)
                n += 1
    return n / (time.perf_counter() - t0), accelerated


def satellite_js(sets):
    node = shutil.which("node") or shutil.which("nodejs")
    npm = shutil.which("npm")
    if not node:
        return None, "nodejs is not installed"
    peers = os.path.join(ROOT, "build", "peers")
    mod = os.path.join(peers, "node_modules", "satellite.js")
    if not os.path.isdir(mod):
        if not npm:
            return None, "npm is not installed (Debian's npm cannot be installed next to this nodejs)"
        os.makedirs(peers, exist_ok=True)
        r = subprocess.run([npm, "install", "--prefix", peers, "satellite.js"],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return None, "npm could not fetch satellite.js: " + r.stderr.strip()[-200:]
    script = """
const sat = require(%s);
const sets = %s;
const recs = sets.map(([a, b]) => sat.twoline2satrec(a, b));
const t0 = process.hrtime.bigint();
let n = 0;
for (const r of recs) for (let m = 0; m < %d; ++m) { sat.sgp4(r, m); ++n; }
const dt = Number(process.hrtime.bigint() - t0) / 1e9;
console.log(n / dt);
""" % (json.dumps(mod), json.dumps(sets), TIMES)
    r = subprocess.run([node, "-e", script], capture_output=True, text=True)
    if r.returncode != 0:
        return None, r.stderr.strip()[-200:]
    return float(r.stdout.strip()), "satellite.js"


REPS = 5


def median(xs):
    xs = sorted(xs)
    return xs[len(xs) // 2]


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    for name, label in (("kSgp4NearEarth", "near Earth"), ("kSgp4DeepSpace", "deep space")):
        b = bases()[name]
        sets = [mix_set(b[k % len(b)], k) for k in range(count)]
        runs = [python_sgp4(sets) for _ in range(REPS)]
        acc = runs[0][1]
        print("python3-sgp4 %-10s %12.0f states/s, median of %d (%s)" %
              (label, median([r for r, _ in runs]), REPS,
               "C++ accelerated module" if acc else "pure Python, no accelerated module"))
        js = [satellite_js(sets) for _ in range(REPS)]
        if js[0][0] is None:
            print("satellite.js %-10s not timed: %s" % (label, js[0][1]))
        else:
            print("satellite.js %-10s %12.0f states/s, median of %d" %
                  (label, median([r for r, _ in js]), REPS))


if __name__ == "__main__":
    main()
