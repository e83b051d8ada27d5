"""The command port a bench gives the program it starts, and the start of a program serving it."""
import os
import re
import socket
import subprocess
import time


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


def serve(pyx, data, tmp, env=None, wait=60.0):
    """Starts pyx on a free port with connections allowed and acknowledged (user preferences in
    tmp, no default scenario), and waits until it listens: the process and the port."""
    prefs = open(os.path.join(data, "PyxData/Defaults/_Default.ap")).read()
    for k, v in (("AllowConnect", "On"), ("MaxConnections", "4"), ("PollPeriod", "5"),
                 ("Acknowledge", "On")):
        prefs = re.sub(r"(\n\s*%s\s+)\S+" % k, r"\g<1>" + v, prefs, count=1)
    prefs = re.sub(r"(DefaultScenario\s+)\S+", r"\1None", prefs)
    os.makedirs(os.path.join(tmp, "data/pyx/Defaults"), exist_ok=True)
    open(os.path.join(tmp, "data/pyx/Defaults/_Default.ap"), "w").write(prefs)
    env = dict(os.environ, PYX_HOME=data, HOME=tmp, XDG_DATA_HOME=tmp + "/data",
               XDG_CONFIG_HOME=tmp + "/config", **(env or {}))
    port = free_port()
    proc = subprocess.Popen([pyx, "-p", str(port)], env=env, cwd=tmp, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    deadline = time.time() + wait
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return proc, port
        except OSError:
            if time.time() > deadline or proc.poll() is not None:
                proc.kill()
                raise RuntimeError("pyx does not listen")
            time.sleep(0.05)
