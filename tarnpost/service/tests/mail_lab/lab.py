"""The mail lab: tarnpost-dienst's mail path with its real peers, offline.

Everything runs in a network namespace of its own (unshare), with
documentation addresses on its loopback interface and nothing routed
outside it:

  198.51.100.53  the stand-in DNS (dnsmasq): MX, A, SPF, DKIM and DMARC of
                 every domain below
  198.51.100.1   mx.tarnpost.example: the service's Postfix, configured by
                 tarnpost-mail-setup, with postsrsd, rspamd and
                 tarnpost-dienst beside it (on 127.0.0.1)
  203.0.113.25   mx.empfang.example: the main mailboxes' receiver, which
                 judges SPF, DKIM, ARC and DMARC (destination.py)
  192.0.2.10     the senders' outgoing server
  192.0.2.25     mx.sender.example: receives what goes back to the senders

Every peer is started with throw-away configuration under one temporary
folder and stopped again; a peer that does not come up ends the lab with
the reason.
"""

import base64
import contextlib
import datetime
import os
import pathlib
import re
import shutil
import signal
import smtplib
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from destination import Destination

HERE = pathlib.Path(__file__).resolve().parent
SETUP_SCRIPT = HERE.parent.parent / "mail" / "tarnpost-mail-setup"

DNS_IP = "198.51.100.53"
MX_IP = "198.51.100.1"
DEST_IP = "203.0.113.25"
SENDER_IP = "192.0.2.10"
SENDER_MX_IP = "192.0.2.25"

DOMAIN1 = "tarnpost.example"
DOMAIN2 = "tarnmail.example"
SRS_DOMAIN = "srs." + DOMAIN1
QUERY_SIGNATURE = "tpq-a7c3k9x2"
RESPONSE_SIGNATURE = "tpr-m4w8q2z6"

# The senders: one signs with DKIM, one relies on SPF alone, one publishes nothing.
SENDER_DOMAINS = {
    "dkim.example": {"spf": True, "dkim": True, "dmarc": "reject"},
    "spf.example": {"spf": True, "dkim": False, "dmarc": "reject"},
    "quarantine.example": {"spf": True, "dkim": False, "dmarc": "quarantine"},
    "plain.example": {"spf": False, "dkim": False, "dmarc": None},
}


class LabError(Exception):
    """A peer of the lab did not come up."""


def enter_namespace():
    """Re-runs this program in network, mount and PID namespaces of its own."""
    if os.environ.get("TARNPOST_MAIL_LAB_NAMESPACE") == "1":
        return
    if os.geteuid() != 0:
        raise LabError("Das Mail-Labor braucht root (Netz-Namensraum, Postfix).")
    for tool in ("unshare", "ip", "postfix", "postsrsd", "rspamd", "dnsmasq", "rspamadm"):
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            raise LabError("Das Mail-Labor braucht %s (Debian-Paket fehlt)." % tool)
    env = dict(os.environ, TARNPOST_MAIL_LAB_NAMESPACE="1")
    # A PID namespace too: when the lab ends, however it ends (even killed by
    # a time limit, which takes unshare and so its child along), the kernel
    # ends every daemon it started.
    command = ["unshare", "--net", "--mount", "--propagation", "private", "--pid", "--fork",
               "--mount-proc", "--kill-child", sys.executable] + sys.argv
    os.execvpe("unshare", command, env)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise LabError("%s: %s%s" % (" ".join(map(str, command)), result.stdout, result.stderr))
    return result.stdout


def wait_for_port(host, port, what, process=None, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None:
            raise LabError("%s ist beendet (Code %s)." % (what, process.returncode))
        with contextlib.suppress(OSError):
            with socket.create_connection((host, port), timeout=1):
                return
        time.sleep(0.1)
    raise LabError("%s antwortet nicht auf %s:%d." % (what, host, port))


def dkim_key(path):
    run(["openssl", "genrsa", "-out", str(path), "2048"])
    public = run(["openssl", "pkey", "-in", str(path), "-pubout", "-outform", "PEM"])
    body = "".join(line for line in public.splitlines() if not line.startswith("-----"))
    return "v=DKIM1; k=rsa; p=" + body


def txt_option(name, text):
    """A dnsmasq TXT record; long texts go in strings of at most 255 characters
    (dnsmasq separates the strings by commas; the lab's texts have none)."""
    if "," in text:
        raise LabError("TXT-Text mit Komma: " + text)
    parts = [text[i:i + 255] for i in range(0, len(text), 255)]
    return "--txt-record=%s,%s" % (name, ",".join(parts))


class Lab:
    """Starts the peers; use as a context manager."""

    def __init__(self, dienst, rspamd=True, srs=True, postgresql=False):
        self.dienst = dienst
        self.postgresql = postgresql
        self.with_rspamd = rspamd
        self.with_srs = srs
        self.processes = []
        self.stopped_postfix = None
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="tarnpost-mail-lab-"))
        self.root.chmod(0o711)
        self.sender_keys = {}
        self.service_port = None
        self.accounts = {}
        self.main = "ich@empfang.example"
        self.destination = Destination(DEST_IP, refuse=["voll@empfang.example"])
        self.sender_inbox = Destination(SENDER_MX_IP)

    # -- life cycle --------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        started = time.monotonic()
        self.network()
        if self.postgresql:
            self.start_postgresql()
        self.write_service_settings()
        self.start_service()
        if self.postgresql:
            # Postfix's role reads the view and nothing else.
            self.psql("GRANT SELECT ON forwarding TO postfix")
        self.setup_mail()
        self.start_dns(self.prepare_dns())
        self.destination.start()
        self.sender_inbox.start()
        if self.with_srs:
            self.start_postsrsd()
        if self.with_rspamd:
            self.start_rspamd()
        self.start_postfix()
        self.open_account()
        self.startup_seconds = time.monotonic() - started

    def stop(self):
        if getattr(self, "pg_data", None) is not None:
            subprocess.run(["runuser", "-u", "postgres", "--", self.pg_bin + "/pg_ctl", "-D",
                            str(self.pg_data), "-m", "fast", "stop"], capture_output=True,
                           timeout=60)
        if self.stopped_postfix is False:
            subprocess.run(["postfix", "-c", str(self.root / "postfix"), "stop"],
                           capture_output=True, timeout=30)
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for peer in (self.destination, self.sender_inbox):
            with contextlib.suppress(Exception):
                peer.stop()
        if os.environ.get("TARNPOST_MAIL_LAB_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)

    def spawn(self, command, log_name, **kwargs):
        log = open(self.root / log_name, "wb")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, **kwargs)
        self.processes.append(process)
        return process

    def log(self, name):
        path = self.root / name
        return path.read_text(errors="replace") if path.exists() else ""

    # -- network and DNS ---------------------------------------------------

    def network(self):
        run(["ip", "link", "set", "lo", "up"])
        for address in (DNS_IP, MX_IP, DEST_IP, SENDER_IP, SENDER_MX_IP):
            run(["ip", "addr", "add", address + "/32", "dev", "lo"])
        resolv = self.root / "resolv.conf"
        resolv.write_text("nameserver %s\noptions timeout:2 attempts:2\n" % DNS_IP)
        resolv.chmod(0o644)
        # Only in this mount namespace: everything here asks the lab's DNS.
        run(["mount", "--bind", str(resolv), "/etc/resolv.conf"])

    def prepare_dns(self):
        options = ["--local=/example/", "--local=/arpa/"]

        def host(name, ip):
            options.append("--host-record=%s,%s" % (name, ip))

        def mx(domain, target):
            options.append("--mx-host=%s,%s,10" % (domain, target))

        host("mx.tarnpost.example", MX_IP)
        host("mx.empfang.example", DEST_IP)
        host("out.sender.example", SENDER_IP)
        host("mx.sender.example", SENDER_MX_IP)
        mx("empfang.example", "mx.empfang.example")
        for domain, traits in SENDER_DOMAINS.items():
            mx(domain, "mx.sender.example")
            if traits["spf"]:
                options.append(txt_option(domain, "v=spf1 ip4:%s -all" % SENDER_IP))
            if traits["dkim"]:
                key = self.root / ("%s.key" % domain)
                options.append(txt_option("lab._domainkey." + domain, dkim_key(key)))
                self.sender_keys[domain] = key.read_bytes()
            if traits["dmarc"]:
                options.append(txt_option("_dmarc." + domain,
                                          "v=DMARC1; p=%s; adkim=r; aspf=r" % traits["dmarc"]))
        options.extend(self.service_records)
        return options

    def start_dns(self, options):
        command = ["dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--no-poll",
                   "--conf-file=/dev/null", "--pid-file=", "--user=root",
                   "--listen-address=" + DNS_IP, "--bind-interfaces", "--port=53",
                   "--log-facility=-"] + options
        process = self.spawn(command, "dnsmasq.log")
        deadline = time.monotonic() + 10
        import dns.resolver
        while True:
            if process.poll() is not None:
                raise LabError("dnsmasq ist beendet: " + self.log("dnsmasq.log"))
            try:
                dns.resolver.resolve("mx.tarnpost.example", "A", lifetime=1)
                return
            except Exception:
                if time.monotonic() > deadline:
                    raise LabError("dnsmasq antwortet nicht: " + self.log("dnsmasq.log"))
                time.sleep(0.1)

    # -- the service ---------------------------------------------------------

    def write_service_settings(self):
        data = self.root / "dienst"
        data.mkdir(mode=0o711)
        self.database = data / "tarnpost.sqlite"
        self.outbox = data / "postausgang"
        self.settings = self.root / "tarnpost-dienst.ini"
        if self.postgresql:
            database = ("database-driver = postgresql\npg-host = %s\npg-name = tarnpost\n"
                        "pg-user = postgres\n" % self.pg_socket)
        else:
            database = "database = %s\nlookup-group = postfix\n" % self.database
        self.settings.write_text(
            "listen = 127.0.0.1\nport = 0\nport-file = %s\noutbox = %s\n%s"
            "domain1 = %s\ndomain2 = %s\nsettle-seconds = 0\n"
            % (data / "port", self.outbox, database, DOMAIN1, DOMAIN2))
        self.settings.chmod(0o644)

    def start_service(self):
        port_file = self.root / "dienst" / "port"
        process = self.spawn([self.dienst, "--config", str(self.settings)], "dienst.log")
        deadline = time.monotonic() + 20
        while not port_file.exists() or not port_file.read_text().strip():
            if process.poll() is not None or time.monotonic() > deadline:
                raise LabError("tarnpost-dienst startet nicht: " + self.log("dienst.log"))
            time.sleep(0.05)
        self.service_port = int(port_file.read_text())

    def ask(self, command, *values):
        query = "&".join([QUERY_SIGNATURE, command] + [v for v in values if v])
        url = "http://127.0.0.1:%d/?%s" % (self.service_port, query)
        with urllib.request.urlopen(url, timeout=10) as reply:
            text = reply.read().decode()
        if not text.startswith(RESPONSE_SIGNATURE + ":"):
            raise LabError("Antwort ohne Signatur: " + text)
        return text[len(RESPONSE_SIGNATURE) + 1:]

    def open_account(self, main="ich@empfang.example"):
        """Opens an account as Tarnpost does (reqpw, the mailed password, auth)."""
        before = set(self.outbox.glob("*.eml")) if self.outbox.exists() else set()
        answer = self.ask("reqpw", main)
        if not answer.startswith("0"):
            raise LabError("reqpw: " + answer)
        password = None
        for mail in sorted(set(self.outbox.glob("*.eml")) - before):
            found = re.search(r"Passwort lautet: (\S+)", mail.read_text(errors="replace"))
            if found:
                password = found.group(1)
        if not password or not self.ask("auth", main, password).startswith("0"):
            raise LabError("Anmeldung am Dienst misslingt.")
        run([self.dienst, "--config", str(self.settings), "--account", main,
             "--set-free", "100000"])
        self.accounts[main] = password

    def add(self, local, domain=DOMAIN1, expiry="", main=None):
        main = main or self.main
        answer = self.ask("add", main, self.accounts[main], local, domain, main, expiry)
        if not answer.startswith("0"):
            raise LabError("add %s: %s" % (local, answer))
        return "%s@%s" % (local, domain)

    def delete(self, address):
        local, domain = address.split("@")
        answer = self.ask("del", self.main, self.accounts[self.main], local, domain, self.main)
        if not answer.startswith("0"):
            raise LabError("del %s: %s" % (address, answer))

    def let_expire(self, address):
        """As if the expiry day had passed and the housekeeping not run yet."""
        import sqlite3
        yesterday = (datetime.date.today() - datetime.timedelta(days=1)).isoformat()
        if self.postgresql:
            self.psql("UPDATE addresses SET expiry_date = '%s' WHERE address = '%s'"
                      % (yesterday, address))
            return
        with contextlib.closing(sqlite3.connect(self.database, timeout=10)) as db:
            db.execute("UPDATE addresses SET expiry_date = ? WHERE address = ?",
                       (yesterday, address))
            db.commit()

    # -- PostgreSQL instead of the SQLite file ----------------------------------

    def start_postgresql(self):
        """A throw-away cluster on a socket folder of the lab, trusting local users."""
        found = sorted(pathlib.Path("/usr/lib/postgresql").glob("*/bin/initdb"))
        if not found:
            raise LabError("PostgreSQL fehlt (Debian-Paket postgresql).")
        self.pg_bin = str(found[-1].parent)
        self.pg_socket = self.root / "pg-socket"
        data = self.root / "pg-data"
        for folder in (self.pg_socket, data):
            folder.mkdir(mode=0o700)
            shutil.chown(folder, "postgres", "postgres")
        self.pg_socket.chmod(0o755)
        as_postgres = ["runuser", "-u", "postgres", "--"]
        run(as_postgres + [self.pg_bin + "/initdb", "-D", str(data), "-U", "postgres",
                           "--auth=trust"])
        self.pg_data = data
        run(as_postgres + [self.pg_bin + "/pg_ctl", "-D", str(data), "-w", "-t", "60", "-l",
                           str(self.pg_socket / "postgresql.log"), "-o",
                           "-k %s -c listen_addresses=''" % self.pg_socket, "start"])
        self.psql("CREATE DATABASE tarnpost", database="postgres")
        self.psql("CREATE ROLE postfix LOGIN", database="postgres")

    def psql(self, statement, database="tarnpost"):
        run(["psql", "-h", str(self.pg_socket), "-U", "postgres", "-d", database, "-v",
             "ON_ERROR_STOP=1", "-q", "-c", statement])

    # -- the service's mail server ----------------------------------------------

    def setup_mail(self):
        """Runs tarnpost-mail-setup on throw-away folders; keeps its DNS records."""
        postfix = self.root / "postfix"
        for folder in ("postfix", "spool", "postfix-data", "rspamd/local.d", "rspamd-db",
                       "rspamd-run", "dkim"):
            (self.root / folder).mkdir(parents=True, exist_ok=True)
        for name in ("spool", "postfix-data"):
            os.chown(self.root / name, 0, 0)
        shutil.chown(self.root / "postfix-data", "postfix")
        (postfix / "main.cf").write_text(MAIN_CF.format(root=self.root, mx=MX_IP))
        (postfix / "master.cf").write_text(MASTER_CF)
        postsrsd_file = self.root / "postsrsd"
        postsrsd_file.write_text("")
        self.setup_arguments = [
            "--config", str(self.settings), "--hostname", "mx.tarnpost.example",
            "--postfix-dir", str(postfix), "--rspamd-dir", str(self.root / "rspamd"),
            "--dkim-dir", str(self.root / "dkim"), "--postsrsd-file", str(postsrsd_file),
            "--dienst", self.dienst, "--bounce-user", "nobody",
            "--systemd-dir", str(self.root / "systemd")]
        self.check_before = self.mail_check()
        output = run(["bash", str(SETUP_SCRIPT)] + self.setup_arguments)
        self.setup_output = output
        records = []
        for line in output.splitlines():
            found = re.match(r'^(\S+)\. (MX|TXT) (.*)$', line)
            if not found:
                continue
            name, kind, value = found.groups()
            if kind == "MX":
                records.append("--mx-host=%s,%s,10" % (name, value.split()[1].rstrip(".")))
            else:
                text = "".join(re.findall(r'"([^"]*)"', value))
                records.append(txt_option(name, text))
        if not records:
            raise LabError("tarnpost-mail-setup nennt keine DNS-Einträge: " + output)
        self.service_records = records
        if not self.with_srs:
            run(["postconf", "-c", str(postfix), "-X", "sender_canonical_maps"])
        if not self.with_rspamd:
            run(["postconf", "-c", str(postfix), "-X", "smtpd_milters", "non_smtpd_milters"])
        # The lab's rspamd: its own log and no learning.
        (self.root / "rspamd/local.d/logging.inc").write_text(
            'type = "file";\nfilename = "%s/rspamd.log";\nlevel = "info";\n' % self.root)
        # The public suffix list takes rspamd a minute to compile; the lab's
        # names all end in .example.
        (self.root / "rspamd/tld.dat").write_text("example\n")
        (self.root / "rspamd/local.d/options.inc").write_text(
            'dns { nameserver = ["%s"]; timeout = 2s; retransmits = 2; }\n'
            'url_tld = "%s/rspamd/tld.dat";\n' % (DNS_IP, self.root))
        for path in (self.root / "rspamd-db", self.root / "rspamd-run"):
            shutil.chown(path, "_rspamd", "_rspamd")

    def mail_check(self):
        """tarnpost-mail-setup --check: (exit code, output)."""
        result = subprocess.run(["bash", str(SETUP_SCRIPT), "--check"] + self.setup_arguments,
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout + result.stderr

    def start_postsrsd(self):
        secret = self.root / "postsrsd.secret"
        secret.write_bytes(base64.b64encode(os.urandom(24)) + b"\n")
        secret.chmod(0o600)
        process = self.spawn(["postsrsd", "-s", str(secret), "-d", SRS_DOMAIN, "-l", "127.0.0.1",
                              "-4", "-u", "nobody", "-X%s,%s" % (DOMAIN1, DOMAIN2)], "postsrsd.log")
        wait_for_port("127.0.0.1", 10001, "postsrsd", process, timeout=10)

    def start_rspamd(self):
        command = ["rspamd", "-f", "-u", "_rspamd", "-g", "_rspamd", "-c",
                   "/etc/rspamd/rspamd.conf", "--var=LOCAL_CONFDIR=%s/rspamd" % self.root,
                   "--var=DBDIR=%s/rspamd-db" % self.root,
                   "--var=RUNDIR=%s/rspamd-run" % self.root,
                   "--var=LOGDIR=%s" % self.root]
        process = self.spawn(command, "rspamd.out")
        try:
            wait_for_port("127.0.0.1", 11332, "rspamd", process, timeout=60)
        except LabError as error:
            raise LabError("%s\n%s%s" % (error, self.log("rspamd.out"),
                                         self.log("rspamd.log")[-3000:]))

    def start_postfix(self):
        postfix = str(self.root / "postfix")
        run(["postfix", "-c", postfix, "check"])
        self.stopped_postfix = False
        run(["postfix", "-c", postfix, "start"])
        wait_for_port(MX_IP, 25, "Postfix", timeout=20)

    # -- sending ------------------------------------------------------------------

    def message(self, sender, recipient, subject, size=2000, name="Alice Absender"):
        body = ("Dies ist eine Testnachricht des Mail-Labors.\r\n" * (size // 45 + 1))[:size]
        lines = [
            "From: %s <%s>" % (name, sender),
            "To: <%s>" % recipient,
            "Subject: %s" % subject,
            "Date: %s" % time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime()),
            "Message-ID: <%s.%d@%s>" % (subject.replace(" ", "-"), time.monotonic_ns(),
                                          sender.split("@")[1]),
            "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=utf-8",
            "",
            body,
        ]
        data = "\r\n".join(lines).encode()
        domain = sender.split("@")[1]
        if domain in self.sender_keys:
            import dkim
            signature = dkim.sign(data, b"lab", domain.encode(), self.sender_keys[domain],
                                  include_headers=[b"from", b"to", b"subject", b"date",
                                                   b"message-id"])
            data = signature + data
        return data

    def send(self, sender, recipient, data, timeout=60):
        """Sends like the senders' server; returns (code, text) of the refusal or (250, "")."""
        try:
            with smtplib.SMTP(MX_IP, 25, local_hostname="out.sender.example",
                              source_address=(SENDER_IP, 0), timeout=timeout) as client:
                client.sendmail(sender, [recipient], data)
            return 250, ""
        except smtplib.SMTPRecipientsRefused as refused:
            code, text = refused.recipients[recipient]
            return code, text.decode(errors="replace")
        except smtplib.SMTPResponseException as error:
            return error.smtp_code, error.smtp_error.decode(errors="replace")

    def wait_for(self, predicate, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [v for v in self.destination.received() if predicate(v)]
            if found:
                return found[0]
            time.sleep(0.05)
        return None

    def queue_empty(self):
        output = subprocess.run(["postqueue", "-c", str(self.root / "postfix"), "-p"],
                                capture_output=True, text=True).stdout
        return "Mail queue is empty" in output


MAIN_CF = """\
compatibility_level = 3.6
myhostname = mx.tarnpost.example
mydomain = tarnpost.example
myorigin = $myhostname
mydestination =
inet_interfaces = {mx}, 127.0.0.1
inet_protocols = ipv4
smtp_bind_address = {mx}
mynetworks = 127.0.0.0/8
queue_directory = {root}/spool
data_directory = {root}/postfix-data
maillog_file = {root}/postfix.log
maillog_file_prefixes = {root}
alias_maps =
alias_database =
local_recipient_maps =
local_transport = error:5.1.1 keine lokale Zustellung
smtputf8_enable = no
biff = no
delay_warning_time = 0
smtp_tls_security_level = none
smtpd_tls_security_level = none
default_process_limit = 150
smtpd_client_connection_count_limit = 0
smtpd_client_message_rate_limit = 0
smtpd_client_recipient_rate_limit = 0
default_destination_concurrency_limit = 40
"""

MASTER_CF = """\
smtp      inet  n       -       n       -       -       smtpd
pickup    unix  n       -       n       60      1       pickup
cleanup   unix  n       -       n       -       0       cleanup
qmgr      unix  n       -       n       300     1       qmgr
rewrite   unix  -       -       n       -       -       trivial-rewrite
bounce    unix  -       -       n       -       0       bounce
defer     unix  -       -       n       -       0       bounce
trace     unix  -       -       n       -       0       bounce
verify    unix  -       -       n       -       1       verify
flush     unix  n       -       n       1000?   0       flush
proxymap  unix  -       -       n       -       -       proxymap
proxywrite unix -       -       n       -       1       proxymap
smtp      unix  -       -       n       -       -       smtp
relay     unix  -       -       n       -       -       smtp
showq     unix  n       -       n       -       -       showq
error     unix  -       -       n       -       -       error
retry     unix  -       -       n       -       -       error
discard   unix  -       -       n       -       -       discard
anvil     unix  -       -       n       -       1       anvil
scache    unix  -       -       n       -       1       scache
postlog   unix-dgram n  -       n       -       1       postlogd
"""

