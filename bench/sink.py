#!/usr/bin/env python3
"""Loopback sinks for the throughput benchmark: they discard what arrives
and report how much came and when.

  sink.py raw ADDR PORT REPORT       one TCP connection, counted until close
  sink.py lpr ADDR REPORT            one LPR job on port 515: the receive side
                                     of a line printer daemon, acking with 0
  sink.py lpr-send ADDR FILE         a native LPR client (the baseline): the
                                     same commands, the data by sendfile

Each sink accepts one connection, writes its report (key=value lines) to
REPORT and exits. "ready" goes to stdout once it listens, so the caller
starts its client only then. The data phase runs from the first data byte
to the last; for LPR, from the data file subcommand's ack on.
"""
import os
import socket
import sys
import time

BUFFER = 1 << 20
LPR_PORT = 515
NO_BYTE_COUNT = 125899906843000


def listen(addr, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((addr, port))
    s.listen(1)
    print("ready", flush=True)
    return s


def write_report(path, **values):
    with open(path, "w") as f:
        for k, v in values.items():
            f.write(f"{k}={v}\n")


class Reader:
    """Buffered reads of commands (lines) and counted or open-ended data."""

    def __init__(self, conn):
        self.conn = conn
        self.pending = b""
        self.buffer = bytearray(BUFFER)
        self.view = memoryview(self.buffer)

    def line(self):
        while b"\n" not in self.pending:
            chunk = self.conn.recv(4096)
            if not chunk:
                raise EOFError("connection closed inside a command")
            self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line

    def exact(self, n):
        while len(self.pending) < n:
            chunk = self.conn.recv(max(4096, n - len(self.pending)))
            if not chunk:
                raise EOFError("connection closed inside the control file")
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def discard(self, limit=None):
        """Counts and drops up to limit bytes (all until close when None).
        Returns (count, time of the first byte, time of the last)."""
        count = min(len(self.pending), limit if limit is not None else len(self.pending))
        self.pending = self.pending[count:]
        first = time.time() if count else None
        last = first
        while limit is None or count < limit:
            want = BUFFER if limit is None else min(BUFFER, limit - count)
            got = self.conn.recv_into(self.view, want)
            if not got:
                break
            last = time.time()
            if first is None:
                first = last
            count += got
        return count, first, last


def raw_sink(addr, port, report):
    server = listen(addr, port)
    conn, _ = server.accept()
    accepted = time.time()
    count, first, last = Reader(conn).discard()
    write_report(report, bytes=count, accepted=accepted, first=first or accepted,
                 last=last or accepted)


def lpr_sink(addr, report):
    server = listen(addr, LPR_PORT)
    conn, peer = server.accept()
    accepted = time.time()
    reader = Reader(conn)
    ack = lambda: conn.sendall(b"\0")
    command = reader.line()
    if not command.startswith(b"\x02"):
        raise SystemExit(f"not a receive job command: {command!r}")
    ack()
    count = 0
    first = last = accepted
    counted = True
    while True:
        try:
            sub = reader.line()
        except EOFError:
            break
        length_text, _, name = sub[1:].partition(b" ")
        length = int(length_text)
        if sub[:1] == b"\x02":
            ack()
            reader.exact(length + 1)  # the control file and its end byte
            ack()
        elif sub[:1] == b"\x03":
            ack()
            if length == NO_BYTE_COUNT:
                counted = False
                count, first, last = reader.discard()
                break
            count, first, last = reader.discard(length)
            reader.exact(1)
            ack()
        else:
            raise SystemExit(f"unknown subcommand: {sub!r}")
    write_report(report, bytes=count, accepted=accepted, first=first, last=last,
                 counted=int(counted), source_port=peer[1])


def lpr_send(addr, path):
    size = os.path.getsize(path)
    s = socket.create_connection((addr, LPR_PORT))

    def exchange(data):
        s.sendall(data)
        if s.recv(1) != b"\0":
            raise SystemExit("the sink refused a command")

    control = b"Hbench\nPbench\nJbench\nfdfA001bench\nUdfA001bench\nNbench\n"
    exchange(b"\x02bench\n")
    exchange(b"\x02%d cfA001bench\n" % len(control))
    exchange(control + b"\0")
    exchange(b"\x03%d dfA001bench\n" % size)
    with open(path, "rb") as f:
        s.sendfile(f)
    exchange(b"\0")
    s.close()


def main(argv):
    mode = argv[1] if len(argv) > 1 else ""
    if mode == "raw" and len(argv) == 5:
        raw_sink(argv[2], int(argv[3]), argv[4])
    elif mode == "lpr" and len(argv) == 4:
        lpr_sink(argv[2], argv[3])
    elif mode == "lpr-send" and len(argv) == 4:
        lpr_send(argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
