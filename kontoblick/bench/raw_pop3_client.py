#!/usr/bin/env python3
"""Minimal raw POP3 client for the benchmark: USER, PASS, then LIST n and
TOP n 0 for n = 1, 2, ... until the first negative scan listing, like
Kontoblick. With a fourth argument, the file of a certificate authority to
trust, it upgrades with CAPA and STLS first, as Kontoblick does.
Prints: elapsed milliseconds, peak RSS in KiB, messages read, CPU milliseconds."""
import poplib
import resource
import ssl
import sys
import time


def main():
    port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    authority = sys.argv[4] if len(sys.argv) > 4 else None
    started = time.perf_counter()
    session = poplib.POP3("127.0.0.1", port, timeout=90)
    if authority:
        session.capa()
        session.stls(ssl.create_default_context(cafile=authority))
        session.capa()
    session.user(user)
    session.pass_(password)
    n = 1
    while True:
        try:
            session.list(n)
        except poplib.error_proto:
            break
        session.top(n, 0)
        n += 1
    elapsed = (time.perf_counter() - started) * 1000.0
    usage = resource.getrusage(resource.RUSAGE_SELF)
    peak = usage.ru_maxrss
    cpu = (usage.ru_utime + usage.ru_stime) * 1000.0
    print(f"{elapsed:.1f} {peak} {n - 1} {cpu:.0f}")
    session.sock.close()  # no QUIT, like Kontoblick


if __name__ == "__main__":
    main()
