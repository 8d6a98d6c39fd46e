#!/usr/bin/python3
"""Figures of the mail path, measured in the mail lab (needs root).

Usage: bench_mail_lab.py TARNPOST_DIENST [mails-per-size]

Prints
  - the time from "add"'s answer to the first mail accepted for the new
    address (the sender's server trying again at once after a refusal),
  - forwarding throughput with 64 concurrent senders, for 10 KB and 1 MB
    mails: only mails that arrived at the destination with DMARC pass (or
    ARC pass) count; errors are reported beside the rate,
  - the load of the machine during each run (other work shares it).
"""

import os
import pathlib
import smtplib
import statistics
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "mail_lab"))

import lab as mail_lab  # noqa: E402

SENDERS = 64


def load():
    return "%.2f %.2f %.2f" % os.getloadavg()


def first_accepted(lab, rounds=20):
    """Seconds from add's answer until a mail to the new address is accepted."""
    delays = []
    for number in range(rounds):
        address = lab.add("neu%d" % number)
        added = time.monotonic()
        while True:
            data = lab.message("alice@dkim.example", address, "neu %d" % number)
            code, _ = lab.send("alice@dkim.example", address, data)
            if code == 250:
                delays.append(time.monotonic() - added)
                break
            if time.monotonic() - added > 120:
                delays.append(float("inf"))
                break
    return delays


def throughput(lab, address, size, count):
    """Mails per second from the first send until the last arrival that passed."""
    tag = "durchsatz-%d-%d" % (size, time.monotonic_ns())
    messages = [lab.message("alice@dkim.example", address, "%s %d" % (tag, n), size=size)
                for n in range(count)]
    errors = []
    lock = threading.Lock()
    queue = list(range(count))

    def sender():
        client = None
        while True:
            with lock:
                if not queue:
                    break
                number = queue.pop()
            try:
                if client is None:
                    client = smtplib.SMTP(mail_lab.MX_IP, 25, local_hostname="out.sender.example",
                                          source_address=(mail_lab.SENDER_IP, 0), timeout=120)
                client.sendmail("alice@dkim.example", [address], messages[number])
            except (smtplib.SMTPException, OSError) as error:
                with lock:
                    errors.append(str(error)[:80])
                client = None
        if client is not None:
            try:
                client.quit()
            except (smtplib.SMTPException, OSError):
                pass

    before = len(lab.destination.received())
    started = time.monotonic()
    threads = [threading.Thread(target=sender) for _ in range(SENDERS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    sent = time.monotonic() - started
    load_during = load()
    deadline = time.monotonic() + 300
    arrived = []
    while time.monotonic() < deadline:
        arrived = [v for v in lab.destination.received()[before:] if tag.encode() in v.data[:3000]]
        if len(arrived) + len(errors) >= count:
            break
        time.sleep(0.2)
    elapsed = time.monotonic() - started
    passed = [v for v in arrived if v.dmarc == "pass" or v.arc == "pass"]
    return {
        "sent_s": sent,
        "elapsed_s": elapsed,
        "passed": len(passed),
        "arrived": len(arrived),
        "errors": errors,
        "rate": len(passed) / elapsed if elapsed > 0 else 0.0,
        "load": load_during,
    }


def main():
    mail_lab.enter_namespace()
    dienst = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 640
    with mail_lab.Lab(dienst) as lab:
        lab.open_account(lab.main)
        print("Labor gestartet in %.1f s; Last %s" % (lab.startup_seconds, load()))
        delays = first_accepted(lab)
        print("\nadd -> erste angenommene Mail (%d neue Adressen): Median %.3f s, "
              "Maximum %.3f s; Last %s" % (len(delays), statistics.median(delays), max(delays),
                                          load()))
        address = lab.add("durchsatz")
        print("\nDurchsatz mit %d gleichzeitigen Absendern (gezählt: angekommen mit DMARC "
              "oder ARC pass)" % SENDERS)
        print("%-8s %7s %9s %9s %10s %8s  %s" % ("Größe", "Mails", "gesendet", "gesamt",
                                                 "Mails/s", "Fehler", "Last (1/5/15 min)"))
        for size, mails in ((10 * 1024, count), (1024 * 1024, max(64, count // 5))):
            result = throughput(lab, address, size, mails)
            print("%-8s %7s %8.1fs %8.1fs %10.1f %8d  %s" % (
                "10 KB" if size < 100000 else "1 MB", "%d/%d" % (result["passed"], mails),
                result["sent_s"], result["elapsed_s"], result["rate"], len(result["errors"]),
                result["load"]))
            for error in sorted(set(result["errors"]))[:5]:
                print("    Fehler: " + error)
    return 0


if __name__ == "__main__":
    sys.exit(main())
