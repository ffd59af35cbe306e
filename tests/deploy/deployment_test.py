#!/usr/bin/python3
"""The deployment of server/README.md, run as written: its `sh` blocks in order, in one shell, with a
throwaway PostgreSQL cluster, nginx on free ports with a certificate of a private authority made here,
and the release-like game binary playing through the proxy. Only the names of the README's first block
(where things are) are this machine's own, and a few commands that need root or a system service
(`systemctl reload nginx`, the game's window) are shell functions of the same name.

    /usr/bin/python3 tests/deploy/deployment_test.py BUILD_DIR
"""

import glob
import json
import os
import pwd
import random
import re
import shutil
import socket
import ssl
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
README = os.path.join(ROOT, "server", "README.md")
BUILD = None


def readme_steps():
    """The `sh` blocks of the README's deployment section, in order."""
    with open(README) as f:
        text = f.read()
    start = text.index("## A deployment, step by step")
    end = text.index("\n## ", start + 1)
    return re.findall(r"^```sh\n(.*?)^```$", text[start:end], re.S | re.M)


def free_ports(count, span=1):
    """`count` loopback ports, each with the `span - 1` ports above it free too, below the range the
    system hands out for outgoing connections, which would otherwise take one before it is listened on."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        low = 32768
    rng = random.Random()
    ports = []
    while len(ports) < count:
        base = rng.randrange(10000, max(10001, low - span))
        if any(abs(base - p) < span for p in ports):
            continue
        taken = False
        for p in range(base, base + span):
            with socket.socket() as s:
                try:
                    s.bind(("127.0.0.1", p))
                except OSError:
                    taken = True
        if not taken:
            ports.append(base)
    return ports


def postgres_bin():
    for d in sorted(glob.glob("/usr/lib/postgresql/*/bin"), reverse=True):
        if os.path.exists(os.path.join(d, "initdb")) and os.path.exists(os.path.join(d, "pg_ctl")):
            return d
    return None


NGINX = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)

# The game's part: the start scene's gate and sign-in through the proxy, then Stars and watched adverts
# enough for a payout, the payment details, and the request sent from the cash-out panel.
PLAY = """wait 6
pref set DataUser_CurrencyStar int 30000000
pref set DataUser_AdsWatched_Reward_Btn_0 int 40
pref set Payment_Email string player@example.com
pref set Payment_Card_ID int 1
pref set Payment_Card_Text string PayPal
pref set Payment_Card_Data string DE44500105175407324931
call UIGem.Btn_OpenUIGem
wait 1.2
slide PromoCode.Slider 5
wait 1
press PromoCode.CoinsButton
wait 4
dump {dump}
"""


@unittest.skipUnless(postgres_bin() and NGINX and shutil.which("openssl") and shutil.which("curl"),
                     "PostgreSQL, nginx, openssl and curl are needed (scripts/bootstrap installs them)")
class DeploymentTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="gorlanth-deploy-")
        os.chmod(self.dir, 0o755)
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "state")
        self.pg = os.path.join(self.dir, "pg")
        os.mkdir(self.pg)
        self.root = os.geteuid() == 0
        self.as_user = []
        if self.root:
            # PostgreSQL will not run as root.
            nobody = pwd.getpwnam("nobody")
            os.chown(self.pg, nobody.pw_uid, nobody.pw_gid)
            self.as_user = ["runuser", "-u", "nobody", "--"]
        (self.pg_port, self.https_port, self.http_port) = free_ports(3)
        (self.port_a, self.port_b, self.port_c) = free_ports(3, span=4)
        self.start_cluster()
        self.make_certificates()
        self.make_nginx()

    # --- this machine's stand-ins for what an operator's machine has ------------------------------

    def run_checked(self, args, **kw):
        r = subprocess.run(args, capture_output=True, text=True, timeout=120, **kw)
        self.assertEqual(r.returncode, 0, f"{args}: {r.stdout}{r.stderr}")
        return r

    def start_cluster(self):
        bin_dir = postgres_bin()
        data = os.path.join(self.pg, "data")
        # Like Debian's own cluster: the admin through the socket, every other role with a password over TCP.
        self.run_checked(self.as_user + [os.path.join(bin_dir, "initdb"), "-D", data, "-U", "admin",
                                         "--auth-local=trust", "--auth-host=scram-sha-256", "-E", "UTF8",
                                         "--locale=C", "--no-sync"])
        options = (f"-k {self.pg} -p {self.pg_port} -c listen_addresses=127.0.0.1 -c fsync=off")
        self.run_checked(self.as_user + [os.path.join(bin_dir, "pg_ctl"), "-D", data, "-l",
                                         os.path.join(self.pg, "log"), "-w", "-o", options, "start"])
        self.addCleanup(subprocess.run, self.as_user + [os.path.join(bin_dir, "pg_ctl"), "-D", data, "-m",
                                                        "immediate", "-w", "stop"], capture_output=True)

    def make_certificates(self):
        tls = os.path.join(self.dir, "tls")
        os.mkdir(tls)
        self.ca = os.path.join(tls, "ca.pem")
        self.cert = os.path.join(tls, "services.pem")
        self.key = os.path.join(tls, "services.key")
        ca_key = os.path.join(tls, "ca.key")
        self.run_checked(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out",
                          self.ca, "-days", "2", "-subj", "/CN=Gorlanth test authority"])
        request = os.path.join(tls, "services.csr")
        self.run_checked(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key, "-out", request,
                          "-subj", "/CN=127.0.0.1"])
        extensions = os.path.join(tls, "ext.cnf")
        with open(extensions, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        self.run_checked(["openssl", "x509", "-req", "-in", request, "-CA", self.ca, "-CAkey", ca_key,
                          "-CAcreateserial", "-out", self.cert, "-days", "2", "-extfile", extensions])
        os.chmod(self.ca, 0o644)

    def make_nginx(self):
        self.nginx = os.path.join(self.dir, "nginx")
        self.sites = os.path.join(self.nginx, "sites")
        os.makedirs(self.sites)
        temp = os.path.join(self.nginx, "temp")
        os.mkdir(temp)
        # Its workers may run as another user than this one.
        os.chmod(temp, 0o777)
        with open(os.path.join(self.nginx, "nginx.conf"), "w") as f:
            f.write(f"""worker_processes 1;
pid {self.nginx}/nginx.pid;
error_log {self.nginx}/error.log;
events {{ worker_connections 256; }}
http {{
    access_log {self.nginx}/access.log;
    client_body_temp_path {temp}/body;
    proxy_temp_path {temp}/proxy;
    fastcgi_temp_path {temp}/fastcgi;
    uwsgi_temp_path {temp}/uwsgi;
    scgi_temp_path {temp}/scgi;
    include {self.sites}/*.conf;
}}
""")
        self.addCleanup(lambda: os.path.exists(os.path.join(self.nginx, "nginx.pid")) and subprocess.run(
            [NGINX, "-p", self.nginx, "-c", os.path.join(self.nginx, "nginx.conf"), "-s", "stop"],
            capture_output=True))

    def script(self):
        """The README's steps after this machine's names and stand-ins."""
        pg_bin = postgres_bin()
        https_host = f"127.0.0.1:{self.https_port}"
        names = {
            "PGHOST": "127.0.0.1", "PGPORT": str(self.pg_port),
            "ADMIN_PSQL": f"psql -h {self.pg} -p {self.pg_port} -U admin",
            "STATE": self.state,
            "PORT_A": str(self.port_a), "PORT_B": str(self.port_b), "PORT_C": str(self.port_c),
            "HTTPS_HOST": https_host, "HTTP_HOST": f"127.0.0.1:{self.http_port}",
            "HTTPS_PORT": str(self.https_port), "HTTP_PORT": str(self.http_port),
            "TLS_CERT": self.cert, "TLS_KEY": self.key, "CA_FILE": self.ca,
            "NGINX_SITES": self.sites, "GORLANTH_SHARE": os.path.join(ROOT, "assets"),
        }
        self.game_dump = os.path.join(self.dir, "played.json")
        play = os.path.join(self.dir, "play.txt")
        with open(play, "w") as f:
            f.write(PLAY.format(dump=self.game_dump))
        lines = ["set -euo pipefail", f"export PATH={BUILD}:{pg_bin}:$PATH"]
        lines += [f"{k}='{v}'" for k, v in names.items()]
        lines += [
            "export PGHOST PGPORT",
            # The game headless on the wall clock with a scenario, where an operator would open its window.
            f"gorlanth() {{ command gorlanth --headless --realtime --seed 1 --profile '{self.dir}/player' "
            f"--script '{play}' \"$@\"; }}",
            f"nginx() {{ command '{NGINX}' -p '{self.nginx}' -c '{self.nginx}/nginx.conf' \"$@\"; }}",
            "systemctl() {",
            "  [ \"$*\" = 'reload nginx' ] || { echo \"systemctl $*: not here\" >&2; return 1; }",
            f"  if [ -s '{self.nginx}/nginx.pid' ]; then nginx -s reload; else nginx; fi",
            "}",
        ]
        return "\n".join(lines) + "\n" + "\n".join(readme_steps())

    def instance_pids(self):
        pids = []
        for name in "abc":
            try:
                with open(os.path.join(self.state, name + ".pid")) as f:
                    pids.append(int(f.read()))
            except (OSError, ValueError):
                pass
        return pids

    def stop_instances(self):
        for pid in self.instance_pids():
            try:
                os.kill(pid, 15)
            except OSError:
                pass

    def fetch(self, url, token=None, body=None, context=None):
        request = urllib.request.Request(url, data=body)
        if token:
            request.add_header("Authorization", "Bearer " + token)
        if body is not None:
            request.add_header("Content-Type", "application/json")
        with urllib.request.urlopen(request, timeout=10, context=context) as r:
            return r.status, dict(r.headers), r.read().decode()

    # --- the walk-through --------------------------------------------------------------------------

    def test_the_readme_deployment_serves_the_game_and_a_restored_backup(self):
        self.addCleanup(self.stop_instances)
        steps = self.script()
        with open(os.path.join(self.dir, "steps.sh"), "w") as f:
            f.write(steps)
        # To a file, not a pipe: the instances started in the background keep what they inherit open.
        output = os.path.join(self.dir, "steps.out")
        with open(output, "w") as out:
            code = subprocess.run(["bash", os.path.join(self.dir, "steps.sh")], stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT, timeout=600,
                                  env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0")).returncode

        def said():
            with open(output, errors="replace") as f:
                return f.read()[-4000:]

        self.assertEqual(code, 0, said())

        # The decoder listed it through the proxy, the report decoded with the deployment's pass phrase.
        self.assertIn("player@example.com", said())
        self.assertNotIn("cannot be decoded", said())

        # The game played through the proxy and sent its request.
        with open(self.game_dump) as f:
            played = json.load(f)["components"]["PayoutHistory"]["Entries"]
        self.assertEqual([e["status"] for e in played], ["received"], said())

        with open(os.path.join(self.state, "a", "operator-token")) as f:
            token = f.read().split()[0]
        tls = ssl.create_default_context(cafile=self.ca)
        proxy = f"https://127.0.0.1:{self.https_port}"
        _, _, body = self.fetch(proxy + "/operator/forms", token, context=tls)
        forms = json.loads(body)["forms"]
        self.assertEqual(len(forms), 1)
        self.assertTrue(forms[0]["owned"], "the request came with the player's sign-in")
        self.assertIn("player@example.com", json.dumps(forms[0]["fields"]))

        # The restored copy, served by the third instance, holds the same request.
        _, _, restored = self.fetch(f"http://127.0.0.1:{self.port_c}/operator/forms", token)
        self.assertEqual([f["id"] for f in json.loads(restored)["forms"]], [forms[0]["id"]])

        # What holds the players' e-mails and account numbers is the owner's alone.
        for name in ("pgpass", "db-password", "report-pass-phrase", "game-settings.json"):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.state, name)).st_mode), 0o600, name)
        dumps = glob.glob(os.path.join(self.state, "gorlanth-*.dump"))
        self.assertEqual(len(dumps), 1)
        self.assertEqual(stat.S_IMODE(os.stat(dumps[0]).st_mode), 0o600)

        # The console's cookie: Secure through the proxy over TLS, not over plain loopback HTTP.
        sign_in = json.dumps({"token": token}).encode()
        _, headers, _ = self.fetch(proxy + "/console/api/signin", body=sign_in, context=tls)
        self.assertIn("; Secure", headers["Set-Cookie"])
        _, headers, _ = self.fetch(f"http://127.0.0.1:{self.port_a}/console/api/signin", body=sign_in)
        self.assertNotIn("Secure", headers["Set-Cookie"])

        # nginx's idle pooled connections end before the instances' header time-out would end them.
        time.sleep(12)
        for name in "ab":
            with open(os.path.join(self.state, name, "services.log")) as f:
                self.assertNotIn("too long to send its request headers", f.read(), name)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
