#!/usr/bin/env python3
"""DIS as a new user meets it: a real pyx started with -p, a scenario whose DIS blocks switch
input and output on, a short exercise played by tools/dis_send_exercise.py, and the network
read by tshark. It runs inside a private network namespace (unshare -n, lo up with broadcast
and multicast routes) so that nothing is sent anywhere else; where one cannot be made it is
skipped (exit 77).

Usage: dis_user.py PYX_BINARY SOURCE_DATA_DIR
"""
import datetime
import os
import re
import shutil
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
SKIP = 77
PROBE = 3009  # a port nothing listens on, for the capture's probes
NETNS = ("ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo && "
         "ip route add 255.255.255.255/32 dev lo")

if os.environ.get("PYX_DIS_IN_NETNS") != "1":
    if not shutil.which("unshare") or subprocess.run(["unshare", "-n", "sh", "-c", NETNS],
                                                     capture_output=True).returncode != 0:
        print("skipped: no private network namespace can be made here (unshare -n and ip need root)")
        sys.exit(SKIP)
    env = dict(os.environ, PYX_DIS_IN_NETNS="1")
    cmd = NETNS + " && exec " + " ".join("'%s'" % a for a in [sys.executable] + sys.argv)
    sys.exit(subprocess.run(["unshare", "-n", "sh", "-c", cmd], env=env, timeout=280).returncode)

sys.path.insert(0, os.path.join(ROOT, "tests", "remote"))
import remote_client as rc  # noqa: E402
from remote_client import expect, reply  # noqa: E402

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def date(t):
    return "%d %s %d %02d:%02d:%05.2f" % (t.day, MONTHS[t.month - 1], t.year, t.hour, t.minute,
                                         t.second + t.microsecond / 1e6)


def main():
    p = rc.Pyx()
    try:
        run(p)
    finally:
        p.stop()


def run(p):
    s = p.connect()
    ok = lambda cmd, want=b"ACK": expect(s, cmd.encode() if isinstance(cmd, str) else cmd, want)
    day = datetime.datetime.now(datetime.timezone.utc).replace(hour=0, minute=0, second=0, microsecond=0)
    # two days, so that an animation from now on lasts the capture at any hour
    start, stop = date(day), date(day + datetime.timedelta(days=2))
    ok("NEW / Scenario dis")
    ok('SETEPOCH */ "%s"' % start)
    ok('SETTIMEPERIOD */ "%s" "%s"' % (start, stop))
    ok("SETUNITS / km")
    ok("NEW / */Satellite sat1")
    ok('SETSTATECLASSICAL */Satellite/sat1 TwoBody "%s" "%s" 60 J2000 "%s" 7000 0 28.5 0 0 0' % (start, stop, start))
    d = os.path.join(p.tmp, "scen")
    os.makedirs(d)
    ok("SAVE / */ " + d)
    # what a user writes into the files: input and output on, one definition, the satellite published
    sc = open(os.path.join(d, "dis.sc")).read()
    assert "\t\t\tProcessing                 Off\n" in sc, sc[-2000:]
    sc = sc.replace("\t\t\tProcessing                 Off\n", "\t\t\tProcessing                 On\n")
    sc = sc.replace("( -1 = * )\n\n", "( -1 = * )\n\n\t\t\t1:2:225:-1:-1:-1:-1\t\tAircraft\n")
    open(os.path.join(d, "dis.sc"), "w").write(sc)
    sa = open(os.path.join(d, "sat1.sa")).read()
    sa = sa.replace("Enable                     Off", "Enable                     On")
    sa = sa.replace("EntityID                   0:0:0", "EntityID                   5:6:7")
    sa = re.sub(r"(\t\t\tAltEntityType +\S+\n)", r"\1\t\t\tMarking                    SAT ONE\n", sa)
    open(os.path.join(d, "sat1.sa"), "w").write(sa)
    ok("UNLOAD / */")
    ok("LOAD / Scenario " + os.path.join(d, "dis.sc"))

    cap = os.path.join(p.tmp, "lo.pcap")
    # a large capture buffer: the animation runs flat out and sends over a hundred PDUs a second.
    # -P prints a line a packet while the capture is written: the probes below use it.
    tshark = subprocess.Popen(["tshark", "-l", "-P", "-B", "64", "-i", "lo", "-f", "udp port 3000 or udp port %d" % PROBE,
                               "-a", "duration:14", "-w", cap], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
    said = []
    threading.Thread(target=lambda: said.append(tshark.stderr.read()), daemon=True).start()
    # tshark says "Capturing on" well before packets are really caught (hundreds of
    # milliseconds; PDUs sent then are lost without a count): start only once a probe
    # sent to another port has come back in the capture
    seen = threading.Event()

    def follow():
        for line in tshark.stdout:
            if re.search(r"\b%d\b" % PROBE, line):
                seen.set()
    threading.Thread(target=follow, daemon=True).start()
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    started = time.time()
    while not seen.wait(0.05):
        assert time.time() - started < 60 and tshark.poll() is None, "the capture never started: %s" % said
        probe.sendto(b"probe", ("127.0.0.1", PROBE))
    probe.close()
    now = datetime.datetime.now(datetime.timezone.utc)
    ok('ANIMATE */ SETVALUES "%s" 1 0.2 "%s"' % (date(now), date(now + datetime.timedelta(days=1))))
    ok("ANIMATE */ START NORMAL END")
    sender = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "dis_send_exercise.py"), "--seconds", "8"],
                              stdout=subprocess.PIPE, text=True)
    # within 5 s of the first PDU the aircraft is an object of the scenario
    t0 = time.time()
    listed = False
    while time.time() - t0 < 5 and not listed:
        ok("ALLINSTANCENAMES /")
        names = reply(s, "ALLINSTANCENAMES").decode()
        listed = "Aircraft/F16_LEAD_1_3_12" in names
        time.sleep(0.2)
    assert listed, names
    sent = [tuple(map(float, line.split())) for line in sender.stdout]
    sender.wait(30)
    assert len(sent) == 8, sent
    # its position follows what the exercise sent (x along 200 m/s; times inside its track)
    for when, x in sent[2:7:2]:
        t = datetime.datetime.fromtimestamp(when, datetime.timezone.utc)
        ok('POSITION */Aircraft/F16_LEAD_1_3_12 "%s"' % date(t))
        got = [float(v) for v in reply(s, "POSITION").split()]
        assert len(got) == 18, got
        assert abs(got[6] * 1000.0 - x) < 5.0, (x, got[6] * 1000.0)
    # the animation runs on until the capture ends, so the capture holds its heartbeats
    tshark.wait(60)
    ok("ANIMATE */ PAUSE")
    time.sleep(0.2)
    # what the capture itself lost (a starved capture process on a loaded machine) is not
    # pyx's: count it, and let a gap stand for that many missing heartbeats at most
    dropped = sum(int(n) for n in re.findall(r"(\d+) packets? dropped", "".join(said)))
    assert "Error sending UDP data" not in p.stderr(), p.stderr()[-2000:]
    fields = subprocess.run(["tshark", "-r", cap, "-d", "udp.port==3000,dis", "-Y", "dis.entity_id_site == 5",
                             "-T", "fields", "-E", "separator=|", "-e", "dis.entity_id_site", "-e",
                             "dis.entity_id_application", "-e", "dis.entity_id_entity", "-e", "dis.entity_marking",
                             "-e", "dis.timestamp"], capture_output=True, text=True, check=True).stdout.split("\n")
    rows = [f.split("|") for f in fields if f]
    assert len(rows) >= 3, rows
    for r in rows:
        assert r[:4] == ["5", "6", "7", "SAT ONE"], r
    stamps = [float(r[4]) for r in rows]
    steps = [(b - a) % 3600.0 for a, b in zip(stamps, stamps[1:])]
    # sent at the heartbeat of animation time, 5 s (the drift rule may send sooner, never later)
    late = [st for st in steps if not 0 < st <= 5.0 + 1e-5]
    lost = [st for st in late if abs(st / 5.0 - round(st / 5.0)) > 2e-6 * st]
    missing = sum(round(st / 5.0) - 1 for st in late)
    assert not lost and missing <= dropped, (late[:10], dropped)
    print("ok: %d satellite PDUs, %d of them 5 s apart, %d packets lost by the capture" %
          (len(rows), sum(abs(st - 5.0) < 1e-5 for st in steps), dropped))


if __name__ == "__main__":
    main()
