#include "export/jsonl_writer.h"

#include <stdexcept>

#include "export/entry_html.h"
#include "export/entry_text.h"
#include "export/entry_tree.h"

namespace yomido::exporter {
namespace {

void check_stream(FILE* out) {
  if (std::fflush(out) != 0 || std::ferror(out)) throw std::runtime_error("the output could not be written");
}

// Text that went wrong in a damaged book must not stop the line: invalid
// UTF-8 is written as U+FFFD.
std::string dumped(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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

nlohmann::ordered_json entry_json(const ListedEntry& listed, const Entry& entry, const GaijiNames& gaiji) {
  std::vector<Piece> tree = build_tree(entry.nodes);
  nlohmann::ordered_json references = nlohmann::ordered_json::array();
  for (const Reference& r : entry_references(tree, gaiji)) {
    references.push_back({{"text", r.text}, {"position", r.position}});
  }
  nlohmann::ordered_json graphics = nlohmann::ordered_json::array();
  nlohmann::ordered_json sounds = nlohmann::ordered_json::array();
  for (const Node& node : entry.nodes) {
    if (node.kind == Node::Kind::color_graphic_start) {
      graphics.push_back({{"type", node.type}, {"position", node.position}});
    } else if (node.kind == Node::Kind::sound_start) {
      sounds.push_back({{"type", node.type}, {"format", node.format}, {"start", node.position}, {"end", node.end}});
    }
  }
  return {{"position", listed.position},
          {"heading", listed.heading},
          {"keys", listed.keys},
          {"text", entry_plain_text(tree, gaiji)},
          {"html", entry_html(tree, gaiji)},
          {"references", references},
          {"graphics", graphics},
          {"sounds", sounds}};
}

void JsonlWriter::write_line(const nlohmann::ordered_json& value) {
  std::string line = dumped(value);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
}

void JsonlWriter::begin(const BookInfo& info, const EntryList& list) { write_line(book_json(info, list.size())); }

void JsonlWriter::entry(const ListedEntry& listed, const Entry& entry) { write_line(entry_json(listed, entry, gaiji_)); }

void JsonlWriter::finish() { check_stream(out_); }

void TextWriter::entry(const ListedEntry&, const Entry& entry) {
  std::string text = entry_plain_text(entry.nodes, gaiji_);
  if (text.empty() || text.back() != '\n') text += '\n';
  if (!first_) std::fputc('\n', out_);
  first_ = false;
  std::fwrite(text.data(), 1, text.size(), out_);
}

void TextWriter::finish() { check_stream(out_); }

}  // namespace yomido::exporter
