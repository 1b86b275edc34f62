/*
 * Feeds style sheets to the CSS manager, styles small element trees with it and checks which
 * declarations reach which element. Sheets are added first, then StyleNode is called for the
 * elements in document order, parents before children. The manager asks an element for its tag,
 * attributes, position and parent, and hands the winning declarations back through SetProperty.
 * One kind of test element applies them to a real computed style, so results are read as font
 * sizes and margins; the other logs them as text, so that their order can be compared too.
 */
#include "engine/xhtml/css/css_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/text/utf8.h"
#include "engine/xhtml/css/node_styler.h"
#include "engine/xhtml/css/style_keys.h"
#include "engine/xhtml/layout/user_agent_sheets.h"
#include "engine/xhtml/xhtml_style.h"

namespace TQ::CSS {
namespace {

using XHTML::IStyle;

// An element of a small document tree, styled through a real computed style.
class Element final : public INodeStyler {
 public:
  // The parent must exist already, since the child's style is created from the parent's and the
  // child enters itself in the parent's list. Construction order is therefore sibling order. A
  // root has no style to derive from and gets one of its own.
  Element(const char* tag, Element* parent, std::map<std::u16string, std::string> attributes = {})
      : m_tag(tag), m_parent(parent), m_attributes(std::move(attributes)) {
    if (parent) {
      m_style = parent->m_style->CreateChildStyle();
      parent->m_children.push_back(this);
    } else {
      XHTML::StyleRootSettings settings;
      settings.fontName = u"Arial";
      m_style = XHTML::CXHTMLStyle::CreateRootStyle(settings, 0);
    }
  }

  AString GetTagName() override { return AString(m_tag); }
  INodeStyler* GetParent() override { return m_parent; }
  AString GetAttribute(const WString& name) override {
    const auto it = m_attributes.find(std::u16string(name.data(), name.size()));
    return it == m_attributes.end() ? AString() : AString(it->second.c_str());
  }
  // Tells a missing attribute from one that is present but empty, which GetAttribute cannot do
  // because it returns an empty string for both.
  bool HasAttribute(const WString& name) override {
    return m_attributes.count(std::u16string(name.data(), name.size())) != 0;
  }
  int32_t SetProperty(std::string_view name, std::string_view value) override {
    m_style->SetProperty(name, value);
    return 1;
  }
  // Positions count from 1, as in :nth-child. A root has no siblings and returns 0 without
  // touching count; a generated box has a parent but is not in its list, so it falls through to
  // the final 0.
  int32_t GetPosition(int32_t* count) override {
    if (!m_parent) return 0;
    const auto& siblings = m_parent->m_children;
    if (count) *count = static_cast<int32_t>(siblings.size());
    for (size_t i = 0; i < siblings.size(); ++i) {
      if (siblings[i] == this) return static_cast<int32_t>(i + 1);
    }
    return 0;
  }
  // Numbers 1 and 2 stand for the ::before and ::after boxes; another number is answered with the
  // element itself. A box is created on the first request, so its existence shows that the manager
  // asked for it.
  INodeStyler* GetPseudoElement(int32_t which) override {
    if (which != 1 && which != 2) return this;
    std::unique_ptr<Element>& box = m_boxes[which - 1];
    if (!box) box = std::make_unique<Element>(this);
    return box.get();
  }

  IStyle* Style() { return m_style.Get(); }
  // Returns null when the box was never requested; it does not create one. The number has to be 1
  // or 2.
  Element* Box(int which) { return m_boxes[which - 1].get(); }

  // A generated box: styled from its owner's style, not one of its children.
  explicit Element(Element* owner)
      : m_tag(owner->m_tag), m_parent(owner), m_style(owner->m_style->CreateChildStyle()) {}

 private:
  const char* m_tag;
  Element* m_parent;
  std::map<std::u16string, std::string> m_attributes;
  // Not owned. The children add themselves here, and the order decides what :first-child and
  // :nth-child see.
  std::vector<Element*> m_children;
  std::unique_ptr<Element> m_boxes[2];
  ISmartPtr<IStyle> m_style;
};

// <html><body class="note"><div id="main" class="box">
//   <h1/><p id="p1" class="first x" lang="en"/><span><p id="deep"/></span>
//   <ul><li id="li1"/><li id="li2"/><li id="li3"/></ul>
//   <a id="link" href="x.html"/><a id="anchor" name="n"/><input id="input" type="Text"/>
// </div></body></html>
struct Document {
  // Members are initialized in the order they are declared, so a parent has to stand above its
  // children and siblings have to stand in document order. The elements point at each other inside
  // this object, which must therefore stay where it was built.
  Element html{"html", nullptr};
  Element body{"body", &html, {{u"class", "note"}}};
  Element div{"div", &body, {{u"id", "main"}, {u"class", "box"}}};
  Element h1{"h1", &div};
  // The upper-case tag lets rules on p show that tag names match without regard to case, and the
  // two blanks in the class list would yield an empty class if pieces were not filtered.
  Element p1{"P", &div, {{u"id", "p1"}, {u"class", "first  x"}, {u"lang", "en"}}};
  Element span{"span", &div};
  Element deep{"p", &span, {{u"id", "deep"}}};
  Element ul{"ul", &div};
  Element li1{"li", &ul, {{u"id", "li1"}}};
  Element li2{"li", &ul, {{u"id", "li2"}}};
  Element li3{"li", &ul, {{u"id", "li3"}}};
  Element link{"a", &div, {{u"id", "link"}, {u"href", "x.html"}}};
  Element anchor{"a", &div, {{u"id", "anchor"}, {u"name", "n"}}};
  Element input{"input", &div, {{u"id", "input"}, {u"type", "Text"}}};

  // Every element in document order, as a provider walks them.
  std::vector<Element*> All() {
    return {&html, &body, &div, &h1, &p1, &span, &deep, &ul, &li1, &li2, &li3, &link, &anchor, &input};
  }
  // Accepts an id or a tag and returns the first hit in document order, so a tag shared by several
  // elements finds the earliest one.
  Element* Find(const std::string& id) {
    for (Element* e : All()) {
      if (e->GetAttribute(u"id") == id.c_str() || e->GetTagName() == id.c_str()) return e;
    }
    return nullptr;
  }
  void Style(CManager& manager, const std::map<std::string, const char*>& inlineStyles = {}) {
    for (Element* e : All()) {
      // Inline styles are keyed by id. An element without an id looks up the empty key, which the
      // tests here leave unused, and is styled with a null inline style.
      const auto it = inlineStyles.find(std::string(e->GetAttribute(u"id").c_str()));
      manager.StyleNode(e, it == inlineStyles.end() ? nullptr : it->second);
    }
  }
};

TEST(CssManager, MatchesSelectorsAndCascades) {
  struct Case {
    const char* css;
    const char* element;  // id, or tag for elements without one
    double fontSize;      // 12 when no rule applies
    const char* inlineStyle = nullptr;
  };
  // Many rows come in pairs, one element the selector reaches and one it must miss: "div p" climbs
  // from deep through the span to the div, while "div > p" fails there because the parent is the
  // span. A 12 also marks selector forms that are expected to match nothing, such as sibling
  // combinators, :not, :hover and 2n+1. The rows with an inline style show that it beats plain
  // rules, loses to an !important rule and wins again when it is !important itself.
  const Case cases[] = {
      {"p {font-size: 20pt}", "p1", 20},
      {"p {font-size: 20pt}", "deep", 20},
      {".x {font-size: 21pt}", "p1", 21},
      {".first {font-size: 21pt}", "p1", 21},  // class lists split at blanks, empty pieces dropped
      {"#deep {font-size: 22pt}", "deep", 22},
      {"p[lang] {font-size: 23pt}", "p1", 23},
      {"p[lang] {font-size: 23pt}", "deep", 12},
      {"p[lang=en] {font-size: 23pt}", "p1", 23},
      {"input[type='text' i] {font-size: 24pt}", "input", 24},
      {"input[type='text'] {font-size: 24pt}", "input", 12},
      {"p[lang^=e], p[lang|=en], p[lang~=en], p[lang*=n], p[lang$=n] {font-size: 25pt}", "p1", 12},
      {"div p {font-size: 26pt}", "deep", 26},  // through the span
      {"div > p {font-size: 27pt}", "p1", 27},
      {"div > p {font-size: 27pt}", "deep", 12},
      {"div > span p {font-size: 27pt}", "deep", 27},
      {"html div > span > p {font-size: 27pt}", "deep", 27},
      {"body > span p {font-size: 27pt}", "deep", 12},
      {"div.note p {font-size: 28pt}", "deep", 12},  // the .note element is no div
      {"body.note div#main > p.x {font-size: 28pt}", "p1", 28},
      {"h1 + p, h1 ~ p {font-size: 29pt}", "p1", 12},
      {"li:first-child {font-size: 30pt}", "li1", 30},
      {"li:first-child {font-size: 30pt}", "li2", 12},
      {"li:last-child {font-size: 30pt}", "li3", 30},
      {"li:nth-child(2) {font-size: 30pt}", "li2", 30},
      {"li:nth-child(odd) {font-size: 30pt}", "li3", 30},
      {"li:nth-child(EVEN) {font-size: 30pt}", "li2", 30},
      {"li:nth-last-child(3) {font-size: 30pt}", "li1", 30},
      {"li:nth-child(2n+1) {font-size: 30pt}", "li1", 12},
      {"p:not(.y) {font-size: 31pt}", "p1", 12},
      {"p:hover {font-size: 31pt}", "p1", 12},
      {"p::first-line {font-size: 32pt}", "p1", 32},  // styles the element itself
      {"p::before {font-size: 33pt}", "p1", 12},
      {"p:after {font-size: 33pt}", "p1", 12},
      {"a:link {font-size: 34pt}", "link", 34},
      {"a:link {font-size: 34pt}", "anchor", 12},
      {"* {font-size: 35pt}", "h1", 35},
      {"[lang] {font-size: 35pt}", "p1", 35},
      {"*.x {font-size: 35pt}", "p1", 35},
      {".x {font-size: 36pt} p {font-size: 37pt}", "p1", 36},  // 0x100 beats 1 whatever the order
      {"p.x {font-size: 36pt} .x {font-size: 37pt}", "p1", 36},
      {"p {font-size: 38pt} p {font-size: 39pt}", "p1", 39},
      {"p {font-size: 40pt !important} p {font-size: 41pt}", "p1", 40},
      {"#p1 {font-size: 41pt} p {font-size: 42pt !important}", "p1", 42},
      {"#p1 {font-size: 43pt}", "p1", 44, "font-size: 44pt"},
      {"p {font-size: 45pt !important}", "p1", 45, "font-size: 44pt"},
      {"p {font-size: 45pt !important}", "p1", 46, "font-size: 46pt !important"},
      {"p:hover, h1 + p, div > p {font-size: 47pt}", "p1", 47},  // bad selectors cost only themselves
      {"p {font-size: 48pt; font-size: bogus}", "p1", 48},
      {"p {font-size: 49pt} @media print { p {font-size: 1pt} }", "p1", 49},
      // A rule counts with the most specific of its matching selectors, whichever is met first.
      {"p, #p1 {font-size: 50pt} .x {font-size: 51pt}", "p1", 50},
      {"#p1, p {font-size: 50pt} .x {font-size: 51pt}", "p1", 50},
      // Selectors that need ancestors are reached through the ancestors the element has.
      {"div.box > p {font-size: 52pt}", "p1", 52},
      {"#main span p {font-size: 53pt}", "deep", 53},
      {"body.note #main p {font-size: 54pt}", "deep", 54},
      {"#elsewhere p, .nothing p {font-size: 55pt}", "deep", 12},
      {"ul#main li {font-size: 56pt}", "li1", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.css << " on " << c.element);
    // Declarations pile up in the computed styles and sheets in the manager, so a row needs a
    // fresh pair or it would see the results of the one before.
    Document document;
    CManager manager;
    manager.AddStyleText(c.css);
    std::map<std::string, const char*> inlineStyles;
    // The inline style is looked up by id, so a row that sets one has to name its element by id
    // and not by tag.
    if (c.inlineStyle) inlineStyles[c.element] = c.inlineStyle;
    document.Style(manager, inlineStyles);
    Element* element = document.Find(c.element);
    ASSERT_NE(element, nullptr);
    EXPECT_NEAR(element->Style()->GetFontSize(), c.fontSize, 1e-4);
  }
}

TEST(CssManager, LongSelectorsStayLinear) {
  // Ten thousand compounds, descendant and child steps mixed: each group of child steps is tried
  // once per ancestor, so matching stays linear in the chain instead of retrying every split.
  std::string descendant, child;
  // The first selector repeats "body div" and the second nests div in div. The document has one
  // body and one div, so neither can match, and a matcher that retried every split would have its
  // worst case here.
  for (int i = 0; i < 10000; ++i) {
    descendant += i % 2 ? "div " : "body ";
    child += "div > ";
  }
  Document document;
  CManager manager;
  manager.AddStyleText((descendant + "p {font-size: 20pt}" + child + "p {font-size: 21pt}" +
                        "html body div span p {font-size: 22pt}")
                           .c_str());
  document.Style(manager);
  // p1 is a child of the div but not of a span, so the short third selector misses it too. It
  // matches deep, which shows that the long selectors do not disturb the rules after them.
  EXPECT_DOUBLE_EQ(document.p1.Style()->GetFontSize(), 12);
  EXPECT_DOUBLE_EQ(document.deep.Style()->GetFontSize(), 22);
}

TEST(CssManager, StylesGeneratedBoxesAfterTheElement) {
  Document document;
  CManager manager;
  // The box rule stands before the plain p rule on purpose: the later 10pt belongs to the element
  // and must not replace the 20pt of its box.
  manager.AddStyleText(
      "p::before {font-size: 20pt; margin-left: 1pt} p {font-size: 10pt} p:after {margin-left: 2pt}");
  document.Style(manager, {{"p1", "margin-left: 5pt"}});
  EXPECT_DOUBLE_EQ(document.p1.Style()->GetFontSize(), 10);
  EXPECT_DOUBLE_EQ(document.p1.Style()->GetMarginLeft(nullptr), 5);
  ASSERT_NE(document.p1.Box(1), nullptr);
  ASSERT_NE(document.p1.Box(2), nullptr);
  EXPECT_DOUBLE_EQ(document.p1.Box(1)->Style()->GetFontSize(), 20);
  // The inline 5pt goes to the element alone; the two boxes keep the 1pt and 2pt from their own
  // rules.
  EXPECT_DOUBLE_EQ(document.p1.Box(1)->Style()->GetMarginLeft(nullptr), 1);
  EXPECT_DOUBLE_EQ(document.p1.Box(2)->Style()->GetMarginLeft(nullptr), 2);
  // No selector names a box of the h1, so none was requested for it.
  EXPECT_EQ(document.h1.Box(1), nullptr);
}

TEST(CssManager, ARuleStylesEveryBoxOneOfItsSelectorsNames) {
  // The element through one selector, its generated box through another, in either order.
  for (const char* css : {"p, p::before {margin-left: 3pt}", "p::before, p {margin-left: 3pt}"}) {
    SCOPED_TRACE(css);
    Document document;
    CManager manager;
    manager.AddStyleText(css);
    document.Style(manager);
    // The best matching selector is chosen separately for the element and for its box. Keeping a
    // single winner per rule would leave one of the two without the 3pt.
    EXPECT_DOUBLE_EQ(document.p1.Style()->GetMarginLeft(nullptr), 3);
    ASSERT_NE(document.p1.Box(1), nullptr);
    EXPECT_DOUBLE_EQ(document.p1.Box(1)->Style()->GetMarginLeft(nullptr), 3);
  }
}

TEST(CssManager, ManyRulesOfOneSubjectStyleOnlyWhereTheirAncestorsAre) {
  // Two thousand rules on p, each behind a class of its own: the element picks out its one.
  std::string css;
  for (int i = 0; i < 2000; ++i) css += ".c" + std::to_string(i) + " p {font-size: " + std::to_string(10 + i % 50) + "pt}\n";
  Element html{"html", nullptr};
  Element body{"body", &html, {{u"class", "c1234"}}};
  Element p{"p", &body};
  // Sits beside the body, not inside it, so it has no ancestor with a class and must stay at 12
  // despite two thousand rules for its tag.
  Element q{"p", &html};
  CManager manager;
  manager.AddStyleText(css.c_str());
  for (Element* e : {&html, &body, &p, &q}) manager.StyleNode(e, nullptr);
  // Rule 1234 is the one whose ancestor class is present: 1234 % 50 is 34, which gives 44pt.
  EXPECT_DOUBLE_EQ(p.Style()->GetFontSize(), 10 + 1234 % 50);
  EXPECT_DOUBLE_EQ(q.Style()->GetFontSize(), 12);
}

// An element that writes down every declaration it receives, and either keeps its selector keys
// (as the entity walk does) or leaves the manager to read them for each styling.
class Recorder final : public INodeStyler {
 public:
  Recorder(std::string tag, Recorder* parent, std::string id, std::string classes, bool keep)
      : m_tag(std::move(tag)),
        m_id(std::move(id)),
        m_classes(std::move(classes)),
        m_parent(parent),
        m_keep(keep) {
    if (parent) parent->m_children.push_back(this);
  }
  AString GetTagName() override { return AString(m_tag.c_str()); }
  INodeStyler* GetParent() override { return m_parent; }
  AString GetAttribute(const WString& name) override {
    if (name == u"id") return AString(m_id.c_str());
    if (name == u"class") return AString(m_classes.c_str());
    return AString();
  }
  // An empty id or class list counts as absent, so the random trees can leave an attribute out by
  // passing an empty string.
  bool HasAttribute(const WString& name) override {
    return (name == u"id" && !m_id.empty()) || (name == u"class" && !m_classes.empty());
  }
  // Appends in order of arrival, so two logs are equal only if the same declarations came in the
  // same sequence.
  int32_t SetProperty(std::string_view name, std::string_view value) override {
    m_log.append(name).append(":").append(value).append(";");
    return 0;
  }
  int32_t GetPosition(int32_t* count) override {
    if (!m_parent) return 0;
    const auto& siblings = m_parent->m_children;
    if (count) *count = static_cast<int32_t>(siblings.size());
    return static_cast<int32_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin()) + 1;
  }
  // Null makes the manager read the keys itself. Otherwise they are read on the first call and
  // kept; tag, id and classes do not change after construction, so the kept keys still describe
  // the element later.
  StyleKeys* GetStyleKeys() override {
    if (!m_keep) return nullptr;
    if (!m_keys) {
      m_keys = std::make_unique<StyleKeys>();
      m_keys->Read(this);
    }
    return m_keys.get();
  }
  const std::string& Log() const { return m_log; }

 private:
  std::string m_tag, m_id, m_classes, m_log;
  Recorder* m_parent;
  std::vector<Recorder*> m_children;
  bool m_keep;
  std::unique_ptr<StyleKeys> m_keys;
};

TEST(CssManager, KeptKeysCascadeAsKeysReadForEachStyling) {
  // Random trees and sheets of descendant, child and compound selectors: elements that keep their
  // keys (all, none, every other level) receive the same declarations in the same order. One
  // tree is deep and class-rich enough that the kept ancestor list gives up and every selector
  // of a bucket is tried.
  std::mt19937 random(82);
  const auto pick = [&](std::initializer_list<const char*> items) {
    return std::string(items.begin()[random() % items.size()]);
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const bool deep = round == 0;
    std::string css;
    for (int rule = 0; rule < 60; ++rule) {
      const int compounds = 1 + static_cast<int>(random() % 3);
      std::string selector;
      for (int c = 0; c < compounds; ++c) {
        // Selectors grow from right to left: compound 0 is the subject, and later ones are put in
        // front as ancestors. Picking p and then div with a child step gives "div > p".
        if (c) selector = pick({" ", " > "}) + selector;
        std::string compound = pick({"div", "p", "SPAN", "li", "*", ""});
        switch (random() % 4) {
          case 0:
            compound += "." + pick({"a", "b", "c", "d"});
            break;
          case 1:
            compound += "#" + pick({"x", "y"});
            break;
          case 2:
            if (c == 0) compound += ":first-child";
            break;
          default:
            break;
        }
        // No tag and no suffix would leave a hole between two combinators, so the universal
        // selector takes its place.
        if (compound.empty()) compound = "*";
        selector = compound + selector;
      }
      // The rule's number is its margin, so a log shows which rules arrived and in what order.
      // About one rule in five also lists a plain p, and about one in seven is !important.
      css += selector + (random() % 5 ? "" : ", p") + " {margin-left: " + std::to_string(rule) + "pt" +
             (random() % 7 ? "" : " !important") + "}\n";
    }
    std::vector<std::string> logs;
    for (int keep : {0, 1, 2}) {
      // Seeded by the round and not by the keep mode, so the three passes build the same tree and
      // differ only in which elements keep their keys.
      std::mt19937 shape(static_cast<uint32_t>(round));
      // Elements are pointed at by their children and by the open list. Appending to a deque
      // leaves existing elements where they are, while a vector would move them and break those
      // pointers.
      std::deque<Recorder> elements;
      const auto choose = [&](std::initializer_list<const char*> items) {
        return std::string(items.begin()[shape() % items.size()]);
      };
      elements.emplace_back("html", nullptr, "", "", keep != 0);
      std::vector<std::pair<Recorder*, int>> open{{&elements.back(), 0}};
      const int count = deep ? 400 : 120;
      for (int i = 0; i < count; ++i) {
        // The deep round takes the newest element as parent and so builds one chain of 400 below
        // the root; other rounds pick a random earlier element. The pair is copied, because the
        // append at the end of the loop may move the list's storage.
        auto [parent, depth] = open[deep ? open.size() - 1 : shape() % open.size()];
        // In the deep round an element brings two class names of its own, n and m with its index,
        // so the last one has hundreds of distinct classes among its ancestors.
        std::string classes = deep ? "n" + std::to_string(i) + " m" + std::to_string(i) + " a"
                                   : choose({"", "a", "b c", "c  d", "a a"});
        // Mode 2 keeps keys at even depths. The new element lies one level below its parent, hence
        // depth + 1; the root at depth 0 keeps its keys as well.
        const bool kept = keep == 1 || (keep == 2 && (depth + 1) % 2 == 0);
        elements.emplace_back(choose({"div", "p", "span", "li"}), parent, choose({"", "", "x", "y"}), classes,
                              kept);
        open.emplace_back(&elements.back(), depth + 1);
      }
      CManager manager;
      manager.AddStyleText(css.c_str());
      std::string log;
      for (Recorder& e : elements) {
        manager.StyleNode(&e, nullptr);
        // The line break ties declarations to their element; without it one that moved to the next
        // element could go unnoticed.
        log += e.Log() + "\n";
      }
      logs.push_back(log);
    }
    // The pass without kept keys is the reference for the other two.
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]);
  }
}

TEST(CssManager, OrdersSheetsAsAddedWithTheUserAgentSheetFirst) {
  Document document;
  CManager manager;
  manager.AddStyleText(XHTML::kHtmlUserAgentSheet);
  manager.AddStyleText("p {margin: 0} ul {font-size: 10pt} li {font-size: 20pt}");
  manager.AddStyleText("li {font-size: 18pt}");
  document.Style(manager);
  IStyle* h1 = document.h1.Style();
  EXPECT_EQ(h1->GetFontWeight(), 700);
  EXPECT_DOUBLE_EQ(h1->GetFontSize(), 24);
  // The factor applies to the heading's own size: 0.67 * 24 is 16.08, whereas the inherited 12
  // would give 8.04.
  EXPECT_NEAR(h1->GetMarginTop(nullptr), 0.67 * 24, 1e-4);
  EXPECT_NEAR(h1->GetMarginBottom(nullptr), 0.67 * 24, 1e-4);
  EXPECT_EQ(h1->GetDisplay(), 2);
  EXPECT_DOUBLE_EQ(document.p1.Style()->GetMarginTop(nullptr), 0);  // the document's rule comes later
  EXPECT_DOUBLE_EQ(document.body.Style()->GetMarginLeft(nullptr), 6);
  // Both later sheets set li with the same specificity, so the sheet added last wins with 18 over
  // 20.
  EXPECT_DOUBLE_EQ(document.li2.Style()->GetFontSize(), 18);
  EXPECT_EQ(document.li2.Style()->GetDisplay(), 3);
  EXPECT_EQ(document.ul.Style()->GetListStyleType(), 2);
  EXPECT_DOUBLE_EQ(document.ul.Style()->GetPaddingLeft(nullptr), 30);
  IStyle* link = document.link.Style();
  EXPECT_TRUE(link->IsUnderline());
  EXPECT_NEAR(link->GetColor().GetFloat(2), 0xEE / 255.0, 1e-4);
  // This a has a name but no href, and so is not a link in the sense of a:link.
  EXPECT_FALSE(document.anchor.Style()->IsUnderline());
  // Rule 46 applies through its usable selectors.
  // 20em of the 13.3333px font, which is 13 whole pixels.
  EXPECT_NEAR(document.input.Style()->GetWidth(nullptr, false, false), 20 * 9.75, 1e-3);
  EXPECT_EQ(document.input.Style()->GetBorderTopStyle(), 2);
}

TEST(CssManager, UserAgentSheetsStyleListsFragmentsAndBooks) {
  {
    Element html{"html", nullptr};
    Element body{"body", &html};
    Element ol{"ol", &body};
    Element li{"li", &ol};
    Element ul{"ul", &li};
    CManager manager;
    manager.AddStyleText(XHTML::kHtmlUserAgentSheet);
    manager.AddStyleText(XHTML::kFragmentUserAgentSheet);
    for (Element* e : {&html, &body, &ol, &li, &ul}) manager.StyleNode(e, nullptr);
    // The fragment sheet is added after the HTML sheet and takes away the body margin of 6 that
    // the HTML sheet alone gives in the test above.
    EXPECT_DOUBLE_EQ(body.Style()->GetMarginLeft(nullptr), 0);
    EXPECT_DOUBLE_EQ(ol.Style()->GetMarginTop(nullptr), 12);
    // A list nested in another list loses the vertical margins its outer list has, and its marker
    // type differs from the one a top-level ul gets in the test above.
    EXPECT_DOUBLE_EQ(ul.Style()->GetMarginTop(nullptr), 0);
    EXPECT_DOUBLE_EQ(ul.Style()->GetMarginBottom(nullptr), 0);
    EXPECT_EQ(ul.Style()->GetListStyleType(), 1);
    EXPECT_EQ(ol.Style()->GetListStyleType(), 4);
  }
  Element book{"FictionBook", nullptr};
  Element body{"body", &book};
  Element title{"title", &body};
  Element titleP{"p", &title};
  Element section{"section", &body};
  Element p{"p", &section};
  Element note{"a", &p, {{u"href", "#n1"}, {u"type", "note"}}};
  Element notes{"bodyex", &book, {{u"name", "notes"}}};
  Element noteSection{"section", &notes};
  Element noteP{"p", &noteSection};
  CManager manager;
  manager.AddStyleText(XHTML::kFictionBookUserAgentSheet);
  for (Element* e : {&book, &body, &title, &titleP, &section, &p, &note, &notes, &noteSection, &noteP})
    manager.StyleNode(e, nullptr);
  EXPECT_DOUBLE_EQ(p.Style()->GetTextIndent(nullptr), 24);
  EXPECT_DOUBLE_EQ(titleP.Style()->GetTextIndent(nullptr), 0);
  // The same p inside a section is indented by 24 in the main body but not in the notes body, so
  // the rules have to look past the section to tell the two apart.
  EXPECT_DOUBLE_EQ(noteP.Style()->GetTextIndent(nullptr), 0);
  EXPECT_DOUBLE_EQ(title.Style()->GetFontSize(), 18);
  EXPECT_DOUBLE_EQ(titleP.Style()->GetFontSize(), 45);  // first child of the body's title
  EXPECT_EQ(note.Style()->GetVerticalAlign(), 9);
  EXPECT_NEAR(note.Style()->GetFontSize(), 0.8 * 12, 1e-4);
  EXPECT_EQ(section.Style()->GetPageBreakAfter(), 1);
  EXPECT_EQ(notes.Style()->GetPageBreakAfter(), 1);
  EXPECT_EQ(noteSection.Style()->GetPageBreakAfter(), 0);
  EXPECT_EQ(body.Style()->GetTextAlign(), 1);
  EXPECT_TRUE(body.Style()->IsJustified());
}

TEST(CssManager, RegistersFontFacesAndPicksTheClosest) {
  CManager manager;
  const char* css =
      "@font-face {font-family: 'My Font'; src: url(fonts/a.woff) format('woff'), url(fonts/a.ttf) "
      "format('TrueType')}"
      "@font-face {font-family: 'My Font'; font-weight: bold; src: url(fonts/b.ttf)}"
      "@font-face {font-family: Other; src: local('X')}"
      "@font-face {font-family: Light; font-weight: 50; src: url(l.ttf)}"
      "@font-face {font-family: Light; font-weight: bolder; font-style: italic; src: url(li.otf)}";
  ISmartPtr<IStylesheet> sheet = ISmartPtr<IStylesheet>::Adopt(CStylesheet::FromText(css));
  ASSERT_TRUE(sheet);
  // The path is the sheet's own location, and relative sources resolve against its folder:
  // fonts/a.ttf becomes C:\book\css\fonts\a.ttf, with the slash turned round.
  EXPECT_TRUE(manager.AddStylesheet(sheet.Get(), u"C:\\book\\css\\main.css"));
  EXPECT_FALSE(manager.AddStylesheet(nullptr, u""));
  // Builds the request word: the weight in steps of 50 in the low bits, a constant 5 from bit 8
  // and the style from bit 12. pack(600, 2) is 12 | 0x500 | 0x2000, or 0x250C.
  auto pack = [](uint32_t weight, uint32_t style) { return weight / 50 | 5u << 8 | style << 12; };
  auto find = [&](const char16_t* family, uint32_t wanted) {
    const char16_t* source = manager.FindFontFace(family, wanted);
    // A family without a usable face gives null, which must not reach the string conversion.
    return source ? Utf16ToUtf8<std::string>(source) : std::string("(none)");
  };
  // The woff source comes first in the rule but is passed over for the TrueType one, and the
  // family name matches without regard to case.
  EXPECT_EQ(find(u"my font", pack(400, 0)), "C:\\book\\css\\fonts\\a.ttf");
  // The family has no face in style 2, so the weight decides: 600 is nearer to the bold face than
  // to the 400 one.
  EXPECT_EQ(find(u"MY FONT", pack(600, 2)), "C:\\book\\css\\fonts\\b.ttf");
  EXPECT_EQ(find(u"My Font", pack(500, 0)), "C:\\book\\css\\fonts\\a.ttf");
  // The face of this family has just a local() source and no url, so there is no file to return.
  EXPECT_EQ(find(u"Other", pack(400, 0)), "(none)");
  EXPECT_EQ(find(u"light", pack(100, 0)), "C:\\book\\css\\l.ttf");
  EXPECT_EQ(find(u"light", pack(400, 2)), "C:\\book\\css\\li.otf");  // bolder kept 400
}

}  // namespace
}  // namespace TQ::CSS
