// The console converter at the edge: rendered text written in the small
// pieces the renderer writes, to a file, with no conversion (Shift-JIS), and
// converted to UTF-8 and to EUC-JP. The counters give bytes per second of
// Shift-JIS text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/codeconv.h"
#include "platform/output.h"

namespace {

// One item as the renderer writes it: characters, tags and line ends.
std::vector<std::string> item_pieces() {
  std::vector<std::string> pieces;
  for (const char* text : {"あい【愛】", "\n", "いつくしみ、", "大切に", "思う心。", "\n", " （関連）",
                           "<", "こい【恋】", "|2290>", "\n", "水素と酸素の化合物。H2O。", "ｶﾅ", "\n"}) {
    std::string sjis = yomido::utf8_to_sjis(text);
    // Characters go out one by one, as the layout writes them.
    for (size_t i = 0; i < sjis.size();) {
      size_t n = (static_cast<unsigned char>(sjis[i]) >= 0x81 && static_cast<unsigned char>(sjis[i]) < 0xA0) ||
                         static_cast<unsigned char>(sjis[i]) >= 0xE0
                     ? 2
                     : 1;
      pieces.push_back(sjis.substr(i, n));
      i += n;
    }
  }
  return pieces;
}

void write_items(benchmark::State& state, const char* code) {
  std::vector<std::string> pieces = item_pieces();
  size_t bytes = 0;
  for (const auto& p : pieces) bytes += p.size();
  FILE* sink = std::fopen("/dev/null", "w");
  {
    yomido::OutputStream out(sink, false, code);
    for (auto _ : state) {
      for (const auto& p : pieces) out.write(p);
    }
    out.flush();
  }
  std::fclose(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ShiftJis(benchmark::State& state) { write_items(state, ""); }
void BM_Utf8(benchmark::State& state) { write_items(state, "UTF-8"); }
void BM_EucJp(benchmark::State& state) { write_items(state, "EUC-JP-MS"); }

BENCHMARK(BM_ShiftJis);
BENCHMARK(BM_Utf8);
BENCHMARK(BM_EucJp);

}  // namespace

BENCHMARK_MAIN();
