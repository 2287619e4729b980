// The search's 本文 mode: the entries whose text holds the words, their
// number, each with its heading and a snippet (the matches marked), a page
// at a time; while a book's text index is being built, how far it has come,
// asked again when the server says.
"use strict";

const textPageSize = 50;
let textRetryTimer = 0;

function textPageButton(label, offset) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "text-page";
  button.textContent = label;
  button.addEventListener("click", () => search(offset));
  return button;
}

function showTextHits(result, offset) {
  hitList.textContent = "";
  const total = document.createElement("p");
  total.className = "text-total";
  total.textContent = result.total ? `${result.total}件 (${offset + 1}–${offset + result.hits.length})` : "見つかりません";
  hitList.append(total);
  const list = document.createElement("ol");
  list.className = "text-hits";
  for (const hit of result.hits) {
    const link = document.createElement("a");
    link.className = "hit";
    link.href = `/entry/${hit.book}/${hit.position}`;
    const heading = document.createElement("span");
    heading.className = "text-heading";
    heading.append(headingFragment(hit.heading_html));
    const book = document.createElement("span");
    book.className = "text-book";
    book.textContent = bookTitle(hit.book);
    const snippet = document.createElement("span");
    snippet.className = "snippet";
    snippet.innerHTML = hit.snippet_html;  // escaped by the server, the matches in <mark>
    link.append(heading, book, snippet);
    link.addEventListener("click", (event) => {
      event.preventDefault();
      chooseHit(hitLinks().indexOf(link));
      open(hit.book, hit.position);
    });
    const item = document.createElement("li");
    item.append(link);
    list.append(item);
  }
  hitList.append(list);
  if (offset > 0 || result.truncated) {
    const pages = document.createElement("p");
    pages.className = "text-pages";
    if (offset > 0) pages.append(textPageButton("← 前", Math.max(0, offset - textPageSize)));
    if (result.truncated) pages.append(textPageButton("次 →", offset + result.hits.length));
    hitList.append(pages);
  }
}

// The page of hits at `offset` for the search's address; `latest()` is
// false once a newer search has begun.
async function textSearch(url, offset, latest) {
  clearTimeout(textRetryTimer);
  const address = new URL(url, location.origin);
  address.searchParams.set("limit", String(textPageSize));
  const response = await fetch(address);
  const data = await response.json().catch(() => ({error: response.statusText}));
  if (!latest()) return;
  if (response.status === 503) {
    hitList.innerHTML = '<p class="text-building"></p>';
    hitList.firstChild.textContent = `本文の索引を作成中です (${Math.floor((data.progress || 0) * 100)}%)`;
    const seconds = Number(response.headers.get("Retry-After")) || 2;
    textRetryTimer = setTimeout(() => latest() && search(offset), seconds * 1000);
    return;
  }
  if (!response.ok) throw new Error(data.error || response.statusText);
  chosenHit = -1;
  showTextHits(data, offset);
}
