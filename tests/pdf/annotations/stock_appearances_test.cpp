// The stock appearances as the document serves them and as sticky notes, file attachments and
// stamps show them, drawn by poppler (pdftoppm, pdftotext): every icon inks its box and nothing
// around it, no two look alike, a colour tints and an opacity fades a copy, stamps read as
// words in English and German, and a reset keeps the corner that is upper-left on a turned page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/annotations/annot_appearance.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/stamp.h"
#include "engine/pdf/annotations/classes/sticky_note.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;
using Testing::RunProgram;

// These tests write a small PDF as text, open it with CAnnotDoc, let the engine put stock forms
// into the annotations, then judge either the object model or the output of an outside poppler
// program run on the saved bytes. The page builder and the grid functions fix where each
// annotation lies, so the pixel counters can find an icon again from its index alone. Stock ids
// run from 2 to 30 for icons and from 31 to 48 for stamps, and an icon's grid index is its id
// minus 2. The German stamp test also changes the application's resource folder and language,
// which are shared by the process, and puts them back before it ends.
constexpr int32_t kFirstIcon = 2, kLastIcon = 30, kFirstStamp = 31, kLastStamp = 48;

// One page of `width` x `height` turned by `rotation` whose Annots are the objects from 4 on.
std::string PageFile(const std::vector<std::string>& annots, double width, double height, int rotation = 0) {
  // Catalog, page tree and page take object numbers 1 to 3, so annotation i is object 4 + i.
  // Callers write "/P 3 0 R" into their annotations and so depend on the page staying third.
  std::string list;
  for (size_t i = 0; i < annots.size(); ++i) list += std::to_string(4 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Rotate " + std::to_string(rotation) + " /Annots [" + list + "] >>"};
  objects.insert(objects.end(), annots.begin(), annots.end());
  return Testing::MakePdf(objects);
}

// Takes a corner and a size but writes two corners, as a PDF rectangle wants: 8, 170, 20, 20
// becomes 8 170 28 190, each number with six decimals.
std::string RectText(double x, double y, double w, double h) {
  return "[" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + w) + " " +
         std::to_string(y + h) + "]";
}

// The buffer is sized from the decoded stream and the stream is rewound before the read, so the
// result does not depend on where decoding left the position. An empty stream gives an empty
// string without a read.
std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The form goes in by reference, not as a copy, so a stock form shown this way stays the one
// object of the document. The whole AP dictionary is replaced, along with any other states it
// held.
void SetNormal(IDictionary* annot, IStreamObject* form) {
  IObjectFactory* factory = annot->GetObjectFactory();
  IDictionary* ap = factory->CreateDictionary(nullptr, false);
  ap->Set("N", factory->CreateReference(form));
  annot->Set("AP", ap);
}

// Pixels lie row by row from the top, three bytes each. Neither accessor checks bounds, so callers
// keep x and y inside the image.
struct Raster {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The row is widened to size_t before multiplying. In a raster 400 wide, pixel (2, 1) starts at
  // byte (400 + 2) * 3 = 1206.
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool Inked(int x, int y) const {
    const uint8_t* p = At(x, y);
    // One channel below 235 is enough, so pale colours count as ink while near-white smoothing
    // does not: (255, 255, 230) is inked, (240, 240, 240) is not.
    return p[0] < 235 || p[1] < 235 || p[2] < 235;
  }
};

// The first page of `bytes` drawn by pdftoppm at `dpi`.
Raster Render(const std::string& bytes, int dpi) {
  Testing::CTempFolder folder("stock");
  const std::string pdf = folder.Write("in.pdf", bytes);
  Raster raster;
  // A failed run gives a raster of width 0, which the ASSERT_EQ on the width in the icon and
  // turned-page tests catches before pixels are read.
  if (RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-singlefile", pdf, folder.File("out")}).status != 0)
    return raster;
  std::ifstream in(folder.File("out.ppm"), std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> raster.width >> raster.height >> max;
  // Exactly one whitespace byte separates the header from the samples. Left unread, it would shift
  // every sample by one and mix up the channels.
  in.get();
  // Only the binary RGB form with one byte a sample fits the buffer below; anything else gives the
  // same empty raster as a failed run.
  if (magic != "P6" || max != 255) return Raster{};
  raster.rgb.resize(static_cast<size_t>(raster.width) * raster.height * 3);
  in.read(reinterpret_cast<char*>(raster.rgb.data()), static_cast<std::streamsize>(raster.rgb.size()));
  return raster;
}

// Icons in a grid of 20 x 20 cells on a 200 x 200 page, drawn at 144 dpi (2 pixels a point).
constexpr int kColumns = 6, kDpi = 144, kScale = 2;
// Columns start 32 points apart, which leaves 12 points, or 24 pixels, between boxes. The 10 pixel
// margins searched around two neighbours therefore never meet, and the last column ends at 168 +
// 20 = 188, inside the page.
double CellX(int i) { return 8 + (i % kColumns) * 32; }
// Integer division picks the row, and rows go down the page from y = 170. The 29th icon has i =
// 28, row 4, and y = 170 - 152 = 18, so five rows fit.
double CellY(int i) { return 200 - 30 - (i / kColumns) * 38; }

std::string GridFile(int count, const char* subtype) {
  // The annotations carry no appearance of their own; each test attaches one or has the engine
  // make it.
  std::vector<std::string> annots;
  for (int i = 0; i < count; ++i)
    annots.push_back(std::string("<< /Type /Annot /Subtype /") + subtype + " /P 3 0 R /Rect " +
                     RectText(CellX(i), CellY(i), 20, 20) + " >>");
  return PageFile(annots, 200, 200);
}

// The icons 2 to 30 as the normal appearances of the grid's annotations, each made by `make`.
template <class Make>
Raster DrawIcons(Make make) {
  const int count = kLastIcon - kFirstIcon + 1;
  CAnnotDoc doc(GridFile(count, "Stamp"));
  for (int i = 0; i < count; ++i) {
    // `make` gets the document's shared form and its id, and may hand back that form or a copy. A
    // missing form fails the expectation but leaves only its own cell blank, so the other icons
    // are still drawn and checked.
    IStreamObject* form = doc.Dom().GetStockAppearance(kFirstIcon + i);
    EXPECT_TRUE(form) << kFirstIcon + i;
    if (form) SetNormal(doc.Annot(i), make(form, kFirstIcon + i));
  }
  return Render(doc.Saved(), kDpi);
}

// Pixels of icon `i` (its 40 x 40 pixel box) that pass `test`.
template <class Test>
int CountInCell(const Raster& raster, int i, Test test) {
  // PDF counts y upwards from the bottom and the raster downwards from the top, hence the flip.
  // Icon 7 sits at x = 40, y = 132, so its box starts at pixel (80, (200 - 132 - 20) * 2) = (80,
  // 96).
  const int x0 = static_cast<int>(CellX(i) * kScale), y0 = static_cast<int>((200 - CellY(i) - 20) * kScale);
  // `test` is called exactly once for each of the 1600 pixels, so a caller may also use it to add
  // up values as it goes.
  int n = 0;
  for (int y = y0; y < y0 + 20 * kScale; ++y)
    for (int x = x0; x < x0 + 20 * kScale; ++x) n += test(raster.At(x, y)) ? 1 : 0;
  return n;
}

TEST(StockAppearances, EveryIdServesOneFormOfItsDocumentAndOtherIdsNone) {
  CAnnotDoc doc(GridFile(1, "Text"));
  for (int32_t id = kFirstIcon; id <= kLastStamp; ++id) {
    SCOPED_TRACE(id);
    IStreamObject* form = doc.Dom().GetStockAppearance(id);
    ASSERT_TRUE(form);
    // Compares pointers: asking twice must give the same object, not an equal second form.
    EXPECT_EQ(form, doc.Dom().GetStockAppearance(id));
    EXPECT_EQ(form->GetDOM(), static_cast<IDOMService*>(&doc.Dom()));
    EXPECT_EQ(Syntax(form, "Subtype"), "/Form");
    if (id < kFirstStamp) {
      // All icons share this box, which is why the grid's cells are 20 points square. Stamps
      // differ in size, so for them only the origin at 0 0 is checked.
      EXPECT_EQ(Syntax(form, "BBox"), "[0 0 20 20]");
    } else {
      EXPECT_EQ(Syntax(form, "BBox").substr(0, 5), "[0 0 ");
      EXPECT_NE(Syntax(form, "Resources").find("/Helvetica-Bold"), std::string::npos);
    }
    EXPECT_FALSE(Decoded(form).empty());
  }
  // The ids 1 and 49 lie just outside the two ends of the served range, so a bound that is off by
  // one shows here.
  for (int32_t id : {-1, 0, 1, 49, 1000}) EXPECT_EQ(doc.Dom().GetStockAppearance(id), nullptr) << id;
}

TEST(StockAppearances, IconsInkTheirBoxOnlyAndNoTwoLookAlike) {
  const Raster raster = DrawIcons([](IStreamObject* form, int32_t) { return form; });
  // 200 points at 2 pixels a point. The assertion has to stop the test here, because the loops
  // below index pixels without bounds checks.
  ASSERT_EQ(raster.width, 400);
  const int count = kLastIcon - kFirstIcon + 1;
  std::vector<std::vector<uint8_t>> cells;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(kFirstIcon + i);
    EXPECT_GT(CountInCell(raster, i, [](const uint8_t* p) { return p[0] < 235 || p[1] < 235 || p[2] < 235; }),
              60);
    // Around the box, past the one pixel that smoothing may touch, nothing is inked.
    const int x0 = static_cast<int>(CellX(i) * kScale), y0 = static_cast<int>((200 - CellY(i) - 20) * kScale);
    int outside = 0;
    for (int y = y0 - 10; y < y0 + 50; ++y)
      for (int x = x0 - 10; x < x0 + 50; ++x) {
        // For icon 0 the box is pixels 16 to 55 across, the tolerated band reaches from 15 to 56,
        // and the window searched runs from 6 to 65. The next box starts at 80, so a neighbour's
        // ink is never counted here.
        const bool near = x >= x0 - 1 && x <= x0 + 40 && y >= y0 - 1 && y <= y0 + 40;
        if (!near && raster.Inked(x, y)) ++outside;
      }
    EXPECT_EQ(outside, 0);
    std::vector<uint8_t> cell;
    // Copies one row of 40 pixels at a time, so each cell ends as 4800 contiguous bytes that can
    // be compared with another cell's at the same offsets.
    for (int y = y0; y < y0 + 40; ++y) cell.insert(cell.end(), raster.At(x0, y), raster.At(x0, y) + 40 * 3);
    cells.push_back(cell);
  }
  // Starting b at a + 1 compares each pair once, 406 pairs for 29 icons.
  for (int a = 0; a < count; ++a)
    for (int b = a + 1; b < count; ++b) {
      int differing = 0;
      // Each step is one pixel, and it differs only when its three channel differences add up to
      // more than 90. A shift of 30 in each channel gives exactly 90 and is passed over as
      // smoothing; more than 40 of the 1600 pixels must go beyond that.
      for (size_t k = 0; k < cells[a].size(); k += 3)
        differing += std::abs(cells[a][k] - cells[b][k]) + std::abs(cells[a][k + 1] - cells[b][k + 1]) +
                         std::abs(cells[a][k + 2] - cells[b][k + 2]) >
                     90;
      EXPECT_GT(differing, 40) << kFirstIcon + a << " and " << kFirstIcon + b;
    }
}

TEST(StockAppearances, ARedColourTintsAndHalfOpacityFadesACopy) {
  ColorRecord red{};
  red.tag = ColorTagRGBFloat;
  // Only the first component is set. Green and blue stay at the zero that the empty braces gave
  // them, which makes the colour pure red.
  red.SetFloat(0, 1);
  const auto pureRed = [](const uint8_t* p) { return p[0] > 230 && p[1] < 30 && p[2] < 30; };
  // White paper gives 0 and black gives 765, three times 255, so the sum over a cell measures how
  // much ink it holds.
  const auto darkness = [](const uint8_t* p) { return 765 - p[0] - p[1] - p[2]; };
  const Raster plain = DrawIcons([](IStreamObject* form, int32_t) { return form; });
  std::vector<std::string> before;
  const Raster tinted = DrawIcons([&](IStreamObject* form, int32_t id) {
    before.push_back(Decoded(form));
    // The recoloured form must be a new object, since the document hands the original out to every
    // annotation that uses this icon.
    IStreamObject* copy = RecolorIconAppearance(form, &red, 1, id == 19);
    EXPECT_NE(copy, form);
    return copy;
  });
  const Raster faded = DrawIcons([](IStreamObject* form, int32_t) {
    // Null leaves the colours alone and only the opacity changes, yet this too must yield a copy.
    IStreamObject* copy = RecolorIconAppearance(form, nullptr, 0.5, false);
    EXPECT_NE(copy, form);
    return copy;
  });
  for (int i = 0; i <= kLastIcon - kFirstIcon; ++i) {
    SCOPED_TRACE(kFirstIcon + i);
    // Measured against the plain icon's own red pixels, so an icon that already contains red must
    // still gain more than 40.
    EXPECT_GT(CountInCell(tinted, i, pureRed), CountInCell(plain, i, pureRed) + 40);
    long opaque = 0, half = 0;
    // CountInCell serves only to visit the pixels here: the comma expression adds the darkness to
    // the sum and returns false, so the count itself is always 0 and is dropped.
    CountInCell(plain, i, [&](const uint8_t* p) { return opaque += darkness(p), false; });
    CountInCell(faded, i, [&](const uint8_t* p) { return half += darkness(p), false; });
    // The faded icon must keep less than 70 percent of the darkness, written in whole numbers: a
    // sum of 100000 must fall below 70000, where ideal half opacity gives about 50000. The next
    // check stops an icon that vanished from passing as well faded.
    EXPECT_LT(half * 10, opaque * 7);
    EXPECT_GT(half, 0);
  }
}

TEST(StockAppearances, NoteTakesTheSharedFormUntilAColourAsksForACopy) {
  CAnnotDoc doc(GridFile(2, "Text"));
  auto* plain = dynamic_cast<IStickyNote*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(plain);
  plain->ResetAppearance();  // no Name: the note icon
  IStreamObject* note = doc.Dom().GetStockAppearance(10);
  // Pointer equality shows that a note without a colour refers to the stock form itself.
  EXPECT_EQ(doc.Annot(0)->GetDictionary("AP")->GetStream("N"), note);
  // Kept to compare after each later step, since changing the shared stream would alter every note
  // that draws it.
  const std::string shared = Decoded(note);

  // The empty array is put into the annotation first and then fetched back, so the numbers are
  // added to the array the dictionary holds.
  doc.Annot(1)->Set("C", doc.Factory()->CreateArray(false));
  IArray* c = doc.Annot(1)->GetArray("C");
  for (double v : {1.0, 0.0, 0.0}) c->Add(doc.Factory()->CreateNumeric(v, true, false));
  auto* red = dynamic_cast<IStickyNote*>(CreateAnnotObject(doc.Annot(1), 0));
  // The file gave this note no AP and nothing has reset it, so the appearance has to come from
  // this call, already in the note's colour.
  IDictionary* ap = GetAnnotEx(red)->GetAppearanceDict(true);
  ASSERT_TRUE(ap);
  IStreamObject* copy = ap->GetStream("N");
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, note);
  // The content stream operator that sets the fill colour to RGB red.
  EXPECT_NE(Decoded(copy).find("1 0 0 rg"), std::string::npos);
  EXPECT_EQ(Decoded(note), shared);

  // A faded note draws through a graphics state of the copy's own resources, not the shared form's.
  doc.Annot(1)->Set("CA", doc.Factory()->CreateNumeric(0.5, true, false));
  auto* faded = dynamic_cast<IStickyNote*>(CreateAnnotObject(doc.Annot(1), 0));
  // The note already has the red appearance from above, so the reset is what replaces it with one
  // that takes CA into account.
  faded->ResetAppearance();
  IStreamObject* fadedCopy = doc.Annot(1)->GetDictionary("AP")->GetStream("N");
  ASSERT_TRUE(fadedCopy);
  EXPECT_NE(fadedCopy, note);
  EXPECT_NE(Syntax(fadedCopy, "Resources").find("/ExtGState"), std::string::npos);
  EXPECT_EQ(Syntax(note, "Resources").find("/ExtGState"), std::string::npos);
  EXPECT_EQ(Decoded(note), shared);
}

// Stamps of both languages read as their words; German serves each stamp the German package
// has and falls back to English for the one it lacks.
TEST(StockAppearances, StampsReadAsTheirWordsInEnglishAndGermanWithFallbackPerEntry) {
  const std::vector<std::string> english = {"APPROVED",
                                            "EXPERIMENTAL",
                                            "NOT APPROVED",
                                            "AS IS",
                                            "EXPIRED",
                                            "NOT FOR PUBLIC RELEASE",
                                            "CONFIDENTIAL",
                                            "FINAL",
                                            "SOLD",
                                            "DEPARTMENTAL",
                                            "FOR COMMENT",
                                            "TOP SECRET",
                                            "DRAFT",
                                            "FOR PUBLIC RELEASE",
                                            "COMPLETED",
                                            "INFORMATION ONLY",
                                            "PRELIMINARY RESULTS",
                                            "VOID"};
  // SOLD stays English here because the package built below leaves that one stamp out.
  const std::vector<std::string> german = {"GENEHMIGT",
                                           "EXPERIMENTELL",
                                           "NICHT GENEHMIGT",
                                           "WIE BESEHEN",
                                           "ABGELAUFEN",
                                           "NICHT ZUR VERÖFFENTLICHUNG",
                                           "VERTRAULICH",
                                           "ENDGÜLTIG",
                                           "SOLD",
                                           "ABTEILUNGSINTERN",
                                           "ZUR STELLUNGNAHME",
                                           "STRENG GEHEIM",
                                           "ENTWURF",
                                           "ZUR VERÖFFENTLICHUNG",
                                           "ABGESCHLOSSEN",
                                           "NUR ZUR INFORMATION",
                                           "VORLÄUFIGE ERGEBNISSE",
                                           "UNGÜLTIG"};
  // Each call makes a new document, so its stamps are drawn under the language and resource folder
  // in force at that moment. The German run depends on this.
  const auto stampText = [](const std::vector<std::string>& words) {
    std::vector<std::string> annots;
    // The 18 boxes go down the page 42 points apart, from y = 760 to 760 - 17 * 42 = 46, so with a
    // height of 40 they do not overlap and all stay on the page.
    for (int i = 0; i < 18; ++i)
      annots.push_back("<< /Type /Annot /Subtype /Stamp /P 3 0 R /Rect " +
                       RectText(10, 760 - i * 42, 50, 40) + " >>");
    CAnnotDoc doc(PageFile(annots, 500, 800));
    for (int i = 0; i < 18; ++i) {
      auto* stamp = dynamic_cast<IStamp*>(CreateAnnotObject(doc.Annot(i), 0));
      // The stamp is chosen before the reset, because the file's annotations name none and the
      // reset draws whichever is current.
      stamp->SetStamp(i + 1);
      stamp->ResetAppearance();
    }
    Testing::CTempFolder folder("stamps");
    const Testing::ProgramResult text = RunProgram({"pdftotext", folder.Write("s.pdf", doc.Saved()), "-"});
    EXPECT_EQ(text.status, 0);
    // The added newline asks that the words end a line, so a caption split after an earlier word
    // is not found. The search covers the whole page, so the order of the list does not affect the
    // result.
    for (const std::string& word : words)
      EXPECT_NE(text.output.find(word + "\n"), std::string::npos) << word << " in\n" << text.output;
    return text.output;
  };
  const std::string englishText = stampText(english);
  EXPECT_EQ(englishText.find("GENEHMIGT"), std::string::npos);

  // A German package without the sold stamp, beside this build's default and English ones.
  Testing::CTempFolder folder("de");
  const std::string stock = TQ_STOCK_FOLDER;
  std::vector<std::string> args = {TQ_PACKAGE_TOOL, "package", folder.File("pdf-orvane-de.pds"),
                                   folder.Write("password", std::string(TQ_TEST_STORAGE_PASSWORD) + "\n")};
  for (const char* name :
       {"Approved", "Experimental", "NotApproved", "AsIs", "Expired", "NotForPublicRelease", "Confidential",
        "Final", "Departmental", "ForComment", "TopSecret", "Draft", "ForPublicRelease", "Completed",
        "InformationOnly", "PreliminaryResults", "Void"}) {
    // The tool takes its entries in pairs: the name inside the package, then the file to read it
    // from.
    args.push_back(std::string("stamps/") + name + ".xo");
    args.push_back(stock + "/de/stamps/" + name + ".xo");
  }
  // Asserted before any setting is touched, so a failed packaging leaves the application as it
  // was.
  ASSERT_EQ(RunProgram(args).status, 0);
  // The resource folder will point at this temporary folder alone, so the English package has to
  // be here too or SOLD would have nowhere to fall back to.
  for (const char* package : {"pdf-orvane.pds", "pdf-orvane-en.pds"})
    std::filesystem::copy_file(std::string(TQ_RESOURCE_DIR) + "/" + package, folder.File(package));
  IAppSettings* settings = CApp::Instance()->GetSettings();
  // Both old values are copied before the change, to be put back afterwards.
  const WString resources = settings->GetResourceFolder();
  const int32_t language = settings->GetLanguage();
  const WString temporary(folder.Path().begin(), folder.Path().end());
  settings->SetResourceFolder(temporary.c_str());
  settings->SetLanguage(0x6465);
  const std::string germanText = stampText(german);
  // Restored before the last expectation and for the sake of later tests in the same process. The
  // lambda uses only EXPECT checks, so a wrong word does not skip this.
  settings->SetResourceFolder(resources.c_str());
  settings->SetLanguage(language);
  // Together with SOLD being found, this shows that the fallback works for the single missing
  // stamp and does not switch the whole set to English.
  EXPECT_EQ(germanText.find("APPROVED"), std::string::npos);
}

// A reset on a turned page keeps the corner that is upper-left as the page is shown: the stamp
// is drawn from there, upright, and the note's rectangle keeps that corner too (viewers draw
// notes unturned from their corner, so the note is checked by its rectangle).
TEST(StockAppearances, ResetKeepsTheShownUpperLeftCornerOnTurnedPages) {
  struct Case {
    int rotation;
    std::string noteRect;
  };
  // The note's 60 point square shrinks to the 20 point icon at the corner shown upper-left. At 90
  // degrees that corner is (40, 40) of the unturned page, giving [40 40 60 60]; at 270 it is (100,
  // 100), giving [80 80 100 100].
  const std::vector<Case> cases = {
      {0, "[40 80 60 100]"}, {90, "[40 40 60 60]"}, {180, "[80 40 100 60]"}, {270, "[80 80 100 100]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    CAnnotDoc doc(
        PageFile({"<< /Type /Annot /Subtype /Text /Name /Note /P 3 0 R /Rect [40 40 100 100] >>",
                  "<< /Type /Annot /Subtype /Stamp /Name /Void /P 3 0 R /Rect [110 110 190 190] >>"},
                 200, 200, c.rotation));
    dynamic_cast<IStickyNote*>(CreateAnnotObject(doc.Annot(0), 0))->ResetAppearance();
    dynamic_cast<IStamp*>(CreateAnnotObject(doc.Annot(1), 0))->ResetAppearance();
    EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), c.noteRect);
    // At 72 dpi a pixel is a point, and the square page is 200 pixels wide in every rotation, so
    // the mapping below needs no scale.
    const Raster raster = Render(doc.Saved(), 72);
    ASSERT_EQ(raster.width, 200);
    // Where a point of the page shows: the page is turned clockwise.
    const auto shown = [&](double x, double y) {
      // For example, the point (190, 110) shows at (190, 90) on the unturned page, at (110, 190)
      // after 90 degrees and at (10, 110) after 180.
      switch (c.rotation) {
        case 90:
          return std::pair<int, int>(static_cast<int>(y), static_cast<int>(x));
        case 180:
          return std::pair<int, int>(static_cast<int>(200 - x), static_cast<int>(y));
        case 270:
          return std::pair<int, int>(static_cast<int>(200 - y), static_cast<int>(200 - x));
        default:
          return std::pair<int, int>(static_cast<int>(x), static_cast<int>(200 - y));
      }
    };
    // The upper-left corner of the stamp's first rectangle as shown is the least of its corners.
    int cx = 1000, cy = 1000;
    // The least x and least y are taken separately over the four corners, which finds the corner
    // without knowing which one it is. Unturned this gives (110, 10), at 270 degrees (10, 10).
    for (const auto& [x, y] : {shown(110, 110), shown(190, 110), shown(110, 190), shown(190, 190)}) {
      cx = std::min(cx, x);
      cy = std::min(cy, y);
    }
    // If nothing is inked, the minimums stay at 1000 and the upper bounds below fail, so a missing
    // stamp cannot pass.
    int minX = 1000, minY = 1000, maxX = -1, maxY = -1;
    // The window is the 80 point rectangle with 5 more on each side. It stays inside the raster in
    // all four cases and clear of the note, so only the stamp's ink is measured.
    for (int y = cy - 5; y < cy + 85; ++y)
      for (int x = cx - 5; x < cx + 85; ++x)
        if (raster.Inked(x, y)) {
          minX = std::min(minX, x), minY = std::min(minY, y);
          maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        }
    EXPECT_GE(minX, cx - 1);
    EXPECT_GE(minY, cy - 1);
    EXPECT_LE(minX, cx + 2);
    EXPECT_LE(minY, cy + 2);
    EXPECT_GT(maxX - minX, 60);  // the stamp stands upright: 69 wide, 36 high
    EXPECT_LT(maxY - minY, 40);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
