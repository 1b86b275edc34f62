/*
 * Checks page labels from the single number up to whole files. Label dictionaries built in memory
 * are formatted and edited through their range objects; then a number tree of such ranges is
 * shifted as pages come and go, with its keys read back from the dictionary. The last part edits a
 * ten-page file through the page tree, saves it, undoes the edit and saves again, and has qpdf
 * read both results. Undo recorders are attached before an edit and detached before Undo.
 */
#include "engine/pdf/document/navigation/page_labels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using Test::CUndoRecorder;
using ::TQ::Testing::ErrorOf;

// Gives gtest a type it can compare and print. The size is passed along, so the text is not cut at
// a zero byte.
std::string Utf8(const WString& text) {
  const AString bytes = WideToUtf8(text);
  return std::string(bytes.data(), bytes.size());
}

// A label dictionary.
IDictionary* Label(CDocTestDom& dom, const char* style, const char* prefix, double start) {
  IDictionary* label = dom.Dict();
  if (style) label->GetEntries()->Set("S", dom.Name(style));
  if (prefix) label->GetEntries()->Set("P", dom.Factory()->CreateString(prefix, true, true));
  // A start of 1 is the default and is left out, which lets a test see whether a setter writes the
  // entry itself.
  if (start != 1) label->GetEntries()->Set("St", dom.Num(start));
  return label;
}

TEST(PageLabels, LabelTextsByStyle) {
  struct Case {
    const char* style;
    const char* prefix;
    uint32_t n;
    const char* text;
  };
  // Here n is the number to show, not a page index. Letters repeat every 26: the letter is (n - 1)
  // % 26 and the number of copies (n - 1) / 26 + 1. So 52 gives 25 and 2, "zz", and 53 gives 0 and
  // 3, "aaa". A style without digits or letters, or a 0 in roman or letters, leaves only the
  // prefix.
  const Case cases[] = {
      {"r", nullptr, 4, "iv"},
      {"r", nullptr, 49, "xlix"},  // classical, as every viewer shows it
      {"R", nullptr, 1999, "MCMXCIX"},
      {"R", nullptr, 3999, "MMMCMXCIX"},
      {"r", "p", 0, "p"},
      {"r", nullptr, 100000, nullptr},  // a hundred "m"s
      {"R", nullptr, 100001, "100001"},
      {"D", nullptr, 0, "0"},
      {"D", "A-", 4294967295u, "A-4294967295"},
      {"A", "App-", 1, "App-A"},
      {"A", "App-", 26, "App-Z"},
      {"A", "App-", 27, "App-AA"},
      {"a", nullptr, 52, "zz"},
      {"a", nullptr, 53, "aaa"},
      {"a", "x", 0, "x"},
      {nullptr, "Cover", 7, "Cover"},
      {nullptr, nullptr, 7, ""},
      {"Decimal", nullptr, 7, "7"},  // the first letter counts
      {"Q", "q", 7, "q"},
  };
  CDocTestDom dom;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style ? c.style : "-") + " " + std::to_string(c.n));
    ISmartPtr<IPageLabels> range = GetPageLabelsObject(Label(dom, c.style, c.prefix, 1));
    const std::string text = Utf8(FormatPageLabel(range.Get(), c.n));
    // A null text stands for the one expected value too long for the table: 100000 in roman is 100
    // times 1000. From 100001 on, roman falls back to decimal digits.
    EXPECT_EQ(text, c.text ? c.text : std::string(100, 'm'));
  }
  ISmartPtr<IPageLabels> letters = GetPageLabelsObject(Label(dom, "A", nullptr, 1));
  // 2574 is 99 * 26, so Z appears 99 times in full. One more needs 100 letters, and from there the
  // text is held at 100 and ends in dots.
  EXPECT_EQ(Utf8(FormatPageLabel(letters.Get(), 2574)), std::string(99, 'Z'));
  EXPECT_EQ(Utf8(FormatPageLabel(letters.Get(), 2575)), std::string(100, 'A') + "...");
  // Without a range the number is shown in plain decimal.
  EXPECT_EQ(Utf8(FormatPageLabel(nullptr, 12)), "12");
}

TEST(PageLabels, RangeSettersWriteOnlyChanges) {
  CDocTestDom dom;
  IDictionary* dictionary = Label(dom, "r", "p", 1);
  ISmartPtr<IPageLabels> range = GetPageLabelsObject(dictionary);
  // One dictionary has one range object, so two callers see each other's changes.
  EXPECT_EQ(GetPageLabelsObject(dictionary).Get(), range.Get());
  EXPECT_EQ(ErrorOf([&] { range->GetType(); }), ErrorNotImplemented);
  // Building the label may have marked the document, so the flag is cleared first. Setting the
  // style and prefix that are already there must leave it clear.
  dom.modified = false;
  range->SetStyle(3);
  range->SetPrefix(u"p");
  EXPECT_FALSE(dom.modified);
  range->SetStart(1);
  EXPECT_EQ(dictionary->GetNumeric("St")->GetInt(), 1) << "asked for, 1 is written";
  // A number outside the known styles is stored as the name "-", while 0 further down removes the
  // entry.
  range->SetStyle(9);
  EXPECT_EQ(dictionary->GetName("S")->GetValue(), "-");
  range->SetStyle(4);
  EXPECT_EQ(dictionary->GetName("S")->GetValue(), "A");
  range->SetStyle(0);
  EXPECT_FALSE(dictionary->Get("S"));
  // A letter outside ASCII must survive being stored as a PDF string and read back.
  range->SetPrefix(u"Ω-");
  EXPECT_EQ(GetRefStringText(range->GetPrefix().Get()), u"Ω-");
  // An empty prefix removes the entry, so none is found afterwards. A null pointer is an error and
  // does not mean "remove".
  range->SetPrefix(u"");
  EXPECT_FALSE(range->GetPrefix());
  EXPECT_EQ(ErrorOf([&] { range->SetPrefix(nullptr); }), ErrorInvalidParam);
}

// A labels tree over "Nums" [key label ...] in a test document.
struct LabelsDoc {
  // Pairs go into the array in the order given, so a test can also build a tree with unsorted or
  // negative keys.
  explicit LabelsDoc(std::vector<std::pair<int32_t, const char*>> ranges) {
    IArray* nums = dom.Array();
    for (const auto& [key, style] : ranges) {
      nums->Add(dom.Num(key));
      nums->Add(Label(dom, style, nullptr, 1));
    }
    root = dom.Dict({{"Nums", nums}});
    tree = CLabelsTree::FromDictionary(root);
  }
  // "key:style" of every range in key order.
  std::string Keys() {
    std::string out;
    NumberTreeEntries entries;
    // Reads the entries from the dictionary and not from the tree object, so the result shows what
    // the document holds after an edit.
    NumberTreeGetEntries(root, entries);
    for (const auto& [key, value] : entries) {
      // The cast is unchecked: use Keys() only where each value is a dictionary. A range without a
      // style shows as nothing after the colon.
      IName* style = static_cast<IDictionary*>(ResolveObject(value))->GetName("S");
      out += (out.empty() ? "" : " ") + std::to_string(key) + ":" + (style ? style->GetValue().c_str() : "");
    }
    return out;
  }
  CDocTestDom dom;
  IDictionary* root;
  CLabelsTree* tree;
};

TEST(PageLabels, RangesShiftWithInsertedAndRemovedPages) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, const char*>> ranges;
    bool insert;
    int32_t index;
    // The page count once the page is gone. It tells whether the last range still has a page: with
    // 9 left the last index is 8, so a range at 9 is dropped.
    uint32_t countAfter;  // removals
    const char* keys;
  };
  // An insertion moves only the keys above the index, so the new page joins the range that starts
  // there. A removal also moves the keys above it down. If the next range began right behind the
  // removed page, it lands on the removed range's key and replaces it: of 0 5 6, removing page 5
  // turns 6 into 5 and the "r" range is gone. With 0 5 8, page 6 becomes page 5 and keeps "r".
  const Case cases[] = {
      {"insert at a range's first page keeps its key",
       {{0, "D"}, {2, "r"}, {5, "A"}},
       true,
       2,
       0,
       "0:D 2:r 6:A"},
      {"insert inside a range", {{0, "D"}, {2, "r"}, {5, "A"}}, true, 3, 0, "0:D 2:r 6:A"},
      {"insert before every range", {{0, "D"}, {2, "r"}, {5, "A"}}, true, 0, 0, "0:D 3:r 6:A"},
      {"remove page 5 of ranges 0 5 6", {{0, "D"}, {5, "r"}, {6, "A"}}, false, 5, 9, "0:D 5:A"},
      {"... and 9 moves to 8", {{0, "D"}, {5, "r"}, {6, "A"}, {9, "a"}}, false, 5, 9, "0:D 5:A 8:a"},
      {"remove the first page of a range not followed by one",
       {{0, "D"}, {5, "r"}, {8, "A"}},
       false,
       5,
       9,
       "0:D 5:r 7:A"},
      {"remove the last page, where a range starts", {{0, "D"}, {9, "r"}}, false, 9, 9, "0:D"},
      {"keys out of order and key -1 are passed over",
       {{4, "r"}, {-1, "A"}, {2, "D"}},
       true,
       3,
       0,
       "-1:A 2:D 5:r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabelsDoc doc(c.ranges);
    if (c.insert) {
      doc.tree->OnPageInserted(c.index);
    } else {
      doc.tree->OnPageRemoved(c.index, c.countAfter);
    }
    std::string keys = doc.Keys();
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(PageLabels, AddRangeEnsuresAFirstRangeInTheSameUndoStep) {
  LabelsDoc doc({});
  CUndoRecorder recorder;
  doc.dom.SetUndoManager(recorder.transaction.Get());
  // The tree is empty, so a decimal range at 0 is added along with the one at 3; pages 0 to 2
  // would otherwise belong to no range.
  ISmartPtr<IPageLabels> range = doc.tree->AddRange(3);
  range->SetStyle(PageLabelLowerRoman);
  EXPECT_EQ(doc.Keys(), "0:D 3:r");
  // GetRangeStart takes a page and gives the key of the range that covers it. Page 2 lies in the
  // range at 0 and is number 2 - 0 + 1 = 3; page 4 is 4 - 3 + 1 = 2, "ii".
  EXPECT_EQ(doc.tree->GetRangeStart(2), 0);
  EXPECT_EQ(Utf8(doc.tree->GetLabel(2)), "3");
  EXPECT_EQ(Utf8(doc.tree->GetLabel(4)), "ii");
  // A range that starts there is reset; no second key 0.
  range->SetPrefix(u"x");
  ISmartPtr<IPageLabels> again = doc.tree->AddRange(3);
  EXPECT_EQ(again.Get(), range.Get());
  EXPECT_EQ(doc.Keys(), "0:D 3:D");
  EXPECT_FALSE(again->GetPrefix());
  // Detached first, so that the changes made by Undo and Redo are not recorded in their turn.
  doc.dom.SetUndoManager(nullptr);
  // One step takes back both AddRange calls, the range at 0, the style and the prefix. Redo
  // returns to the last state, with the range at 3 decimal.
  recorder.list->Undo();
  EXPECT_EQ(doc.Keys(), "");
  EXPECT_TRUE(doc.tree->IsEmpty());
  recorder.list->Redo();
  EXPECT_EQ(doc.Keys(), "0:D 3:D");
  // A negative page gives null and no error.
  EXPECT_EQ(doc.tree->AddRange(-1).Get(), nullptr);
}

TEST(PageLabels, HostileLabelsEndWithAResult) {
  {
    SCOPED_TRACE("St -5 and 2^32, a value that is no dictionary, numbers past 2^32");
    LabelsDoc doc({});
    IArray* nums = doc.dom.Array({doc.dom.Num(0), Label(doc.dom, "D", nullptr, -5), doc.dom.Num(2),
                                  Label(doc.dom, "r", nullptr, 4294967296.0), doc.dom.Num(4), doc.dom.Num(3),
                                  doc.dom.Num(5), Label(doc.dom, "D", nullptr, 4294967295.0)});
    // A second tree over the array made here; the fixture's own empty tree is not used.
    CLabelsTree* tree = CLabelsTree::FromDictionary(doc.dom.Dict({{"Nums", nums}}));
    // A start below 0 counts as 0, so pages 0 and 1 show "0" and "1".
    EXPECT_EQ(Utf8(tree->GetLabel(0)), "0");
    EXPECT_EQ(Utf8(tree->GetLabel(1)), "1");
    // The start of 2^32 is held at 4294967295, and roman that large is written in digits. The next
    // page adds 1 without wrapping to 0.
    EXPECT_EQ(Utf8(tree->GetLabel(2)), "4294967295");
    EXPECT_EQ(Utf8(tree->GetLabel(3)), "4294967296");
    // The value at key 4 is no dictionary, so page 4 shows its plain number, 4 + 1.
    EXPECT_EQ(Utf8(tree->GetLabel(4)), "5");
    EXPECT_EQ(Utf8(tree->GetLabel(5)), "4294967295");
    EXPECT_EQ(Utf8(tree->GetLabel(7)), "4294967297");
  }
  {
    SCOPED_TRACE("100,000 ranges");
    // With a range for each page, walking all ranges for each label would take billions of steps;
    // the time limit would show it.
    const double seconds = Testing::CpuSeconds([] {
      LabelsDoc doc({});
      IArray* nums = doc.dom.Array();
      for (int32_t key = 0; key < 100000; ++key) {
        nums->Add(doc.dom.Num(key));
        nums->Add(Label(doc.dom, key % 2 ? "A" : "R", nullptr, key));
      }
      CLabelsTree* tree = CLabelsTree::FromDictionary(doc.dom.Dict({{"Nums", nums}}));
      std::string last;
      for (uint32_t page = 0; page < 100000; ++page) last = Utf8(tree->GetLabel(page));
      // The last page has start 99999 and an odd key, so letters. 99998 is 26 * 3846 + 2, which
      // gives C, and 3847 copies are cut to 100.
      EXPECT_EQ(last, std::string(100, 'C') + "...");
      // Key 50000 stays and now covers two pages, 50000 and the one after it. The later keys move
      // up by one, so the last becomes 100000.
      tree->OnPageInserted(50000);
      EXPECT_EQ(tree->GetRangeStart(100000), 100000);
      EXPECT_EQ(tree->GetRangeStart(50001), 50000);
    });
    EXPECT_LT(seconds, Testing::CpuLimit(5, 2));
  }
}

// ---------------------------------------------------------------------------------------------
// Against qpdf, on files the engine writes

// Ten pages; ranges: 0 lower roman, 2 decimal with prefix "x", 7 letters from 25.
std::string RangesFile() {
  // The labels are i ii, x1 to x5, y z aa: 25 is y, 26 is z and 27 starts the double letters.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /PageLabels 3 0 R >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R] /Count 10 >>",
      "<< /Nums [0 << /S /r >> 2 << /S /D /P (x) >> 7 << /S /a /St 25 >>] >>"};
  for (int i = 0; i < 10; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  return Testing::MakePdf(objects);
}

using Test::Open;
using Test::Saved;

// Builds the very line the script prints for a file, so both are compared as plain text.
std::string OurLabels(CDom& dom) {
  std::string out = "[";
  CLabelsTree* labels = dom.GetDocProps()->GetPageLabels();
  const uint32_t count = dom.GetDocProps()->GetPageTree()->GetCount();
  for (uint32_t i = 0; i < count; ++i) out += (i ? ", \"" : "\"") + Utf8(labels->GetLabel(i)) + "\"";
  return out + "]\n";
}

// One line per file.
std::vector<std::string> Script(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"python3", TQ_LABELS_SCRIPT};
  command.insert(command.end(), args.begin(), args.end());
  const Testing::ProgramResult result = Testing::RunProgram(command, false);
  EXPECT_EQ(result.status, 0) << "qpdf_labels.py " << args.back();
  std::vector<std::string> lines;
  // Lines keep their line break, as the expected texts do. A last piece without one is dropped.
  for (size_t start = 0, end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(result.output.substr(start, end - start + 1));
  return lines;
}

TEST(PageLabels, EditsAgreeWithQpdfAndUndoRestoresTheTree) {
  struct Case {
    const char* name;
    char op;  // i insert, d delete, m move
    uint32_t index;
    uint32_t to;
    const char* labels;
  };
  // Each edit follows from the ranges at 0, 2 and 7. Moving page 0 to 10 first takes it out, which
  // leaves the keys 0, 1 and 6, then adds a page behind the last one, which continues the letters
  // with "bb". The target 10 is counted with the page still in its place.
  const Case cases[] = {
      {"insert at the first page", 'i', 0, 0,
       R"(["i", "ii", "iii", "x1", "x2", "x3", "x4", "x5", "y", "z", "aa"])"},
      {"insert at a range's first page", 'i', 2, 0,
       R"(["i", "ii", "x1", "x2", "x3", "x4", "x5", "x6", "y", "z", "aa"])"},
      {"insert in a range's middle", 'i', 4, 0,
       R"(["i", "ii", "x1", "x2", "x3", "x4", "x5", "x6", "y", "z", "aa"])"},
      {"insert after the last page", 'i', 10, 0,
       R"(["i", "ii", "x1", "x2", "x3", "x4", "x5", "y", "z", "aa", "bb"])"},
      {"delete the first page", 'd', 0, 0, R"(["i", "x1", "x2", "x3", "x4", "x5", "y", "z", "aa"])"},
      {"delete a range's first page", 'd', 2, 0, R"(["i", "ii", "x1", "x2", "x3", "x4", "y", "z", "aa"])"},
      {"delete a range's last page", 'd', 6, 0, R"(["i", "ii", "x1", "x2", "x3", "x4", "y", "z", "aa"])"},
      {"delete before a range", 'd', 1, 0, R"(["i", "x1", "x2", "x3", "x4", "x5", "y", "z", "aa"])"},
      {"delete the last page", 'd', 9, 0, R"(["i", "ii", "x1", "x2", "x3", "x4", "x5", "y", "z"])"},
      {"move the first page to the end", 'm', 0, 10,
       R"(["i", "x1", "x2", "x3", "x4", "x5", "y", "z", "aa", "bb"])"},
      {"move the last page to the front", 'm', 9, 0,
       R"(["i", "ii", "iii", "x1", "x2", "x3", "x4", "x5", "y", "z"])"},
      {"move a middle page into another range", 'm', 4, 8,
       R"(["i", "ii", "x1", "x2", "x3", "x4", "y", "z", "aa", "bb"])"},
  };
  Testing::CTempFolder folder("page-labels");
  ASSERT_TRUE(folder.Ok());
  std::vector<std::string> edited = {};
  // The script's first output line is the tree of the unedited file; each undone file follows, one
  // place later than its case.
  std::vector<std::string> undone = {"--tree", folder.Write("original.pdf", RangesFile())};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(edited.size());
    // A fresh document for each case, so that edits do not add up.
    std::unique_ptr<CDom> dom = Open(RangesFile());
    CPages* pages = dom->GetDocProps()->GetPageTree();
    CUndoRecorder recorder;
    dom->SetUndoManager(recorder.transaction.Get());
    if (c.op == 'i') pages->InsertNewPage(c.index);
    if (c.op == 'd') pages->RemovePage(c.index, true);
    if (c.op == 'm') pages->MovePage(c.index, c.to);
    dom->SetUndoManager(nullptr);
    EXPECT_EQ(OurLabels(*dom), std::string(c.labels) + "\n");

    // Saved before the undo, because the same document is saved once more after it.
    edited.push_back(folder.Write("edited" + n + ".pdf", Saved(*dom)));
    const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", edited.back()});
    EXPECT_EQ(check.status, 0) << check.output;
    recorder.list->Undo();
    undone.push_back(folder.Write("undone" + n + ".pdf", Saved(*dom)));
  }
  // qpdf reads the labels of every edited file as the engine gave them, and the tree of every
  // undone edit as the original one.
  const std::vector<std::string> labels = Script(edited);
  // The sizes must match before the loops use one index for both the output and the cases.
  ASSERT_EQ(labels.size(), std::size(cases));
  for (size_t i = 0; i < labels.size(); ++i)
    EXPECT_EQ(labels[i], std::string(cases[i].labels) + "\n") << cases[i].name;
  const std::vector<std::string> trees = Script(undone);
  ASSERT_EQ(trees.size(), std::size(cases) + 1);
  for (size_t i = 1; i < trees.size(); ++i) EXPECT_EQ(trees[i], trees[0]) << cases[i - 1].name;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
