#!/usr/bin/python3
"""The browser build in headless Chromium on this machine, served by gorlanth-services from loopback:
what a first visit transfers, how long from navigation to the first frame, and the game's frame on Main
with 60 coins in the air beside the native off-screen frame (gorlanth_bench --main-frame).

    /usr/bin/python3 bench/web/web_bench.py RELEASE_DIR SITE_DIR
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as DriverService

RUNS = 5


def start_services(binary, site, folder):
    out = open(os.path.join(folder, "out"), "w+")
    process = subprocess.Popen([binary, "--data", os.path.join(folder, "data"), "--port", "0", "--web", site],
                               stdout=out, stderr=subprocess.STDOUT)
    for _ in range(400):
        out.seek(0)
        for line in out.read().splitlines():
            if line.startswith("services http://"):
                return process, line[len("services "):]
        time.sleep(0.025)
    process.terminate()
    sys.exit("web_bench: gorlanth-services did not start")


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--disable-dev-shm-usage", "--use-angle=swiftshader",
                     "--enable-unsafe-swiftshader", "--window-size=390,844"):
        options.add_argument(argument)
    # Chromium will not start as root without it, which turns its protection off: only then.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 1.0, "touch": True}})
    return webdriver.Chrome(options=options, service=DriverService(executable_path="/usr/bin/chromedriver"))


def first_visit(base):
    """A fresh browser (empty cache): bytes over the wire and milliseconds to the first frame."""
    b = browser()
    try:
        b.get(base + "/play/")
        for _ in range(600):
            if b.execute_script("return window.gorlanthFirstFrame || 0"):
                break
            time.sleep(0.01)
        first = b.execute_script("return window.gorlanthFirstFrame || -1")
        transferred = b.execute_script(
            "var n = performance.getEntriesByType('navigation')[0].transferSize;"
            "performance.getEntriesByType('resource').forEach(function (r) { n += r.transferSize; });"
            "return n;")
        return transferred, first
    finally:
        b.quit()


# One finger's tap at a canvas point (y up).
TAP = """
var canvas = document.getElementById('canvas');
var r = canvas.getBoundingClientRect();
var t = new Touch({identifier: 999, target: canvas, clientX: r.left + arguments[0] * r.width / 540,
                   clientY: r.top + (960 - arguments[1]) * r.height / 960});
canvas.dispatchEvent(new TouchEvent('touchstart', {touches: [t], targetTouches: [t], changedTouches: [t],
                                                   bubbles: true, cancelable: true}));
canvas.dispatchEvent(new TouchEvent('touchend', {touches: [], targetTouches: [], changedTouches: [t],
                                                 bubbles: true, cancelable: true}));
"""

# Taps the monster's centre fast enough that about 60 coins are in the air (each lives 1.1 s).
RAIN = """
var canvas = document.getElementById('canvas');
var r = canvas.getBoundingClientRect();
var x = r.left + 270 * r.width / 540, y = r.top + (960 - 481) * r.height / 960, id = 1;
window.gorlanthRain = setInterval(function () {
  var t = new Touch({identifier: id++, target: canvas, clientX: x, clientY: y});
  canvas.dispatchEvent(new TouchEvent('touchstart', {touches: [t], targetTouches: [t], changedTouches: [t],
                                                     bubbles: true, cancelable: true}));
  canvas.dispatchEvent(new TouchEvent('touchend', {touches: [], targetTouches: [], changedTouches: [t],
                                                   bubbles: true, cancelable: true}));
}, 1100 / 60);
"""


def main_frame(base):
    """The game's median frame on Main while coins rain, in ms, and how many were in the air."""
    b = browser()
    try:
        b.get(base + "/play/")
        for _ in range(300):
            s = b.execute_script("return window.gorlanth ? window.gorlanth.state() : null")
            if s and s["scene"] == "Main" and not s["components"]["InternetAccess"]["PoppupLoading"]["active"]:
                break
            time.sleep(0.1)
        for entry in s["screen"]:
            if entry["object"] == "FirstRunHint/Card/Skip":
                r = entry["rect"]
                b.execute_script(TAP, r["x"] + r["w"] / 2, r["y"] + r["h"] / 2)
                time.sleep(0.5)
        b.execute_script(RAIN)
        time.sleep(12)  # 600 frames at 60 fps, all of them in the rain
        # Each coin in the air shows one number ("+1").
        coins = sum(1 for e in b.execute_script("return window.gorlanth.state()")["screen"]
                    if e["object"].startswith("Canvas/SpawnCoin/") and "label" in e.get("controls", []))

        return b.execute_script("return window.gorlanth.frameMs()"), coins
    finally:
        b.quit()


def main():
    release, site = sys.argv[1], sys.argv[2]
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit("web_bench: %s holds no browser build; run make web" % site)
    folder = tempfile.mkdtemp(prefix="gorlanth-web-bench-")
    process, base = start_services(os.path.join(release, "gorlanth-services"), site, folder)
    try:
        visits = [first_visit(base) for _ in range(RUNS)]
        transferred = statistics.median(v[0] for v in visits)
        first = statistics.median(v[1] for v in visits)
        web_ms, coins = main_frame(base)
    finally:
        process.terminate()
        process.wait(10)
        shutil.rmtree(folder, ignore_errors=True)
    native = subprocess.run([os.path.join(release, "gorlanth_bench"), "--main-frame"], stdout=subprocess.PIPE,
                            text=True, check=True).stdout
    native_ms = float(native.split()[-1])
    ratio = web_ms / native_ms if native_ms > 0 else 0
    mb = transferred / 1e6
    print("\n%-52s %14s %s" % ("browser build (headless Chromium, loopback)", "figure", "target"))
    print("%-52s %11.2f MB %s" % ("first visit, bytes transferred (compressed)", mb,
                                  "<= 4 MB: met" if mb <= 4 else "<= 4 MB: MISSED"))
    print("%-52s %11.0f ms %s" % ("navigation to first frame, median of %d" % RUNS, first,
                                  "<= 1500 ms: met" if 0 <= first <= 1500 else "<= 1500 ms: MISSED"))
    # The page's figure is the game's own work in the frame (the engine, the draw calls handed to WebGL);
    # the native one also rasterises on the processor.
    print("%-52s %11.3f ms" % ("frame on Main, taps raining (%d coins in the air)" % coins, web_ms))
    print("%-52s %11.3f ms" % ("native off-screen frame, Main, 60 coins", native_ms))
    print("%-52s %11.2f x  %s" % ("  ratio", ratio, "<= 3 x: met" if ratio <= 3 else "<= 3 x: MISSED"))


if __name__ == "__main__":
    main()
