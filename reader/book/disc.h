// The disc reader: a position in the book, read by byte and word.
#pragma once

#include <cstdint>
#include <string>

namespace yomido {

struct Reader;

int16_t cdopen(Reader& r, const std::string& name);
int32_t cdtell(Reader& r);
int32_t cdseek(Reader& r, int32_t offset, int origin);
int32_t seek_page(Reader& r, int32_t page);
int cdbyte(Reader& r);
unsigned cdword(Reader& r);
uint32_t cddword(Reader& r);
int32_t read_position(Reader& r);
int32_t read_bcd_position(Reader& r);
int32_t bcd4(unsigned word);

}  // namespace yomido
