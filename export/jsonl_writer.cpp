#include "export/jsonl_writer.h"

#include <algorithm>
#include <stdexcept>

#include "export/json_text.h"

namespace yomido::exporter {
namespace {

void check_stream(FILE* out) {
  if (std::fflush(out) != 0 || std::ferror(out)) throw std::runtime_error("the output could not be written");
}

void append_number_field(std::string& out, std::string_view name, int64_t value) {
  append_json_key(out, name);
  append_json_number(out, value);
}

void append_string_field(std::string& out, std::string_view name, std::string_view value) {
  append_json_key(out, name);
  append_json_string(out, value);
}

// The keys, the references and the media each follow another field: their
// names are written whole, comma and all.
void append_keys(std::string& out, const std::vector<std::string>& keys) {
  out += ",\"keys\":[";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ',';
    append_json_string(out, keys[i]);
  }
  out += ']';
}

void append_references(std::string& out, const std::vector<Reference>& references) {
  out += ",\"references\":[";
  for (size_t i = 0; i < references.size(); ++i) {
    if (i > 0) out += ',';
    out += '{';
    append_string_field(out, "text", references[i].text);
    append_number_field(out, "position", references[i].position);
    out += '}';
  }
  out += ']';
}

// The colour graphics and the sounds of the entry, in their order; those
// whose data cannot be read marked "missing".
void append_media(std::string& out, const std::vector<Node>& nodes, const ListedEntry& listed) {
  for (Node::Kind kind : {Node::Kind::color_graphic_start, Node::Kind::sound_start}) {
    out += kind == Node::Kind::sound_start ? ",\"sounds\":[" : ",\"graphics\":[";
    for (const Node& node : nodes) {
      if (node.kind != kind) continue;
      if (out.back() != '[') out += ',';
      out += '{';
      append_number_field(out, "type", node.type);
      if (kind == Node::Kind::sound_start) {
        append_number_field(out, "format", node.format);
        append_number_field(out, "start", node.position);
        append_number_field(out, "end", node.end);
      } else {
        append_number_field(out, "position", node.position);
      }
      if (listed.is_missing(node.position)) {
        append_json_key(out, "missing");
        out += "true";
      }
      out += '}';
    }
    out += ']';
  }
}

// The entry's plain text, as append_plain_text writes it, as the content
// of a JSON string: each text node escaped where it lies, without a copy
// first, when that gives the same as the text escaped whole. A gaiji's
// text (a map's, any bytes) or a node that ends inside a character is
// escaped with the text around it. True when every text node was written
// as it is, none a gaiji.
bool append_text_content(std::string& out, const std::vector<Node>& nodes, std::string& scratch) {
  bool in_place = std::all_of(nodes.begin(), nodes.end(), [](const Node& node) {
    return node.kind != Node::Kind::gaiji && (node.kind != Node::Kind::text || ends_whole(node.text));
  });
  if (!in_place) {
    scratch.clear();
    append_plain_text(scratch, nodes);
    append_json_content(out, scratch);
    return false;
  }
  bool as_it_is = true;
  for (const Node& node : nodes) {
    if (node.kind == Node::Kind::text) as_it_is &= append_json_content(out, node.text);
    else if (node.kind == Node::Kind::line_break) out += "\\n";
  }
  return as_it_is;
}

}  // namespace

nlohmann::ordered_json book_json(const BookInfo& info, size_t entries) {
  return {{"book",
           {{"title", info.title},
            {"directory", info.directory},
            {"layout", layout_name(info.layout)},
            {"indexes", info.indexes},
            {"entries", entries}}}};
}

void append_entry_json(std::string& out, const ListedEntry& listed, const Entry& entry, EntryScratch& scratch) {
  scratch.references.clear();
  append_references(scratch.references, entry.nodes);

  // The fields' names written whole, comma and all: they are the same
  // on every line.
  out += "{\"position\":";
  append_json_number(out, listed.position);
  out += ",\"heading\":";
  append_json_string(out, listed.heading);
  append_keys(out, listed.keys);
  out += ",\"text\":\"";
  bool text_as_it_is = append_text_content(out, entry.nodes, scratch.text);
  out += "\",\"html\":\"";
  scratch.text.clear();
  append_html(scratch.text, entry.nodes);
  // Text that needed no escape in JSON needs none in the HTML either, HTML's
  // escapes being ASCII: of the HTML only its mark-up's quotes are escaped.
  if (text_as_it_is) append_json_markup(out, scratch.text);
  else append_json_content(out, scratch.text);
  out += '"';
  append_references(out, scratch.references);
  append_media(out, entry.nodes, listed);
  out += '}';
}

std::string entry_json(const ListedEntry& listed, const Entry& entry) {
  std::string out;
  EntryScratch scratch;
  append_entry_json(out, listed, entry, scratch);
  return out;
}

void JsonlFormatter::format(const ListedEntry& listed, const Entry& entry, std::string& out) {
  append_entry_json(out, listed, entry, scratch_);
  out += '\n';
}

void JsonlWriter::write_out() {
  std::fwrite(lines_.data(), 1, lines_.size(), out_);
  lines_.clear();
}

void JsonlWriter::begin(const BookInfo& info, const EntryList& list) {
  // Text that went wrong in a damaged book must not stop the line: invalid
  // UTF-8 is written as U+FFFD.
  lines_ = book_json(info, list.size()).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  lines_ += '\n';
}

void JsonlWriter::write_formatted(const std::string& text) {
  if (lines_.size() + text.size() < WRITE_SIZE) {
    lines_ += text;
    return;
  }
  write_out();
  std::fwrite(text.data(), 1, text.size(), out_);
}

void JsonlWriter::finish() {
  write_out();
  check_stream(out_);
}

void TextFormatter::format(const ListedEntry&, const Entry& entry, std::string& out) {
  out += '\n';
  size_t start = out.size();
  append_plain_text(out, entry.nodes);
  if (out.size() == start || out.back() != '\n') out += '\n';
}

void TextWriter::write_formatted(const std::string& text) {
  // The first entry written has no blank line before it.
  size_t skip = first_ && !text.empty() ? 1 : 0;
  if (!text.empty()) first_ = false;
  std::fwrite(text.data() + skip, 1, text.size() - skip, out_);
}

void TextWriter::finish() { check_stream(out_); }

}  // namespace yomido::exporter
