#!/usr/bin/env python3
"""terminal.py [--rows R] [--columns C] [--stop-on TEXT] RAW OUT -- COMMAND...

Runs COMMAND with standard error on a pseudo-terminal of R x C (default 24 x 80, TERM=xterm),
standard output to the file OUT and no standard input, and writes every byte the terminal
received to the file RAW. With --stop-on, sends SIGTERM to COMMAND once TEXT has reached the
terminal. Exits with COMMAND's status (128 + n for a signal n).
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import termios

p = argparse.ArgumentParser()
p.add_argument("--rows", type=int, default=24)
p.add_argument("--columns", type=int, default=80)
p.add_argument("--stop-on")
p.add_argument("raw")
p.add_argument("out")
p.add_argument("command", nargs=argparse.REMAINDER)
a = p.parse_args()
command = a.command[1:] if a.command[:1] == ["--"] else a.command

master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", a.rows, a.columns, 0, 0))
env = dict(os.environ, TERM="xterm")
with open(a.out, "wb") as out, open(os.devnull, "rb") as null:
    child = subprocess.Popen(command, stdin=null, stdout=out, stderr=slave, env=env)
os.close(slave)
received = bytearray()
stopped = False
while True:
    ready, _, _ = select.select([master], [], [], 0.2)
    if ready:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # every writer has closed the terminal
            chunk = b""
        if not chunk:
            break
        received += chunk
    elif child.poll() is not None:
        # Every writer has ended; a grandchild could still hold the terminal, so read what is
        # left without waiting for it.
        while select.select([master], [], [], 0.2)[0]:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            received += chunk
        break
    if a.stop_on and not stopped and a.stop_on.encode() in received:
        child.send_signal(signal.SIGTERM)
        stopped = True
status = child.wait()
with open(a.raw, "wb") as f:
    f.write(bytes(received))
sys.exit(128 - status if status < 0 else status)
