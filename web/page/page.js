// The reader's page: search as you type, hits grouped by book, entries at
// their own addresses (/entry/BOOK/POSITION), all from the server's API.
"use strict";

const $ = (id) => document.getElementById(id);
const field = $("q"), modeChoice = $("mode"), hitList = $("hits"), body = $("entry-body");
const entryPane = $("entry"), sizeChoice = $("text-size");
let books = [];
let current = null;        // the entry shown: {book, position, next}
let chosenHit = -1;        // index into the hit links, for the arrow keys
let searchSerial = 0;      // answers to older searches are dropped

const RECENT_KEY = "yomido-recent", SIZE_KEY = "yomido-text-size", UNTICKED_KEY = "yomido-unticked";
const MOST_RECENT = 20;

// A refusal of the server, or no answer at all (status 0).
class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

async function api(path) {
  let response;
  try {
    response = await fetch(path);
  } catch (error) {
    throw new ApiError(0, String(error));
  }
  const data = await response.json().catch(() => ({error: response.statusText}));
  if (!response.ok) throw new ApiError(response.status, data.error || response.statusText);
  return data;
}

// What went wrong, in the page's words; `missing` says what a 404 means here.
function message(error, missing) {
  if (!(error instanceof ApiError)) return "ページの処理に失敗しました（" + error.message + "）";
  if (error.status === 0) return "サーバーに接続できません。yomido-web が動いているか確かめてください。";
  if (error.status === 404 && missing) return missing;
  if (error.status === 422) return "辞書を読めません: " + error.message;
  if (error.status === 503) return "サーバーのメモリが足りません。";
  return "要求が受け付けられませんでした（" + error.status + " " + error.message + "）";
}

function bookOf(id) { return books.find((b) => b.id === id); }

function bookTitle(id) {
  const book = bookOf(id);
  return book ? book.title : id;
}

function chosenBooks() {
  return [...document.querySelectorAll("#books input:checked")].map((box) => box.value);
}

function stored(key, fallback) {
  try {
    return JSON.parse(localStorage.getItem(key)) ?? fallback;
  } catch {
    return fallback;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // A browser that keeps nothing: the page works without.
  }
}

function showBooks() {
  const saved = stored(UNTICKED_KEY, []);
  const list = $("books");
  list.textContent = "";
  for (const book of books) {
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.value = book.id;
    box.checked = !saved.includes(book.id);
    box.addEventListener("change", () => {
      store(UNTICKED_KEY, books.map((b) => b.id).filter((id) => !chosenBooks().includes(id)));
      showModes();
      search();
    });
    label.append(box, " " + book.title);
    // The book's menu and rights notice, before any entry is open.
    for (const [kind, has, text] of [["menu", book.menu, "メニュー"], ["copyright", book.copyright, "著作権表示"]]) {
      if (!has) continue;
      const button = document.createElement("button");
      button.type = "button";
      button.className = "part";
      button.textContent = text;
      button.addEventListener("click", () => openPart(kind, book.id));
      label.append(" ", button);
    }
    list.append(label);
  }
}

// The search modes of the chosen books: the conditional search where a
// book has its index, and one compound search for each definition a book
// names (value "compound:BOOK:N").
function showModes() {
  const chosen = chosenBooks().map(bookOf).filter(Boolean);
  const before = modeChoice.value;
  modeChoice.querySelector("option[value=conditional]").hidden = !chosen.some((b) => b.conditional);
  for (const option of modeChoice.querySelectorAll("option.compound")) option.remove();
  for (const book of chosen) {
    (book.compound || []).forEach((title, i) => {
      const option = document.createElement("option");
      option.className = "compound";
      option.value = `compound:${book.id}:${i + 1}`;
      option.textContent = `複合: ${title}` + (chosen.length > 1 ? `（${book.title}）` : "");
      modeChoice.append(option);
    });
  }
  const still = [...modeChoice.options].find((o) => o.value === before && !o.hidden);
  modeChoice.value = still ? before : "prefix";
  field.placeholder = modeChoice.value === "conditional" ? "語を空白で区切って (/)" : "検索語 (/)";
}

// Links inside a heading would nest in the hit's own link: their text stays.
function headingFragment(html) {
  const fragment = entryFragment(html);
  for (const link of fragment.querySelectorAll("a")) link.replaceWith(...link.childNodes);
  return fragment;
}

function hitLinks() { return [...hitList.querySelectorAll("a.hit")]; }

function chooseHit(index) {
  const links = hitLinks();
  if (!links.length) return;
  chosenHit = Math.max(0, Math.min(index, links.length - 1));
  links.forEach((link, i) => link.classList.toggle("chosen", i === chosenHit));
  links[chosenHit].scrollIntoView({block: "nearest"});
}

// A link of the list to an entry: the hits, and the entries read recently.
function entryLink(book, position, content) {
  const link = document.createElement("a");
  link.className = "hit";
  link.href = `/entry/${encodeURIComponent(book)}/${position}`;
  link.append(content);
  link.addEventListener("click", (event) => {
    event.preventDefault();
    chosenHit = hitLinks().indexOf(link);
    chooseHit(chosenHit);
    open(book, position);
  });
  return link;
}

function group(id, title) {
  const section = document.createElement("section");
  section.dataset.book = id;
  const heading = document.createElement("h2");
  heading.textContent = title;
  section.append(heading, document.createElement("ol"));
  hitList.append(section);
  return section;
}

function addHits(hits, truncated, offset) {
  hitList.querySelector(".more")?.remove();
  let section = hitList.lastElementChild;
  for (const hit of hits) {
    if (!section || section.dataset.book !== hit.book) section = group(hit.book, bookTitle(hit.book));
    const item = document.createElement("li");
    item.append(entryLink(hit.book, hit.position, headingFragment(hit.heading_html)));
    section.querySelector("ol").append(item);
  }
  if (truncated) {
    const more = document.createElement("button");
    more.className = "more";
    more.type = "button";
    more.textContent = "さらに表示";
    more.addEventListener("click", () => search(offset + hits.length));
    hitList.append(more);
  }
}

function recentEntries() { return stored(RECENT_KEY, []).filter((r) => bookOf(r.book)); }

function remember(entry) {
  const title = entry.text.split("\n").find((line) => line.trim()) || String(entry.position);
  const recent = recentEntries().filter((r) => !(r.book === entry.book && r.position === entry.position));
  recent.unshift({book: entry.book, position: entry.position, title: title.slice(0, 80)});
  store(RECENT_KEY, recent.slice(0, MOST_RECENT));
}

// The start of the list before any search: the entries read recently.
function showRecent() {
  hitList.textContent = "";
  chosenHit = -1;
  const recent = recentEntries();
  if (!recent.length) {
    const hint = document.createElement("p");
    hint.className = "hint";
    hint.textContent = "検索語を入力してください。開いた項目はここに並びます。";
    hitList.append(hint);
    return;
  }
  const section = group("", "最近開いた項目");
  for (const r of recent) {
    const item = document.createElement("li");
    item.append(entryLink(r.book, r.position, `${r.title}（${bookTitle(r.book)}）`));
    section.querySelector("ol").append(item);
  }
}

// The search the form asks for: its URL, or null when there is nothing to search.
function searchQuery(word, offset) {
  const chosen = chosenBooks();
  if (!chosen.length) return null;
  const query = new URLSearchParams({q: word, limit: "100", offset: String(offset)});
  const [mode, book, definition] = modeChoice.value.split(":");
  query.set("mode", mode);
  if (mode === "compound") {
    query.set("books", book);
    query.set("definition", definition);
  } else if (mode === "conditional") {
    query.set("books", chosen.filter((id) => bookOf(id).conditional).join(","));
  } else if (chosen.length !== books.length) {
    query.set("books", chosen.join(","));
  }
  return `/api/search?${query}`;
}

async function search(offset = 0) {
  const word = field.value.trim();
  const serial = ++searchSerial;
  if (offset === 0) {
    hitList.textContent = "";
    chosenHit = -1;
  }
  if (!word) {
    showRecent();
    return;
  }
  const url = searchQuery(word, offset);
  if (!url) {
    hitList.innerHTML = '<p class="none">辞書が選ばれていません</p>';
    return;
  }
  try {
    if (modeChoice.value === "text") return await textSearch(url, offset, () => serial === searchSerial);
    const result = await api(url);
    if (serial !== searchSerial) return;
    if (offset === 0 && !result.hits.length) {
      hitList.innerHTML = '<p class="none">見つかりません</p>';
      return;
    }
    addHits(result.hits, result.truncated, offset);
  } catch (error) {
    if (serial !== searchSerial) return;
    hitList.innerHTML = '<p class="error"></p>';
    hitList.firstChild.textContent = message(error, "検索できません。");
  }
}

// The font height of a book's gaiji nearest the text's size.
function gaijiHeight(book, width) {
  const heights = (book?.fonts || []).filter((f) => f.width === width).map((f) => f.height);
  const size = Number(sizeChoice.value);
  return heights.reduce((best, h) => (Math.abs(h - size) < Math.abs(best - size) ? h : best), heights[0] || 16);
}

// The HTML of an entry as nodes of this page: its gaiji drawn from the font
// nearest the text's size, margins (a style attribute's padding-left, or
// data-indent in em) set through the style object: the page's policy
// allows no style attribute.
function entryFragment(html, bookId) {
  const parsed = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
  for (const element of parsed.body.querySelectorAll("[style]")) {
    const margin = element.getAttribute("style").match(/padding-left:\s*([\d.]+em)/);
    element.removeAttribute("style");
    if (margin) element.dataset.margin = margin[1];
  }
  const book = bookOf(bookId);
  for (const image of parsed.body.querySelectorAll("img.gaiji")) {
    const url = new URL(image.getAttribute("src"), location.href);
    const width = url.searchParams.get("width");
    const height = gaijiHeight(book || bookOf(url.searchParams.get("book")), width);
    if (height !== 16) url.searchParams.set("size", String(height));
    image.setAttribute("src", url.pathname + url.search);
  }
  const fragment = document.createDocumentFragment();
  fragment.append(...[...parsed.body.childNodes].map((node) => document.adoptNode(node)));
  for (const element of fragment.querySelectorAll("[data-margin]")) element.style.paddingLeft = element.dataset.margin;
  for (const element of fragment.querySelectorAll("[data-indent]")) element.style.paddingLeft = element.dataset.indent + "em";
  return fragment;
}

function setReading(reading) { document.body.classList.toggle("reading", reading); }

function showEntry(entry) {
  current = {book: entry.book, position: entry.position, next: entry.next};
  $("entry-tools").hidden = false;
  $("entry-note").hidden = true;
  $("entry-book").textContent = bookTitle(entry.book);
  $("entry-book").title = bookTitle(entry.book);
  const book = bookOf(entry.book) || {};
  $("menu").hidden = !book.menu;
  $("copyright").hidden = !book.copyright;
  $("previous").disabled = false;
  body.replaceChildren(entryFragment(entry.html, entry.book));
  document.title = (entry.text.split("\n")[0] || "yomido") + " — " + bookTitle(entry.book);
  entryPane.scrollTop = 0;
  setReading(true);
  remember(entry);
}

function showError(text) {
  current = null;
  $("entry-tools").hidden = true;
  $("entry-note").hidden = true;
  body.innerHTML = '<p class="error"></p>';
  body.firstChild.textContent = text;
  entryPane.scrollTop = 0;
  setReading(true);
}

function showNote(text) {
  $("entry-note").textContent = text;
  $("entry-note").hidden = false;
}

function entryAddress(book, position) { return `/entry/${encodeURIComponent(book)}/${position}`; }

// Shows the entry an API path gives and gives it its address.
async function show(path, missing, push = true) {
  try {
    const entry = await api(path);
    if (push) history.pushState({q: field.value, mode: modeChoice.value}, "", entryAddress(entry.book, entry.position));
    showEntry(entry);
  } catch (error) {
    showError(message(error, missing));
  }
}

function open(book, position, push = true) {
  if (!bookOf(book)) {
    showError(`辞書「${book}」はこのサーバーにありません。`);
    return Promise.resolve();
  }
  return show(`/api/entry?book=${encodeURIComponent(book)}&position=${position}`,
              `「${bookTitle(book)}」の位置 ${position} に項目はありません。`, push);
}

function openPart(kind, book) {
  const name = kind === "menu" ? "メニュー" : "著作権表示";
  return show(`/api/${kind}?book=${encodeURIComponent(book)}`, `「${bookTitle(book)}」に${name}はありません。`);
}

// 前: the entry before this one in the book.
async function openPrevious() {
  if (!current) return;
  const {book, position} = current;
  try {
    const entry = await api(`/api/previous?book=${encodeURIComponent(book)}&position=${position}`);
    history.pushState({q: field.value, mode: modeChoice.value}, "", entryAddress(entry.book, entry.position));
    showEntry(entry);
  } catch (error) {
    if (error.status === 404) {
      $("previous").disabled = true;
      showNote("これが最初の項目です。");
    } else {
      showError(message(error));
    }
  }
}

// The book whose menu or rights notice a key asks for: the entry's, else
// the first chosen book that has one.
function partBook(kind) {
  const has = (b) => b && (kind === "menu" ? b.menu : b.copyright);
  if (current) return has(bookOf(current.book)) ? current.book : null;
  return chosenBooks().map(bookOf).find(has)?.id ?? null;
}

// The address says which entry to show.
function showAddress() {
  const state = history.state || {};
  if (state.q !== undefined && state.q !== field.value) {
    field.value = state.q;
    if ([...modeChoice.options].some((o) => o.value === state.mode)) modeChoice.value = state.mode;
    search();
  }
  const path = location.pathname;
  const match = path.match(/^\/entry\/([^/]+)\/(\d{1,10})$/);
  if (match) {
    open(decodeURIComponent(match[1]), Number(match[2]), false);
  } else if (path.startsWith("/entry/")) {
    const book = decodeURIComponent(path.split("/")[2] || "");
    showError(book && !bookOf(book) ? `辞書「${book}」はこのサーバーにありません。`
                                    : "このアドレスの項目はありません。");
  } else {
    current = null;
    $("entry-tools").hidden = true;
    $("entry-note").hidden = true;
    body.textContent = "";
    setReading(false);
  }
}

// The text size: kept across visits; the gaiji follow it.
function applySize() {
  document.documentElement.style.setProperty("--text-size", sizeChoice.value + "px");
}
sizeChoice.value = String(stored(SIZE_KEY, 16));
if (!sizeChoice.value) sizeChoice.value = "16";
applySize();
sizeChoice.addEventListener("change", () => {
  store(SIZE_KEY, Number(sizeChoice.value));
  applySize();
  if (current) open(current.book, current.position, false);
});

// Copying: each gaiji picture as its text ({h:XXXX}, {z:XXXX}), each line
// of an entry as a line.
function copiedText(node) {
  if (node.nodeType === Node.TEXT_NODE) return node.data;
  if (node.nodeType !== Node.ELEMENT_NODE && node.nodeType !== Node.DOCUMENT_FRAGMENT_NODE) return "";
  if (node.matches?.("img.gaiji")) return node.alt;
  if (node.matches?.("audio, img")) return "";
  const text = [...node.childNodes].map(copiedText).join("");
  return node.matches?.("div.line") ? text + "\n" : text;
}
document.addEventListener("copy", (event) => {
  const selection = document.getSelection();
  if (!selection || selection.isCollapsed || !selection.rangeCount) return;
  const range = selection.getRangeAt(0);
  if (!body.contains(range.commonAncestorContainer) && !hitList.contains(range.commonAncestorContainer)) return;
  const text = copiedText(range.cloneContents());
  event.clipboardData.setData("text/plain", text.replace(/\n$/, ""));
  event.preventDefault();
});

// Pictures open larger.
const picture = $("picture");
body.addEventListener("click", (event) => {
  const image = event.target.closest("img.graphic");
  if (!image) return;
  $("picture-image").src = image.src;
  picture.showModal();
});
picture.addEventListener("click", () => picture.close());

let typingTimer = 0;
field.addEventListener("input", () => {
  setReading(false);
  clearTimeout(typingTimer);
  typingTimer = setTimeout(() => search(), 120);
});
$("search-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const links = hitLinks();
  if (links.length) links[Math.max(chosenHit, 0)].click();
});
modeChoice.addEventListener("change", () => {
  showModes();
  search();
});
$("next").addEventListener("click", () => current && open(current.book, current.next));
$("previous").addEventListener("click", openPrevious);
$("to-list").addEventListener("click", () => setReading(false));
$("menu").addEventListener("click", () => current && openPart("menu", current.book));
$("copyright").addEventListener("click", () => current && openPart("copyright", current.book));
body.addEventListener("click", (event) => {
  const link = event.target.closest("a.reference");
  if (!link || !current) return;
  event.preventDefault();
  open(current.book, Number(link.dataset.position));
});
window.addEventListener("popstate", showAddress);

// The help gives Yomitan's audio URL whole, with this server's address.
$("yomitan-audio-url").textContent = location.origin + $("yomitan-audio-url").textContent;

document.addEventListener("keydown", (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey || picture.open) return;
  const typing = event.target === field || event.target.tagName === "INPUT" || event.target.tagName === "SELECT";
  const arrows = (typing ? event.target === field : true) && hitLinks().length;
  if (event.key === "/" && !typing) {
    event.preventDefault();
    setReading(false);
    field.focus();
    field.select();
  } else if (event.key === "ArrowDown" && arrows) {
    event.preventDefault();
    chooseHit(chosenHit + 1);
    if (event.target !== field) hitLinks()[chosenHit].focus();
  } else if (event.key === "ArrowUp" && arrows) {
    event.preventDefault();
    chooseHit(chosenHit - 1);
    if (event.target !== field) hitLinks()[chosenHit].focus();
  } else if (typing) {
    return;
  } else if (event.key === "n" && current) {
    $("next").click();
  } else if (event.key === "p" && current) {
    $("previous").click();
  } else if (event.key === "m" || event.key === "c") {
    const kind = event.key === "m" ? "menu" : "copyright";
    const book = partBook(kind);
    if (book) openPart(kind, book);
  } else if (event.key === "Escape") {
    setReading(false);
  }
});

(async () => {
  try {
    books = (await api("/api/books")).books;
  } catch (error) {
    showError(message(error, "辞書の一覧がありません。"));
    return;
  }
  showBooks();
  showModes();
  if (!field.value.trim()) showRecent();
  showAddress();
})();
