#!/usr/bin/python3
"""Over a started pyx's loopback port, once it listens: the animation reset, on which the map
window saves its picture (the scenario's SoftVTR frame).

    map_shot_drive.py PORT FRAME_DIR PID
"""
import os, socket, sys, time

port, _frames, pid = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
s = None
for _ in range(600):
    try:
        os.kill(pid, 0)
    except OSError:
        sys.exit("pyx ended before its port opened")
    try:
        s = socket.create_connection(("127.0.0.1", port), 1)
        break
    except OSError:
        time.sleep(0.1)
if s is None:
    sys.exit("no connection in 60 s")
s.settimeout(60)
# acknowledgements may be off: a PING after the commands answers once they are done
for cmd in ("ANIMATE * RESET", "ZEPCONTROL / PING"):
    s.sendall(cmd.encode() + b"\n")
got = b""
while b"Pyx is alive" not in got:
    b = s.recv(64)
    if not b:
        sys.exit("connection closed after %r" % got)
    got += b
s.close()
