"""Starting headless Chromium through chromedriver for the browser tests."""

import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service as DriverService


def start(options, attempts=3):
    """A browser with `options`. chromedriver takes its port by binding a free one and letting it go; with
    several browsers starting at once another process may take it first, and the driver exits 1, so it is
    started again a few times before the test fails."""
    for attempt in range(attempts):
        try:
            return webdriver.Chrome(options=options,
                                    service=DriverService(executable_path="/usr/bin/chromedriver"))
        except WebDriverException:
            if attempt == attempts - 1:
                raise
            time.sleep(0.5 + attempt)
    return None
