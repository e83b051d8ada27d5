#!/usr/bin/python3
"""Plays a short exercise: Entity State PDUs (IEEE 1278.1, version 5, 144 octets) of one
aircraft moving along x at 200 m/s, one a second, by UDP broadcast (or to an address).

  tools/dis_send_exercise.py [--to ADDRESS] [--port 3000] [--seconds 8]
      [--entity 1:3:12] [--marking "F16 LEAD"] [--exercise 1]

Timestamps are absolute, in units of 3600/2^31 s past the UTC hour."""
import argparse
import socket
import struct
import time


def estate(exercise, site, app, ent, marking, x, vx, now):
    past = now % 3600.0
    word = ((int(past * 2 ** 31 / 3600.0) & 0x7FFFFFFF) << 1) | 1
    head = struct.pack(">BBBBIHH", 5, exercise, 1, 1, word, 144, 0)
    body = struct.pack(">HHHBB", site, app, ent, 1, 0)
    body += struct.pack(">BBHBBBB", 1, 2, 225, 1, 3, 4, 0) * 2
    body += struct.pack(">fff", vx, 0.0, 0.0)
    body += struct.pack(">ddd", x, 0.0, 4.5e6)
    body += struct.pack(">fff", 0.0, 0.0, 0.0)
    body += struct.pack(">I", 0)
    body += struct.pack(">B", 2) + bytes(15)
    body += struct.pack(">ffffff", 0, 0, 0, 0, 0, 0)
    body += struct.pack(">B", 1) + marking.encode()[:11].ljust(11, b"\0")
    body += struct.pack(">I", 0)
    pdu = head + body
    assert len(pdu) == 144
    return pdu


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--to", default="255.255.255.255")
    a.add_argument("--port", type=int, default=3000)
    a.add_argument("--seconds", type=int, default=8)
    a.add_argument("--entity", default="1:3:12")
    a.add_argument("--marking", default="F16 LEAD")
    a.add_argument("--exercise", type=int, default=1)
    o = a.parse_args()
    site, app, ent = (int(v) for v in o.entity.split(":"))
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    t0 = time.time()
    x0 = 4.5e6
    for k in range(o.seconds):
        now = time.time()
        s.sendto(estate(o.exercise, site, app, ent, o.marking, x0 + 200.0 * (now - t0), 200.0, now), (o.to, o.port))
        print("%.3f %.3f" % (now, x0 + 200.0 * (now - t0)), flush=True)
        time.sleep(max(0.0, t0 + k + 1 - time.time()))


if __name__ == "__main__":
    main()
