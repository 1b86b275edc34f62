// Page-range texts: the pages they select in the order written, checked against the order in
// which qpdf assembles the same selection from a file whose pages carry their numbers; and the
// texts that select nothing, the numbers that saturate and the selections too long to build.

#include "engine/graphics/page_ranges.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace {

using Graphics::ParsePageRanges;
using Testing::ErrorOf;

std::vector<uint32_t> Pages(const char16_t* text, uint32_t count) {
  const tq_vector<uint32_t> pages = ParsePageRanges(text, count);
  return {pages.begin(), pages.end()};
}

// `count` pages, each showing "page N".
std::string NumberedPdf(uint32_t count) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t page = static_cast<uint32_t>(objects.size()) + 1;
    const std::string text = "BT /F1 24 Tf 72 700 Td (page " + std::to_string(i + 1) + ") Tj ET";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
        ">> /Contents " +
        std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    kids += std::to_string(page) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  return Testing::MakePdf(objects);
}

TEST(PageRanges, SelectionsFollowTheOrderQpdfAssemblesThem) {
  constexpr uint32_t kCount = 12;
  Testing::CTempFolder folder("page-ranges");
  ASSERT_TRUE(folder.Ok());
  const std::string source = folder.File("numbered.pdf");
  std::ofstream(source, std::ios::binary) << NumberedPdf(kCount);
  const struct {
    const char16_t* ours;
    const char* qpdf;
  } cases[] = {
      {u"1-3, 7, 10-8", "1-3,7,10-8"},
      {u"-", "1-z"},
      {u"5-", "5-z"},
      {u"-4", "1-4"},
      {u"0-2", "1-2"},
      {u"8-15", "8-z"},
      {u"15-9", "z-9"},
      {u"3-1, 5", "3-1,5"},
      {u"2, 2", "2,2"},
      {u"1-99999999999", "1-z"},
      {u" 1 ; 3 ", "1,3"},
      {u"99999999999-11", "z-11"},
      {u"12 - 10;0-0;1", "12-10,1"},
      {u"13, 4", "4"},
      {u"- 2", "1-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qpdf);
    const std::string out = folder.File("out.pdf");
    const Testing::ProgramResult assembled =
        Testing::RunProgram({"qpdf", "--empty", "--pages", source, c.qpdf, "--", out});
    ASSERT_EQ(assembled.status, 0) << assembled.output;
    const Testing::ProgramResult text = Testing::RunProgram({"pdftotext", out, "-"}, false);
    ASSERT_EQ(text.status, 0);
    std::vector<uint32_t> theirs;
    for (size_t at = text.output.find("page "); at != std::string::npos;
         at = text.output.find("page ", at + 1))
      theirs.push_back(static_cast<uint32_t>(std::stoul(text.output.substr(at + 5))) - 1);
    EXPECT_EQ(Pages(c.ours, kCount), theirs);
  }
}

TEST(PageRanges, TextsThatSelectNothing) {
  const struct {
    const char16_t* text;
    uint32_t count;
  } cases[] = {
      {u"", 10},      {nullptr, 10}, {u"12", 10},     {u"0", 10},     {u"12-15", 10},       {u"0-0", 10},
      {u"1,,2", 10},  {u"1;", 10},   {u"1 2", 10},    {u"1-2-3", 10}, {u"a-", 10},          {u"-b", 10},
      {u"1-3,x", 10}, {u",1", 10},   {u"2- 3 4", 10}, {u"-", 0},      {u"99999999999", 10}, {u"1-\u0663", 10},
      // No pages: a range with an end at 0 selects nothing either, instead of running round.
      {u"0-", 0},     {u"-0", 0},    {u"0-3", 0},     {u"3-0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? std::u16string(c.text).size() : 0);
    EXPECT_TRUE(Pages(c.text, c.count).empty());
  }
}

TEST(PageRanges, NumbersSaturateAndLongSelectionsAreRefused) {
  // A number past every page stops growing instead of wrapping round to a small one.
  EXPECT_EQ(Pages(u"4294967298", 10), std::vector<uint32_t>{});
  EXPECT_EQ(Pages(u"4294967298-9", 10), (std::vector<uint32_t>{9, 8}));
  EXPECT_EQ(Pages(u"-", 0xFFFFF).size(), 0xFFFFFu);

  std::u16string many;
  for (int i = 0; i < 1000000; ++i) many += u"1,";
  many += u"2";
  const tq_vector<uint32_t> ones = ParsePageRanges(many.c_str(), 2);
  ASSERT_EQ(ones.size(), 1000001u);
  EXPECT_EQ(ones.back(), 1u);

  // A million ranges of a thousand pages: refused before a billion entries are built.
  std::u16string huge;
  for (int i = 0; i < 1000000; ++i) huge += u"1-1000;";
  huge += u"1";
  EXPECT_EQ(ErrorOf([&] { ParsePageRanges(huge.c_str(), 1000); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { ParsePageRanges(u"-,-", 10, 19); }), ErrorInvalidParam);
  EXPECT_EQ(ParsePageRanges(u"-,-", 10, 20).size(), 20u);
  // Bad text still gives nothing rather than an error, however long the list before it.
  EXPECT_TRUE(ParsePageRanges((huge + u",,").c_str(), 1000).empty());
}

}  // namespace
}  // namespace TQ
