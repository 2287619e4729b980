// Characters that Shift-JIS lacks, carried through the program's Shift-JIS
// text as codes of CP932's user-defined area (lead bytes F0-F9) and written
// in the console's code in their place by the output streams.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yomido {

class PrivateCharacters {
 public:
  static constexpr uint8_t FIRST_LEAD = 0xF0;
  static constexpr uint8_t LAST_LEAD = 0xF9;
  // 188 trail bytes (40-7E, 80-FC) for each of the ten lead bytes.
  static constexpr size_t CAPACITY = 1880;

  // The two Shift-JIS bytes that stand for `console_text` (bytes in the
  // console's code), high byte first: the same code for the same text, a
  // new one on its first use; nullopt when all are given.
  std::optional<uint16_t> placeholder(const std::string& console_text);

  // The console text of a placeholder; null for any other pair.
  const std::string* text_of(uint8_t lead, uint8_t trail) const {
    if (lead < FIRST_LEAD || lead > LAST_LEAD || trail < 0x40 || trail == 0x7F || trail > 0xFC) return nullptr;
    size_t slot = static_cast<size_t>(lead - FIRST_LEAD) * 188 + (trail < 0x7F ? trail - 0x40u : trail - 0x41u);
    return slot < texts_.size() ? &texts_[slot] : nullptr;
  }

  bool empty() const { return texts_.empty(); }
  bool full() const { return texts_.size() == CAPACITY; }
  // Gives all codes back; text that holds one must have been written.
  void clear() {
    texts_.clear();
    slots_.clear();
  }

 private:
  std::vector<std::string> texts_;  // by slot
  std::unordered_map<std::string, uint16_t> slots_;
};

}  // namespace yomido
