#!/usr/bin/python3
"""The page in a real browser: headless Chromium, driven through Selenium,
searches, opens hits with the keyboard and the mouse, follows a reference,
goes back, reloads, and checks that the gaiji images are drawn, that the
pictures of PICTURE_DISC (when it is there) are drawn and its sound's
control has its source, and that nothing was fetched from outside the
server. Saves a screenshot of an entry.

    browser_test.py SERVER DISC SCREENSHOT [PICTURE_DISC]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SERVER, DISC, SCREENSHOT = sys.argv[1:4]
# A disc of colour graphics and sounds, served too when it is there.
PICTURE_DISC = sys.argv[4] if len(sys.argv) > 4 and os.path.isdir(sys.argv[4]) else None
checks = {"passed": 0, "failed": 0}


def check(condition, what):
    if condition:
        checks["passed"] += 1
    else:
        checks["failed"] += 1
        print("FAILED: " + what, flush=True)


def start_server(discs):
    process = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0"] + discs,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    match = re.fullmatch(r"Serving \d+ books? at (http://127\.0\.0\.1:\d+/)\n", line)
    if not match:
        process.kill()
        sys.exit("the server did not start: " + line + process.stderr.read())
    return process, match.group(1)


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    options.add_argument("--headless=new")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_argument("--window-size=1000,700")
    options.add_argument("--disable-gpu")
    options.add_argument("--lang=ja")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(browser, condition, what, seconds=10):
    try:
        WebDriverWait(browser, seconds).until(lambda b: condition(b))
        check(True, what)
        return True
    except Exception:
        check(False, what)
        return False


def entry_text(browser):
    return browser.find_element(By.ID, "entry-body").text


def images_drawn(browser, selector):
    """Each image loaded, with a size on the page."""
    return browser.execute_script(
        "const images = [...document.querySelectorAll(arguments[0])];"
        "return images.length > 0 && images.every((i) => i.complete && i.naturalWidth > 0"
        " && i.getBoundingClientRect().width > 0 && i.getBoundingClientRect().height > 0);", selector)


def requested_urls(browser):
    urls = []
    for entry in browser.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def open_hit(browser, word, text):
    """Types a word, clicks its hit once the list is this word's, and waits for the entry."""
    field = browser.find_element(By.ID, "q")
    field.clear()
    field.send_keys(word)

    def click_hit(b):
        try:
            for link in b.find_elements(By.CSS_SELECTOR, "a.hit"):
                if link.text.startswith(word):
                    link.click()
                    return True
        except StaleElementReferenceException:
            pass  # the list of the word before was just replaced
        return False
    return wait_for(browser, click_hit, "a hit for " + word) and \
        wait_for(browser, lambda b: text in entry_text(b), "the entry of " + word)


def check_pictures(browser):
    """The picture book's colour graphics drawn, its sound's control with its source."""
    for word, text in (("きんぎょ", "観賞用"), ("さくら", "春に咲く")):
        if open_hit(browser, word, text):
            wait_for(browser, lambda b: images_drawn(b, "#entry-body img.graphic"), "the picture of %s is drawn" % word)
    if open_hit(browser, "すず", "振ると鳴る"):
        browser.save_screenshot(SCREENSHOT)
        source = browser.execute_script("const a = document.querySelector('#entry-body audio'); return a && a.src;")
        check(bool(source) and source.startswith(browser.current_url.split("/entry/")[0] + "/api/sound?"),
              "the audio control has its source: %r" % source)
        status = browser.execute_script(
            "return fetch(document.querySelector('#entry-body audio').src).then((r) => r.status + ' ' + "
            "r.headers.get('Content-Type'));")
        check(status == "200 audio/wav", "the sound is served: %r" % status)


def check_damaged_book(browser):
    """A copy of the disc without the eiwa book's main file: the kokugo
    book's hits are shown, and the page names the book it could not read."""
    folder = tempfile.mkdtemp(prefix="yomido-browser-")
    try:
        disc = os.path.join(folder, "disc")
        shutil.copytree(DISC, disc)
        os.remove(os.path.join(disc, "eiwa", "data", "honmon"))
        server, base = start_server([disc])
        try:
            browser.get(base)
            wait_for(browser, lambda b: b.find_elements(By.CSS_SELECTOR, "#books input"), "the damaged disc's books")
            browser.find_element(By.ID, "q").send_keys("たいさく")
            wait_for(browser, lambda b: len(b.find_elements(By.CSS_SELECTOR, "a.hit")) == 2,
                     "the healthy book's two hits beside a book that cannot be read")
            notes = [n.text for n in browser.find_elements(By.CSS_SELECTOR, "#hits .book-error")]
            check(len(notes) == 1 and notes[0].startswith("テスト用英和辞典: 読み込めません") and "honmon" in notes[0],
                  "the page names the book that could not be read: %r" % notes)
        finally:
            server.terminate()
            server.wait(timeout=10)
    finally:
        shutil.rmtree(folder)


def main():
    server, base = start_server([DISC] + ([PICTURE_DISC] if PICTURE_DISC else []))
    browser = start_browser()
    try:
        browser.get(base)
        wait_for(browser, lambda b: b.find_elements(By.CSS_SELECTOR, "#books input"), "the books are listed")

        # Search as you type; the arrow keys choose the second hit, Enter opens it.
        field = browser.find_element(By.ID, "q")
        field.send_keys("たいさく")
        wait_for(browser, lambda b: len(b.find_elements(By.CSS_SELECTOR, "a.hit")) == 2, "two hits for たいさく")
        field.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        wait_for(browser, lambda b: b.current_url.endswith("/entry/kokugo/2118") and "状況に応じて" in entry_text(b),
                 "Enter opens the chosen hit at its own address")

        # A reference leads to its entry; back returns.
        browser.find_element(By.CSS_SELECTOR, "#entry-body a.reference").click()
        wait_for(browser, lambda b: b.current_url.endswith("/entry/kokugo/2050") and "大作" in entry_text(b),
                 "the reference opens its target")
        browser.back()
        wait_for(browser, lambda b: b.current_url.endswith("/entry/kokugo/2118") and "状況に応じて" in entry_text(b),
                 "back shows the entry before")
        browser.find_element(By.ID, "next").click()
        wait_for(browser, lambda b: "2118" not in b.current_url and entry_text(b), "next shows the following entry")

        # A hit chosen with the mouse; its gaiji drawn from the book's bitmaps.
        open_hit(browser, "じしょ", "言葉を集めて")
        wait_for(browser, lambda b: images_drawn(b, "#entry-body img.gaiji"), "the gaiji images are drawn")
        wait_for(browser, lambda b: images_drawn(b, "#hits img.gaiji"), "the heading's gaiji is drawn")
        sizes = browser.execute_script(
            "return [...document.querySelectorAll('#entry-body img.gaiji')].map("
            "(i) => [i.classList.contains('half') ? 8 : 16, i.naturalWidth, i.naturalHeight]);")
        check(sizes and all(size == [width, 16] for width, *size in sizes),
              "each gaiji is its font's bitmap, 8x16 or 16x16: %r" % sizes)
        browser.save_screenshot(SCREENSHOT)

        # The address alone shows the entry.
        browser.refresh()
        wait_for(browser, lambda b: "言葉を集めて" in entry_text(b), "reload shows the same entry")

        # The menu, and "/" back to the field.
        browser.find_element(By.ID, "menu").click()
        wait_for(browser, lambda b: "メニュー" in entry_text(b), "the menu is shown")
        browser.find_element(By.TAG_NAME, "body").send_keys("/")
        check(browser.switch_to.active_element.get_attribute("id") == "q", "/ goes to the search field")

        if PICTURE_DISC:
            check_pictures(browser)

        outside = [url for url in requested_urls(browser) if not url.startswith(base) and not url.startswith("data:")]
        check(not outside, "nothing fetched from outside the server: %r" % outside)

        check_damaged_book(browser)
    finally:
        browser.quit()
        server.terminate()
        check(server.wait(timeout=10) == 0, "the server ends with status 0 on SIGTERM")
    print("%d passed, %d failed" % (checks["passed"], checks["failed"]))
    return 1 if checks["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
