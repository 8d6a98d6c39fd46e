#!/usr/bin/python3
"""Forwarded mail through the mail lab, judged as a big receiver judges it.

Usage: tst_mail_lab.py TARNPOST_DIENST [--postgresql]

With --postgresql the service keeps its tables in PostgreSQL and Postfix
asks them through its pgsql: table; then the cases that concern the
lookup run.

Every case sends as a sender's server would and looks at what the
destination received (SPF, DKIM, ARC, DMARC, the From it shows) and at
what went back to the sender (no reply and no bounce may name the main
address). Prints a table of the cases and exits 1 when one failed.
"""

import sys
import time
import traceback

import lab as mail_lab

MAIN = "ich@empfang.example"
REFUSING_MAIN = "voll@empfang.example"
MAIN_ADDRESSES = (MAIN, REFUSING_MAIN)


class Case:
    def __init__(self, name):
        self.name = name
        self.ok = False
        self.verdict = None
        self.note = ""


def names_main(text):
    text = text.lower() if isinstance(text, str) else text.decode(errors="replace").lower()
    return any(main in text for main in MAIN_ADDRESSES)


def check_forwarded(lab, case, sender, address, size=2000, expect_rewritten=False):
    subject = "Fall %s %d" % (case.name, time.monotonic_ns())
    data = lab.message(sender, address, subject, size=size)
    code, text = lab.send(sender, address, data)
    if code != 250:
        case.note = "abgelehnt: %d %s" % (code, text)
        return
    verdict = lab.wait_for(lambda v: subject.encode() in v.data[:4000], timeout=60)
    case.verdict = verdict
    if verdict is None:
        case.note = "nicht angekommen"
        return
    problems = []
    if verdict.recipients != [MAIN]:
        problems.append("an %s" % verdict.recipients)
    if verdict.spf != "pass":
        problems.append("SPF %s" % verdict.spf)
    if verdict.arc != "pass":
        problems.append("ARC %s" % verdict.arc)
    if verdict.policy != "none" and verdict.dmarc != "pass":
        problems.append("DMARC %s bei p=%s" % (verdict.dmarc, verdict.policy))
    rewritten = verdict.header_from == address
    if rewritten != expect_rewritten:
        problems.append("From %s" % verdict.header_from)
    if expect_rewritten and b"Reply-To: " + sender.encode() not in verdict.data:
        problems.append("Reply-To fehlt")
    if size > 100000 and len(verdict.data) < size:
        problems.append("nur %d Bytes" % len(verdict.data))
    case.note = ", ".join(problems)
    case.ok = not problems


def check_refused(lab, case, address):
    data = lab.message("alice@dkim.example", address, "Fall " + case.name)
    code, text = lab.send("alice@dkim.example", address, data)
    case.note = "%d %s" % (code, text)
    case.ok = code == 550 and not names_main(text)


def check_private_bounce(lab, case):
    lab.open_account(REFUSING_MAIN)
    address = lab.add("laden", main=REFUSING_MAIN)
    subject = "Fall %s" % case.name
    sender = "alice@dkim.example"
    code, text = lab.send(sender, address, lab.message(sender, address, subject))
    if code != 250:
        case.note = "abgelehnt: %d %s" % (code, text)
        return
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if "tarnpost-bounce" in lab.log("postfix.log") and lab.queue_empty():
            break
        time.sleep(0.2)
    else:
        case.note = "Rückläufer nicht beim Dienst: " + lab.log("postfix.log")[-2000:]
        return
    leaked = [v for v in lab.sender_inbox.received() if names_main(v.data)]
    delivered = [v for v in lab.destination.received() if subject.encode() in v.data]
    problems = []
    if leaked:
        problems.append("%d Nachricht(en) an den Absender nennen die Hauptadresse" % len(leaked))
    if delivered:
        problems.append("trotz Ablehnung zugestellt")
    if "status=sent (delivered via tarnpost-bounce service" not in lab.log("postfix.log"):
        problems.append("Rückläufer nicht an tarnpost-dienst übergeben")
    case.note = ", ".join(problems) or "Rückläufer verworfen, Absender erfuhr nichts"
    case.ok = not problems


def check_setup_check(lab, case):
    before_code, before = lab.check_before
    after_code, after = lab.mail_check()
    problems = []
    if before_code == 0 or "fehlt: Postfix virtual_alias_maps" not in before:
        problems.append("vorher: %d %s" % (before_code, before[:300]))
    if after_code != 0 or "Alles eingerichtet." not in after:
        problems.append("nachher: %d %s" % (after_code, after[:600]))
    case.note = ", ".join(problems) or "vorher %d Mängel, nachher keine" % before.count("fehlt:")
    case.ok = not problems


def main():
    mail_lab.enter_namespace()
    dienst = sys.argv[1]
    postgresql = "--postgresql" in sys.argv[2:]
    cases = []

    def case(name, body, *args, **kwargs):
        current = Case(name)
        cases.append(current)
        try:
            body(lab, current, *args, **kwargs)
        except Exception:
            current.ok = False
            current.note = traceback.format_exc(limit=3)

    with mail_lab.Lab(dienst, postgresql=postgresql) as lab:
        lab.open_account(MAIN)
        fresh = lab.add("frisch")
        time.sleep(1)
        case("neue Adresse nach 1 s", check_forwarded, "alice@dkim.example", fresh)
        address = lab.add("shop", mail_lab.DOMAIN2)
        case("nur SPF, p=reject", check_forwarded, "bob@spf.example", address,
             expect_rewritten=True)
        if not postgresql:
            case("DKIM, p=reject", check_forwarded, "alice@dkim.example", address)
            case("nur SPF, p=quarantine", check_forwarded, "carol@quarantine.example",
                 address, expect_rewritten=True)
            case("ohne Richtlinie", check_forwarded, "dave@plain.example", address)
            case("20 MB, DKIM", check_forwarded, "alice@dkim.example", address,
                 size=20 * 1024 * 1024)
        deleted = lab.add("weg")
        lab.delete(deleted)
        case("gelöschte Adresse", check_refused, deleted)
        expired = lab.add("alt", expiry=time.strftime("%d.%m.%y", time.localtime(
            time.time() + 3 * 86400)))
        lab.let_expire(expired)
        case("abgelaufene Adresse", check_refused, expired)
        if not postgresql:
            case("Hauptpostfach lehnt ab", check_private_bounce)
        case("Einrichtung geprüft", check_setup_check)
        leaked = [v for v in lab.sender_inbox.received() if names_main(v.data)]
        if leaked:
            failed = Case("nichts an Absender nennt die Hauptadresse")
            failed.note = "%d Nachrichten" % len(leaked)
            cases.append(failed)
        failures = [c for c in cases if not c.ok]
        if failures:
            print("--- postfix.log ---\n" + lab.log("postfix.log")[-6000:])
            print("--- rspamd.log ---\n" + lab.log("rspamd.log")[-4000:])

    print("%-26s %-8s %-5s %-9s %-5s %-6s %s" % ("Fall", "Ergebnis", "SPF", "DKIM", "ARC",
                                                  "DMARC", "Anmerkung"))
    for c in cases:
        v = c.verdict
        print("%-26s %-8s %-5s %-9s %-5s %-6s %s" % (
            c.name, "ok" if c.ok else "FEHLER", v.spf if v else "-",
            ",".join(d.split(".")[0] for d in v.dkim_pass) if v else "-",
            v.arc if v else "-", v.dmarc if v else "-", c.note))
    return 0 if all(c.ok for c in cases) else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except mail_lab.LabError as error:
        print("Mail-Labor: %s" % error, file=sys.stderr)
        sys.exit(1)
