#!/usr/bin/env python3
"""The states at epoch of the element sets of tests/data/remote/tle_sets.tce, made once with
python3-sgp4: tests/data/remote/tle_reference.txt.

Each row: catalogue number, the epoch as a Gregorian UTC text, and quantities a rotation
about the polar axis keeps (so they hold in the model's frame and in the Earth-fixed one):
|r|, r_z (km), |v| inertial, v_z (km/s).

Run: /usr/bin/python3 tools/make_remote_tle_reference.py
"""
import datetime, math, os
from sgp4.api import Satrec

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "remote")
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def main():
    lines = [l.rstrip("\n") for l in open(os.path.join(HERE, "tle_sets.tce")) if l[:2] in ("1 ", "2 ")]
    seen = set()
    with open(os.path.join(HERE, "tle_reference.txt"), "w") as f:
        f.write("# Made by tools/make_remote_tle_reference.py with python3-sgp4 (WGS72, TEME at epoch).\n")
        f.write("# ssc \"epoch (UTC)\" |r| rz (km) |v| vz (km/s)\n")
        for a, b in zip(lines[0::2], lines[1::2]):
            s = Satrec.twoline2rv(a, b)
            ssc = a[2:7]
            # near-Earth sets only: the deep-space set is there for its two copies
            if ssc in seen or s.no_kozai * 1440 / (2 * math.pi) < 6.4:
                continue
            seen.add(ssc)
            e, r, v = s.sgp4(s.jdsatepoch, s.jdsatepochF)
            assert e == 0, (ssc, e)
            year = 2000 + s.epochyr if s.epochyr < 57 else 1900 + s.epochyr
            t = datetime.datetime(year, 1, 1) + datetime.timedelta(days=s.epochdays - 1)
            date = "%d %s %d %02d:%02d:%06.3f" % (t.day, MONTHS[t.month - 1], t.year, t.hour, t.minute,
                                                   t.second + t.microsecond / 1e6)
            f.write('%s "%s" %.6f %.6f %.9f %.9f\n' % (ssc, date, math.dist(r, (0, 0, 0)), r[2],
                                                      math.dist(v, (0, 0, 0)), v[2]))


if __name__ == "__main__":
    main()
