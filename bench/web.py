#!/usr/bin/env python3
"""The browser edition's budgets, printed as a table like measure.py's:

- the page's size: quelmordanix.wasm and quelmordanix.js compressed with
  gzip (-9), together; and what of it the touch keys are: their script
  (touch.js as it stands in quelmordanix.js) and their style (in
  index.html), each compressed alone;
- the time from loading the page (served from localhost, the browser
  already running) to the title box on the canvas, the program waiting for
  its first key: the best and the median of several loads, the first load
  of a fresh profile apart (nothing in the browser's caches);
- the time from choosing a file of 1.2 GB with the page's button to the
  page's refusal, and the program's memory then;
- the time the page takes to draw a whole screen again (the picture
  scaled to the screen's pixels and put on the canvas), at the bench's
  window and at a large one: the best of several;
- the CPU used while the game waits for a key, on four screens: the title
  box, the menu bar, the Save Game name (a blinking cursor) and the
  built-in command interpreter's prompt (the same): the page's own process
  (the renderer, as DevTools counts its ProcessTime), and the whole browser
  (every process and thread of headless Chromium), next to the whole
  browser on an empty page, and on a bare page that only shows a box of
  a cursor's size blinking at the cursor's rate: what the browser itself
  spends to show the frames of a blink, whatever the page. On a busy
  machine the whole browser's figure wanders by a few per cent.

Usage: web.py PAGE-DIR      (scripts/web.sh --build makes build/web)
Needs chromium, chromedriver, python3-selenium (run it with /usr/bin/python3).
"""
import functools
import gzip
import http.server
import os
import re
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from cputime import process_cpu

LOADS = 7
IDLE = 10.0  # seconds of waiting measured on each screen
REDRAWS = 5
# A box of a cursor's size, shown and hidden every 8 frames of a 70 Hz display.
BARE_BLINK = ("data:text/html,<body style='background:%23000'><div id=c style='width:13px;height:4px;"
              "background:%23aaa'></div><script>var c=document.getElementById('c');setInterval(function(){"
              "c.style.visibility=c.style.visibility?'':'hidden'},8000/70)</script>")


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


def serve(directory):
    httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=directory))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, "http://127.0.0.1:%d/" % httpd.server_address[1]


def browser(profile):
    options = Options()
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1100,900", "--user-data-dir=" + profile):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def browser_cpu(profile):
    """CPU seconds of every process of the browser with this profile."""
    total = 0.0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if profile.encode() not in f.read():
                    continue
            total += process_cpu(int(pid))
        except OSError:
            continue
    return total


def settle(driver):
    end = time.monotonic() + 20
    while not driver.execute_script("return typeof Module == 'object' && Module.qmxWaiting === true"):
        if time.monotonic() > end:
            raise SystemExit("the page never waited for a key")
        time.sleep(0.01)


def page_cpu(driver):
    """CPU seconds of the page's own process (the renderer)."""
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(metric["value"] for metric in metrics if metric["name"] == "ProcessTime")


def idle_cpu(driver, profile):
    """Percent of a core the page's process and the whole browser use over IDLE seconds."""
    time.sleep(1)
    driver.execute_cdp_cmd("Performance.enable", {})
    page, browser_total = page_cpu(driver), browser_cpu(profile)
    time.sleep(IDLE)
    return (100 * (page_cpu(driver) - page) / IDLE, 100 * (browser_cpu(profile) - browser_total) / IDLE)


def huge_file(driver, url):
    """A file far larger than any saved game put to the page: the time to
    its refusal, and the program's memory then."""
    driver.get(url)
    settle(driver)
    folder = tempfile.mkdtemp(prefix="qmx-web-bench-")
    path = os.path.join(folder, "huge.qmx")
    with open(path, "wb") as f:
        f.truncate(1200 << 20)  # sparse: nothing is written
    try:
        field = driver.find_element(By.ID, "file")
        driver.execute_script("arguments[0].hidden = false; window.chosen = performance.now();", field)
        field.send_keys(path)
        end = time.monotonic() + 60
        while "huge.qmx" not in driver.find_element(By.ID, "message").text:
            if time.monotonic() > end:
                raise SystemExit("the page never refused the huge file")
            time.sleep(0.01)
        took, memory = driver.execute_script("return [performance.now() - window.chosen, HEAPU8.length]")
    finally:
        subprocess.run(["rm", "-rf", folder])
    return ("a file of 1.2 GB refused: time from choosing it, the program's memory then",
            "%.0f ms, %.0f MiB" % (took, memory / (1 << 20)), "< 1000 ms")


def touch_keys_size(page):
    """The touch keys' script, from its start in quelmordanix.js to its end
    (the module's call), and their style, compressed alone."""
    with open(os.path.join(page, "quelmordanix.js")) as f:
        script = f.read()
    start = script.index("var QmxTouch=")
    script = script[start:script.index("}();", start) + 4]
    with open(os.path.join(page, "index.html")) as f:
        style = re.search(r'<style id="touch-style">.*?</style>', f.read(), re.S).group(0)
    packed = [len(gzip.compress(text.encode(), 9)) for text in (script, style)]
    return ("the touch keys: script + style, each gzip-compressed", "%.1f KiB (%.1f + %.1f)" % (
        sum(packed) / 1024, packed[0] / 1024, packed[1] / 1024), "")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    page = sys.argv[1]
    rows = []
    sizes = {name: len(gzip.compress(open(os.path.join(page, name), "rb").read(), 9))
             for name in ("quelmordanix.wasm", "quelmordanix.js")}
    rows.append(("page size, .wasm + .js gzip-compressed", "%.0f KiB (%.0f + %.0f)" % (
        sum(sizes.values()) / 1024, sizes["quelmordanix.wasm"] / 1024, sizes["quelmordanix.js"] / 1024), "< 400 KiB"))
    rows.append(touch_keys_size(page))

    httpd, url = serve(page)
    profile = tempfile.mkdtemp(prefix="qmx-web-bench-")
    driver = browser(profile)
    try:
        times = []
        for n in range(LOADS):
            driver.get(url)
            settle(driver)
            times.append(driver.execute_script("return Module.qmxFirstWait"))
        first, rest = times[0], times[1:]
        rows.append(("load to the title box, first load of a fresh profile", "%.0f ms" % first, ""))
        rows.append(("load to the title box, best / median of %d" % len(rest),
                     "%.0f / %.0f ms" % (min(rest), statistics.median(rest)), "< 1000 ms"))

        rows.append(huge_file(driver, url))
        for size in ((1100, 900), (2200, 1500)):
            driver.set_window_size(*size)
            driver.get(url)
            settle(driver)
            best, pixels = driver.execute_script(
                "var best = Infinity; for (var i = 0; i < arguments[0]; ++i) { var t = performance.now();"
                " Module.qmxFitScreen(); best = Math.min(best, performance.now() - t); }"
                " var s = document.getElementById('screen'); return [best, s.width + ' x ' + s.height];", REDRAWS)
            rows.append(("a whole screen drawn again, %s screen pixels, best of %d" % (pixels, REDRAWS),
                         "%.1f ms" % best, ""))
        driver.set_window_size(1100, 900)

        screens = [("the title box", ""), ("the menu bar", Keys.ENTER * 9),
                   ("the Save Game name, cursor blinking", "ss"),
                   ("the command interpreter's prompt, cursor blinking", Keys.ESCAPE + Keys.ESCAPE + "so")]
        driver.get(url)
        settle(driver)
        for name, keys in screens:
            if keys:
                ActionChains(driver).send_keys(keys).perform()
                settle(driver)
            page, whole = idle_cpu(driver, profile)
            rows.append(("CPU while the game waits at %s: the page / the whole browser" % name,
                         "%.2f / %.2f %% of a core" % (page, whole), "< 1 %"))
        driver.get("about:blank")
        page, whole = idle_cpu(driver, profile)
        rows.append(("CPU on an empty page, for comparison: the page / the whole browser",
                     "%.2f / %.2f %% of a core" % (page, whole), ""))
        driver.get(BARE_BLINK)
        page, whole = idle_cpu(driver, profile)
        rows.append(("CPU on a bare page blinking a box at the cursor's rate: the page / the whole browser",
                     "%.2f / %.2f %% of a core" % (page, whole), ""))
    finally:
        driver.quit()
        httpd.shutdown()
        subprocess.run(["rm", "-rf", profile])

    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    print("Browser edition, measured on commit %s, %s" % (commit, time.strftime("%Y-%m-%d")))
    width = max(len(row[0]) for row in rows)
    value_width = max(len(row[1]) for row in rows)
    print("%-*s  %-*s  %s" % (width, "figure", value_width, "value", "target"))
    for name, value, target in rows:
        print("%-*s  %-*s  %s" % (width, name, value_width, value, target))
    return 0


if __name__ == "__main__":
    sys.exit(main())
