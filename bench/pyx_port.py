"""The command port a bench gives the program it starts."""
import os
import socket


def free_port():
    """pyx takes ports 5000 to 32000 only."""
    for _ in range(200):
        p = 5000 + int.from_bytes(os.urandom(2), "big") % 27000
        with socket.socket() as t:
            try:
                t.bind(("127.0.0.1", p))
                return p
            except OSError:
                pass
    raise RuntimeError("no free port")
