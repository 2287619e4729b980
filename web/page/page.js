// The reader's page: search as you type, hits grouped by book, entries at
// their own addresses (/entry/BOOK/POSITION), all from the server's API.
"use strict";

const $ = (id) => document.getElementById(id);
const field = $("q"), modeChoice = $("mode"), hitList = $("hits"), body = $("entry-body");
let books = [];
let current = null;        // the entry shown: {book, position, next, previous}
let chosenHit = -1;        // index into the hit links, for the arrow keys
let searchSerial = 0;      // answers to older searches are dropped

async function api(path) {
  const response = await fetch(path);
  const data = await response.json().catch(() => ({error: response.statusText}));
  if (!response.ok) throw new Error(data.error || response.statusText);
  return data;
}

function bookTitle(id) {
  const book = books.find((b) => b.id === id);
  return book ? book.title : id;
}

function chosenBooks() {
  return [...document.querySelectorAll("#books input:checked")].map((box) => box.value);
}

function showBooks() {
  const saved = JSON.parse(localStorage.getItem("yomido-unticked") || "[]");
  const list = $("books");
  list.textContent = "";
  for (const book of books) {
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.value = book.id;
    box.checked = !saved.includes(book.id);
    box.addEventListener("change", () => {
      const unticked = books.map((b) => b.id).filter((id) => !chosenBooks().includes(id));
      localStorage.setItem("yomido-unticked", JSON.stringify(unticked));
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

// Links inside a heading would nest in the hit's own link: their text stays.
function headingFragment(html) {
  const template = document.createElement("template");
  template.innerHTML = html;
  for (const link of template.content.querySelectorAll("a")) link.replaceWith(...link.childNodes);
  return template.content;
}

function hitLinks() { return [...hitList.querySelectorAll("a.hit")]; }

function chooseHit(index) {
  const links = hitLinks();
  if (!links.length) return;
  chosenHit = Math.max(0, Math.min(index, links.length - 1));
  links.forEach((link, i) => link.classList.toggle("chosen", i === chosenHit));
  links[chosenHit].scrollIntoView({block: "nearest"});
}

function addHits(hits, truncated, offset) {
  hitList.querySelector(".more")?.remove();
  let group = hitList.lastElementChild;
  for (const hit of hits) {
    if (!group || group.dataset.book !== hit.book) {
      group = document.createElement("section");
      group.dataset.book = hit.book;
      const title = document.createElement("h2");
      title.textContent = bookTitle(hit.book);
      group.append(title, document.createElement("ol"));
      hitList.append(group);
    }
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.className = "hit";
    link.href = `/entry/${hit.book}/${hit.position}`;
    link.append(headingFragment(hit.heading_html));
    link.addEventListener("click", (event) => {
      event.preventDefault();
      chosenHit = hitLinks().indexOf(link);
      chooseHit(chosenHit);
      open(hit.book, hit.position);
    });
    item.append(link);
    group.querySelector("ol").append(item);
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

// Books that could not be searched, named above the hits.
function showBookErrors(errors) {
  for (const failure of errors) {
    const note = document.createElement("p");
    note.className = "error book-error";
    note.textContent = `${bookTitle(failure.book)}: 読み込めません（${failure.error}）`;
    hitList.append(note);
  }
}

async function search(offset = 0) {
  const word = field.value.trim();
  const serial = ++searchSerial;
  if (offset === 0) {
    hitList.textContent = "";
    chosenHit = -1;
  }
  if (!word) return;
  const chosen = chosenBooks();
  if (!chosen.length) return;
  const query = new URLSearchParams({q: word, mode: modeChoice.value, limit: "100", offset: String(offset)});
  if (chosen.length !== books.length) query.set("books", chosen.join(","));
  try {
    const result = await api(`/api/search?${query}`);
    if (serial !== searchSerial) return;
    if (offset === 0) showBookErrors(result.errors || []);
    if (offset === 0 && !result.hits.length) {
      hitList.insertAdjacentHTML("beforeend", '<p class="none">見つかりません</p>');
      return;
    }
    addHits(result.hits, result.truncated, offset);
  } catch (error) {
    if (serial === searchSerial) hitList.innerHTML = `<p class="error"></p>`, hitList.firstChild.textContent = error.message;
  }
}

function showEntry(entry, previous) {
  current = {book: entry.book, position: entry.position, next: entry.next, previous};
  $("entry-tools").hidden = false;
  $("entry-book").textContent = bookTitle(entry.book);
  const book = books.find((b) => b.id === entry.book) || {};
  $("menu").hidden = !book.menu;
  $("copyright").hidden = !book.copyright;
  $("previous").disabled = previous === undefined;
  body.innerHTML = entry.html;
  document.title = (entry.text.split("\n")[0] || "yomido") + " — " + bookTitle(entry.book);
}

function showError(message) {
  $("entry-tools").hidden = true;
  body.innerHTML = '<p class="error"></p>';
  body.firstChild.textContent = message;
}

// Shows an entry and gives it its address; `previous` is the entry that
// "next" came from, for the previous button.
async function open(book, position, previous, push = true) {
  try {
    const entry = await api(`/api/entry?book=${encodeURIComponent(book)}&position=${position}`);
    if (push) history.pushState({previous, q: field.value, mode: modeChoice.value}, "", `/entry/${book}/${position}`);
    showEntry(entry, previous);
  } catch (error) {
    showError(error.message);
  }
}

async function openPart(kind, book) {
  try {
    const entry = await api(`/api/${kind}?book=${encodeURIComponent(book)}`);
    history.pushState({q: field.value, mode: modeChoice.value}, "", `/entry/${entry.book}/${entry.position}`);
    showEntry(entry, undefined);
  } catch (error) {
    showError(error.message);
  }
}

// The address says which entry to show.
function showAddress() {
  const match = location.pathname.match(/^\/entry\/([^/]+)\/(\d+)$/);
  const state = history.state || {};
  if (state.q !== undefined && state.q !== field.value) {
    field.value = state.q;
    modeChoice.value = state.mode || "prefix";
    search();
  }
  if (match) {
    open(decodeURIComponent(match[1]), Number(match[2]), state.previous, false);
  } else {
    current = null;
    $("entry-tools").hidden = true;
    body.textContent = "";
  }
}

let typingTimer = 0;
field.addEventListener("input", () => {
  clearTimeout(typingTimer);
  typingTimer = setTimeout(() => search(), 120);
});
$("search-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const links = hitLinks();
  if (links.length) links[Math.max(chosenHit, 0)].click();
});
modeChoice.addEventListener("change", () => search());
$("next").addEventListener("click", () => current && open(current.book, current.next, current.position));
$("previous").addEventListener("click", () => current && current.previous !== undefined && open(current.book, current.previous));
$("menu").addEventListener("click", () => current && openPart("menu", current.book));
$("copyright").addEventListener("click", () => current && openPart("copyright", current.book));
body.addEventListener("click", (event) => {
  const link = event.target.closest("a.reference");
  if (!link || !current) return;
  event.preventDefault();
  open(current.book, Number(link.dataset.position));
});
window.addEventListener("popstate", showAddress);

document.addEventListener("keydown", (event) => {
  const typing = event.target === field || event.target.tagName === "INPUT" || event.target.tagName === "SELECT";
  if (event.key === "/" && !typing) {
    event.preventDefault();
    field.focus();
    field.select();
  } else if (event.key === "ArrowDown" && (typing ? event.target === field : true) && hitLinks().length) {
    event.preventDefault();
    chooseHit(chosenHit + 1);
    if (event.target !== field) hitLinks()[chosenHit].focus();
  } else if (event.key === "ArrowUp" && (typing ? event.target === field : true) && hitLinks().length) {
    event.preventDefault();
    chooseHit(chosenHit - 1);
    if (event.target !== field) hitLinks()[chosenHit].focus();
  } else if (!typing && event.key === "n" && current) {
    $("next").click();
  } else if (!typing && event.key === "p" && current) {
    $("previous").click();
  }
});

(async () => {
  try {
    books = (await api("/api/books")).books;
  } catch (error) {
    showError(error.message);
    return;
  }
  showBooks();
  showAddress();
})();
