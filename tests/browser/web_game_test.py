#!/usr/bin/python3
"""The game's browser build in headless Chromium as a phone (390 x 844, touch) against a real
gorlanth-services serving it under /play/. Each test is something a player does.

    /usr/bin/python3 tests/browser/web_game_test.py PATH/TO/gorlanth-services SITE_DIR [unittest options]

SITE_DIR is the folder `make web` lays out (build/web/site). The page's read-only hook window.gorlanth.state()
gives the game's state as the headless dump has it (scene, prefs, components, screen rectangles).
GORLANTH_WEB_SCREENSHOTS=DIR keeps a screenshot of each test's last screen there.
"""

import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import json
import urllib.request

from selenium import webdriver
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.keys import Keys

import chrome

SERVICES = None
SITE = None


class Services:
    """gorlanth-services with the browser build, on a free loopback port (or the one given) and a data
    folder that outlives a restart."""

    def __init__(self, folder, port=0):
        self.folder = folder
        self.out = open(os.path.join(folder, "out-%d" % time.monotonic_ns()), "w+")
        self.process = subprocess.Popen(
            [SERVICES, "--data", os.path.join(folder, "data"), "--port", str(port), "--web", SITE],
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
            said = self.log()
            self.stop()
            raise RuntimeError("gorlanth-services did not start:\n" + said)
        self.port = int(self.base.rsplit(":", 1)[1])

    def log(self):
        if self.out.closed:
            return ""
        self.out.seek(0)
        return self.out.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.out.close()


def free_block():
    """A loopback port whose next three are free too: the server's geolocation stand-ins take those, and a
    restart on the same port (the page's origin) needs them again. Taken below the range the system hands
    out for outgoing connections, which on a busy machine would otherwise take one of them meanwhile."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        low = 32768
    rng = random.Random()
    for _ in range(200):
        port = rng.randrange(10000, max(10001, low - 4))
        try:
            held = []
            for p in range(port, port + 4):
                sock = socket.socket()
                held.append(sock)
                sock.bind(("127.0.0.1", p))
            return port
        except OSError:
            continue
        finally:
            for sock in held:
                sock.close()
    return 0


def phone(language="en-US"):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--disable-dev-shm-usage", "--use-angle=swiftshader",
                     "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
                     "--lang=" + language):
        options.add_argument(argument)
    # Chromium will not start as root without it, which turns its protection off: only then.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"intl.accept_languages": language})
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3.0, "touch": True}})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return chrome.start(options)


class WebGameTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="gorlanth-web-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.services = Services(self.folder, free_block())
        self.addCleanup(lambda: self.services.stop())
        self.browser = None

    def restart(self, port):
        """The server again on the page's port (the page's origin). The port may stay taken for up to a
        minute by the connections the old server closed (TIME_WAIT), and the geolocation ports, the next
        three, by a program that comes and goes, so it is tried for a while."""
        for attempt in range(140):
            try:
                return Services(self.folder, port)
            except RuntimeError:
                if attempt == 139:
                    raise
                time.sleep(0.5)

    def open(self, language="en-US"):
        self.browser = phone(language)
        self.addCleanup(self.browser.quit)
        self.addCleanup(self.keep_screenshot)
        self.browser.get(self.services.base + "/play/")

    def keep_screenshot(self):
        folder = os.environ.get("GORLANTH_WEB_SCREENSHOTS")
        if folder and self.browser:
            os.makedirs(folder, exist_ok=True)
            self.browser.save_screenshot(os.path.join(folder, self.id().rsplit(".", 1)[1] + ".png"))

    def state(self):
        return self.browser.execute_script("return window.gorlanth ? window.gorlanth.state() : null")

    def until(self, what, check, seconds=20):
        end = time.monotonic() + seconds
        last = None
        while time.monotonic() < end:
            last = self.state()
            if last is not None and check(last):
                return last
            time.sleep(0.1)
        self.fail("%s did not happen within %d s; scene %s" % (what, seconds, last and last.get("scene")))

    def on_main(self):
        state = self.until("the game scene", lambda s: s["scene"] == "Main" and
                           not s["components"]["InternetAccess"]["PoppupLoading"]["active"])
        # The first start's hints cover the screen until they are skipped.
        skip = self.rect(state, "FirstRunHint/Card/Skip")
        if skip:
            self.tap(skip["x"] + skip["w"] / 2, skip["y"] + skip["h"] / 2)
            state = self.until("the hints gone", lambda s: not self.rect(s, "FirstRunHint/Card/Skip"))
        return state

    @staticmethod
    def rect(state, name):
        for entry in state["screen"]:
            if entry["object"] == name:
                return entry["rect"]
        return None

    @staticmethod
    def stars(state):
        return state["prefs"].get("DataUser_CurrencyStar", {}).get("value", 0)

    def tap(self, x, y):
        """A finger's tap at a point of the 540 x 960 canvas (y up), wherever the page has put it."""
        left, top, width, height = self.browser.execute_script(
            "var r = document.getElementById('canvas').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        px = left + x * width / 540.0
        py = top + (960 - y) * height / 960.0
        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        actions = ActionBuilder(self.browser, mouse=finger)
        actions.pointer_action.move_to_location(int(round(px)), int(round(py))).pointer_down().pause(
            0.05).pointer_up()
        actions.perform()

    def tap_monster(self, state):
        body = self.rect(state, "Canvas/Enemy/Body")
        self.assertIsNotNone(body, "the monster is on the screen")
        self.tap(body["x"] + body["w"] / 2, body["y"] + body["h"] / 2)

    def test_the_page_draws_and_taps_on_the_monster_hurt_it_and_pay_stars(self):
        self.open()
        self.until("the first frame", lambda s: self.browser.execute_script(
            "return document.documentElement.getAttribute('data-first-frame') === '1'"))
        # The canvas keeps its shape, fills the narrow side and sits in the middle.
        left, top, width, height = self.browser.execute_script(
            "var r = document.getElementById('canvas').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        self.assertAlmostEqual(width / height, 540 / 960, delta=0.01)
        self.assertGreaterEqual(width, 388)
        self.assertAlmostEqual(top, (844 - height) / 2, delta=1.5)
        # Sharp on a dense screen: as many canvas pixels as the screen has.
        pixels = self.browser.execute_script("return document.getElementById('canvas').width")
        self.assertGreaterEqual(pixels, int(width * 3) - 3)
        # Taps do not scroll or zoom the page.
        self.assertEqual(self.browser.execute_script("return getComputedStyle(document.body).touchAction"), "none")

        state = self.on_main()
        # The auto-clicker hits too: the taps are told apart by what one tap alone pays and takes.
        clicker = self.rect(state, "Canvas/Clicker")
        self.tap(clicker["x"] + clicker["w"] / 2, clicker["y"] + clicker["h"] / 2)
        time.sleep(1.2)
        before = self.state()
        health = before["components"]["Enemy"]["EnemyData"]["Health"]
        for _ in range(5):
            self.tap_monster(before)
        after = self.until("the taps counted", lambda s: self.stars(s) >= self.stars(before) + 5)
        hurt = after["components"]["Enemy"]["EnemyData"]
        self.assertTrue(hurt["Health"] < health or hurt["Health"] == hurt["HealthMax"],
                        "the monster lost health (or died and came back): %s" % hurt)

    def test_a_reload_keeps_the_stars_shown_a_second_before(self):
        self.open()
        state = self.on_main()
        for _ in range(4):
            self.tap_monster(state)
        shown = self.until("stars earned", lambda s: self.stars(s) >= 4)
        time.sleep(1.2)
        kept = self.stars(shown)
        self.browser.refresh()
        again = self.until("the game scene again", lambda s: s["scene"] == "Main")
        self.assertGreaterEqual(self.stars(again), kept)

    def test_a_russian_browser_gets_the_russian_game(self):
        self.open("ru-RU")
        state = self.on_main()
        self.assertEqual(state["prefs"]["Language"]["value"], "Russian")
        self.assertEqual(state["components"]["LocalizationSystem"]["NowLanguage"], "Russian")
        texts = [t.get("text", "") for t in state["components"]["LocalizationSystem"]["TMenu"]]
        self.assertIn("Вывести", texts)

    # What a player who has played a while holds, written into the page's stored profile (IndexedDB, as the
    # browser keeps the profile folder) while the game is not running.
    PROFILE = """
var done = arguments[arguments.length - 1];
var open = indexedDB.open('/profile');
open.onerror = function () { done('no database'); };
open.onsuccess = function () {
  var db = open.result;
  var store = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
  var get = store.get('/profile/prefs.json');
  get.onsuccess = function () {
    var entry = get.result;
    if (!entry) { done('no profile'); return; }
    var profile = JSON.parse(new TextDecoder().decode(entry.contents));
    profile.prefs['DataUser_CurrencyStar'] = {type: 'int', value: 30000000};
    profile.prefs['DataUser_AdsWatched_Reward_Btn_0'] = {type: 'int', value: 40};
    profile.prefs['Payment_Email'] = {type: 'string', value: 'player@example.com'};
    profile.prefs['Payment_Card_ID'] = {type: 'int', value: 1};
    profile.prefs['Payment_Card_Text'] = {type: 'string', value: 'PayPal'};
    profile.prefs['Payment_Card_Data'] = {type: 'string', value: 'DE44500105175407324931'};
    entry.contents = new TextEncoder().encode(JSON.stringify(profile));
    entry.timestamp = new Date();
    var put = store.put(entry, '/profile/prefs.json');
    put.onsuccess = function () { done('ok'); };
    put.onerror = function () { done('not written'); };
  };
};
"""

    def test_a_payout_request_filed_from_the_page_reaches_the_operators_queue(self):
        self.open()
        self.on_main()
        time.sleep(1)
        # Away from the game, on the same origin, the stored profile is given a player's savings.
        self.browser.get(self.services.base + "/probe")
        self.assertEqual(self.browser.execute_async_script(self.PROFILE), "ok")
        self.browser.get(self.services.base + "/play/")
        state = self.until("the savings loaded", lambda s: s["scene"] == "Main" and self.stars(s) >= 30000000)
        state = self.on_main()
        cash = self.rect(state, "Canvas/GemsButton")
        self.tap(cash["x"] + cash["w"] / 2, cash["y"] + cash["h"] / 2)
        state = self.until("the cash-out panel", lambda s: self.rect(s, "Cashout/PanelGemBlur/PanelGem/CoinsButton"))
        with open(os.path.join(self.folder, "data", "operator-token")) as f:
            token = f.readline().strip()
        end = time.monotonic() + 30
        forms = []
        next_tap = 0
        while time.monotonic() < end and not forms:
            # The button takes taps once the panel has counted the balance (within a second or two).
            if time.monotonic() >= next_tap:
                # Only where the button has come to rest: the panel grows into place.
                first = self.rect(self.state(), "Cashout/PanelGemBlur/PanelGem/CoinsButton")
                time.sleep(0.3)
                withdraw = self.rect(self.state(), "Cashout/PanelGemBlur/PanelGem/CoinsButton")
                if withdraw and withdraw == first:
                    x, y = withdraw["x"] + withdraw["w"] / 2, withdraw["y"] + withdraw["h"] / 2
                    if 0 < x < 540 and 0 < y < 960:
                        self.tap(x, y)
                        next_tap = time.monotonic() + 3
            request = urllib.request.Request(self.services.base + "/operator/forms",
                                             headers={"Authorization": "Bearer " + token})
            with urllib.request.urlopen(request, timeout=10) as r:
                forms = json.loads(r.read().decode())
                forms = forms.get("forms", forms) if isinstance(forms, dict) else forms
            time.sleep(0.25)
        self.assertEqual(len(forms), 1, [e["message"][-200:] for e in self.browser.get_log("browser")][-12:])
        self.assertIn("player@example.com", json.dumps(forms[0]))

    def test_a_text_field_brings_up_the_keyboard_and_takes_what_is_typed(self):
        self.open()
        state = self.on_main()
        cash = self.rect(state, "Canvas/GemsButton")
        self.tap(cash["x"] + cash["w"] / 2, cash["y"] + cash["h"] / 2)
        self.until("the cash-out panel", lambda s: self.rect(s, "Cashout/PanelGemBlur/PanelGem/PromoButton"))
        time.sleep(1)
        promo = self.rect(self.state(), "Cashout/PanelGemBlur/PanelGem/PromoButton")
        self.tap(promo["x"] + promo["w"] / 2, promo["y"] + promo["h"] / 2)

        def field(s):
            return [e["rect"] for e in s["screen"] if e["object"].endswith("CodeInput") and "input" in e["controls"]]
        self.until("the promo-code field", field)
        time.sleep(1)
        r = field(self.state())[0]
        self.tap(r["x"] + r["w"] / 2, r["y"] + r["h"] / 2)
        end = time.monotonic() + 10
        while time.monotonic() < end and self.browser.execute_script(
                "return document.activeElement && document.activeElement.id") != "keyboard":
            time.sleep(0.1)
        keyboard = self.browser.switch_to.active_element
        self.assertEqual(keyboard.get_attribute("id"), "keyboard", "the page's field has the keyboard")
        keyboard.send_keys("GIFT7")
        typed = self.until("the text in the game's field",
                           lambda s: "GIFT7" in json.dumps(s["components"]["PromoCode"]))
        keyboard.send_keys(Keys.BACK_SPACE)
        self.until("a character taken back", lambda s: "GIFT7" not in json.dumps(s["components"]["PromoCode"]) and
                   "GIFT" in json.dumps(s["components"]["PromoCode"]))
        self.assertTrue(typed)

    def test_without_the_server_the_no_internet_popup_shows_and_a_restart_lets_the_game_go_on(self):
        self.open()
        self.on_main()
        port = self.services.port
        self.services.stop()
        state = self.until("the no-internet popup",
                           lambda s: s["components"]["InternetAccess"]["PopupNoInternet"]["active"], 30)
        self.services = self.restart(port)
        retry = [e["rect"] for e in state["screen"] if re.search(r"NoInternet.*(Retry|Button)$", e["object"])]
        self.assertTrue(retry, [e["object"] for e in state["screen"] if "Internet" in e["object"]])
        r = retry[-1]
        self.tap(r["x"] + r["w"] / 2, r["y"] + r["h"] / 2)
        back = self.until("the popup gone",
                          lambda s: not s["components"]["InternetAccess"]["PopupNoInternet"]["active"], 30)
        self.tap_monster(back)
        self.until("stars again", lambda s: self.stars(s) > self.stars(back))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: web_game_test.py PATH/TO/gorlanth-services SITE_DIR [unittest options]")
    SERVICES = sys.argv.pop(1)
    SITE = sys.argv.pop(1)
    if not os.path.isfile(os.path.join(SITE, "index.html")):
        sys.exit("web_game_test.py: %s holds no browser build; run make web" % SITE)
    unittest.main()
