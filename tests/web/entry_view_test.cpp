// Entry HTML from nodes: text escaped, lines indented, spans kept well
// formed across lines, links and media pointing at the book's URLs.
#include <gtest/gtest.h>

#include "web/entry_view.h"

namespace yomido::web {
namespace {

using Kind = Node::Kind;

// Fields left out of the initializer keep their defaults, so each node carries just what its kind
// needs.
Node text(const std::string& t) { return Node{.kind = Kind::text, .text = t}; }
Node of(Kind kind) { return Node{.kind = kind}; }
Node indent(int level) { return Node{.kind = Kind::indent, .level = level}; }
// The target sits on the end node, so a link's address is known only after its text has been read.
Node reference_end(int32_t target) { return Node{.kind = Kind::reference_end, .position = target}; }
Node bold(bool start) {
  return Node{.kind = start ? Kind::attribute_start : Kind::attribute_end, .attribute = Node::Attribute::bold};
}

const EntryUrls kUrls{"1-test"};

TEST(EntryHtml, EscapesEveryTextAndGaijiOfTheMap) {
  // Both gaiji are marked mapped, but the second has no text. It must add nothing to the output,
  // neither a bitmap nor a code in braces.
  Node mapped{.kind = Kind::gaiji, .text = "<é>", .code = 0xB021, .mapped = true};
  Node mapped_to_nothing{.kind = Kind::gaiji, .code = 0xB022, .mapped = true};
  EntryView view = view_entry({text("a<b>&\"c\"'"), mapped, mapped_to_nothing}, kUrls);
  // The apostrophe stays as it is, while the double quote is escaped. The plain text below keeps
  // every character unescaped.
  EXPECT_EQ(view.html, "<div class=\"line\">a&lt;b&gt;&amp;&quot;c&quot;'&lt;é&gt;</div>");
  EXPECT_EQ(view.text, "a<b>&\"c\"'<é>");
}

TEST(EntryHtml, LinesKeepTheirIndentAndSpansReopenOnTheNextLine) {
  // The bold start has its end on the second line, so the tag must be closed at the break and
  // opened again. The indent comes after the first break and holds until another one: the empty
  // line and "three" keep the 2em.
  EntryView view = view_entry({bold(true), text("one"), of(Kind::line_break), indent(2), text("two"), bold(false),
                               of(Kind::line_break), of(Kind::line_break), text("three")},
                              kUrls);
  // A line with no content gets a br, so that its div still takes up a line's height.
  EXPECT_EQ(view.html,
            "<div class=\"line\"><b>one</b></div>"
            "<div class=\"line\" style=\"padding-left:2em\"><b>two</b></div>"
            "<div class=\"line\" style=\"padding-left:2em\"><br></div>"
            "<div class=\"line\" style=\"padding-left:2em\">three</div>");
  // The plain text drops the indent and keeps the empty line as two newlines in a row.
  EXPECT_EQ(view.text, "one\ntwo\n\nthree");
}

TEST(EntryHtml, UnbalancedSpansOfADamagedBookStayWellFormed) {
  // An end with no start, a start with no end, a reference with no target.
  EntryView view = view_entry({bold(false), of(Kind::keyword_start), text("k"), of(Kind::reference_start), text("r")},
                              kUrls);
  // The stray bold end writes nothing, and the open keyword is closed with the line. The
  // unfinished reference gets no anchor, yet its text "r" is kept.
  EXPECT_EQ(view.html, "<div class=\"line\"><span class=\"keyword\">kr</span></div>");
  EXPECT_TRUE(view.references.empty());
  // A heading has no line div around it. Spans still open at its end are closed innermost first,
  // even the bold that holds no text.
  EXPECT_EQ(heading_html({of(Kind::keyword_start), text("h"), bold(true)}, kUrls),
            "<span class=\"keyword\">h<b></b></span>");
}

TEST(EntryHtml, ReferencesLinkToTheirTargetsEntries) {
  EntryView view = view_entry({text("→"), of(Kind::reference_start), text("大作"), reference_end(2050)}, kUrls);
  EXPECT_EQ(view.html,
            "<div class=\"line\">→<a class=\"reference\" href=\"/entry/1-test/2050\" data-position=\"2050\">大作</a>"
            "</div>");
  ASSERT_EQ(view.references.size(), 1u);
  // Only the text between the two reference nodes counts; the arrow before them is left out.
  EXPECT_EQ(view.references[0].text, "大作");
  EXPECT_EQ(view.references[0].position, 2050);
}

TEST(EntryHtml, GaijiWithoutACharacterAreTheBooksBitmaps) {
  // Neither node is mapped, so each becomes an image. The width flag picks half and h, or full and
  // z, and the code is written in uppercase hex.
  EntryView view = view_entry({Node{.kind = Kind::gaiji, .code = 0xA121, .full_width = false},
                               Node{.kind = Kind::gaiji, .code = 0xB03F, .full_width = true}},
                              kUrls);
  EXPECT_EQ(view.html,
            "<div class=\"line\">"
            "<img class=\"gaiji half\" src=\"/api/gaiji?book=1-test&amp;code=A121&amp;width=half\" alt=\"{h:A121}\">"
            "<img class=\"gaiji full\" src=\"/api/gaiji?book=1-test&amp;code=B03F&amp;width=full\" alt=\"{z:B03F}\">"
            "</div>");
  // The plain text uses the same braces as the images' alt, so a character without a mapping still
  // leaves a trace.
  EXPECT_EQ(view.text, "{h:A121}{z:B03F}");
}

TEST(EntryHtml, ColourGraphicsAndSoundsAreListedAndShown) {
  EntryView view = view_entry(
      {Node{.kind = Kind::color_graphic_start, .position = 4096, .type = 0x1209}, text("図"),
       of(Kind::color_graphic_end), Node{.kind = Kind::color_graphic_start, .position = 8192, .type = 0x0009},
       of(Kind::color_graphic_end), Node{.kind = Kind::sound_start, .position = 100, .end = 900}, text("音"),
       of(Kind::sound_end)},
      kUrls);
  ASSERT_EQ(view.graphics.size(), 2u);
  // The listed URL has a bare ampersand, while the same URL inside the HTML attribute below has it
  // escaped.
  EXPECT_EQ(view.graphics[0].url, "/api/graphic?book=1-test&position=4096");
  EXPECT_EQ(view.graphics[0].type, "image/jpeg");
  // The media type follows the node's type field: 0x1209 gives JPEG and 0x0009 gives BMP.
  EXPECT_EQ(view.graphics[1].type, "image/bmp");
  ASSERT_EQ(view.sounds.size(), 1u);
  EXPECT_EQ(view.sounds[0].url, "/api/sound?book=1-test&start=100&end=900");
  // The caption span is opened and closed with the graphic's own nodes, so the second graphic,
  // which has no text, leaves an empty one.
  EXPECT_EQ(view.html,
            "<div class=\"line\"><img class=\"graphic\" src=\"/api/graphic?book=1-test&amp;position=4096\" alt=\"\">"
            "<span class=\"caption\">図</span>"
            "<img class=\"graphic\" src=\"/api/graphic?book=1-test&amp;position=8192\" alt=\"\">"
            "<span class=\"caption\"></span>"
            "<audio controls preload=\"none\" src=\"/api/sound?book=1-test&amp;start=100&amp;end=900\"></audio>"
            "<span class=\"caption\">音</span></div>");
}

}  // namespace
}  // namespace yomido::web
