#!/usr/bin/python3
"""The page in a real browser: headless Chromium, driven through Selenium,
in a desktop window and in a 390x844 phone screen. Searches, opens hits with
the keyboard and the mouse, follows a reference, goes back, reloads, steps
back through a book, copies an entry, opens the 100th hit of a long list,
searches the entries' text (本文),
and checks that nothing of the page lies off-screen, that the toolbar shows
only with an entry, that half-width text is drawn at the text's size, that
the gaiji images and the pictures of PICTURE_DISC (when it is there) are
drawn, and that nothing was fetched from outside the server. Saves
screenshots of each screen into SCREENSHOT_DIR.

    browser_test.py SERVER SCREENSHOT_DIR DISC MANY_DISC [PICTURE_DISC]

DISC holds the kokugo book, MANY_DISC a book of 120 entries read か...
("N番目の項目。" their text, in the order of the index).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import Select, WebDriverWait

SERVER, SCREENSHOT_DIR, DISC, MANY_DISC = sys.argv[1:5]
# A disc of colour graphics and sounds, served too when it is there.
PICTURE_DISC = sys.argv[5] if len(sys.argv) > 5 and os.path.isdir(sys.argv[5]) else None
checks = {"passed": 0, "failed": 0}
screen = "desktop"  # the screen the checks run on, named in failures


def check(condition, what):
    if condition:
        checks["passed"] += 1
    else:
        checks["failed"] += 1
        print("FAILED (%s): %s" % (screen, what), flush=True)


def start_server(index_dir, discs=None):
    if discs is None:
        discs = [DISC, MANY_DISC] + ([PICTURE_DISC] if PICTURE_DISC else [])
    process = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--index-dir", index_dir] + discs,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    match = re.fullmatch(r"Serving \d+ books? at (http://127\.0\.0\.1:\d+/)\n", line)
    if not match:
        process.kill()
        sys.exit("the server did not start: " + line + process.stderr.read())
    return process, match.group(1)


def start_browser(profile, phone):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--lang=ja", "--user-data-dir=" + profile, "--window-size=1280,800"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    if phone:
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
    return browser


def wait_for(browser, condition, what, seconds=10):
    try:
        WebDriverWait(browser, seconds).until(lambda b: condition(b))
        check(True, what)
        return True
    except Exception:
        check(False, what)
        return False


def click(browser, by, selector, seconds=10):
    """Clicks the element once it is shown and takes clicks: on a loaded
    machine a pane may still be on its way in when the step before ends."""
    WebDriverWait(browser, seconds).until(expected_conditions.element_to_be_clickable((by, selector))).click()


def entry_text(browser):
    return browser.find_element(By.ID, "entry-body").text


def shown(browser, element_id):
    return browser.find_element(By.ID, element_id).is_displayed()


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


def off_screen(browser):
    """The elements drawn that reach past the window's left or right edge,
    and whether the page itself scrolls (its panes scroll on their own)."""
    return browser.execute_script("""
        const width = document.documentElement.clientWidth, height = document.documentElement.clientHeight;
        const out = [];
        for (const e of document.querySelectorAll('body *')) {
          const r = e.getBoundingClientRect();
          if (r.width === 0 || r.height === 0 || getComputedStyle(e).visibility === 'hidden') continue;
          if (r.left < -1 || r.right > width + 1)
            out.push(e.tagName + (e.id ? '#' + e.id : '') + '.' + e.className + ' ' + Math.round(r.left) + '..' + Math.round(r.right));
        }
        const page = document.scrollingElement;
        if (page.scrollWidth > width + 1 || page.scrollHeight > height + 1) out.push('the page scrolls');
        return out;""")


def check_on_screen(browser, where):
    out = off_screen(browser)
    check(not out, "nothing off-screen %s: %r" % (where, out[:5]))


def in_view(browser, selector):
    """The element is inside the window and is what is drawn at its middle."""
    return browser.execute_script("""
        const e = document.querySelector(arguments[0]);
        if (!e) return false;
        const r = e.getBoundingClientRect();
        if (r.height === 0 || r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth) return false;
        const seen = document.elementFromPoint(r.left + Math.min(r.width, 20) / 2, r.top + r.height / 2);
        return !!seen && (seen === e || e.contains(seen));""", selector)


def type_word(browser, word):
    field = browser.find_element(By.ID, "q")
    if not field.is_displayed():
        click(browser, By.ID, "to-list")
    field.clear()
    field.send_keys(word)
    return field


def open_hit(browser, word, text, heading=None):
    """Types a word, clicks its hit (the one whose heading starts with
    `heading`, the word by default) once the list is this word's, and waits
    for the entry."""
    type_word(browser, word)
    heading = heading or word

    def click_hit(b):
        try:
            for link in b.find_elements(By.CSS_SELECTOR, "a.hit"):
                if link.text.startswith(heading):
                    link.click()
                    return True
        except StaleElementReferenceException:
            pass  # the list of the word before was just replaced
        return False
    return wait_for(browser, click_hit, "a hit for " + word) and \
        wait_for(browser, lambda b: text in entry_text(b), "the entry of " + word)


def entry_number(browser):
    """N of the many book's entry shown ("N番目の項目。")."""
    match = re.search(r"(\d+)番目", entry_text(browser))
    return int(match.group(1)) if match else None


def check_start_page(browser, base):
    browser.get(base)
    wait_for(browser, lambda b: b.find_elements(By.CSS_SELECTOR, "#books input"), "the books are listed")
    for button in ("entry-tools", "previous", "next", "menu", "copyright"):
        check(not shown(browser, button), "#%s hidden on the start page" % button)
    check_on_screen(browser, "on the start page")
    click(browser, By.CSS_SELECTOR, "#book-choice summary")
    check(shown(browser, "books"), "the book choice opens")
    check_on_screen(browser, "with the book choice open")
    click(browser, By.CSS_SELECTOR, "#book-choice summary")

    # An entry's address of a book not served: a page that says so.
    browser.get(base + "entry/no-such-book/2050")
    wait_for(browser, lambda b: "no-such-book" in entry_text(b) and "ありません" in entry_text(b),
             "an address of a book not served says so: %r" % entry_text(browser))
    check(not entry_text(browser).lstrip().startswith("{"), "no raw JSON for a book not served")
    check(not shown(browser, "entry-tools"), "no toolbar on an error page")
    check_on_screen(browser, "on an error page")


def check_hundredth_hit(browser):
    """The 100th hit of か opened: its entry in view; the page itself never scrolls."""
    type_word(browser, "か")
    wait_for(browser, lambda b: len(b.find_elements(By.CSS_SELECTOR, "a.hit")) >= 100, "100 hits of か")
    hundredth = browser.find_elements(By.CSS_SELECTOR, "a.hit")[99]
    heading = hundredth.text
    browser.execute_script("arguments[0].scrollIntoView({block: 'center'});", hundredth)
    hundredth.click()
    wait_for(browser, lambda b: entry_text(b).startswith(heading), "the 100th hit opens " + heading)
    check(in_view(browser, "#entry-body .line"), "the 100th hit's entry is in view")
    check(browser.execute_script("return document.scrollingElement.scrollTop") == 0, "the page itself stays")
    check(browser.execute_script("return document.getElementById('entry').scrollTop") == 0,
          "the entry starts at its top")
    check_on_screen(browser, "with the 100th hit open")
    return heading


def check_previous(browser):
    """前 steps back through the book, entry by entry; 次 leads forward again."""
    number = entry_number(browser)
    check(number is not None and number > 3, "an entry of the many book is open: %r" % number)
    if number is None:
        return
    for step in range(1, 4):
        before = browser.current_url
        click(browser, By.ID, "previous")
        wait_for(browser, lambda b: entry_number(b) == number - step and b.current_url != before,
                 "前 shows entry %d" % (number - step))
    click(browser, By.ID, "next")
    wait_for(browser, lambda b: entry_number(b) == number - 2, "次 after 前 shows entry %d" % (number - 2))
    # The first entry has none before it: 前 says so and stays.
    open_hit(browser, "かああ", "1番目の項目")
    click(browser, By.ID, "previous")
    wait_for(browser, lambda b: shown(b, "entry-note") and entry_number(b) == 1, "前 at the first entry says so")


def check_copy_and_narrow(browser):
    """Copied text holds each gaiji's text; half-width text is at the text's size."""
    open_hit(browser, "じしょ", "言葉を集めて")
    copied = browser.execute_script("""
        const body = document.getElementById('entry-body');
        const range = document.createRange();
        range.selectNodeContents(body);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        const data = new DataTransfer();
        body.dispatchEvent(new ClipboardEvent('copy', {clipboardData: data, bubbles: true, cancelable: true}));
        getSelection().removeAllRanges();
        return data.getData('text/plain');""")
    expected = browser.execute_script(
        "return fetch('/api/entry?book=' + location.pathname.split('/')[2] + '&position=' +"
        " location.pathname.split('/')[3]).then((r) => r.json()).then((e) => e.text);")
    check(copied == expected.rstrip("\n"), "the copied entry is its text: %r, not %r" % (copied, expected))
    check("{z:A121}" in copied and "{h:A121}" in copied, "the copied text holds the gaiji's codes: %r" % copied)
    sizes = browser.execute_script("""
        return [...document.querySelectorAll('#entry-body .narrow, #entry-body small')].map((e) =>
          [getComputedStyle(e).fontSize, getComputedStyle(e.closest('.line')).fontSize, e.textContent]);""")
    check(sizes and all(size == line for size, line, _ in sizes), "half-width text at the text's size: %r" % sizes)


def check_search_modes(browser):
    """The conditional search where a book has its index: the words given, the entries each reaches."""
    modes = [o.get_attribute("value") for o in browser.find_elements(By.CSS_SELECTOR, "#mode option")
             if o.get_attribute("hidden") is None]
    check("conditional" in modes and not any(m.startswith("compound") for m in modes),
          "the modes the books have: %r" % modes)
    click(browser, By.CSS_SELECTOR, "#mode option[value='conditional']")
    type_word(browser, "心 思い")
    wait_for(browser, lambda b: [l.text for l in b.find_elements(By.CSS_SELECTOR, "a.hit")] == ["こい【恋】"],
             "the conditional search finds the entry both words reach")
    click(browser, By.CSS_SELECTOR, "#mode option[value='prefix']")


def check_reading(browser, base):
    """The text size kept across visits, the recent entries, the keys for menu and rights notice."""
    open_hit(browser, "たいさく", "大掛かりな作品")
    sizes = browser.find_element(By.ID, "text-size")
    sizes.find_element(By.CSS_SELECTOR, "option[value='24']").click()
    wait_for(browser, lambda b: b.execute_script(
        "return getComputedStyle(document.getElementById('entry-body')).fontSize") == "24px", "the text grows to 24px")
    browser.refresh()
    wait_for(browser, lambda b: "大掛かりな作品" in entry_text(b), "reload shows the entry")
    check(browser.find_element(By.ID, "text-size").get_attribute("value") == "24", "the text size is kept")
    check(browser.execute_script("return getComputedStyle(document.getElementById('entry-body')).fontSize") == "24px",
          "the kept size is applied")
    # A line's margin is the book's (あい's third line, a margin of 2: 1em),
    # set without a style attribute.
    open_hit(browser, "あい", "いつくしみ")
    margin = browser.execute_script(
        "const line = document.querySelectorAll('#entry-body .line')[2];"
        "return line && [getComputedStyle(line).paddingLeft, getComputedStyle(line).fontSize];")
    check(margin and margin[0] == margin[1] != "0px", "the entry's third line is indented by 1em: %r" % margin)
    # The gaiji from the font nearest the size: a font of 24 dots, were the book to have one.
    browser.execute_script("books.find((b) => b.id.endsWith('kokugo')).fonts.push({width: 'full', height: 24});")
    open_hit(browser, "じしょ", "言葉を集めて")
    sources = browser.execute_script("return [...document.querySelectorAll('#entry-body img.gaiji')].map((i) => i.src);")
    check(sources and all(("size=24" in s) == ("width=full" in s) for s in sources),
          "at 24px the full-width gaiji come from the 24-dot font, the half-width ones from 16: %r" % sources)
    browser.find_element(By.ID, "text-size").find_element(By.CSS_SELECTOR, "option[value='16']").click()
    open_hit(browser, "たいさく", "大掛かりな作品")

    click(browser, By.ID, "entry-book")  # away from the search field
    browser.find_element(By.TAG_NAME, "body").send_keys("c")
    wait_for(browser, lambda b: "Copyright" in entry_text(b), "c shows the rights notice")
    browser.find_element(By.TAG_NAME, "body").send_keys("m")
    wait_for(browser, lambda b: "メニュー" in entry_text(b), "m shows the menu")

    browser.get(base)
    wait_for(browser, lambda b: b.find_elements(By.CSS_SELECTOR, "#hits a.hit"), "the recent entries are listed")
    recent = [link.text for link in browser.find_elements(By.CSS_SELECTOR, "#hits a.hit")]
    check(recent and "メニュー" in recent[0] and any(r.startswith("たいさく【大作】") for r in recent),
          "the recent entries, the last first: %r" % recent[:3])


def check_pictures(browser):
    """The picture book's colour graphics drawn and opened larger, its sound's control with its source."""
    for word, text in (("きんぎょ", "観賞用"), ("さくら", "春に咲く")):
        if open_hit(browser, word, text):
            wait_for(browser, lambda b: images_drawn(b, "#entry-body img.graphic"), "the picture of %s is drawn" % word)
    small = browser.execute_script("return document.querySelector('#entry-body img.graphic').getBoundingClientRect().width")
    click(browser, By.CSS_SELECTOR, "#entry-body img.graphic")
    wait_for(browser, lambda b: b.execute_script("return document.getElementById('picture').open"), "the picture opens")
    large = browser.execute_script("return document.getElementById('picture-image').getBoundingClientRect().width")
    check(large > small, "the opened picture is larger: %r > %r" % (large, small))
    browser.save_screenshot(os.path.join(SCREENSHOT_DIR, "web-%s-picture.png" % screen))
    click(browser, By.ID, "picture")
    wait_for(browser, lambda b: not b.execute_script("return document.getElementById('picture').open"), "a click closes it")
    if open_hit(browser, "すず", "振ると鳴る"):
        source = browser.execute_script("const a = document.querySelector('#entry-body audio'); return a && a.src;")
        check(bool(source) and source.startswith(browser.current_url.split("/entry/")[0] + "/api/sound?"),
              "the audio control has its source: %r" % source)
        status = browser.execute_script(
            "return fetch(document.querySelector('#entry-body audio').src).then((r) => r.status + ' ' + "
            "r.headers.get('Content-Type'));")
        check(status == "200 audio/wav", "the sound is served: %r" % status)
    # Yomitan's audio source, from the URL the page's help gives: the sound's
    # address is absolute, on this server.
    template = browser.find_element(By.ID, "yomitan-audio-url").get_attribute("textContent")
    origin = browser.current_url.split("/entry/")[0]
    check(template == origin + "/api/yomitan/audio?term={term}&reading={reading}",
          "the help gives the audio URL: %r" % template)
    answer = browser.execute_script(
        "return (async (url) => {"
        "  const list = await fetch(url).then((r) => r.json());"
        "  const sound = await fetch(list.audioSources[0].url);"
        "  return [list, sound.status + ' ' + sound.headers.get('Content-Type')];"
        "})(arguments[0]);",
        template.replace("{term}", "%E9%88%B4").replace("{reading}", "%E3%81%99%E3%81%9A"))
    check(answer[0]["type"] == "audioSourceList" and len(answer[0]["audioSources"]) == 1
          and answer[0]["audioSources"][0]["url"].startswith(origin + "/api/sound?")
          and answer[1] == "200 audio/wav", "Yomitan's audio list leads to the sound: %r" % answer)


def check_first_steps(browser):
    """The keyboard, a reference, back, next, the gaiji and reload, as a reader goes."""
    # Search as you type; the arrow keys choose the second hit, Enter opens it.
    field = type_word(browser, "たいさく")
    wait_for(browser, lambda b: len(b.find_elements(By.CSS_SELECTOR, "a.hit")) == 2, "two hits for たいさく")
    field.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
    wait_for(browser, lambda b: re.search(r"/entry/[^/]+/2118$", b.current_url) and "状況に応じて" in entry_text(b),
             "Enter opens the chosen hit at its own address")

    # A reference leads to its entry; back returns.
    click(browser, By.CSS_SELECTOR, "#entry-body a.reference")
    wait_for(browser, lambda b: re.search(r"/entry/[^/]+/2050$", b.current_url) and "大作" in entry_text(b),
             "the reference opens its target")
    browser.back()
    wait_for(browser, lambda b: re.search(r"/entry/[^/]+/2118$", b.current_url) and "状況に応じて" in entry_text(b),
             "back shows the entry before")
    click(browser, By.ID, "next")
    wait_for(browser, lambda b: "2118" not in b.current_url and entry_text(b), "next shows the following entry")

    # A hit chosen with the mouse; its gaiji drawn from the book's bitmaps.
    open_hit(browser, "じしょ", "言葉を集めて")
    wait_for(browser, lambda b: images_drawn(b, "#entry-body img.gaiji"), "the gaiji images are drawn")
    if screen == "phone":
        click(browser, By.ID, "to-list")
    wait_for(browser, lambda b: images_drawn(b, "#hits img.gaiji"), "the heading's gaiji is drawn")
    sizes = browser.execute_script(
        "return [...document.querySelectorAll('#entry-body img.gaiji')].map("
        "(i) => [i.classList.contains('half') ? 8 : 16, i.naturalWidth, i.naturalHeight]);")
    check(sizes and all(size == [width, 16] for width, *size in sizes),
          "each gaiji is its font's bitmap, 8x16 or 16x16: %r" % sizes)

    # The address alone shows the entry.
    browser.refresh()
    wait_for(browser, lambda b: "言葉を集めて" in entry_text(b), "reload shows the same entry")
    check_on_screen(browser, "with an entry open")
    check(browser.execute_script(
        "const b = document.getElementById('entry-book'); return b.getBoundingClientRect().height"
        " <= 2 * parseFloat(getComputedStyle(b).lineHeight || '20');"), "the book's title keeps to its line")

    # The menu, and "/" back to the field.
    click(browser, By.ID, "menu")
    wait_for(browser, lambda b: "メニュー" in entry_text(b), "the menu is shown")
    browser.find_element(By.TAG_NAME, "body").send_keys("/")
    check(browser.switch_to.active_element.get_attribute("id") == "q", "/ goes to the search field")


def check_phone_columns(browser):
    """One column: the list, then the entry with a way back to the list."""
    type_word(browser, "たいさく")
    wait_for(browser, lambda b: len(b.find_elements(By.CSS_SELECTOR, "a.hit")) == 2, "two hits for たいさく")
    check(shown(browser, "hits") and not shown(browser, "entry"), "the list alone while typing")
    open_hit(browser, "たいさく", "状況に応じて", "たいさく【対策】")
    check(shown(browser, "entry") and not shown(browser, "hits"), "the entry alone once opened")
    check(in_view(browser, "#entry-body .line"), "the entry starts in view, no gap above it")
    browser.save_screenshot(os.path.join(SCREENSHOT_DIR, "web-phone-entry.png"))
    click(browser, By.ID, "to-list")
    check(shown(browser, "hits") and not shown(browser, "entry"), "the way back shows the list")
    browser.save_screenshot(os.path.join(SCREENSHOT_DIR, "web-phone-list.png"))


def check_text_search(browser):
    """本文 mode: a word typed finds the entries whose text holds it, the match marked in the snippets."""
    Select(browser.find_element(By.ID, "mode")).select_by_value("text")
    type_word(browser, "ＲＩＮＧＯ りんご")  # no entry holds both
    wait_for(browser, lambda b: "見つかりません" in b.find_element(By.ID, "hits").text, "no entry holds both terms")
    type_word(browser, "りんご")

    def marked(b):
        return b.execute_script(
            "return [...document.querySelectorAll('#hits a.hit .snippet mark')].map((m) => m.textContent);")
    wait_for(browser, lambda b: marked(b) and all(m == "りんご" for m in marked(b)), "the snippets have the match marked")
    total = browser.find_element(By.CSS_SELECTOR, "#hits .text-total").text
    check(re.match(r"\d+件", total) is not None, "the number of entries found is shown: %r" % total)
    hits = [a for a in browser.find_elements(By.CSS_SELECTOR, "#hits a.hit")
            if "an apple a day" in a.find_element(By.CSS_SELECTOR, ".snippet").text]
    check(len(hits) == 1, "the snippet shows the text around the match")
    if hits:
        hits[0].click()
        wait_for(browser, lambda b: "an apple a day" in entry_text(b), "the hit opens its entry")


def check_damaged_book(browser):
    """A copy of the disc without the eiwa book's main file: the kokugo
    book's hits are shown, and the page names the book it could not read."""
    folder = tempfile.mkdtemp(prefix="yomido-browser-")
    try:
        disc = os.path.join(folder, "disc")
        shutil.copytree(DISC, disc)
        os.remove(os.path.join(disc, "eiwa", "data", "honmon"))
        server, base = start_server(os.path.join(folder, "index"), [disc])
        try:
            browser.get(base)
            wait_for(browser, lambda b: b.find_elements(By.CSS_SELECTOR, "#books input"), "the damaged disc's books")
            type_word(browser, "たいさく")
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


def run(base, phone):
    global screen
    screen = "phone" if phone else "desktop"
    with tempfile.TemporaryDirectory() as profile:
        browser = start_browser(profile, phone)
        try:
            check_start_page(browser, base)
            browser.get(base)
            wait_for(browser, lambda b: b.find_elements(By.CSS_SELECTOR, "#books input"), "the books are listed")
            check_first_steps(browser)
            if phone:
                check_phone_columns(browser)
            check_hundredth_hit(browser)
            check_previous(browser)
            check_copy_and_narrow(browser)
            browser.save_screenshot(os.path.join(SCREENSHOT_DIR, "web-%s.png" % screen))
            check_search_modes(browser)
            check_reading(browser, base)
            if not phone:
                check_text_search(browser)
            if PICTURE_DISC:
                check_pictures(browser)
            # The browser's own pages (chrome://) load what they load.
            outside = [url for url in requested_urls(browser)
                       if not url.startswith(base) and not url.startswith(("data:", "chrome:"))]
            check(not outside, "nothing fetched from outside the server: %r" % outside)
            if not phone:
                check_damaged_book(browser)
        finally:
            browser.quit()


def main():
    index_dir = tempfile.mkdtemp(prefix="yomido-browser-index-")
    server, base = start_server(index_dir)
    try:
        run(base, phone=False)
        run(base, phone=True)
    finally:
        server.terminate()
        check(server.wait(timeout=10) == 0, "the server ends with status 0 on SIGTERM")
        shutil.rmtree(index_dir, ignore_errors=True)
    print("%d passed, %d failed" % (checks["passed"], checks["failed"]))
    return 1 if checks["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
