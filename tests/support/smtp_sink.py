#!/usr/bin/python3
"""A real SMTP server on loopback for the mail tests: aiosmtpd (Debian's python3-aiosmtpd) with
the authentication and TLS that a site's server may ask for, and a small POP3 login service for
POP before SMTP (no POP3 server package is part of the test peers).

Every accepted message goes to <out>/<n>.eml as received, and what Python's own mail parser reads
in it to <out>/<n>.facts (UTF-8, one "key=value" per line: the envelope, the decoded headers,
whether a Bcc header is there, the body's lines and each attachment's file name and bytes in hex),
so the tests check the message as a mail reader decodes it. Every login and every message is noted
in <out>/events.log in the order the server saw them. A recipient can be refused at RCPT, and
the end of the data answered with a refusal or with the connection closed, as real servers do
when a mailbox is full or a filter rejects the message. Prints "READY <smtp port> <pop port>" once both listen and "MESSAGE <n>" once a
message is stored, then serves until killed.
"""

import argparse
import asyncio
import email
import email.policy
import hashlib
import hmac
import os
import secrets
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def note(out, line):
    with open(os.path.join(out, "events.log"), "a", encoding="utf-8") as f:
        f.write(line + "\n")


def facts(envelope):
    message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
    yield "envelope-from=" + envelope.mail_from
    for rcpt in envelope.rcpt_tos:
        yield "rcpt=" + rcpt
    for name in ("Subject", "From", "To", "Cc"):
        if message[name] is not None:
            yield name.lower() + "=" + str(message[name])
    yield "bcc-header=" + ("present" if message["Bcc"] is not None else "absent")
    body = message.get_body(preferencelist=("plain",))
    if body is not None:
        for line in body.get_content().splitlines():
            yield "body=" + line
    for part in message.iter_attachments():
        yield "attachment=%s\t%s" % (part.get_filename(), part.get_payload(decode=True).hex())


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        reply = self.args.refuse_rcpt.get(address)
        if reply is not None:
            note(self.args.out, "rcpt-refused " + address)
            return reply
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.data_reply == "close":
            note(self.args.out, "data-closed")
            server.transport.close()
            return "250 OK"
        if self.args.data_reply:
            note(self.args.out, "data-refused")
            return self.args.data_reply
        self.count += 1
        base = os.path.join(self.args.out, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".facts", "w", encoding="utf-8") as f:
            for line in facts(envelope):
                f.write(line.replace("\r", "\\r").replace("\n", "\\n") + "\n")
        note(self.args.out, "data %d" % self.count)
        print("MESSAGE %d" % self.count, flush=True)
        return "250 OK"

    async def auth_CRAM__MD5(self, server, args):
        challenge = ("<%s@kestrin.test>" % secrets.token_hex(8)).encode()
        response = await server.challenge_auth(challenge)
        if not isinstance(response, bytes) or b" " not in response:
            return AuthResult(success=False)
        user, digest = response.split(b" ", 1)
        expected = hmac.new(self.args.password.encode(), challenge, "md5").hexdigest().encode()
        ok = user == self.args.user.encode() and hmac.compare_digest(digest, expected)
        if ok:
            note(self.args.out, "auth CRAM-MD5 " + user.decode())
        return AuthResult(success=ok)


def authenticator(args):
    def check(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        ok = (auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        if ok:
            note(args.out, "auth %s %s" % (mechanism, auth_data.login.decode()))
        return AuthResult(success=ok, handled=False)
    return check


class Pop3(asyncio.Protocol):
    """USER/PASS and (with --apop) APOP logins, NOOP, CAPA and QUIT: what a POP before SMTP client
    does."""

    def __init__(self, args):
        self.args = args
        self.buffer = b""
        self.user = None
        self.stamp = "<%s@kestrin.test>" % secrets.token_hex(8) if args.apop else ""

    def connection_made(self, transport):
        self.transport = transport
        self.send(("+OK ready " + self.stamp).strip())

    def send(self, line):
        self.transport.write(line.encode() + b"\r\n")

    def login(self, user):
        note(self.args.out, "pop-login " + user)
        self.send("+OK logged in")

    def data_received(self, data):
        self.buffer += data
        while b"\n" in self.buffer:
            raw, self.buffer = self.buffer.split(b"\n", 1)
            words = raw.strip().decode(errors="replace").split(" ")
            command = words[0].upper()
            if command == "CAPA":
                self.send("+OK\r\nUSER\r\nSASL\r\n.")
            elif command == "USER" and len(words) == 2:
                self.user = words[1]
                self.send("+OK")
            elif command == "PASS" and len(words) == 2 and self.user is not None:
                if self.user == self.args.user and words[1] == self.args.password:
                    self.login(self.user)
                else:
                    self.send("-ERR denied")
            elif command == "APOP" and len(words) == 3 and self.stamp:
                digest = hashlib.md5((self.stamp + self.args.password).encode()).hexdigest()
                if words[1] == self.args.user and words[2] == digest:
                    self.login(words[1] + " (APOP)")
                else:
                    self.send("-ERR denied")
            elif command in ("NOOP", "STAT", "LIST"):
                self.send("+OK 0 0" if command == "STAT" else "+OK")
                if command == "LIST":
                    self.send(".")
            elif command == "QUIT":
                self.send("+OK bye")
                self.transport.close()
            else:
                self.send("-ERR unknown")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--auth", action="store_true", help="require AUTH before MAIL")
    parser.add_argument("--user", default="watch")
    parser.add_argument("--password", default="")
    parser.add_argument("--apop", action="store_true", help="offer APOP on the POP3 service")
    parser.add_argument("--refuse-rcpt", action="append", default=[], metavar="ADDRESS=REPLY",
                        help="answer RCPT for this address with this reply")
    parser.add_argument("--data-reply", default="",
                        help="answer the end of the data with this reply, or close the connection")
    args = parser.parse_args()
    args.refuse_rcpt = dict(item.split("=", 1) for item in args.refuse_rcpt)

    context = None
    if args.tls != "none":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(args.cert, args.key)

    handler = Handler(args)

    def factory():
        return SMTP(handler,
                    hostname="sink.kestrin.test",
                    tls_context=context if args.tls == "starttls" else None,
                    require_starttls=args.tls == "starttls",
                    auth_required=args.auth,
                    auth_require_tls=False,
                    authenticator=authenticator(args))

    loop = asyncio.new_event_loop()
    smtp = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0,
        ssl=context if args.tls == "implicit" else None))
    pop = loop.run_until_complete(loop.create_server(lambda: Pop3(args), host="127.0.0.1", port=0))
    print("READY %d %d" % (smtp.sockets[0].getsockname()[1], pop.sockets[0].getsockname()[1]),
          flush=True)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
