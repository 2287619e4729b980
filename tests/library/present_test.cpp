// The presenter of entries: HTML in its three forms, plain text, gaiji
// text, escaping, references and headings, from nodes built by hand.
#include <gtest/gtest.h>

#include "yomido/present.h"

namespace yomido {
namespace {

using Kind = Node::Kind;

// Designated initializers must name the members in the order Node declares them, and the members
// left out take their defaults. The helpers below depend on this, so reordering Node's members
// breaks their compilation.
Node text(const std::string& t) { return {.kind = Kind::text, .text = t}; }
Node of(Kind kind) { return {.kind = kind}; }
Node brk() { return of(Kind::line_break); }
// The end node repeats the attribute of its start, although an end closes whichever span was
// opened last, as the unpaired cases below show.
Node attr(Node::Attribute a, bool start) {
  return {.kind = start ? Kind::attribute_start : Kind::attribute_end, .attribute = a};
}
// The target sits on the end node, not on the start. A writer therefore learns a link's address
// only after its text, and a reference without an end has no target at all.
Node ref_end(int32_t target) { return {.kind = Kind::reference_end, .position = target}; }
// The mapped flag, not an empty text, decides how a gaiji is written: unmapped gives its code in
// braces, mapped with an empty text gives nothing.
Node gaiji(uint16_t code, bool full, std::string t = "", bool mapped = false) {
  return {.kind = Kind::gaiji, .text = std::move(t), .code = code, .full_width = full, .mapped = mapped};
}

// Each address spells out the arguments it was given, so the expected strings below also check
// what the presenter passes. The gaiji address ends in a bare ampersand to show that addresses are
// escaped in attributes: 0xA121 half-width is 41249, giving h/41249&x, written as h/41249&amp;x.
HtmlAddresses test_addresses() {
  return {.entry = [](int32_t p, std::string_view t) { return "e/" + std::to_string(p) + "?" + std::string(t); },
          .gaiji = [](uint16_t c, bool f) { return std::string(f ? "z/" : "h/") + std::to_string(c) + "&x"; },
          .graphic = [](int32_t p, uint16_t) { return "g/" + std::to_string(p); },
          .sound = [](int32_t s, int32_t e) { return "s/" + std::to_string(s) + "-" + std::to_string(e); }};
}

TEST(Present, EscapingAndGaijiText) {
  struct Case {
    Node node;
    std::string text;  // plain text
    std::string html;  // standalone form
  };
  const std::vector<Case> cases = {
      {text("a<b>&\"c\"'"), "a<b>&\"c\"'", "<div>a&lt;b&gt;&amp;&quot;c&quot;'</div>"},
      {gaiji(0xA121, false), "{h:A121}", "<div><span class=\"gaiji\" data-code=\"h:A121\">{h:A121}</span></div>"},
      {gaiji(0xB03F, true), "{z:B03F}", "<div><span class=\"gaiji\" data-code=\"z:B03F\">{z:B03F}</span></div>"},
      {gaiji(0x0001, true), "{z:0001}", "<div><span class=\"gaiji\" data-code=\"z:0001\">{z:0001}</span></div>"},
      // A mapped gaiji is its text, escaped; a map's "-" is nothing.
      {gaiji(0xB021, true, "<é>", true), "<é>", "<div>&lt;é&gt;</div>"},
      {gaiji(0xB022, true, "", true), "", "<div></div>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_text({c.node}), c.text) << c.text;
    // Without options html writes the standalone form, which is why the expected strings have a
    // div without a class.
    EXPECT_EQ(html({c.node}), c.html) << c.html;
  }
  // Escaping is not idempotent: the ampersand of an existing &amp; is escaped again and becomes
  // &amp;amp;. Text must pass through it exactly once.
  EXPECT_EQ(escape_html("<a href=\"x\">&amp;</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;");
  // The code is four upper-case hexadecimal digits, padded with zeros as in {z:0001} above.
  EXPECT_EQ(gaiji_code_text(0xFFFF, false), "{h:FFFF}");
}

// Each attribute in each form; narrow text keeps its size.
TEST(Present, AttributesInEveryForm) {
  struct Case {
    Node::Attribute attribute;
    std::string page, standalone, basic;
  };
  // The basic form has fewer tags: emphasis falls back to b, while small, narrow and none leave
  // the bare text. In the other two forms none still writes a plain span, so its start and end
  // have a tag to pair with.
  const std::vector<Case> cases = {
      {Node::Attribute::bold, "<b>x</b>", "<b>x</b>", "<b>x</b>"},
      {Node::Attribute::italic, "<i>x</i>", "<i>x</i>", "<i>x</i>"},
      {Node::Attribute::subscript, "<sub>x</sub>", "<sub>x</sub>", "<sub>x</sub>"},
      {Node::Attribute::superscript, "<sup>x</sup>", "<sup>x</sup>", "<sup>x</sup>"},
      {Node::Attribute::emphasis, "<em>x</em>", "<em>x</em>", "<b>x</b>"},
      {Node::Attribute::small, "<small>x</small>", "<small>x</small>", "x"},
      {Node::Attribute::narrow, "<span class=\"narrow\">x</span>", "<span class=\"narrow\">x</span>", "x"},
      {Node::Attribute::none, "<span>x</span>", "<span>x</span>", "x"},
  };
  for (const Case& c : cases) {
    std::vector<Node> nodes = {attr(c.attribute, true), text("x"), attr(c.attribute, false)};
    EXPECT_EQ(html(nodes, {.form = HtmlForm::page}), "<div class=\"line\">" + c.page + "</div>");
    EXPECT_EQ(html(nodes, {.form = HtmlForm::standalone}), "<div>" + c.standalone + "</div>");
    // The basic form has no div around the line, so the expected string is the marked text alone.
    EXPECT_EQ(html(nodes, {.form = HtmlForm::basic}), c.basic);
  }
}

// References at the caller's addresses, with their text; the default
// address; a reference that never closes is no link.
TEST(Present, LinksAndMediaAtTheCallersAddresses) {
  const std::vector<Node> nodes = {of(Kind::reference_start), text("大&作"), gaiji(0xA121, false), ref_end(2050)};
  HtmlAddresses addresses = test_addresses();
  struct Case {
    HtmlOptions options;
    std::string html;
  };
  // With no entry address the standalone form links to # and the position, here #2050. The page
  // form adds the class and the position as data. The third case sets no gaiji address, so the
  // code stands as text where the fourth has an image.
  const std::vector<Case> cases = {
      {{.form = HtmlForm::standalone},
       "<div><a href=\"#2050\">大&amp;作<span class=\"gaiji\" data-code=\"h:A121\">{h:A121}</span></a></div>"},
      {{.form = HtmlForm::page, .addresses = addresses},
       "<div class=\"line\"><a class=\"reference\" href=\"e/2050?大&amp;作{h:A121}\" data-position=\"2050\">大&amp;作"
       "<img class=\"gaiji half\" src=\"h/41249&amp;x\" alt=\"{h:A121}\"></a></div>"},
      {{.form = HtmlForm::basic, .addresses = {.entry = [](int32_t, std::string_view t) {
                                                  // The callback receives the link's plain text
                                                  // unescaped, with the gaiji as its code. The
                                                  // presenter escapes the finished address, so an
                                                  // address function that escaped HTML itself would
                                                  // have its ampersands escaped twice.
                                                  return "bword://" + std::string(t);
                                                }}},
       "<a href=\"bword://大&amp;作{h:A121}\">大&amp;作{h:A121}</a>"},
      {{.form = HtmlForm::basic, .addresses = addresses},
       "<a href=\"e/2050?大&amp;作{h:A121}\">大&amp;作<img src=\"h/41249&amp;x\"></a>"},
  };
  for (const Case& c : cases) EXPECT_EQ(html(nodes, c.options), c.html);

  // The text of a found reference is plain text too: the ampersand stays as it is and the gaiji is
  // its code, the same string the entry address is given.
  std::vector<Reference> found = references(nodes);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, "大&作{h:A121}");
  EXPECT_EQ(found[0].position, 2050);

  // The type 0x1209 appears below in decimal, as data-type 4617.
  const std::vector<Node> media = {{.kind = Kind::color_graphic_start, .position = 4096, .type = 0x1209}, text("図"),
                                   of(Kind::color_graphic_end),
                                   {.kind = Kind::sound_start, .position = 100, .end = 900}, text("音"),
                                   of(Kind::sound_end), {.kind = Kind::figure, .position = 7, .width = 8, .height = 9}};
  // An img element can hold no content, so the caption follows it in a span of its own, and the
  // sound's caption is placed the same way. The figure has no address function and shows a fixed
  // label.
  EXPECT_EQ(html(media, {.form = HtmlForm::page, .addresses = addresses}),
            "<div class=\"line\"><img class=\"graphic\" src=\"g/4096\" alt=\"\"><span class=\"caption\">図</span>"
            "<audio controls preload=\"none\" src=\"s/100-900\"></audio><span class=\"caption\">音</span>"
            "<span class=\"figure\">[図]</span></div>");
  // Without addresses nothing is loaded: the spans carry the numbers as data attributes for the
  // caller to use, and the caption becomes the content of its span.
  EXPECT_EQ(html(media),
            "<div><span class=\"graphic\" data-type=\"4617\" data-position=\"4096\">図</span>"
            "<span class=\"sound\" data-position=\"100\" data-end=\"900\">音</span>"
            "<span class=\"figure\" data-position=\"7\" data-width=\"8\" data-height=\"9\"></span></div>");
  // The basic form keeps the image but drops the sound player and the figure, leaving the captions
  // as bare text.
  EXPECT_EQ(html(media, {.form = HtmlForm::basic, .addresses = addresses}), "<img src=\"g/4096\">図音");
}

// Spans that do not pair (nodes built by hand): an end with nothing open is
// dropped, an end closes the span opened last, a span left open ends with
// the nodes; every form stays well formed, and the references agree.
TEST(Present, UnpairedSpansOneRuleInEveryForm) {
  using A = Node::Attribute;
  struct Case {
    std::vector<Node> nodes;
    std::string page, standalone, basic;
    size_t references;
  };
  // In the page form each line is a div of its own, so a span open at a line break is closed and
  // opened again on the next line. The other two forms write a br inside the one span. A reference
  // without a target leaves a bare span in the standalone form and no tag in the others.
  const std::vector<Case> cases = {
      {{attr(A::bold, false), text("x")}, "<div class=\"line\">x</div>", "<div>x</div>", "x", 0},
      {{of(Kind::reference_start), text("y")}, "<div class=\"line\">y</div>", "<div><span>y</span></div>", "y", 0},
      // The reference's end closes the bold opened inside it: the link
      // is the bold span's, the reference has no target.
      {{of(Kind::reference_start), attr(A::bold, true), text("z"), ref_end(2194)},
       "<div class=\"line\"><b>z</b></div>", "<div><span><b>z</b></span></div>", "<b>z</b>", 0},
      {{of(Kind::keyword_start), text("k"), brk(), text("l")},
       "<div class=\"line\"><span class=\"keyword\">k</span></div><div class=\"line\"><span class=\"keyword\">l</span></div>",
       "<div><span class=\"keyword\">k<br>l</span></div>", "<b>k<br>l</b>", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(html(c.nodes, {.form = HtmlForm::page}), c.page);
    EXPECT_EQ(html(c.nodes, {.form = HtmlForm::standalone}), c.standalone);
    EXPECT_EQ(html(c.nodes, {.form = HtmlForm::basic}), c.basic);
    // The count must match the links written. In the third case the end with target 2194 closes
    // the bold span, so neither a link nor a reference comes of it.
    EXPECT_EQ(references(c.nodes).size(), c.references);
  }
}

TEST(Present, LinesAndMargins) {
  // Three breaks make three lines, not four: the second line is empty and the last break only ends
  // the third.
  const std::vector<Node> nodes = {{.kind = Kind::indent, .level = 2}, text("一"), brk(), brk(), text("三"), brk()};
  EXPECT_EQ(html(nodes, {.form = HtmlForm::page}),
            "<div class=\"line\" style=\"padding-left:2em\">一</div>"
            "<div class=\"line\" style=\"padding-left:2em\"><br></div>"
            "<div class=\"line\" style=\"padding-left:2em\">三</div>");
  // The standalone form repeats the margin on each line's div, and the empty line holds a br as in
  // the page form.
  EXPECT_EQ(html(nodes), "<div style=\"margin-left:2em\">一</div><div style=\"margin-left:2em\"><br></div>"
                         "<div style=\"margin-left:2em\">三</div>");
  // The basic form drops the indent and writes each break as a br, the last one included.
  EXPECT_EQ(html(nodes, {.form = HtmlForm::basic}), "一<br><br>三<br>");
  // With one_line the page form gives up its line divs, and with them the padding.
  EXPECT_EQ(html(nodes, {.form = HtmlForm::page, .one_line = true}), "一<br><br>三<br>");
  // For no nodes at all the forms differ: standalone still writes one empty line, page writes an
  // empty string.
  EXPECT_EQ(html({}), "<div><br></div>");
  EXPECT_EQ(html({}, {.form = HtmlForm::page}), "");
}

TEST(Present, PlainTextWithBracedReferences) {
  struct Case {
    std::vector<Node> nodes;
    std::string plain, braced;
  };
  const std::vector<Case> cases = {
      {{text("→"), of(Kind::reference_start), text("大作"), ref_end(2050), text("。")}, "→大作。", "→{大作}。"},
      // Unclosed: no link, no braces; a stray end: nothing.
      {{of(Kind::reference_start), text("a")}, "a", "a"},
      {{text("a"), ref_end(1)}, "a", "a"},
      {{of(Kind::reference_start), text("a"), brk(), text("b"), ref_end(1)}, "a\nb", "{a\nb}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_text(c.nodes), c.plain);
    std::string braced;
    // The string is new for each case, so it holds the text of these nodes alone.
    append_plain_text(braced, c.nodes, {.braced_references = true});
    EXPECT_EQ(braced, c.braced);
  }
}

// Gaiji in brackets, so that braces mean links alone; mapped ones as their text.
TEST(Present, PlainTextWithBracketedGaiji) {
  const std::vector<Node> nodes = {gaiji(0xA121, true), gaiji(0xA122, false), gaiji(0xA123, true, "é", true),
                                   gaiji(0xA124, true, "", true)};
  EXPECT_EQ(plain_text(nodes), "{z:A121}{h:A122}é");
  std::string bracketed;
  // The brackets keep the letter for the width, so half-width and full-width codes remain
  // distinct.
  append_plain_text(bracketed, nodes, {.braced_references = true, .bracketed_gaiji = true});
  EXPECT_EQ(bracketed, "[z:A121][h:A122]é");
}

// A reference whose address is empty is its text, without a link; a gaiji
// whose image address is empty is its code.
TEST(Present, EmptyAddressesWriteNoLinkAndNoImage) {
  const std::vector<Node> nodes = {of(Kind::reference_start), text("大作"), ref_end(2050)};
  // An address function that returns an empty string is not the same as one left unset: unset
  // gives the default #2050 seen above, empty gives no link.
  HtmlAddresses none{.entry = [](int32_t, std::string_view) { return std::string(); }};
  EXPECT_EQ(html(nodes, {.form = HtmlForm::basic, .addresses = none}), "大作");
  EXPECT_EQ(html(nodes, {.form = HtmlForm::standalone, .addresses = none}), "<div><span>大作</span></div>");

  HtmlAddresses no_image{.gaiji = [](uint16_t, bool) { return std::string(); }};
  EXPECT_EQ(html({gaiji(0xA121, true)}, {.form = HtmlForm::basic, .addresses = no_image}), "{z:A121}");
}

TEST(Present, HeadingText) {
  struct Case {
    std::vector<Node> nodes;
    std::string heading;
  };
  // A keyword span wins over text before it, and one left open runs to the last node. Without a
  // keyword the heading is the first line that has text, so a leading break is skipped. A break
  // inside an open span does not end the heading and adds nothing to it: a, break, b in bold gives
  // ab.
  const std::vector<Case> cases = {
      {{text("前"), of(Kind::keyword_start), text("見出し"), gaiji(0xA121, false), of(Kind::keyword_end)},
       "見出し{h:A121}"},
      {{brk(), text("一行目"), brk(), text("二行目")}, "一行目"},
      {{attr(Node::Attribute::bold, true), text("a"), brk(), text("b"), attr(Node::Attribute::bold, false), brk(),
        text("c")},
       "ab"},
      {{of(Kind::keyword_start), text("開いたまま")}, "開いたまま"},
  };
  for (const Case& c : cases) EXPECT_EQ(heading_text(c.nodes), c.heading);
}

}  // namespace
}  // namespace yomido
