"""A receiving mail server that judges mail as the big mailbox providers do.

It accepts mail over SMTP (aiosmtpd) and records for every message what
SPF, DKIM, ARC and DMARC say about it, asking the lab's DNS like any
receiver. Recipients listed in `refuse` are refused with 550, as a full or
closed mailbox is.
"""

import dataclasses
import email
import email.policy
import email.utils
import threading

import dkim
import dns.resolver
import spf
from aiosmtpd.controller import Controller


def organisational(domain):
    """The organisational domain (the lab's names have two labels)."""
    return ".".join(domain.lower().rstrip(".").split(".")[-2:])


def txt_records(name):
    try:
        answer = dns.resolver.resolve(name, "TXT", lifetime=5)
    except (dns.resolver.NXDOMAIN, dns.resolver.NoAnswer):
        return []
    return [b"".join(record.strings).decode() for record in answer]


def dmarc_policy(domain):
    """The DMARC policy of `domain`, or None when it publishes none."""
    for name in (domain, organisational(domain)):
        for record in txt_records("_dmarc." + name):
            if record.startswith("v=DMARC1"):
                tags = dict(
                    part.strip().split("=", 1) for part in record.split(";") if "=" in part
                )
                return tags.get("p", "none")
    return None


@dataclasses.dataclass
class Verdict:
    peer: str
    mail_from: str
    recipients: list
    data: bytes
    header_from: str = ""
    spf: str = "none"
    dkim_pass: list = dataclasses.field(default_factory=list)
    arc: str = "none"
    dmarc: str = "none"
    policy: str = "none"


def judge(peer, helo, mail_from, recipients, data):
    verdict = Verdict(peer, mail_from, recipients, data)
    message = email.message_from_bytes(data, policy=email.policy.compat32)
    verdict.header_from = email.utils.parseaddr(message.get("From", ""))[1].lower()
    from_domain = verdict.header_from.rpartition("@")[2]
    spf_domain = mail_from.rpartition("@")[2].lower() if mail_from else helo
    verdict.spf, _ = spf.check2(i=peer, s=mail_from or "postmaster@" + helo, h=helo,
                                querytime=10)
    signatures = message.get_all("DKIM-Signature") or []
    checker = dkim.DKIM(data)
    for index, signature in enumerate(signatures):
        tags = dict(
            part.strip().split("=", 1) for part in "".join(signature.split()).split(";")
            if "=" in part
        )
        try:
            if checker.verify(idx=index):
                verdict.dkim_pass.append(tags.get("d", "").lower())
        except dkim.DKIMException:
            pass
    if message.get_all("ARC-Seal"):
        result, _, _ = dkim.arc_verify(data)
        verdict.arc = result.decode() if isinstance(result, bytes) else str(result)
    policy = dmarc_policy(from_domain) if from_domain else None
    verdict.policy = policy or "none"
    aligned_spf = verdict.spf == "pass" and organisational(spf_domain) == organisational(
        from_domain)
    aligned_dkim = any(organisational(d) == organisational(from_domain)
                       for d in verdict.dkim_pass)
    if policy is None:
        verdict.dmarc = "none"
    else:
        verdict.dmarc = "pass" if aligned_spf or aligned_dkim else "fail"
    return verdict


class _Handler:
    def __init__(self, refuse, verdicts, lock):
        self.refuse = refuse
        self.verdicts = verdicts
        self.lock = lock

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return "550 5.2.1 <%s>: Mailbox unavailable" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        verdict = judge(session.peer[0], session.host_name or "", envelope.mail_from,
                        list(envelope.rcpt_tos), envelope.original_content)
        with self.lock:
            self.verdicts.append(verdict)
        return "250 2.0.0 Ok: queued"


class Destination:
    """A mail server on (host, 25) that records a Verdict per message."""

    def __init__(self, host, refuse=()):
        self.verdicts = []
        self.lock = threading.Lock()
        handler = _Handler({r.lower() for r in refuse}, self.verdicts, self.lock)
        self.controller = Controller(handler, hostname=host, port=25,
                                     data_size_limit=64 * 1024 * 1024,
                                     server_hostname="mx." + host, ready_timeout=10)

    def start(self):
        self.controller.start()

    def stop(self):
        self.controller.stop()

    def received(self):
        with self.lock:
            return list(self.verdicts)
