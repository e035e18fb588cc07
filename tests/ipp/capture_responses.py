#!/usr/bin/python3
"""Captures raw HTTP responses of a real IPP printer as decoder fixtures and
fuzz seeds. Usage: capture_responses.py HOST PORT OUTDIR
Requests are built the way the monitor builds them (IPP/1.0, utf-8)."""
import socket, struct, sys, os

host, port, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
uri = "http://%s:%d/ipp/print" % (host, port)

def attr(tag, name, value):
    if isinstance(value, str): value = value.encode()
    return bytes([tag]) + struct.pack(">H", len(name)) + name.encode() + struct.pack(">H", len(value)) + value

def message(op, rid, extra=b"", job=b""):
    m = struct.pack(">BBHI", 1, 0, op, rid) + b"\x01"
    m += attr(0x47, "attributes-charset", "utf-8") + attr(0x48, "attributes-natural-language", "en-us")
    m += attr(0x45, "printer-uri", uri) + extra
    return m + job + b"\x03"

def exchange(body, chunked=False, doc=b"", host_header=None):
    s = socket.create_connection((host, port))
    head = "POST /ipp/print HTTP/1.1\r\nHost: %s:%d\r\nContent-Type: application/ipp\r\n" % (host_header or host, port)
    if chunked:
        head += "Transfer-Encoding: chunked\r\n\r\n"
        payload = b"%x\r\n" % len(body) + body + b"\r\n"
        if doc: payload += b"%x\r\n" % len(doc) + doc + b"\r\n"
        payload += b"0\r\n\r\n"
    else:
        head += "Content-Length: %d\r\nConnection: close\r\n\r\n" % (len(body) + len(doc))
        payload = body + doc
    s.sendall(head.encode() + payload)
    data = b""
    s.settimeout(5)
    try:
        while True:
            d = s.recv(65536)
            if not d: break
            data += d
            # stop at the end of one response (the server keeps the connection)
            if b"\r\n\r\n" in data:
                hdr, rest = data.split(b"\r\n\r\n", 1)
                if b"chunked" in hdr.lower() and rest.endswith(b"0\r\n\r\n"): break
                for line in hdr.split(b"\r\n"):
                    if line.lower().startswith(b"content-length:"):
                        if len(rest) >= int(line.split(b":")[1]): raise StopIteration
    except (StopIteration, socket.timeout):
        pass
    s.close()
    return data

kw = lambda name, values: b"".join(attr(0x44, name if i == 0 else "", v) for i, v in enumerate(values))
user = attr(0x42, "requesting-user-name", "u")
doc = b"%!PS-Adobe-3.0\n%%EOF\n"
cases = {
    "gpa-make-and-model": message(0x0B, 1, user + kw("requested-attributes", ["printer-make-and-model"])),
    "gpa-state": message(0x0B, 2, user + kw("requested-attributes", ["printer-state", "printer-state-reasons", "printer-is-accepting-jobs"])),
    "gpa-all": message(0x0B, 3, user),
}
os.makedirs(out, exist_ok=True)
for name, body in cases.items():
    open(os.path.join(out, name + ".http"), "wb").write(exchange(body))
pj = message(0x02, 4, user + attr(0x42, "job-name", "t") + attr(0x42, "document-name", "t"), b"\x02")
open(os.path.join(out, "print-job-chunked.http"), "wb").write(exchange(pj, chunked=True, doc=doc))
open(os.path.join(out, "print-job-length.http"), "wb").write(exchange(pj, doc=doc))
open(os.path.join(out, "print-job-bad-format.http"), "wb").write(exchange(pj, doc=b"\x00\x01garbage"))
cj = message(0x08, 5, attr(0x21, "job-id", struct.pack(">I", 999999)) + user)
open(os.path.join(out, "cancel-job-not-found.http"), "wb").write(exchange(cj))
open(os.path.join(out, "bad-host.http"), "wb").write(exchange(cases["gpa-state"], host_header="printer.example"))
