#!/usr/bin/python3
"""A payout request's whole journey with nothing stood in for: the game binary, headless on the wall clock,
posts a request to a real gorlanth-services; the operator signs in to the console in headless Chromium,
finds it, reads the decoded report and refuses it with a reason; the game, still running with its cash-out
panel open, shows the refusal in "My payouts" at its next refresh.

    /usr/bin/python3 tests/browser/payout_journey_test.py PATH/TO/gorlanth-services PATH/TO/gorlanth

GORLANTH_CONSOLE_SCREENSHOTS=DIR keeps the console's and the game's screenshots there.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as ec

import console_test

GAME = None
REASON = "The adverts you watched do not cover it."
# Real seconds the game keeps its panel open after the post: its list asks again 30 s after the post, and
# the operator's steps must be done by then.
OPEN_AFTER_POST = 40


class PayoutJourneyTest(console_test.ConsoleTest):
    """The console's browser and server, and its steps, as the console's own tests have them."""

    def game_settings(self, folder):
        """The game's settings for the running server, which it does not start itself."""
        s = self.services
        out = s.log()
        hosts = {}
        for line in out.splitlines():
            for name in ("geo1", "geo2", "geo3", "certificate"):
                if line.startswith(name + " "):
                    hosts[name] = line[len(name) + 1:]
        base = s.base
        settings = {
            "embedded_services": False,
            "probe_urls": [base + "/probe"],
            "geo1_host": hosts["geo1"].split("://", 1)[1],
            "geo2_host": hosts["geo2"].split("://", 1)[1],
            "geo3_host": hosts["geo3"].split("://", 1)[1],
            "geo1_ca_file": hosts["certificate"],
            "time_service": base + "/time",
            "services_address": base + "/services",
            "cloud_address": base + "/cloud",
            "analytics_address": base + "/analytics",
            "payout_form": base + "/forms/payout/formResponse",
            "report_pass_phrase": console_test.PASS_PHRASE,
            "instagram_url": base + "/pages/instagram",
            "telegram_url": base + "/pages/telegram",
        }
        path = os.path.join(folder, "settings.json")
        with open(path, "w") as f:
            json.dump(settings, f)
        return path

    def game_screenshot(self, name):
        folder = os.environ.get("GORLANTH_CONSOLE_SCREENSHOTS")
        return f"screenshot {os.path.join(folder, name)}\n" if folder else ""

    def test_a_request_from_the_game_is_refused_in_the_console_and_the_game_shows_why(self):
        folder = tempfile.mkdtemp(prefix="gorlanth-journey-")
        self.addCleanup(shutil.rmtree, folder, True)
        posted = os.path.join(folder, "posted.json")
        end = os.path.join(folder, "end.json")
        if os.environ.get("GORLANTH_CONSOLE_SCREENSHOTS"):
            os.makedirs(os.environ["GORLANTH_CONSOLE_SCREENSHOTS"], exist_ok=True)
        script = os.path.join(folder, "script.txt")
        with open(script, "w") as f:
            f.write("wait 4\n"
                    "pref set DataUser_CurrencyStar int 30000000\n"
                    "pref set DataUser_AdsWatched_Reward_Btn_0 int 40\n"
                    "pref set Payment_Email string player@example.com\n"
                    "pref set Payment_Card_ID int 1\n"
                    "pref set Payment_Card_Text string PayPal\n"
                    "pref set Payment_Card_Data string DE44500105175407324931\n"
                    "call UIGem.Btn_OpenUIGem\nwait 1.2\nslide PromoCode.Slider 5\nwait 1\n"
                    "press PromoCode.CoinsButton\nwait 2\n"
                    "call SysNotification.DisableUI\nwait 1\n"
                    f"dump {posted}\n"
                    f"wait {OPEN_AFTER_POST}\n"
                    + self.game_screenshot("game-refused.png") +
                    "call LocalizationSystem.SetNewLang Russian\nwait 0.5\n"
                    + self.game_screenshot("game-refused-ru.png"))
        errors = open(os.path.join(folder, "game.err"), "w+")
        self.addCleanup(errors.close)
        game = subprocess.Popen(
            [GAME, "--headless", "--realtime", "--profile", os.path.join(folder, "profile"), "--seed", "1",
             "--settings", self.game_settings(folder), "--script", script, "--dump", end],
            stdout=subprocess.DEVNULL, stderr=errors, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        self.addCleanup(lambda: game.poll() is None and (game.kill(), game.wait()))

        def game_errors():
            errors.seek(0)
            return errors.read()[-3000:]

        # The game has posted its request once the dump after it is there and whole.
        before = None
        for _ in range(600):
            try:
                with open(posted) as f:
                    before = json.load(f)["components"]["PayoutHistory"]
                break
            except (OSError, ValueError):
                if game.poll() is not None:
                    break
                time.sleep(0.1)
        self.assertIsNotNone(before, game_errors())
        self.assertEqual([(e["status"], e["amount"], e["currency"]) for e in before["Entries"]],
                         [("received", 2.5, "EUR")], "the game lists its request as soon as it is sent")

        self.sign_in(self.services.operator_token)
        rows = self.queue_rows()
        self.assertEqual(len(rows), 1)
        self.assertIn("player@example.com", rows[0].text)
        self.open_request(1)
        self.assertEqual(self.text("d-account"), "************4931")
        cells = [r.text for r in self.browser.find_elements(By.CSS_SELECTOR, "#report-body tr")]
        self.assertEqual(len(cells), 15, "the game's report decoded")
        self.assertIn("5$ - 2.5(EUR/EUR)", cells[0])
        self.assertNotIn("no-player", self.text("signs"), "the game's sign-in came with the request")
        self.screenshot("journey-request.png")
        self.browser.find_element(By.ID, "refuse-reason").send_keys(REASON)
        self.browser.find_element(By.ID, "refuse").click()
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "action-message"), "request 1 is refused"))

        self.assertEqual(game.wait(OPEN_AFTER_POST + 60), 0, game_errors())
        with open(end) as f:
            after = json.load(f)["components"]["PayoutHistory"]
        self.assertEqual([(e["status"], e["reason"]) for e in after["Entries"]], [("refused", REASON)])
        self.assertFalse(after["Failed"])
        # The end dump comes after the switch to Russian.
        self.assertIn("Отклонена", after["Rows"][0]["text"])
        self.assertIn("2.50 EUR", after["Rows"][0]["text"])
        self.assertEqual(after["Reasons"][0]["text"], "Причина: " + REASON)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    console_test.SERVICES = sys.argv.pop(1)
    GAME = sys.argv.pop(1)
    unittest.main()
