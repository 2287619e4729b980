/*
 * Checks the parsed JSON of a Yomitan archive, its index and its term banks, against tables of
 * allowed tags, properties and values. Problems are appended as text to a list the caller owns and
 * passes to each call, so a list still empty at the end means that no rule checked here was
 * broken. A term bank is walked from row to glossary item to nested content, and the place reached
 * is carried along in a string that starts each message. A check gives up only on the part whose
 * shape makes going on pointless, and its neighbours are still checked.
 */
#include "tests/export/yomitan_rules.h"

#include <map>
#include <regex>

namespace yomido::test {
namespace {

using nlohmann::json;
using Names = std::set<std::string>;

// A style property missing from this set is reported, whatever its value.
const Names kStyleKeys = {"fontStyle", "fontWeight", "fontSize", "color", "background", "backgroundColor",
                          "textDecorationLine", "textDecorationStyle", "textDecorationColor", "borderColor",
                          "borderStyle", "borderRadius", "borderWidth", "clipPath", "verticalAlign", "textAlign",
                          "textEmphasis", "textShadow", "margin", "marginTop", "marginLeft", "marginRight",
                          "marginBottom", "padding", "paddingTop", "paddingLeft", "paddingRight", "paddingBottom",
                          "wordBreak", "whiteSpace", "cursor", "listStyleType"};
// Properties that take only fixed words. Those in kStyleKeys but not here have just the type of
// their value checked.
const std::map<std::string, Names> kStyleEnums = {
    {"fontStyle", {"normal", "italic"}},
    {"fontWeight", {"normal", "bold"}},
    {"verticalAlign", {"baseline", "sub", "super", "text-top", "text-bottom", "middle", "top", "bottom"}},
    {"textAlign", {"start", "end", "left", "right", "center", "justify", "justify-all", "match-parent"}},
    {"wordBreak", {"normal", "break-all", "keep-all"}}};

// The properties each tag may have.
const std::map<std::string, Names>& tag_properties() {
  // Built on the first call and kept, so every call returns the same map. check_content relies on
  // that when it compares an iterator from one call with the end() of another.
  static const std::map<std::string, Names> table = [] {
    std::map<std::string, Names> t;
    // No content here or for img: these tags hold nothing, and a child given to them is reported
    // as a property not allowed.
    t["br"] = {"tag", "data"};
    for (const char* tag : {"ruby", "rt", "rp", "table", "thead", "tbody", "tfoot", "tr"}) {
      t[tag] = {"tag", "content", "data", "lang"};
    }
    for (const char* tag : {"td", "th"}) t[tag] = {"tag", "content", "data", "colSpan", "rowSpan", "style", "lang"};
    for (const char* tag : {"span", "div", "ol", "ul", "li", "details", "summary"}) {
      t[tag] = {"tag", "content", "data", "style", "title", "open", "lang"};
    }
    t["img"] = {"tag", "data", "path", "width", "height", "title", "alt", "description", "pixelated",
                "imageRendering", "appearance", "background", "collapsed", "collapsible", "verticalAlign",
                "border", "borderRadius", "sizeUnits"};
    t["a"] = {"tag", "content", "href", "lang"};
    return t;
  }();
  return table;
}

// One property can give several messages: a fontWeight of 700 is reported both as a value outside
// its list and as the wrong type.
void check_style(const json& style, const std::string& where, Problems& problems) {
  if (!style.is_object()) {
    problems.push_back(where + ": style is not an object");
    return;
  }
  for (const auto& [key, value] : style.items()) {
    if (!kStyleKeys.count(key)) problems.push_back(where + ": style " + key + " is not allowed");
    auto allowed = kStyleEnums.find(key);
    // The type is tested before get, which throws on a value that is not a string.
    if (allowed != kStyleEnums.end() && (!value.is_string() || !allowed->second.count(value.get<std::string>()))) {
      problems.push_back(where + ": style " + key + " = " + value.dump());
    }
    // The four one-sided margins take a number or a string, margin itself only a string:
    // marginLeft 1.5 passes, margin 1.5 is reported.
    bool margin = key.rfind("margin", 0) == 0 && key != "margin";
    if (margin ? !(value.is_number() || value.is_string()) : !value.is_string()) {
      problems.push_back(where + ": style " + key + " has the wrong type");
    }
  }
}

// Serves both img tags in structured content and glossary items of type image. Without a usable
// path it stops there; the other properties are optional and checked only when present.
void check_img(const json& img, const std::string& where, const Names& files, Problems& problems) {
  if (!img.contains("path") || !img["path"].is_string()) {
    problems.push_back(where + ": img without a path");
    return;
  }
  // The path must equal a file name in the archive exactly, as the caller collected them.
  if (!files.count(img["path"].get<std::string>())) problems.push_back(where + ": " + img["path"].dump() + " is not in the archive");
  for (const char* size : {"width", "height"}) {
    // 0 and 1.5 pass; -1 and the string "10" are reported.
    if (img.contains(size) && !(img[size].is_number() && img[size].get<double>() >= 0)) {
      problems.push_back(where + ": img " + size + " is not a number from 0");
    }
  }
  for (const char* flag : {"pixelated", "background", "collapsed", "collapsible"}) {
    if (img.contains(flag) && !img[flag].is_boolean()) problems.push_back(where + ": img " + flag + " not boolean");
  }
  static const std::map<std::string, Names> enums = {
      {"imageRendering", {"auto", "pixelated", "crisp-edges"}},
      {"appearance", {"auto", "monochrome"}},
      {"sizeUnits", {"px", "em"}},
      {"verticalAlign", {"baseline", "sub", "super", "text-top", "text-bottom", "middle", "top", "bottom"}}};
  for (const auto& [key, allowed] : enums) {
    if (img.contains(key) && (!img[key].is_string() || !allowed.count(img[key].get<std::string>()))) {
      problems.push_back(where + ": img " + key + " = " + img[key].dump());
    }
  }
}

// Calls itself down the tree: text ends a branch, a list is checked item by item, and a tagged
// object passes on its own content. The place grows with each step, so a div that is the second
// item of a list is reported at "term 0 glossary 0[1]<div>".
void check_content(const json& content, const std::string& where, const Names& files, Problems& problems) {
  if (content.is_string()) return;
  if (content.is_array()) {
    for (size_t i = 0; i < content.size(); ++i) check_content(content[i], where + "[" + std::to_string(i) + "]", files, problems);
    return;
  }
  // The order matters: indexing a const object by a key it lacks is undefined, so contains comes
  // before each look-up.
  if (!content.is_object() || !content.contains("tag") || !content["tag"].is_string()) {
    problems.push_back(where + ": neither text, a list nor a tagged object");
    return;
  }
  std::string tag = content["tag"];
  std::string here = where + "<" + tag + ">";
  auto allowed = tag_properties().find(tag);
  // Without a row in the table there is nothing to hold the properties against, so an unknown tag
  // ends this branch and its children are not visited.
  if (allowed == tag_properties().end()) {
    problems.push_back(here + ": tag not allowed");
    return;
  }
  for (const auto& [key, value] : content.items()) {
    if (!allowed->second.count(key)) problems.push_back(here + ": property " + key + " not allowed");
  }
  if (content.contains("style")) check_style(content["style"], here, problems);
  if (tag == "img") check_img(content, here, files, problems);
  if (tag == "a") {
    static const std::regex href("^(?:https?:|\\?)[\\s\\S]*");
    if (!content.contains("href") || !content["href"].is_string() ||
        !std::regex_match(content["href"].get<std::string>(), href)) {
      problems.push_back(here + ": href missing or not a link the format takes");
    }
  }
  if (content.contains("content")) check_content(content["content"], here, files, problems);
}

void check_glossary_item(const json& item, const std::string& where, const Names& files, Problems& problems) {
  if (item.is_string()) return;
  if (item.is_array()) {
    // A list among the glossary items is a deinflection: a string, then a list, and nothing more.
    if (item.size() != 2 || !item[0].is_string() || !item[1].is_array()) problems.push_back(where + ": bad deinflection");
    return;
  }
  if (!item.is_object() || !item.contains("type")) {
    problems.push_back(where + ": glossary item without a type");
    return;
  }
  std::string type = item["type"];
  if (type == "text") {
    // A size of 2 leaves room for type and text alone, so an extra property is reported too.
    if (!item.contains("text") || !item["text"].is_string() || item.size() != 2) problems.push_back(where + ": bad text item");
  } else if (type == "structured-content") {
    if (!item.contains("content") || item.size() != 2) problems.push_back(where + ": bad structured-content item");
    else check_content(item["content"], where, files, problems);
  } else if (type == "image") {
    check_img(item, where, files, problems);
  } else {
    problems.push_back(where + ": glossary type " + type + " unknown");
  }
}

}  // namespace

void check_index(const json& index, Problems& problems) {
  if (!index.is_object()) {
    problems.push_back("index.json: not an object");
    return;
  }
  for (const char* key : {"title", "revision"}) {
    if (!index.contains(key) || !index[key].is_string()) problems.push_back(std::string("index.json: no string ") + key);
  }
  // Either key will do, but the value must be the number 3; the string "3" does not equal it.
  bool format3 = (index.contains("format") && index["format"] == 3) || (index.contains("version") && index["version"] == 3);
  if (!format3) problems.push_back("index.json: not format 3");
  for (const char* key : {"author", "description", "attribution", "url"}) {
    // These fields may be absent, unlike title and revision above.
    if (index.contains(key) && !index[key].is_string()) problems.push_back(std::string("index.json: ") + key + " not a string");
  }
  if (index.contains("sequenced") && !index["sequenced"].is_boolean()) problems.push_back("index.json: sequenced");
}

void check_term_bank(const json& bank, const Names& files, Problems& problems) {
  if (!bank.is_array()) {
    problems.push_back("term bank: not an array");
    return;
  }
  for (size_t i = 0; i < bank.size(); ++i) {
    const json& row = bank[i];
    std::string where = "term " + std::to_string(i);
    // The size is settled first because the tests below index fields 0 to 7 directly. A bad row is
    // passed over and the rest of the bank is still checked.
    if (!row.is_array() || row.size() != 8) {
      problems.push_back(where + ": not a row of 8");
      continue;
    }
    // Field 2 may be null as well as a string. Field 4 takes any number but field 6 only an
    // integer, so 1.5 passes in the first and is reported in the second.
    if (!row[0].is_string() || !row[1].is_string() || !(row[2].is_string() || row[2].is_null()) ||
        !row[3].is_string() || !row[4].is_number() || !row[5].is_array() || !row[6].is_number_integer() ||
        !row[7].is_string()) {
      problems.push_back(where + ": a field of the wrong type");
      continue;
    }
    // An empty glossary list gives no problem, as the loop then has nothing to check.
    for (size_t g = 0; g < row[5].size(); ++g) {
      check_glossary_item(row[5][g], where + " glossary " + std::to_string(g), files, problems);
    }
  }
}

}  // namespace yomido::test
