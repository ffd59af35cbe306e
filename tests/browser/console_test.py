#!/usr/bin/python3
"""The operator's console in a real browser (headless Chromium through chromedriver) against a real
gorlanth-services on loopback. Each test is a whole operator task.

    /usr/bin/python3 tests/browser/console_test.py PATH/TO/gorlanth-services [PATH/TO/gorlanth] [unittest options]

The game binary, when given, is in GAME for tests that post their requests through the game itself.

GORLANTH_CONSOLE_SCREENSHOTS=DIR keeps screenshots of the queue and of a request page there.
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as DriverService
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as ec
from selenium.webdriver.support.ui import Select, WebDriverWait

SERVICES = None
GAME = None
PASS_PHRASE = "Gorlanth-local-1"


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


def report(units, money, revenue_since, device="dev-1", ip="198.51.100.7", extra=""):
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
        "GameData - Germany*Germany*English*0.1.0*(0.1.0)",
        f"ID - Player{extra}*{device}",
        f"IP - {ip}**{ip}",
        "Date - 01/12/2026 10:00:00**24/12/2026 11:00:00**",
    ])


class Services:
    """gorlanth-services on free loopback ports with a fresh data folder and the report pass phrase."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="gorlanth-console-")
        phrase = os.path.join(self.folder, "phrase")
        with open(os.open(phrase, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write(PASS_PHRASE + "\n")
        self.out = open(os.path.join(self.folder, "out"), "w+")
        self.process = subprocess.Popen(
            [SERVICES, "--data", os.path.join(self.folder, "data"), "--port", "0", "--pass-phrase-file", phrase],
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
        with open(os.path.join(self.folder, "data", "operator-token")) as f:
            self.operator_token = f.readline().strip()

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
        status, body = self.call("POST", "/analytics/batch", json.dumps({"device": device, "events": events}), token)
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
    def setUp(self):
        self.services = Services()
        self.addCleanup(self.services.stop)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,1000",
                         "--disable-dev-shm-usage"):
            options.add_argument(argument)
        service = DriverService(executable_path="/usr/bin/chromedriver")
        self.browser = webdriver.Chrome(options=options, service=service)
        self.addCleanup(self.browser.quit)
        self.wait = WebDriverWait(self.browser, 10)

    def sign_in(self, token):
        self.browser.get(self.services.base + "/console")
        field = self.wait.until(ec.visibility_of_element_located((By.ID, "token")))
        field.send_keys(token)
        self.browser.find_element(By.ID, "signin-button").click()

    def text(self, element_id):
        return self.browser.find_element(By.ID, element_id).text

    def queue_ids(self):
        """The request numbers the queue shows, read in one go while it may be drawn again."""
        return self.browser.execute_script(
            "return Array.from(document.querySelectorAll('#queue-body tr'), r => r.dataset.id)")

    def queue_rows(self):
        self.wait.until(ec.visibility_of_element_located((By.ID, "queue")))
        self.wait.until(lambda b: "page " in b.find_element(By.ID, "page-label").text)
        return self.browser.find_elements(By.CSS_SELECTOR, "#queue-body tr")

    def open_request(self, number):
        self.browser.find_element(By.CSS_SELECTOR, f'#queue-body tr[data-id="{number}"]').click()
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "detail-title"), f"Request {number}"))

    def screenshot(self, name):
        folder = os.environ.get("GORLANTH_CONSOLE_SCREENSHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            # The whole page, not only what the window shows.
            height = self.browser.execute_script("return document.documentElement.scrollHeight")
            self.browser.set_window_size(1280, max(1000, height))
            self.browser.save_screenshot(os.path.join(folder, name))
            self.browser.set_window_size(1280, 1000)

    def test_an_operator_signs_in_reads_a_decoded_request_and_refuses_it_with_a_reason(self):
        s = self.services
        player = s.player()
        s.played(player, revenue=1.0, seconds=60)
        # Asks 2.5 and claims 3.0 of advert revenue, but the server saw 1.0 of it and a minute of play.
        s.post_request("player@example.com", encipher(report(5, 2.5, "3.000")), "PayPal", "DE44500105175407324931",
                       player)
        s.post_request("other@example.com", encipher(report(1, 0.5, "0.600", device="dev-2", ip="203.0.113.9")),
                       "QIWI", "79001234567")

        self.sign_in(s.operator_token)
        rows = self.queue_rows()
        self.assertEqual([r.get_attribute("data-id") for r in rows], ["2", "1"], "newest first")
        self.assertIn("player@example.com", rows[1].text)
        self.assertIn("2.5 EUR/EUR", rows[1].text)
        self.screenshot("queue.png")

        self.open_request(1)
        self.assertEqual(self.text("d-email"), "player@example.com")
        self.assertEqual(self.text("d-account"), "************4931", "masked but for the last four")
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
        self.screenshot("request.png")

        self.browser.find_element(By.ID, "refuse-reason").send_keys("The adverts you watched do not cover it.")
        self.browser.find_element(By.ID, "refuse").click()
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "action-message"), "request 1 is refused"))
        self.assertIn("refused — The adverts you watched do not cover it.", self.text("d-status"))
        history = self.text("history-body")
        self.assertIn("received refused The adverts you watched do not cover it.", history)
        self.assertIn("console session", history)
        self.assertTrue(self.browser.find_element(By.ID, "approve").get_attribute("disabled"))
        self.screenshot("refused.png")

        # The player sees it with their own token; another player sees nothing of it.
        status, body = s.call("GET", "/services/payouts", token=player)
        self.assertEqual(status, 200)
        payouts = json.loads(body)["payouts"]
        self.assertEqual([(p["id"], p["status"], p["reason"], p["amount"], p["currency"]) for p in payouts],
                         [(1, "refused", "The adverts you watched do not cover it.", 2.5, "EUR")])
        status, body = s.call("GET", "/services/payouts", token=s.player())
        self.assertEqual(json.loads(body)["payouts"], [])

        # The queue filtered by status, then signing out ends the session.
        self.browser.find_element(By.ID, "back").click()
        Select(self.browser.find_element(By.ID, "filter")).select_by_value("refused")
        self.wait.until(lambda b: self.queue_ids() == ["1"])
        self.browser.find_element(By.ID, "signout").click()
        self.wait.until(ec.visibility_of_element_located((By.ID, "signin")))
        self.browser.get(self.services.base + "/console")
        self.wait.until(ec.visibility_of_element_located((By.ID, "token")))
        self.assertFalse(self.browser.find_element(By.ID, "queue").is_displayed())
        self.assertNotIn(PASS_PHRASE, s.log() + self.browser.page_source)

    def test_a_wrong_token_is_refused_and_the_next_try_must_wait(self):
        self.sign_in("0" * 64)
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "signin-message"), "not the operator token"))
        self.assertFalse(self.browser.find_element(By.ID, "queue").is_displayed())
        # At once again, even with the right token: slowed down.
        self.browser.find_element(By.ID, "token").send_keys(self.services.operator_token)
        self.browser.find_element(By.ID, "signin-button").click()
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "signin-message"), "too many failed sign-ins"))
        time.sleep(1.1)
        self.browser.find_element(By.ID, "token").send_keys(self.services.operator_token)
        self.browser.find_element(By.ID, "signin-button").click()
        self.queue_rows()
        self.assertIn("console session", self.text("session-label"))

    def test_a_report_holding_markup_shows_as_text(self):
        markup = "<script>document.title='owned'</script><img src=x onerror=alert(1)>"
        self.services.post_request(markup + "@example.com", encipher(report(1, 0.5, "0.600", extra=markup)),
                                   "<b>PayPal</b>", "1234<i>5678</i>")
        self.sign_in(self.services.operator_token)
        rows = self.queue_rows()
        self.assertIn(markup + "@example.com", rows[0].text)
        self.open_request(1)
        self.assertIn("Player" + markup + "*dev-1", self.browser.find_elements(By.CSS_SELECTOR, "#report-body tr")[12].text)
        self.assertEqual(self.text("d-system"), "<b>PayPal</b>")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#detail script, #detail img, #detail b"), [])
        self.assertEqual(self.browser.title, "Gorlanth payouts")
        self.screenshot("markup.png")

    def test_a_post_without_the_csrf_token_is_refused(self):
        self.services.post_request("a@example.com", encipher(report(1, 0.5, "0.600")), "PayPal", "12345678")
        self.sign_in(self.services.operator_token)
        self.queue_rows()
        # The session cookie goes with it, as it would with a post a page elsewhere makes the browser send.
        statuses = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const post = (headers) => fetch('/console/api/requests/1/status', {method: 'POST',
                credentials: 'same-origin', headers: Object.assign({'Content-Type': 'application/json'}, headers),
                body: JSON.stringify({status: 'approved'})}).then(r => r.status);
            post({}).then(a => post({'X-CSRF-Token': 'f'.repeat(64)}).then(b => done([a, b])));
        """)
        self.assertEqual(statuses, [403, 403])
        status, body = self.services.call("GET", "/operator/forms", token=self.services.operator_token)
        self.assertEqual(json.loads(body)["forms"][0]["status"], "received")
        self.assertIn("without the session's CSRF token", self.services.log())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SERVICES = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-") and os.path.isfile(sys.argv[1]):
        GAME = sys.argv.pop(1)
    unittest.main()
