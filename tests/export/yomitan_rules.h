// The rules of the Yomitan dictionary format (index and term bank, version
// 3) that an archive must keep, checked on parsed JSON: each broken rule is
// one message naming where it was broken.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace yomido::test {

using Problems = std::vector<std::string>;

// index.json: title and revision strings, format (or version) 3.
void check_index(const nlohmann::json& index, Problems& problems);

// A term bank: an array of rows [expression, reading, definition tags
// (string or null), rules, score, glossary, sequence, term tags], with
// structured content of the tags and properties the format allows, and
// every image path among `files` (the archive's names).
void check_term_bank(const nlohmann::json& bank, const std::set<std::string>& files, Problems& problems);

}  // namespace yomido::test
