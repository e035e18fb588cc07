#!/usr/bin/env python3
"""A fast SMTP sink for the mail benchmark: one connection, every mail
accepted and discarded, the data counted in large reads (a real server's
line-by-line parsing would measure the server, not the sender).

  smtp_sink.py ADDR PORT REPORT

Prints "ready" once it listens; writes key=value lines to REPORT when the
client quits: mails, bytes (all DATA bytes), first and last (the times of
the first and the last data byte).
"""
import socket
import sys
import time

BUFFER = 1 << 20


def main():
    addr, port, report = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((addr, port))
    s.listen(1)
    print("ready", flush=True)
    conn, _ = s.accept()
    conn.sendall(b"220 bench sink\r\n")
    pending, mails, total, first, last = b"", 0, 0, None, None
    while True:
        while b"\n" not in pending:
            chunk = conn.recv(4096)
            if not chunk:
                break
            pending += chunk
        if b"\n" not in pending:
            break
        line, _, pending = pending.partition(b"\n")
        verb = line.strip().upper()
        if verb.startswith(b"EHLO"):
            conn.sendall(b"250-bench\r\n250 8BITMIME\r\n")
        elif verb == b"DATA":
            conn.sendall(b"354 go ahead\r\n")
            first = first or time.time()
            tail, pending = pending, b""
            total += len(tail)
            while not tail.endswith(b"\r\n.\r\n"):
                chunk = conn.recv(BUFFER)
                if not chunk:
                    break
                total += len(chunk)
                tail = tail[-4:] + chunk[-5:]  # only the end marker matters
            last = time.time()
            mails += 1
            conn.sendall(b"250 accepted\r\n")
        elif verb == b"QUIT":
            conn.sendall(b"221 bye\r\n")
            break
        else:
            conn.sendall(b"250 ok\r\n")
    conn.close()
    with open(report, "w") as f:
        f.write("mails=%d\nbytes=%d\nfirst=%f\nlast=%f\n" % (mails, total, first or 0, last or 0))


if __name__ == "__main__":
    main()
