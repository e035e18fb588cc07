#!/usr/bin/python3
"""What arrived at the recording SMTP server, as seen by a mail program:
message/partial parts joined (RFC 2046), headers decoded, the text and the
attachment taken apart. Prints "key=value" lines (values with \\n escaped).

  mail_report.py DIR [JOBFILE]   JOBFILE: the attachment must equal it byte for byte
"""
import email
import email.header
import email.policy
import glob
import hashlib
import json
import os
import sys


def decoded(value):
    unfolded = (value or "").replace("\r\n", "").replace("\n", "")
    return str(email.header.make_header(email.header.decode_header(unfolded)))


def body_of(raw):
    end = raw.find(b"\r\n\r\n")
    return raw[end + 4:] if end >= 0 else b""


def join_partials(raws):
    """Whole messages; the parts of a divided one joined in number order."""
    whole, groups = [], {}
    for raw in raws:
        m = email.message_from_bytes(raw, policy=email.policy.compat32)
        if m.get_content_type() == "message/partial":
            params = dict(m.get_params()[1:])
            groups.setdefault(params["id"], []).append((int(params["number"]), int(params["total"]), raw))
        else:
            whole.append(m)
    numbers = []
    for parts in groups.values():
        parts.sort(key=lambda p: p[0])
        numbers.append(",".join("%d/%d" % (n, t) for n, t, _ in parts))
        body = b"".join(body_of(raw) for _, _, raw in parts)
        whole.append(email.message_from_bytes(body, policy=email.policy.compat32))
    return whole, numbers


def main():
    folder = sys.argv[1]
    expected = open(sys.argv[2], "rb").read() if len(sys.argv) > 2 else None
    raw = [open(p, "rb").read() for p in sorted(glob.glob(os.path.join(folder, "*.eml")))]
    envelopes = [json.load(open(p)) for p in sorted(glob.glob(os.path.join(folder, "*.env")))]
    out = {"mails": len(raw), "max_mail_bytes": max([len(r) for r in raw] or [0])}
    whole, numbers = join_partials(raw)
    out["messages"] = len(whole)
    out["partials"] = ";".join(numbers)
    if envelopes:
        out["envelope_from"] = envelopes[0]["from"]
        out["envelope_to"] = " ".join(envelopes[0]["to"])
        out["login"] = envelopes[0]["login"] or ""
    if whole:
        m = whole[0]
        for name in ("From", "To", "Subject", "Date", "Message-ID"):
            out[name.lower()] = decoded(m.get(name))
        out["content_type"] = m.get_content_type()
        texts = [p for p in m.walk() if p.get_content_type() == "text/plain"]
        if texts:
            charset = texts[0].get_content_charset() or "us-ascii"
            out["text_charset"] = charset
            out["text"] = texts[0].get_payload(decode=True).decode(charset, "replace")
        files = [p for p in m.walk() if p.get_filename()]
        out["attachments"] = len(files)
        if files:
            data = files[0].get_payload(decode=True)
            out["attachment_name"] = files[0].get_filename()
            out["attachment_type"] = files[0].get_content_type()
            out["attachment_size"] = len(data)
            out["attachment_sha256"] = hashlib.sha256(data).hexdigest()
            if expected is not None:
                out["attachment_identical"] = int(data == expected)
    for key, value in out.items():
        print("%s=%s" % (key, str(value).replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")))


if __name__ == "__main__":
    main()
