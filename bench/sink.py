#!/usr/bin/env python3
"""Loopback sinks for the throughput benchmark: they discard what arrives
and report how much came and when.

  sink.py raw ADDR PORT REPORT       one TCP connection, counted until close
  sink.py lpr ADDR REPORT            one LPR job on port 515: the receive side
                                     of a line printer daemon, acking with 0
  sink.py lpr-send ADDR FILE         a native LPR client (the baseline): the
                                     same commands, the data by sendfile
  sink.py ipp ADDR PORT REPORT       an IPP printer over HTTP: answers each
                                     Get-Printer-Attributes idle and
                                     accepting, reads one Print-Job (chunked
                                     or Content-Length), counts its document
                                     bytes and answers successful-ok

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


    def discard_chunks(self):
        """Counts and drops the data of HTTP chunks up to and including the
        last (empty) chunk. Reads go into the one buffer of the reader and
        chunk data is skipped where it lies, so the sink costs about what
        the raw sink costs and keeps up with any sender.
        Returns (count, time of the first byte, time of the last)."""
        count, first, last = 0, None, None
        buf, view = self.buffer, self.view
        fill = len(self.pending)
        buf[:fill] = self.pending
        self.pending = b""
        left = 0        # data bytes of the current chunk still to come
        skip = 0        # the CR LF after a chunk's data
        while True:
            pos = 0
            while pos < fill:
                if left:
                    take = min(left, fill - pos)
                    pos += take
                    left -= take
                    count += take
                    if not left:
                        skip = 2
                elif skip:
                    take = min(skip, fill - pos)
                    pos += take
                    skip -= take
                else:
                    eol = buf.find(b"\n", pos, fill)
                    if eol < 0:
                        break
                    size = int(bytes(view[pos:eol]).strip().split(b";")[0], 16)
                    pos = eol + 1
                    if size == 0:
                        self.pending = bytes(view[pos:fill])
                        self.line()  # the empty line that ends the trailer
                        return count, first, last
                    left = size
            # a size line cut by the read moves to the front; data never does
            rest = fill - pos
            if rest:
                buf[:rest] = view[pos:fill]
            got = self.conn.recv_into(view[rest:], len(buf) - rest)
            if not got:
                raise EOFError("connection closed inside the chunked body")
            last = time.time()
            if first is None:
                first = last
            fill = rest + got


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


def ipp_answer(request_id, attributes=b""):
    body = (b"\x01\x01\x00\x00" + request_id + b"\x01"
            + b"\x47\x00\x12attributes-charset\x00\x05utf-8" + attributes + b"\x03")
    return (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: "
            + str(len(body)).encode() + b"\r\n\r\n" + body)


IDLE_ACCEPTING = (b"\x23\x00\x0dprinter-state\x00\x04\x00\x00\x00\x03"
                  b"\x22\x00\x19printer-is-accepting-jobs\x00\x01\x01")
JOB_ID = b"\x21\x00\x06job-id\x00\x04\x00\x00\x00\x01"


def ipp_message_length(data):
    """The length of the IPP message at the start of data, or None while
    its end-of-attributes tag has not arrived."""
    i = 8
    while i < len(data):
        tag = data[i]
        i += 1
        if tag == 0x03:
            return i
        if tag < 0x10:
            continue
        if i + 2 > len(data):
            return None
        i += 2 + int.from_bytes(data[i:i + 2], "big")
        if i + 2 > len(data):
            return None
        i += 2 + int.from_bytes(data[i:i + 2], "big")
    return None


def ipp_sink(addr, port, report):
    server = listen(addr, port)
    while True:
        conn, _ = server.accept()
        accepted = time.time()
        reader = Reader(conn)
        headers = {}
        reader.line()  # request line
        while True:
            line = reader.line().rstrip(b"\r")
            if not line:
                break
            name, _, value = line.partition(b":")
            headers[name.strip().lower()] = value.strip()
        chunked = headers.get(b"transfer-encoding", b"").lower() == b"chunked"
        count = 0
        first = last = None
        message = b""
        if chunked:
            # The IPP message chunk by chunk; the document's chunks after it
            # in large reads, so that the sink keeps up with any sender.
            while ipp_message_length(message) is None:
                size = int(reader.line().strip().split(b";")[0], 16)
                if size == 0:
                    reader.line()
                    break
                message += reader.exact(size)
                reader.exact(2)
                end = ipp_message_length(message)
                if end is not None:
                    count += len(message) - end
                    if count:
                        first = last = time.time()
            else:
                got, f, l = reader.discard_chunks()
                count += got
                first = first or f
                last = l or last
        else:
            length = int(headers.get(b"content-length", b"0"))
            while ipp_message_length(message) is None and len(message) < length:
                message += reader.exact(1) if not reader.pending else reader.exact(
                    min(len(reader.pending), length - len(message)))
            end = ipp_message_length(message) or len(message)
            count = len(message) - end
            got, first, last = reader.discard(length - len(message))
            count += got
        operation = message[2:4]
        request_id = message[4:8]
        if operation == b"\x00\x0b":  # Get-Printer-Attributes
            conn.sendall(ipp_answer(request_id, IDLE_ACCEPTING))
            conn.close()
            continue
        conn.sendall(ipp_answer(request_id, JOB_ID))
        conn.close()
        write_report(report, bytes=count, accepted=accepted, first=first or accepted,
                     last=last or accepted)
        return


def main(argv):
    mode = argv[1] if len(argv) > 1 else ""
    if mode == "raw" and len(argv) == 5:
        raw_sink(argv[2], int(argv[3]), argv[4])
    elif mode == "lpr" and len(argv) == 4:
        lpr_sink(argv[2], argv[3])
    elif mode == "ipp" and len(argv) == 5:
        ipp_sink(argv[2], int(argv[3]), argv[4])
    elif mode == "lpr-send" and len(argv) == 4:
        lpr_send(argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
