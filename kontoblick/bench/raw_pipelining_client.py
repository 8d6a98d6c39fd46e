#!/usr/bin/env python3
"""Raw pipelining POP3 client for the benchmark: USER, PASS, STAT, then
LIST n and TOP n 0 for n = 1 .. count + 1 sent ahead in windows of at most
WINDOW unanswered commands (RFC 2449), the replies read in order, until the
first negative scan listing. With a CA file as fifth argument it upgrades
with CAPA and STLS first, as Kontoblick does.

    raw_pipelining_client.py PORT USER PASSWORD WINDOW [CAFILE]

Prints: elapsed milliseconds, peak RSS in KiB, messages read, CPU milliseconds."""
import resource
import socket
import ssl
import sys
import time


def main():
    port, user, password, window = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
    authority = sys.argv[5] if len(sys.argv) > 5 else None
    started = time.perf_counter()
    sock = socket.create_connection(("127.0.0.1", port), timeout=90)
    reader = sock.makefile("rb")

    def line():
        text = reader.readline()
        if not text:
            raise SystemExit("connection closed")
        return text

    def multi():
        first = line()
        if not first.startswith(b"+OK"):
            return first
        while line() != b".\r\n":
            pass
        return first

    def command(text):
        sock.sendall(text.encode() + b"\r\n")
        return line()

    line()  # greeting
    if authority:
        sock.sendall(b"CAPA\r\n")
        multi()
        command("STLS")
        sock = ssl.create_default_context(cafile=authority).wrap_socket(
            sock, server_hostname="127.0.0.1")
        reader = sock.makefile("rb")
        sock.sendall(b"CAPA\r\n")
        multi()
    command("USER " + user)
    command("PASS " + password)
    count = int(command("STAT").split()[1])

    commands = []
    for n in range(1, count + 1):
        commands += [("LIST %d" % n, False), ("TOP %d 0" % n, True)]
    commands.append(("LIST %d" % (count + 1), False))
    sent = answered = read = 0
    ended = False
    while answered < len(commands):
        if sent - answered <= window // 2 and sent < len(commands):
            batch = commands[sent:min(len(commands), answered + window)]
            sock.sendall(b"".join(text.encode() + b"\r\n" for text, _ in batch))
            sent += len(batch)
        text, is_multi = commands[answered]
        reply = multi() if is_multi else line()
        answered += 1
        if not is_multi and not ended:
            if reply.startswith(b"+OK"):
                read += 1
            else:
                ended = True
    elapsed = (time.perf_counter() - started) * 1000.0
    usage = resource.getrusage(resource.RUSAGE_SELF)
    peak = usage.ru_maxrss
    cpu = (usage.ru_utime + usage.ru_stime) * 1000.0
    print(f"{elapsed:.1f} {peak} {read} {cpu:.0f}")
    sock.close()  # no QUIT, like Kontoblick


if __name__ == "__main__":
    main()
