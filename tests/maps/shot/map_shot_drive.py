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


def send(*cmds):
    """Sends the commands and a PING; acknowledgements may be off, so the PING's answer says
    they are done. Answers what came back."""
    for cmd in cmds + ("ZEPCONTROL / PING",):
        s.sendall(cmd.encode() + b"\n")
    got = b""
    while b"Pyx is alive" not in got:
        b = s.recv(64)
        if not b:
            sys.exit("connection closed after %r" % got)
        got += b
    return got


# the port opens before the windowed start has opened its scenario: wait for it
deadline = time.time() + 60
while True:
    got = send("DOESOBJEXIST / *")
    at = got.find(b"DOESOBJEXIST")
    if at >= 0 and got[at + 40:at + 41] == b"1":
        break
    if time.time() > deadline:
        sys.exit("no scenario was open 60 s after the port: %r" % got)
    time.sleep(0.2)
send("ANIMATE * RESET")
s.close()
