#!/usr/bin/python3
"""A recording SMTP server on loopback for the mail sender's tests and the
demo: Debian's aiosmtpd, every message kept as DIR/NNNN.eml with its
envelope in DIR/NNNN.env, optionally demanding AUTH PLAIN/LOGIN without TLS
(loopback only) and refusing recipients.

  smtp_recorder.py DIR ADDRESS PORT [--user U --password P] [--mechanisms PLAIN,LOGIN]
                   [--refuse-recipient TEXT] [--lifetime SECONDS]

Writes DIR/ready once it listens (DIR/failed with the reason if it cannot)
and stops when DIR/stop appears, or after the lifetime.
"""
import argparse
import json
import os
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse and self.refuse in address:
            return "550 5.1.1 <%s>: recipient refused" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.folder, "%04d" % self.count)
        with open(stem + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        with open(stem + ".env", "w") as f:
            login = session.auth_data
            login = login.decode() if isinstance(login, bytes) else None
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "login": login}, f)
        os.rename(stem + ".eml.part", stem + ".eml")  # whole, or not there
        return "250 Message accepted"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        # SASL credentials travel in UTF-8 (RFC 4616).
        if isinstance(auth_data, LoginPassword) and auth_data.login.decode("utf-8", "replace") == user \
                and auth_data.password.decode("utf-8", "replace") == password:
            return AuthResult(success=True, auth_data=auth_data.login)
        return AuthResult(success=False, handled=False)
    return check


def main():
    p = argparse.ArgumentParser()
    p.add_argument("folder")
    p.add_argument("address")
    p.add_argument("port", type=int)
    p.add_argument("--user")
    p.add_argument("--password", default="")
    p.add_argument("--mechanisms", default="PLAIN,LOGIN")
    p.add_argument("--refuse-recipient", default="")
    p.add_argument("--lifetime", type=float, default=900)
    a = p.parse_args()
    os.makedirs(a.folder, exist_ok=True)
    options = {"data_size_limit": None, "auth_require_tls": False}
    if a.user is not None:
        wanted = {m.strip().upper() for m in a.mechanisms.split(",") if m.strip()}
        options.update(authenticator=authenticator(a.user, a.password), auth_required=True,
                       auth_exclude_mechanism=[m for m in ("PLAIN", "LOGIN") if m not in wanted])
    controller = Controller(Recorder(a.folder, a.refuse_recipient), hostname=a.address,
                            port=a.port, ready_timeout=10, **options)
    try:
        controller.start()
    except Exception as e:  # the reason goes to the test that started us
        with open(os.path.join(a.folder, "failed"), "w") as f:
            f.write("smtp recorder did not start: %s" % e)
        return 1
    with open(os.path.join(a.folder, "ready"), "w") as f:
        f.write("ready\n")
    end = time.time() + a.lifetime
    try:
        while time.time() < end and not os.path.exists(os.path.join(a.folder, "stop")):
            time.sleep(0.1)
    finally:
        controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
