#!/usr/bin/python3
"""The operator's console in a real browser (headless Chromium through chromedriver) against a real
gorlanth-services on loopback. Each test is a whole operator task.

    /usr/bin/python3 tests/browser/console_test.py PATH/TO/gorlanth-services [PATH/TO/gorlanth] [unittest options]

The game binary, when given, is in GAME for tests that post their requests through the game itself.

GORLANTH_CONSOLE_SCREENSHOTS=DIR keeps screenshots of every console page there, at 1366 x 768 and at
390 x 844 (each as tall as its page).

The browser reaches the server through `Gate` (tests/support/failing_proxy.py), which passes every call
on unless told to answer a chosen one with an error or drop its connection, as a server or a network in
trouble would.
"""

import base64
import hashlib
import hmac
import http.cookiejar
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from failing_proxy import Gate  # noqa: E402

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.support import expected_conditions as ec
from selenium.webdriver.support.ui import Select, WebDriverWait

import chrome

SERVICES = None
GAME = None
PASS_PHRASE = "Gorlanth-local-1"
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core", "axe.min.js")
WIDE = (1366, 768)
PHONE = (390, 844)


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def encipher(report):
    """The report as the game enciphers it: ASCII, RC4 under the pass phrase, Base64."""
    data = report.encode("ascii", "replace")
    return base64.b64encode(rc4(PASS_PHRASE.encode("ascii"), data)).decode("ascii")


def report(units, money, revenue_since, device="dev-1", ip="198.51.100.7", extra="", language="English"):
    """A player report in the game's fifteen lines."""
    return "\n".join([
        f"ID - {units}$ - {money}(EUR/EUR)",
        "$Profit - [1*1]",
        f"$Revenue - {revenue_since}*{revenue_since}",
        f"$Rev. Ads - {revenue_since}*{revenue_since} - [12]",
        "Ads R*B - [12*12] - [3]",
        "Offerwall - [0*0*0]",
        "GameInfo - 900*40*3600",
        "Buff - 2*1*1",
        "Time - [3*1] - [3600*3600] - [1.00*1.00]",
        f"Vouchers - [1*{units * 2000000}*0.5] - [*0]",
        "Currency - 12000000*2000000",
        f"GameData - Germany*Germany*{language}*0.1.0*(0.1.0)",
        f"ID - Player{extra}*{device}",
        f"IP - {ip}**{ip}",
        "Date - 01/12/2026 10:00:00**24/12/2026 11:00:00**",
    ])


def totp(secret, counter):
    """The six digits an authenticator app shows for a time step (RFC 6238 with SHA-1)."""
    key = base64.b32decode(secret.upper() + "=" * (-len(secret) % 8))
    digest = hmac.new(key, struct.pack(">Q", counter), hashlib.sha1).digest()
    offset = digest[-1] & 0x0F
    return "%06d" % ((struct.unpack(">I", digest[offset:offset + 4])[0] & 0x7FFFFFFF) % 1000000)


class Operator:
    """A named operator the test made, with what it needs to sign in. A code is taken once, so each sign-in
    takes the next time step the server still accepts (it accepts one step either side of now), waiting
    for the clock when both are used."""

    def __init__(self, name, role, password):
        self.name, self.role, self.password = name, role, password
        self.secret = None
        self.used = -1

    def code(self):
        if not self.secret:
            return ""
        while True:
            now = int(time.time()) // 30
            # Not the step before: it would be two behind if the server's clock passed a step meanwhile.
            for step in (now, now + 1):
                if step > self.used:
                    self.used = step
                    return totp(self.secret, step)
            time.sleep(1)


class ApiSession:
    """An operator signed in to the console's JSON API outside the browser, as a second operator elsewhere."""

    def __init__(self, services):
        self.services = services
        self.cookies = http.cookiejar.CookieJar()
        self.opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(self.cookies))
        self.csrf = ""

    def call(self, method, path, body=None, raw=False):
        data = None
        if body is not None:
            data = (body if raw else json.dumps(body)).encode()
        request = urllib.request.Request(self.services.base + "/console/api/" + path, data=data, method=method)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        if self.csrf and method != "GET":
            request.add_header("X-CSRF-Token", self.csrf)
        try:
            with self.opener.open(request, timeout=10) as r:
                return r.status, json.loads(r.read().decode() or "{}")
        except urllib.error.HTTPError as e:
            text = e.read().decode()
            try:
                return e.code, json.loads(text)
            except ValueError:
                return e.code, {"error": text}

    def sign_in(self, operator):
        status, body = self.call("POST", "signin", {"name": operator.name, "password": operator.password,
                                                    "code": operator.code()})
        assert status == 200, (status, body)
        self.csrf = body["csrf"]
        if body.get("enrol"):
            status, started = self.call("POST", "me/totp/start", {})
            assert status == 200, (status, started)
            operator.secret = started["secret"]
            status, body = self.call("POST", "me/totp/confirm", {"code": operator.code()})
            assert status == 200, (status, body)
            self.csrf = body["csrf"]
        return self


class Services:
    """gorlanth-services on free loopback ports with a fresh data folder and the report pass phrase."""

    def __init__(self, extra=()):
        self.folder = tempfile.mkdtemp(prefix="gorlanth-console-")
        self.data = os.path.join(self.folder, "data")
        phrase = os.path.join(self.folder, "phrase")
        with open(os.open(phrase, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write(PASS_PHRASE + "\n")
        self.out = open(os.path.join(self.folder, "out"), "w+")
        self.process = subprocess.Popen(
            [SERVICES, "--data", self.data, "--port", "0", "--pass-phrase-file", phrase] + list(extra),
            stdout=self.out, stderr=subprocess.STDOUT)
        self.base = None
        for _ in range(400):
            self.out.seek(0)
            for line in self.out.read().splitlines():
                if line.startswith("services http://"):
                    self.base = line[len("services "):]
            if self.base or self.process.poll() is not None:
                break
            time.sleep(0.025)
        if not self.base:
            self.stop()
            raise RuntimeError("gorlanth-services did not start")
        with open(os.path.join(self.data, "operator-token")) as f:
            self.operator_token = f.readline().strip()
        self.admin_session = None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.out.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def log(self):
        self.out.seek(0)
        return self.out.read()

    def call(self, method, path, body=None, token=None, content_type="application/json"):
        data = body.encode() if isinstance(body, str) else body
        request = urllib.request.Request(self.base + path, data=data, method=method)
        if data is not None:
            request.add_header("Content-Type", content_type)
        if token:
            request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as r:
                return r.status, r.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def status_of(self, number):
        status, body = self.call("GET", "/operator/forms", token=self.operator_token)
        assert status == 200, body
        return next(f["status"] for f in json.loads(body)["forms"] if f["id"] == number)

    def operator(self, name, role, password=None):
        """A named operator: the first admin made on the command line as an installation would, the others
        by that admin through the console's API."""
        op = Operator(name, role, password or name + "-pass-phrase-1")
        if self.admin_session is None:
            assert role == "admin", "the first operator is an admin"
            secret = os.path.join(self.folder, name + ".password")
            with open(os.open(secret, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
                f.write(op.password + "\n")
            made = subprocess.run([SERVICES, "--data", self.data, "--add-operator", name, "--role", role,
                                   "--password-file", secret], capture_output=True, text=True, timeout=30)
            assert made.returncode == 0, made.stdout + made.stderr
            self.admin_session = ApiSession(self).sign_in(op)
        else:
            status, body = self.admin_session.call("POST", "operators", {"name": name, "role": role,
                                                                        "password": op.password})
            assert status in (200, 201), (status, body)
        return op

    def player(self):
        """A signed-in player of the services platform: its token."""
        status, body = self.call("POST", "/services/signin", "")
        assert status == 200, body
        return json.loads(body)["token"]

    def played(self, token, revenue, seconds, device="dev-1"):
        """What the game's analytics would send for a player who watched adverts and played a while."""
        events = [{"id": f"{device}-imp-{i}", "name": "ad_impression",
                   "params": {"value": revenue / 2, "currency": "USD"}} for i in range(2)]
        events += [{"id": f"{device}-t-{i}", "name": "DataUser_TimePlayed", "params": {"Value": 1}}
                   for i in range(seconds)]
        # In batches the size the game's are bounded to.
        for start in range(0, len(events), 1000):
            status, body = self.call("POST", "/analytics/batch",
                                     json.dumps({"device": device, "events": events[start:start + 1000]}), token)
            assert status == 200, body

    def post_request(self, email, enciphered, system, account, token=None):
        """A payout request posted as the game posts it: the four form fields, with the player's token when
        the form is on this server. The game itself, run headless, can take this function's place."""
        form = urllib.parse.urlencode([("emailAddress", email), ("entry.785109500", enciphered),
                                       ("entry.1417047358", system), ("entry.1143269957", account)])
        status, body = self.call("POST", "/forms/payout/formResponse", form, token,
                                 "application/x-www-form-urlencoded")
        assert status == 200, body


class ConsoleTest(unittest.TestCase):
    services_options = ()

    def setUp(self):
        self.services = Services(self.services_options)
        self.addCleanup(self.services.stop)
        self.gate = Gate(self.services.base)
        self.addCleanup(self.gate.stop)
        self.base = self.gate.base
        self.browser = self.start_browser()
        self.wait = WebDriverWait(self.browser, 10)

    def start_browser(self):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--disable-gpu", "--window-size=1366,768",
                         "--disable-dev-shm-usage", "--force-device-scale-factor=1"):
            options.add_argument(argument)
        # Chromium will not start as root without it, which turns its protection off: only then.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        browser = chrome.start(options)
        self.addCleanup(browser.quit)
        return browser

    # ---- Steps an operator takes

    def sign_in_with_token(self, token):
        self.browser.get(self.base + "/console")
        self.wait.until(ec.visibility_of_element_located((By.ID, "signin-name")))
        self.browser.find_element(By.CSS_SELECTOR, "#token-signin summary").click()
        self.browser.find_element(By.ID, "token").send_keys(token)
        self.browser.find_element(By.ID, "token-button").click()

    # The page of the journey test signs in the way a fresh installation does.
    sign_in = sign_in_with_token

    def fill_sign_in(self, operator):
        self.wait.until(ec.visibility_of_element_located((By.ID, "signin-name")))
        for field, value in (("signin-name", operator.name), ("signin-password", operator.password),
                             ("signin-code", operator.code())):
            element = self.browser.find_element(By.ID, field)
            element.clear()
            element.send_keys(value)
        self.browser.find_element(By.ID, "signin-button").click()

    def sign_in_as(self, operator, address="/console"):
        """Signs in through the page, setting up the second factor from the page's secret when asked."""
        if address is not None:
            self.browser.get(self.base + address)
        self.fill_sign_in(operator)
        self.wait.until(lambda b: b.find_element(By.ID, "enrol").is_displayed() or
                        b.find_element(By.ID, "who").is_displayed() and not
                        b.find_element(By.ID, "signin").is_displayed())
        if self.browser.find_element(By.ID, "enrol").is_displayed():
            self.wait.until(lambda b: self.text("enrol-secret"))
            operator.secret = self.text("enrol-secret")
            self.browser.find_element(By.ID, "enrol-code").send_keys(operator.code())
            self.browser.find_element(By.ID, "enrol-button").click()
            self.wait.until(ec.invisibility_of_element_located((By.ID, "enrol")))
        self.wait.until(ec.visibility_of_element_located((By.ID, "nav")))

    def text(self, element_id):
        return self.browser.find_element(By.ID, element_id).text

    def script(self, source, *args):
        return self.browser.execute_script(source, *args)

    def queue_ids(self):
        """The request numbers the queue shows, read in one go while it may be drawn again."""
        return self.script("return Array.from(document.querySelectorAll('#queue-body tr'), r => r.dataset.id)")

    def queue_rows(self):
        self.wait.until(ec.visibility_of_element_located((By.ID, "queue")))
        self.wait.until(lambda b: "Page " in b.find_element(By.ID, "page-label").text)
        return self.browser.find_elements(By.CSS_SELECTOR, "#queue-body tr")

    def open_request(self, number):
        self.browser.find_element(By.CSS_SELECTOR, f'#queue-body tr[data-id="{number}"]').click()
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "detail-title"), f"Request {number}"))
        self.wait_for_request()

    def wait_for_request(self):
        self.wait.until(lambda b: b.find_element(By.ID, "detail-body").is_displayed() or
                        b.find_element(By.ID, "detail-message").text not in ("", "Loading…"))

    def go(self, address):
        """Types an address of the console into the address bar, as an operator or a shared link would."""
        self.browser.get(self.base + "/console" + address)

    def wait_text(self, element_id, text):
        try:
            self.wait.until(ec.text_to_be_present_in_element((By.ID, element_id), text))
        except TimeoutException:
            self.fail(f"#{element_id} never said {text!r}; it says {self.text(element_id)!r}")

    def post(self, n, **kw):
        for i in range(n):
            self.services.post_request(kw.get("email", f"p{i}@example.com"),
                                       encipher(report(1, 0.5, "0.600", device=f"d{i}", ip=f"203.0.113.{i % 250}")),
                                       "PayPal", f"DE0000{i:06d}")

    def actions_disabled(self):
        return self.script("return ['approve', 'approve-anyway', 'refuse', 'paid', 'show-account']"
                           ".map(id => document.getElementById(id).disabled)")

    def audit(self, **filters):
        """The audit log as the console's page lists it: (who, action, what) of each entry, newest first."""
        self.go("#audit" + ("?" + urllib.parse.urlencode(filters) if filters else ""))
        self.wait.until(lambda b: "newest first" in b.find_element(By.ID, "audit-count").text or
                        b.find_element(By.ID, "audit-message").text)
        return self.script("return Array.from(document.querySelectorAll('#audit-body tr'),"
                           " r => Array.from(r.cells, c => c.textContent))")

    def screenshot(self, name):
        """This page, at the window's width and as tall as the page, into GORLANTH_CONSOLE_SCREENSHOTS."""
        folder = os.environ.get("GORLANTH_CONSOLE_SCREENSHOTS")
        if not folder:
            return
        os.makedirs(folder, exist_ok=True)
        width, height = self.script("return [window.innerWidth, document.documentElement.scrollHeight]")
        shot = self.browser.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": min(height, 8000), "scale": 1}})
        with open(os.path.join(folder, name), "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def check_page(self, name):
        """What every page must pass at the window's size: nothing wider than the screen, every control big
        enough for a finger, and no accessibility violation that axe-core finds."""
        wide = self.script("""
            const w = document.documentElement.clientWidth;
            const out = [];
            if (document.documentElement.scrollWidth > w) out.push('page ' + document.documentElement.scrollWidth);
            for (const e of document.querySelectorAll('body *')) {
              const r = e.getBoundingClientRect();
              if (r.width && r.right > w + 1 && getComputedStyle(e).position !== 'absolute')
                out.push(e.tagName + '#' + e.id + '.' + e.className + ' ' + Math.round(r.right));
            }
            return out.slice(0, 10);""")
        self.assertEqual(wide, [], f"{name}: wider than the {self.script('return window.innerWidth')} px window")
        small = self.script("""
            const out = [];
            for (const e of document.querySelectorAll(
                'button, select, input:not([type=checkbox]), textarea, a.button, a.row-link, header a, summary')) {
              const r = e.getBoundingClientRect();
              if (r.width && r.height < 43.5) out.push((e.id || e.textContent.trim()) + ' ' + r.height);
            }
            return out;""")
        self.assertEqual(small, [], f"{name}: controls under 44 px tall")
        self.assertTrue(os.path.isfile(AXE), "axe-core is missing: run scripts/bootstrap")
        with open(AXE) as f:
            self.script(f.read())
        violations = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, {resultTypes: ['violations']})
              .then(r => done(r.violations.map(v => v.id + ': ' + v.help + ' at ' +
                                               v.nodes.map(n => n.target.join(' ')).slice(0, 5).join(', '))))
              .catch(e => done(['axe failed: ' + e]));""")
        self.assertEqual(violations, [], f"{name}: axe-core")


class DecisionTest(ConsoleTest):
    """Decisions land on the request the operator looked at, as it was when they looked, or not at all."""

    services_options = ("--forms-per-minute", "0")

    def test_an_address_that_does_not_load_after_request_150_leaves_nothing_to_approve(self):
        s = self.services
        self.post(150)
        s.operator("ana", "admin")
        payer = s.operator("bo", "payer")
        self.sign_in_as(payer, "/console#request/150")
        self.wait_text("detail-title", "Request 150")
        self.wait_for_request()
        self.assertEqual(self.actions_disabled(), [False, False, False, True, False])

        # Another address typed into the page already open: a request that does not exist, one the server
        # answers 503 for, one whose connection drops. Nothing of 150 stays on screen or can be sent.
        for address, fault, where, said in (("#request/99999", None, "detail-title", "No request 99999"),
                                            ("#request/149", 503, "detail-message", "try again shortly"),
                                            ("#request/149", "drop", "detail-message", "the server cannot be reached")):
            with self.subTest(address=address, fault=fault):
                self.script("location.hash = '#request/150'")
                self.wait.until(lambda b: self.text("d-email") == "p149@example.com")
                if fault:
                    self.gate.fail(fault, "/console/api/requests/" + address.split("/")[1] + "$")
                self.script("location.hash = arguments[0]", address)
                self.wait_text(where, said)
                body = self.browser.find_element(By.TAG_NAME, "body").text
                self.assertNotIn("p149@example.com", body)
                self.assertNotIn("p148@example.com", body)
                self.assertFalse(self.browser.find_element(By.ID, "detail-body").is_displayed())
                self.assertEqual(self.actions_disabled(), [True] * 5)
                # Even a click the page does not offer sends nothing.
                self.script("for (const id of ['approve', 'approve-anyway', 'refuse', 'paid'])"
                            " document.getElementById(id).click()")
                time.sleep(0.3)
                self.gate.heal()
                self.assertEqual((s.status_of(150), s.status_of(149)), ("received", "received"))
        self.assertEqual(self.audit(action="status"), [])

    def test_a_stale_tab_refusing_gets_the_conflict_and_changes_nothing(self):
        s = self.services
        self.post(5)
        admin = s.operator("ana", "admin")
        payer = s.operator("bo", "payer")
        self.sign_in_as(payer, "/console#request/5")
        self.wait_text("detail-title", "Request 5")
        self.wait_for_request()
        self.assertIn("received", self.text("d-status"))

        # Another operator approves it meanwhile.
        status, body = s.admin_session.call("POST", "requests/5/status", {"status": "approved", "note": "",
                                                                          "expected": "received", "confirm": True})
        self.assertEqual(status, 200, body)
        reason = "Your adverts do not cover this amount."
        self.browser.find_element(By.ID, "refuse-reason").send_keys(reason)
        self.browser.find_element(By.ID, "refuse").click()
        self.wait_text("action-message", "changed since you opened it: now approved by ana at ")
        self.assertRegex(self.text("action-message"), r"now approved by ana at \d\d:\d\d\b")
        self.screenshot("request-conflict-1366.png")
        self.assertEqual(s.status_of(5), "approved", "the refusal was not made")
        # The page now shows what holds, and keeps what was typed.
        self.assertIn("approved", self.text("d-status"))
        self.assertEqual(self.browser.find_element(By.ID, "refuse-reason").get_attribute("value"), reason)
        self.assertEqual(self.script("return document.activeElement.id"), "action-message")
        entries = self.audit(action="status")
        self.assertEqual([(e[1], e[3]) for e in entries], [("ana", "status")])
        self.assertIn("approved", entries[0][4])
        del admin

    def test_a_typed_reason_survives_a_503_and_a_new_sign_in(self):
        s = self.services
        self.post(3)
        s.operator("ana", "admin")
        payer = s.operator("bo", "payer")
        self.sign_in_as(payer, "/console#request/2")
        self.wait_for_request()
        reason = "Die Werbung deckt den Betrag nicht."
        field = self.browser.find_element(By.ID, "refuse-reason")
        field.send_keys(reason)

        self.gate.fail(503, r"/console/api/requests/2/status$")
        self.browser.find_element(By.ID, "refuse").click()
        self.wait_text("action-message", "The refusal was not made: the server's database is unavailable")
        self.assertIn("try again", self.text("action-message").lower())
        self.screenshot("request-503-1366.png")
        self.assertEqual(field.get_attribute("value"), reason)
        self.gate.heal()
        self.assertEqual(s.status_of(2), "received")

        # The session ends (as after twelve idle hours); the next try asks for a sign-in, after which the
        # request opens again with the reason still typed.
        self.browser.delete_cookie("gorlanth_console")
        self.browser.find_element(By.ID, "refuse").click()
        self.wait_text("signin-message", "Your session has ended")
        self.sign_in_as(payer, address=None)
        self.wait_text("detail-title", "Request 2")
        self.wait_for_request()
        self.assertEqual(self.browser.find_element(By.ID, "refuse-reason").get_attribute("value"), reason)
        self.browser.find_element(By.ID, "refuse").click()
        self.wait_text("action-message", "request 2 is refused")
        self.assertEqual(s.status_of(2), "refused")
        self.assertEqual(self.browser.find_element(By.ID, "refuse-reason").get_attribute("value"), "")
        # Sent, so no longer kept: another request or a reload starts empty.
        self.assertIsNone(self.script("return sessionStorage.getItem('gorlanth.draft.2.refuse')"))
        entries = self.audit()
        self.assertIn(("bo", "status"), [(e[1], e[3]) for e in entries])
        self.assertEqual([e[1] for e in entries if e[3] == "signin" and e[1] == "bo"], ["bo", "bo"])

    def test_a_viewer_reads_but_the_server_refuses_its_approval(self):
        s = self.services
        self.post(1)
        s.operator("ana", "admin")
        viewer = s.operator("cy", "viewer")
        self.sign_in_as(viewer, "/console#request/1")
        self.wait_for_request()
        self.assertEqual(self.actions_disabled(), [True] * 5)
        self.assertIn("may read requests but not decide them", self.text("action-message"))
        # Past the page: the server itself says no.
        answer = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('/console/api/requests/1/status', {method: 'POST', credentials: 'same-origin',
                headers: {'Content-Type': 'application/json', 'X-CSRF-Token': state.csrf},
                body: JSON.stringify({status: 'approved', note: '', expected: 'received', confirm: true})})
              .then(r => r.json().then(j => done([r.status, j.error])));""")
        self.assertEqual(answer[0], 403, answer)
        self.assertIn("viewer", answer[1])
        self.assertEqual(s.status_of(1), "received")


class FindingTest(ConsoleTest):
    """Finding a request with the keyboard alone, and the queue's view kept in the address."""

    def test_a_keyboard_only_operator_signs_in_finds_a_request_by_email_and_approves_it(self):
        s = self.services
        self.post(30)
        s.post_request("Wanted.Player@Example.com", encipher(report(2, 1.0, "0.100", device="w")), "PayPal",
                       "DE4450010517540732499")
        s.operator("ana", "admin")
        payer = s.operator("bo", "payer")
        ApiSession(s).sign_in(payer)  # The second factor, set up earlier.
        self.browser.get(self.base + "/console")
        self.wait.until(ec.visibility_of_element_located((By.ID, "signin-name")))
        keys = ActionChains(self.browser)
        self.assertEqual(self.script("return document.activeElement.id"), "signin-name")
        keys.send_keys(payer.name, Keys.TAB, payer.password, Keys.TAB, payer.code(), Keys.ENTER).perform()
        self.wait.until(lambda b: self.queue_ids())
        self.assertEqual(self.script("return document.activeElement.id"), "main")

        def tab_until(test, limit=60):
            for _ in range(limit):
                ActionChains(self.browser).send_keys(Keys.TAB).perform()
                if self.script("const e = document.activeElement; return " + test):
                    # What has the focus is seen to have it.
                    self.assertNotEqual(self.script("return getComputedStyle(document.activeElement).outlineStyle"),
                                        "none")
                    return
            self.fail("Tab never reached " + test)

        tab_until("e.id === 'q'")
        ActionChains(self.browser).send_keys("wanted.player@example", Keys.ENTER).perform()
        self.wait.until(lambda b: self.queue_ids() == ["31"])
        self.assertIn("q=wanted.player%40example", self.browser.current_url)
        tab_until("e.classList.contains('row-link')")
        ActionChains(self.browser).send_keys(Keys.ENTER).perform()
        self.wait_text("detail-title", "Request 31")
        self.wait_for_request()
        self.assertEqual(self.script("return document.activeElement.id"), "detail-title")
        tab_until("e.id === 'approve'")
        ActionChains(self.browser).send_keys(Keys.ENTER).perform()
        # It has warning signs (no sign-in came with it, and the adverts do not cover it): asked once.
        self.wait.until(ec.visibility_of_element_located((By.ID, "approve-confirm")))
        self.assertIn("warning signs", self.text("approve-confirm-text"))
        self.assertEqual(self.script("return document.activeElement.id"), "approve-anyway")
        self.assertEqual(s.status_of(31), "received", "nothing sent before the confirmation")
        self.screenshot("request-confirm-1366.png")
        ActionChains(self.browser).send_keys(Keys.ENTER).perform()
        self.wait_text("action-message", "request 31 is approved")
        self.assertEqual(self.script("return document.activeElement.id"), "action-message")
        self.assertEqual(s.status_of(31), "approved")
        self.assertIn("by bo", self.text("d-status"))
        self.assertEqual([(e[1], e[3]) for e in self.audit(request="31")], [("bo", "status")])

    def test_the_queue_filters_sorts_and_keeps_its_view_in_the_address(self):
        s = self.services
        player = s.player()
        # 1: a player the server saw watch enough adverts and play long enough: no warning sign at all.
        s.played(player, revenue=1.0, seconds=18400, device="rich")
        s.post_request("covered@example.com", encipher(report(1, 0.5, "0.900", device="rich", ip="192.0.2.1")),
                       "PayPal", "DE11112222333344445555", player)
        # 2..4: not covered; 5: large.
        for i in range(3):
            s.post_request(f"short{i}@example.com", encipher(report(1, 0.5, "0.100", device=f"s{i}")), "QIWI",
                           f"7900000000{i}")
        s.post_request("big@example.com", encipher(report(20, 10.0, "0.100", device="big")), "PayPal", "99887766")
        s.operator("ana", "admin")
        payer = s.operator("bo", "payer")
        self.sign_in_as(payer)
        self.queue_rows()
        self.assertEqual(self.queue_ids(), ["5", "4", "3", "2", "1"], "newest first")

        for (action, want, hash_part) in (
                (lambda: Select(self.browser.find_element(By.ID, "sort")).select_by_value("email"), None, "sort=email"),
                (lambda: Select(self.browser.find_element(By.ID, "order")).select_by_value("asc"),
                 ["5", "1", "2", "3", "4"], "order=asc"),
                (lambda: self.browser.find_element(By.ID, "uncovered").click(), ["5", "2", "3", "4"], "covered=no"),
                (lambda: self.browser.find_element(By.ID, "min").send_keys("5", Keys.ENTER), ["5"], "min=5")):
            action()
            if want:
                self.wait.until(lambda b: self.queue_ids() == want)
            self.assertIn(hash_part, self.browser.current_url)
        # The export is of this filter.
        export = self.browser.find_element(By.ID, "export").get_attribute("href")
        self.assertIn("covered=no", export)
        self.assertIn("min=5", export)
        csv = self.browser.execute_async_script(
            "fetch(arguments[0]).then(r => r.text()).then(arguments[arguments.length - 1])", export)
        lines = csv.strip().splitlines()
        self.assertEqual(len(lines), 2, csv)
        self.assertIn("big@example.com", lines[1])
        shared = self.browser.current_url

        # The column heading sorts too; Back returns to the view before, a reload and a shared link show it.
        self.browser.find_element(By.ID, "clear-filters").click()
        self.wait.until(lambda b: self.queue_ids() == ["5", "4", "3", "2", "1"])
        self.browser.find_element(By.CSS_SELECTOR, 'th[data-sort="asked"] button').click()
        self.wait.until(lambda b: self.queue_ids()[:1] == ["5"] and "sort=asked" in b.current_url)
        self.assertEqual(self.browser.find_element(By.CSS_SELECTOR, 'th[data-sort="asked"]').get_attribute("aria-sort"),
                         "descending")
        self.browser.back()
        self.browser.back()
        self.wait.until(lambda b: self.queue_ids() == ["5"])
        self.browser.refresh()
        self.wait.until(lambda b: self.queue_ids() == ["5"])
        self.assertTrue(self.browser.find_element(By.ID, "uncovered").is_selected())
        first = (self.browser, self.wait)
        self.browser = self.start_browser()
        self.wait = WebDriverWait(self.browser, 10)
        self.sign_in_as(payer, shared[len(self.base):])
        self.wait.until(lambda b: self.queue_ids() == ["5"])
        self.assertEqual(self.browser.find_element(By.ID, "min").get_attribute("value"), "5")
        self.browser, self.wait = first

        # Search by the account's last digits, the request number, the device; then page size.
        for q, want in (("5555", ["1"]), ("3", ["3"]), ("s1", ["3"])):
            self.go("#queue?q=" + q)
            self.wait.until(lambda b: self.queue_ids() == want)
        for address, want in (("#queue?signs=yes&sort=id&order=asc", ["2", "3", "4", "5"]),
                              ("#queue?signs=no", ["1"]),
                              ("#queue?from=2000-01-01&to=2000-12-31", []),
                              ("#queue?max=0.5&status=received", ["4", "3", "2", "1"])):
            self.go(address)
            self.wait.until(lambda b: self.queue_ids() == want and "match" in self.text("queue-count"))
        self.go("#queue?size=50")
        self.wait.until(lambda b: len(self.queue_ids()) == 5)
        self.assertEqual(Select(self.browser.find_element(By.ID, "page-size")).first_selected_option.text, "50")

        # With the server away, a new filter shows an error and none of the rows of the old one.
        self.gate.fail("drop", r"/console/api/requests\?")
        Select(self.browser.find_element(By.ID, "filter")).select_by_value("refused")
        self.wait_text("queue-message", "The requests cannot be shown: the server cannot be reached")
        self.assertEqual(self.queue_ids(), [])
        self.screenshot("queue-server-away-1366.png")
        self.gate.heal()


class AdminTest(ConsoleTest):
    """What an admin does: operators and the configuration, and what the audit log then says."""

    def test_an_admin_refuses_a_configuration_without_the_price_table_then_saves_and_rolls_back(self):
        s = self.services
        admin = s.operator("ana", "admin")
        self.sign_in_as(admin, "/console#config")
        self.wait.until(lambda b: b.find_element(By.ID, "config-text").get_attribute("value"))
        original = self.browser.find_element(By.ID, "config-text").get_attribute("value")
        served = json.loads(s.call("GET", "/operator/config", token=s.operator_token)[1])
        config = json.loads(original)
        self.assertIn("game_payout_data", config)

        def submit(value):
            box = self.browser.find_element(By.ID, "config-text")
            self.script("arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('input'))",
                        box, json.dumps(value, indent=2))
            self.browser.find_element(By.ID, "config-check").click()

        without = {k: v for k, v in config.items() if k != "game_payout_data"}
        submit(without)
        self.wait_text("config-message", "The configuration is refused")
        self.assertIn("game_payout_data", self.text("config-message"))
        self.assertFalse(self.browser.find_element(By.ID, "config-save").is_enabled())
        self.screenshot("config-refused-1366.png")
        self.assertEqual(json.loads(s.call("GET", "/operator/config", token=s.operator_token)[1]), served)

        # A new version number and one price changed inside the price table (a text holding JSON, as the
        # game reads it): the difference shows that one line, not the whole table as one.
        table = json.loads(config["game_payout_data"])
        table["payout_country"][0]["ToUSD"] = 0.55
        changed = dict(config, game_version_Android=7, game_payout_data=json.dumps(table))
        submit(changed)
        self.wait_text("config-message", "It checks")
        diff = self.text("config-diff").splitlines()
        self.assertIn("+ 7", diff)
        self.assertIn("game_version_Android (changed):", diff)
        self.assertEqual([" ".join(line.split()).rstrip(",") for line in diff
                          if "ToUSD" in line and line[0] in "+-"],
                         ['- "ToUSD": ' + str(json.loads(config["game_payout_data"])["payout_country"][0]["ToUSD"]),
                          '+ "ToUSD": 0.55'])
        self.screenshot("config-diff-1366.png")
        self.browser.find_element(By.ID, "config-save").click()
        self.wait_text("config-message", "Saved as version")
        versions = self.script("return Array.from(document.querySelectorAll('#versions-body tr'), r => r.dataset.version)")
        self.assertGreaterEqual(len(versions), 2)
        self.assertIn("ana", self.text("versions-body"))

        self.browser.find_element(By.CSS_SELECTOR, f'#versions-body tr[data-version="{versions[1]}"] button').click()
        self.wait_text("config-message", "Rolled back")
        self.assertEqual(json.loads(self.browser.find_element(By.ID, "config-text").get_attribute("value")), config)
        status, body = s.call("GET", "/operator/config", token=s.operator_token)
        self.assertEqual(json.loads(body), served)
        actions = [(e[1], e[3]) for e in self.audit()]
        self.assertIn(("ana", "config"), actions)
        self.assertIn(("ana", "config-rollback"), actions)

    def test_an_admin_adds_disables_and_resets_operators(self):
        s = self.services
        admin = s.operator("ana", "admin")
        self.sign_in_as(admin, "/console#operators")
        self.wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, '#operators-body tr[data-name="ana"]'))
        self.browser.find_element(By.ID, "new-name").send_keys("cy")
        Select(self.browser.find_element(By.ID, "new-role")).select_by_value("viewer")
        self.browser.find_element(By.ID, "new-password").send_keys("cy-first-pass-1")
        self.browser.find_element(By.ID, "add-operator").click()
        self.wait_text("operators-message", "cy is added as viewer")
        viewer = Operator("cy", "viewer", "cy-first-pass-1")
        cy = ApiSession(s).sign_in(viewer)
        self.assertEqual(cy.call("GET", "session")[0], 200)

        row = '#operators-body tr[data-name="cy"]'
        self.browser.find_element(By.CSS_SELECTOR, row + " button[aria-label='Disable cy']").click()
        self.wait_text("operators-message", "cy is disabled")
        self.assertEqual(cy.call("GET", "session")[0], 401, "a disabled operator's session ends at once")
        self.browser.find_element(By.CSS_SELECTOR, row + " button[aria-label='Enable cy']").click()
        self.wait_text("operators-message", "cy may sign in again")
        Select(self.browser.find_element(By.CSS_SELECTOR, row + " select")).select_by_value("payer")
        self.browser.find_element(By.CSS_SELECTOR, row + " button[aria-label='Change the role of cy']").click()
        self.wait_text("operators-message", "cy is now payer")
        self.assertEqual(ApiSession(s).sign_in(viewer).call("GET", "session")[1]["operator"]["role"], "payer")
        self.browser.find_element(By.CSS_SELECTOR, row + " button[aria-label='Reset the password of cy']").click()
        self.browser.find_element(By.ID, "reset-password").send_keys("cy-second-pass-2")
        self.browser.find_element(By.ID, "reset-send").click()
        self.wait_text("operators-message", "cy's password is reset")
        viewer.password = "cy-second-pass-2"
        ApiSession(s).sign_in(viewer)
        actions = [(e[1], e[3]) for e in self.audit()]
        for action in ("operator-add", "operator-disable", "operator-enable", "operator-change", "operator-reset"):
            self.assertIn(("ana", action), actions)


    def test_an_operator_changes_their_password_and_sets_up_a_second_factor(self):
        s = self.services
        s.operator("ana", "admin")
        viewer = s.operator("cy", "viewer")
        self.sign_in_as(viewer)
        self.browser.find_element(By.ID, "session-label").click()
        self.wait.until(lambda b: b.find_element(By.ID, "account").is_displayed())
        self.browser.find_element(By.ID, "old-password").send_keys("not the password")
        self.browser.find_element(By.ID, "new-own-password").send_keys("cy-second-pass-2")
        self.browser.find_element(By.ID, "password-send").click()
        self.wait_text("account-message", "The password was not changed")
        self.browser.find_element(By.ID, "old-password").send_keys(viewer.password)
        self.browser.find_element(By.ID, "new-own-password").send_keys("cy-second-pass-2")
        self.browser.find_element(By.ID, "password-send").click()
        self.wait_text("account-message", "password is changed")
        viewer.password = "cy-second-pass-2"

        # A viewer needs none, but may take one.
        self.assertEqual(self.text("re-enrol"), "Set it up")
        self.browser.find_element(By.ID, "re-enrol").click()
        self.wait.until(lambda b: self.text("enrol-secret"))
        viewer.secret = self.text("enrol-secret")
        self.browser.find_element(By.ID, "enrol-code").send_keys(viewer.code())
        self.browser.find_element(By.ID, "enrol-button").click()
        self.wait_text("account-message", "The second factor is set up")
        # Now the new password and the code sign in, and the password alone does not.
        status, body = ApiSession(s).call("POST", "signin", {"name": "cy", "password": viewer.password})
        self.assertEqual(status, 401, body)
        self.assertTrue(body.get("need_code"), body)
        time.sleep(1.1)  # That counted as a failed sign-in.
        ApiSession(s).sign_in(viewer)
        actions = [(e[1], e[3]) for e in self.audit(who="cy")]
        self.assertIn(("cy", "password-changed"), actions)
        self.assertIn(("cy", "totp-enrolled"), actions)


class PagesTest(ConsoleTest):
    """Every page at a wide screen and at a phone's: nothing scrolls sideways, controls are big enough, axe
    finds nothing; each is kept as a screenshot when asked."""

    def test_every_page_at_1366_and_at_390_px(self):
        s = self.services
        player = s.player()
        s.played(player, revenue=1.0, seconds=60)
        s.post_request("player.with.a.rather.long.address@example.com",
                       encipher(report(1, 2.5, "3.000", language="Russian")), "PayPal", "DE44500105175407324931",
                       player)
        s.post_request("other@example.com", encipher(report(1, 0.5, "0.600", device="dev-2", ip="203.0.113.9")),
                       "QIWI", "79001234567")
        admin = s.operator("ana", "admin")
        s.operator("bo", "payer")
        s.admin_session.call("POST", "requests/2/status", {"status": "refused", "note": "Not covered.",
                                                           "expected": "received"})
        s.admin_session.call("PUT", "config", json.dumps(dict(json.loads(s.admin_session.call("GET", "config")[1]["text"]),
                                                              game_version_Android=3)), raw=True)

        visible = lambda element_id: (lambda b: b.find_element(By.ID, element_id).is_displayed())
        pages = [
            ("queue", "#queue", lambda b: self.queue_ids()),
            ("request", "#request/1", visible("detail-body")),
            ("request-missing", "#request/99999", lambda b: "No request" in b.find_element(By.ID, "detail-title").text),
            ("audit", "#audit", lambda b: b.find_elements(By.CSS_SELECTOR, "#audit-body tr")),
            ("operators", "#operators", lambda b: b.find_elements(By.CSS_SELECTOR, "#operators-body tr")),
            ("config", "#config", lambda b: b.find_elements(By.CSS_SELECTOR, "#versions-body tr")),
            ("account", "#account", visible("password-form")),
        ]

        def at_both_sizes(name):
            for size in (WIDE, PHONE):
                self.browser.set_window_size(*size)
                self.assertEqual(self.script("return window.innerWidth"), size[0])
                with self.subTest(page=name, width=size[0]):
                    self.check_page(f"{name} at {size[0]}")
                    self.screenshot(f"{name}-{size[0]}.png")
            self.browser.set_window_size(*WIDE)

        self.browser.get(self.base + "/console")
        self.wait.until(visible("signin-name"))
        at_both_sizes("signin")
        # The page a new payer sees first: the second factor's QR code.
        self.fill_sign_in(Operator("bo", "payer", "bo-pass-phrase-1"))
        self.wait.until(lambda b: self.text("enrol-secret"))
        self.wait.until(lambda b: b.execute_script("return document.getElementById('enrol-qr').naturalWidth > 0"))
        at_both_sizes("enrol")
        self.browser.delete_all_cookies()

        self.sign_in_as(admin)
        for size in (WIDE, PHONE):
            self.browser.set_window_size(*size)
            for name, address, ready in pages:
                with self.subTest(page=name, width=size[0]):
                    self.go(address)
                    self.wait.until(ready)
                    if name == "request":
                        self.assertIn("(the player reads Russian)", self.text("d-language"))
                        self.assertIn("Asked 2.5 EUR for 1 unit;", self.text("d-check"))
                    self.check_page(f"{name} at {size[0]}")
                    self.screenshot(f"{name}-{size[0]}.png")
        # On the phone the queue is cards.
        self.go("#queue")
        self.wait.until(lambda b: self.queue_ids())
        self.assertEqual(self.script("return getComputedStyle(document.querySelector('#queue-body tr')).display"),
                         "block")

        # With JavaScript off the page says so.
        self.browser.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        self.browser.get(self.base + "/console")
        self.assertIn("The console needs JavaScript", self.browser.find_element(By.TAG_NAME, "main").text)
        self.screenshot("noscript-390.png")
        self.browser.set_window_size(*WIDE)
        self.screenshot("noscript-1366.png")
        self.browser.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})


class SafetyTest(ConsoleTest):
    """What the console keeps out: wrong sign-ins, markup in a request, a post from a page elsewhere."""

    def test_an_operator_signs_in_reads_a_decoded_request_and_refuses_it_with_a_reason(self):
        s = self.services
        player = s.player()
        s.played(player, revenue=1.0, seconds=60)
        # Asks 2.5 and claims 3.0 of advert revenue, but the server saw 1.0 of it and a minute of play.
        s.post_request("player@example.com", encipher(report(5, 2.5, "3.000")), "PayPal", "DE44500105175407324931",
                       player)
        s.post_request("other@example.com", encipher(report(1, 0.5, "0.600", device="dev-2", ip="203.0.113.9")),
                       "QIWI", "79001234567")
        payer = s.operator("ana", "admin")
        self.sign_in_as(payer)
        rows = self.queue_rows()
        self.assertEqual([r.get_attribute("data-id") for r in rows], ["2", "1"], "newest first")
        self.assertIn("player@example.com", rows[1].text)
        self.assertIn("2.5 EUR", rows[1].text)
        self.assertNotIn("EUR/EUR", rows[1].text)

        self.open_request(1)
        self.assertEqual(self.text("d-email"), "player@example.com")
        self.assertEqual(self.text("d-account"), "************4931", "masked but for the last four")
        self.assertIn("for 5 units;", self.text("d-check"))
        self.browser.find_element(By.ID, "show-account").click()
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "d-account"), "DE44500105175407324931"))
        cells = [r.text for r in self.browser.find_elements(By.CSS_SELECTOR, "#report-body tr")]
        self.assertEqual(len(cells), 15)
        self.assertIn("5$ - 2.5(EUR/EUR)", cells[0])
        self.assertIn("Player*dev-1", cells[12])
        signs = self.text("signs")
        self.assertIn("The report claims 3.000 of advert revenue since the last payout; the server recorded 1.000",
                      signs)
        self.assertIn("can earn at most 6600", signs)

        self.browser.find_element(By.ID, "refuse-reason").send_keys("The adverts you watched do not cover it.")
        self.browser.find_element(By.ID, "refuse").click()
        self.wait_text("action-message", "request 1 is refused")
        self.assertIn("refused — The adverts you watched do not cover it.", self.text("d-status"))
        history = self.text("history-body")
        self.assertIn("received", history)
        self.assertIn("The adverts you watched do not cover it.", history)
        self.assertIn("ana", history)
        self.assertTrue(self.browser.find_element(By.ID, "approve").get_attribute("disabled"))

        # The player sees it with their own token; another player sees nothing of it.
        status, body = s.call("GET", "/services/payouts", token=player)
        self.assertEqual(status, 200)
        payouts = json.loads(body)["payouts"]
        self.assertEqual([(p["id"], p["status"], p["reason"], p["amount"], p["currency"]) for p in payouts],
                         [(1, "refused", "The adverts you watched do not cover it.", 2.5, "EUR")])
        status, body = s.call("GET", "/services/payouts", token=s.player())
        self.assertEqual(json.loads(body)["payouts"], [])

        # The audit log names who revealed the account and who refused.
        actions = [(e[1], e[3]) for e in self.audit(request="1")]
        self.assertIn(("ana", "reveal-account"), actions)
        self.assertIn(("ana", "status"), actions)

        # Signing out ends the session; a sign-out that does not reach the server does not say it did.
        self.gate.fail("drop", r"/console/api/signout$")
        self.browser.find_element(By.ID, "signout").click()
        self.wait_text("page-message", "Signing out failed, so the session may still be open")
        self.assertTrue(self.browser.find_element(By.ID, "who").is_displayed())
        self.gate.heal()
        self.browser.find_element(By.ID, "signout").click()
        self.wait.until(ec.visibility_of_element_located((By.ID, "signin")))
        self.assertFalse(self.browser.find_element(By.ID, "page-message").is_displayed())
        self.browser.get(self.base + "/console")
        self.wait.until(ec.visibility_of_element_located((By.ID, "signin-name")))
        self.assertFalse(self.browser.find_element(By.ID, "queue").is_displayed())
        self.assertNotIn(PASS_PHRASE, s.log() + self.browser.page_source)

    def test_a_wrong_password_is_refused_and_the_next_try_must_wait(self):
        s = self.services
        admin = s.operator("ana", "admin")
        self.browser.get(self.base + "/console")
        self.fill_sign_in(Operator("ana", "admin", "not-her-password"))
        self.wait_text("signin-message", "wrong name, password or code")
        self.assertFalse(self.browser.find_element(By.ID, "queue").is_displayed())
        # At once again, even with the right password: slowed down before anything is checked. (Typed in
        # one go: the wait is a second.)
        self.script("""
            document.getElementById('signin-name').value = arguments[0];
            document.getElementById('signin-password').value = arguments[1];
            document.getElementById('signin-code').value = arguments[2];
            document.getElementById('signin-button').click();""", admin.name, admin.password, "000000")
        self.wait_text("signin-message", "too many failed sign-ins")
        time.sleep(1.1)
        self.sign_in_as(admin, address=None)
        self.queue_rows()
        self.assertIn("ana (admin)", self.text("session-label"))
        self.assertEqual([(e[1], e[3]) for e in self.audit(action="signin-failed")][:1], [("ana", "signin-failed")])

    def test_a_report_holding_markup_shows_as_text(self):
        markup = "<script>document.title='owned'</script><img src=x onerror=alert(1)>"
        self.services.post_request(markup + "@example.com", encipher(report(1, 0.5, "0.600", extra=markup)),
                                   "<b>PayPal</b>", "1234<i>5678</i>")
        self.sign_in_as(self.services.operator("ana", "admin"))
        rows = self.queue_rows()
        self.assertIn(markup + "@example.com", rows[0].text)
        self.open_request(1)
        self.assertIn("Player" + markup + "*dev-1", self.browser.find_elements(By.CSS_SELECTOR, "#report-body tr")[12].text)
        self.assertEqual(self.text("d-system"), "<b>PayPal</b>")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#detail script, #detail img, #detail b"), [])
        self.assertEqual(self.browser.title, "Gorlanth payouts")
        self.go("?q=" + urllib.parse.quote("<b>x</b>") + "#queue?q=" + urllib.parse.quote("<img src=x onerror=alert(1)>"))
        self.queue_rows()
        self.assertEqual(self.browser.find_element(By.ID, "q").get_attribute("value"), "<img src=x onerror=alert(1)>")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#queue img"), [])

    def test_a_post_without_the_csrf_token_is_refused(self):
        self.services.post_request("a@example.com", encipher(report(1, 0.5, "0.600")), "PayPal", "12345678")
        self.sign_in_with_token(self.services.operator_token)
        self.queue_rows()
        # The session cookie goes with it, as it would with a post a page elsewhere makes the browser send.
        statuses = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const post = (headers) => fetch('/console/api/requests/1/status', {method: 'POST',
                credentials: 'same-origin', headers: Object.assign({'Content-Type': 'application/json'}, headers),
                body: JSON.stringify({status: 'approved', expected: 'received', confirm: true})}).then(r => r.status);
            post({}).then(a => post({'X-CSRF-Token': 'f'.repeat(64)}).then(b => done([a, b])));
        """)
        self.assertEqual(statuses, [403, 403])
        self.assertEqual(self.services.status_of(1), "received")
        self.assertIn("without the session's CSRF token", self.services.log())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SERVICES = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-") and os.path.isfile(sys.argv[1]):
        GAME = sys.argv.pop(1)
    unittest.main()
