// Gradient stops read from shading functions, checked at their positions against the peer's
// drawing of the shading; stitching functions and shading patterns written from stops, checked
// by qpdf and by drawing them; the reflect and repeat resampling. The peer that draws is
// pdftoppm: mutool draw (1.21) draws steep parts of a shading in flat runs (up to 5 levels off
// the function there), while pdftoppm follows the function.

#include "engine/pdf/content/colour/gradient_stops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/colour/colour_test_support.h"

namespace TQ {
namespace PDF {
namespace ColourTest {
namespace {

// The folder comes from a compile-time definition. Its manifest.txt names page and object numbers
// inside shadings.pdf, so the two have to change together.
const std::string kFixtures = TQ_COLOUR_FIXTURE_DIR;

// Writes a type 2 function, which gives C0 + x^N × (C1 − C0). The count of numbers in c0 and c1
// sets the count of outputs: "0 0 0" makes a whole RGB function, while "0" makes one member of an
// array with a function for each channel.
std::string Exponential(const char* c0, const char* c1, float n) {
  std::ostringstream text;
  text << "<< /FunctionType 2 /Domain [0 1] /C0 [" << c0 << "] /C1 [" << c1 << "] /N " << n << " >>";
  return text.str();
}

std::vector<float> Positions(const GradientStops& stops) {
  std::vector<float> positions;
  for (const GradientStop& stop : stops) positions.push_back(stop.position);
  return positions;
}

// Reads the stops with DeviceRGB as the target space. The last argument, 20, is also the length of
// the evenly spaced list that the first test expects for functions whose shape is not followed.
ShadingStopList ReadStops(CDom& dom, uint32_t shading) {
  ShadingStopList list;
  ISmartPtr<ICSTransformer> rgb = dom.GetColorSpaceTransformer(FamilyDeviceRGB, nullptr);
  ReadShadingFunctions(list, static_cast<IDictionary*>(ObjectOf(dom, shading)), rgb.Get(), 2, 20);
  return list;
}

TEST(GradientStops, FewStopsWhereTheFunctionsShapeIsKnown) {
  // Twenty positions i / 19, so that both 0 and 1 are among them.
  std::vector<float> even;
  for (int i = 0; i < 20; ++i) even.push_back(i / 19.0f);
  const std::string linear = Exponential("0 0 0", "1 1 1", 1);
  // The middle stop of a plain exponential lies where x^N reaches 0.12: at 0.12 for N 1 and at the
  // square root, 0.3464, for N 2. Two stitched parts scale that into their segments: 0.4 × 0.3464
  // = 0.1386 and 0.4 + 0.6 × 0.3464 = 0.6078. Bounds become positions by way of the shading's
  // Domain: 53.75 / 161 = 0.33385, and over [1 0] the bound 0.25 lands at 0.75. An empty list
  // means that the functions cannot serve an RGB shading.
  const struct {
    const char* what;
    std::string function;
    std::vector<float> positions;
    std::string domain = "";  // the shading's
  } cases[] = {
      {"exponential N 1", linear, {0, 0.12f, 1}},
      {"exponential N 2", Exponential("0 0 0", "1 1 1", 2), {0, 0.3464f, 1}},
      {"one stitched exponential N 2",
       "<< /FunctionType 3 /Domain [0 1] /Functions [" + Exponential("0 0 0", "1 1 1", 2) +
           "] /Bounds [] /Encode [0 1] >>",
       {0, 0.75f, 1}},
      {"one stitched exponential N 0.5",
       "<< /FunctionType 3 /Domain [0 1] /Functions [" + Exponential("0 0 0", "1 1 1", 0.5f) +
           "] /Bounds [] /Encode [0 1] >>",
       {0, 0.25f, 1}},
      // The colour jumps from white back to black at the bound: a stop for each side.
      {"two stitched linear functions",
       "<< /FunctionType 3 /Domain [0 1] /Functions [" + linear + linear +
           "] /Bounds [0.4] /Encode [0 1 0 1] >>",
       {0, 0.4f, 0.4f, 1}},
      {"two stitched exponentials N 2",
       "<< /FunctionType 3 /Domain [0 1] /Functions [" + Exponential("0 0 0", "1 1 1", 2) +
           Exponential("1 1 1", "0 0 0", 2) + "] /Bounds [0.4] /Encode [0 1 0 1] >>",
       {0, 0.1386f, 0.4f, 0.6078f, 1}},
      // The shading's Domain maps the positions onto the function's input, the bounds with them.
      {"stitching over a shading Domain of 0 to 161",
       "<< /FunctionType 3 /Domain [0 161] /Functions [" + linear + Exponential("1 1 1", "0 0 0", 1) +
           linear + "] /Bounds [53.75 107.5] /Encode [0 1 0 1 0 1] >>",
       {0, 0.33385f, 0.66770f, 1},
       "/Domain [0 161]"},
      // Encode [-1 1] reaches the subfunction's Domain halfway through the segment: a corner there.
      {"Encode beyond the subfunction's Domain",
       "<< /FunctionType 3 /Domain [10 30] /Functions [" + linear + Exponential("1 1 1", "0 0 0", 1) +
           "] /Bounds [20] /Encode [-1 1 0 1] >>",
       {0, 0.25f, 0.5f, 1},
       "/Domain [10 30]"},
      {"a Domain running backwards",
       "<< /FunctionType 3 /Domain [0 1] /Functions [" + linear + linear +
           "] /Bounds [0.25] /Encode [0 1 0 1] >>",
       {0, 0.75f, 0.75f, 1},
       "/Domain [1 0]"},
      {"sampled function", "5 0 R", even},
      {"array of three functions",
       "[" + Exponential("0", "1", 1) + Exponential("1", "0", 1) + Exponential("0", "0.5", 1) + "]", even},
      {"array of two functions for RGB", "[" + Exponential("0", "1", 1) + Exponential("1", "0", 1) + "]", {}},
      {"function that cannot be made", "<< /FunctionType 7 >>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Objects are numbered from 3 in list order: 3 is the shading under test, 4 a shading without
    // a Function, and 5 the sampled function that the case "5 0 R" refers to. Adding an object in
    // front would break that reference.
    auto dom = DocumentOf(
        {"<< /ShadingType 2 /ColorSpace /DeviceRGB " + c.domain + " /Function " + c.function + " >>",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB >>",
         StreamObject(std::string("\x00\x00\x00\xff\xff\xff", 6),
                      "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8")});
    const ShadingStopList list = ReadStops(*dom, 3);
    const std::vector<float> positions = Positions(list.stops);
    // Stops the test on a different count, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(positions.size(), c.positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
      EXPECT_NEAR(positions[i], c.positions[i], 1e-4f) << "stop " << i;
    // A shading without a Function gives an empty list.
    EXPECT_TRUE(ReadStops(*dom, 4).stops.empty());
  }
}

// Splits the manifest at white space and keeps the lines whose first word is "shading". The caller
// reads the page from field 2 and the shading's object number from field 3. A manifest that cannot
// be opened gives an empty list, which the caller's count check reports.
std::vector<std::vector<std::string>> Shadings() {
  std::vector<std::vector<std::string>> lines;
  std::ifstream manifest(kFixtures + "/manifest.txt");
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (!fields.empty() && fields[0] == "shading") lines.push_back(fields);
  }
  return lines;
}

// The peer's strip of a shading from x = 10 to x = 1010 (extended both ways) at a position.
const uint8_t* StripAt(const Pixmap& strip, float position) {
  // Pixel x covers x to x + 1 and has its centre at x + 0.5, hence the half taken off. Position
  // 0.25 is 10 + 250 − 0.5 = 259.5, which rounds to pixel 260.
  int x = static_cast<int>(std::lround(10 + position * 1000 - 0.5f));
  // The two ends are read at 5 and 1015, in the middle of the extended margins, where the end
  // colour is flat. At x = 10 or 1010 the pixel could already hold some of the gradient.
  if (position <= 0) x = 5;
  if (position >= 1) x = 1015;
  return strip.At(x, strip.height / 2);
}

// Compares the stops with the pixels at their positions, within two levels of 255 a channel. Two
// stops at one position read the same pixel, so a gradient with a colour jump cannot pass here: at
// least one side of the jump would be off.
void ExpectStopsOnStrip(const GradientStops& stops, const Pixmap& strip) {
  for (const GradientStop& stop : stops) {
    SCOPED_TRACE(testing::Message() << "stop at " << stop.position);
    ColorRecord rgb{};
    ColorToRGB(rgb, &stop.color);
    const uint8_t* pixel = StripAt(strip, stop.position);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Level(rgb.GetFloat(i)), pixel[i], 2) << "channel " << i;
  }
}

TEST(GradientStops, MatchThePeersDrawingAtTheirPositions) {
  Testing::CTempFolder folder("colour-shadings");
  const auto shadings = Shadings();
  // The manifest holds seven shading lines. The exact count also keeps the loop from passing over
  // an empty list.
  ASSERT_EQ(shadings.size(), 7u);
  auto dom = OpenFile(kFixtures + "/shadings.pdf");
  for (const auto& fields : shadings) {
    const int page = std::stoi(fields[2]);
    SCOPED_TRACE(testing::Message() << "page " << page);
    const ShadingStopList list = ReadStops(*dom, static_cast<uint32_t>(std::stoul(fields[3])));
    // ExpectStopsOnStrip checks nothing when it gets no stops, so a failed reading has to be
    // caught here.
    ASSERT_GE(list.stops.size(), 3u);
    const Pixmap strip =
        DrawPage(kFixtures + "/shadings.pdf", page, folder.File("strip.ppm"), Renderer::Poppler);
    // StripAt has the 1020 pixel width built into its arithmetic; a page of another size or
    // resolution would be read at the wrong places.
    ASSERT_EQ(strip.width, 1020);
    ExpectStopsOnStrip(list.stops, strip);
  }
}

// Sets components 0 to 2, the red, green and blue of the stop, and leaves the rest of the record
// as its constructor made it.
GradientStop Stop(float position, float r, float g, float b) {
  GradientStop stop;
  stop.position = position;
  stop.color.SetFloat(0, r);
  stop.color.SetFloat(1, g);
  stop.color.SetFloat(2, b);
  return stop;
}

// Prints an array as numbers with spaces between them, following a reference first. A missing
// object or one that is not an array gives "-", and an entry that is not a number prints as -1, so
// either shows up as a text mismatch instead of a crash.
std::string NumbersOf(IObject* object) {
  std::ostringstream text;
  if (object && object->GetType() == ObjectIndirect) object = static_cast<IIndirect*>(object)->Resolve();
  if (!object || object->GetType() != ObjectArray) return "-";
  auto* array = static_cast<IArray*>(object);
  for (uint32_t i = 0; i < array->GetCount(); ++i)
    text << (i ? " " : "") << (array->GetNumericAt(i) ? array->GetNumericAt(i)->GetReal() : -1);
  return text.str();
}

TEST(GradientStops, StitchingFunctionAndPatternHaveTheirEntries) {
  auto dom = DocumentOf({});
  IObjectFactory* factory = dom->GetObjectStorage();
  // One stop spans no interval, so there is no function to make.
  EXPECT_EQ(CreateStitchingFunction({Stop(0, 1, 0, 0)}, factory), nullptr);
  // Two stops need no stitching: the result is a single type 2 function from the first colour to
  // the last.
  IDictionary* pair = CreateStitchingFunction({Stop(0, 1, 0, 0), Stop(1, 0, 0, 1)}, factory);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->GetNumeric("FunctionType")->GetInt(), 2);
  EXPECT_EQ(NumbersOf(pair->Get("C1")), "0 0 1");

  // Three stops give two subfunctions, one inner bound and one Encode pair for each subfunction.
  // The outer positions 0 and 1 go into Domain and not into Bounds.
  IDictionary* function =
      CreateStitchingFunction({Stop(0, 1, 0, 0), Stop(0.5f, 0, 1, 0), Stop(1, 0, 0, 1)}, factory);
  ASSERT_TRUE(function);
  EXPECT_EQ(function->GetNumeric("FunctionType")->GetInt(), 3);
  EXPECT_EQ(NumbersOf(function->Get("Domain")), "0 1");
  EXPECT_EQ(NumbersOf(function->Get("Bounds")), "0.5");
  EXPECT_EQ(NumbersOf(function->Get("Encode")), "0 1 0 1");
  // Get shows the entry as it is stored, a reference, while GetArray on the next line follows it
  // to the array.
  ASSERT_EQ(function->Get("Functions")->GetType(), ObjectIndirect);
  EXPECT_EQ(function->GetArray("Functions")->GetCount(), 2u);

  // Full opacity needs no graphics state, so ExtGState is absent. The 0.5 below writes one with CA
  // for strokes and ca for fills. The last argument decides whether the shading gets Extend.
  IDictionary* opaque = CreateGradientShading(2, function, 1.0f, true);
  EXPECT_EQ(opaque->GetName("Type")->GetValue(), "Pattern");
  EXPECT_EQ(opaque->GetNumeric("PatternType")->GetInt(), 2);
  EXPECT_FALSE(opaque->Get("ExtGState"));
  IDictionary* shading = opaque->GetDictionary("Shading");
  ASSERT_TRUE(shading);
  EXPECT_EQ(shading->GetNumeric("ShadingType")->GetInt(), 2);
  EXPECT_EQ(shading->GetName("ColorSpace")->GetValue(), "DeviceRGB");
  EXPECT_EQ(shading->GetDictionary("Function"), function);
  EXPECT_EQ(shading->GetArray("Extend")->GetCount(), 2u);
  IDictionary* translucent = CreateGradientShading(3, function, 0.5f, false);
  IDictionary* state = translucent->GetDictionary("ExtGState");
  ASSERT_TRUE(state);
  // 0.5 has an exact binary form, so plain equality holds here; a value such as 0.3 would need a
  // tolerance.
  EXPECT_EQ(state->GetNumeric("CA")->GetReal(), 0.5);
  EXPECT_EQ(state->GetNumeric("ca")->GetReal(), 0.5);
  EXPECT_FALSE(translucent->GetDictionary("Shading")->Get("Extend"));
}

TEST(GradientStops, WrittenGradientsPassTheCheckerAndDrawTheirStops) {
  Testing::CTempFolder folder("colour-gradients");
  const std::vector<GradientStops> cases = {
      {Stop(0, 1, 0, 0), Stop(0.5f, 0, 1, 0), Stop(1, 0, 0, 1)},
      {Stop(0, 0.1f, 0.2f, 0.3f), Stop(0.2f, 0.9f, 0.1f, 0.5f), Stop(0.45f, 1, 1, 0),
       Stop(0.7f, 0.2f, 0.6f, 1), Stop(1, 0.4f, 0.4f, 0.4f)},
  };
  for (const GradientStops& stops : cases) {
    SCOPED_TRACE(testing::Message() << stops.size() << " stops");
    // The page already paints with /P0 and has an empty Pattern dictionary, so the pattern only
    // has to be entered under that name to be drawn.
    auto dom = OpenPdf(
        MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1020 4]/Resources<</Pattern<<>>>>/Contents 4 0 R>>",
                 StreamObject("/Pattern cs /P0 scn 0 0 1020 4 re f")}));
    IObjectFactory* factory = dom->GetObjectStorage();
    IDictionary* pattern = CreateGradientShading(2, CreateStitchingFunction(stops, factory), 1.0f, true);
    IArray* coords = factory->CreateArray(false);
    // The axis runs from x = 10 to x = 1010, the geometry StripAt expects. Other coordinates would
    // shift every inner stop against the strip.
    for (int v : {10, 0, 1010, 0}) coords->Add(factory->CreateInteger(static_cast<uint32_t>(v)));
    pattern->GetDictionary("Shading")->Set("Coords", coords);
    auto* page = static_cast<IDictionary*>(ObjectOf(*dom, 3));
    page->GetDictionary("Resources")->GetDictionary("Pattern")->Set("P0", factory->CreateReference(pattern));

    // The document is saved to memory and then written to the folder, since qpdf and pdftoppm both
    // need a file on disk.
    ISmartPtr<IStream> saved(CMemoryStream::Create().Get());
    dom->Save(saved, false);
    const std::string path = folder.Write("gradient.pdf", Content::Test::StreamBytes(saved.Get()));
    // qpdf exits with 0 when it finds neither errors nor warnings, so a mere warning fails the
    // test too.
    const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
    EXPECT_EQ(check.status, 0) << check.output;
    const Pixmap strip = DrawPage(path, 0, folder.File("strip.ppm"), Renderer::Poppler);
    ASSERT_EQ(strip.width, 1020);
    ExpectStopsOnStrip(stops, strip);
  }
}

TEST(GradientStops, ResamplingRepeatsAndMirrorsThePeriod) {
  GradientStops repeat = {Stop(0, 1, 0, 0), Stop(1, 0, 0, 1)};
  // One repetition turns the period into two of half the length. The second begins at 0.500001,
  // just after the blue end of the first, so the jump back to red keeps two stops in rising order.
  ResampleGradientStopsUniform(repeat, 1);
  const std::vector<float> expected = {0, 0.5f, 0.500001f, 1};
  const std::vector<float> positions = Positions(repeat);
  ASSERT_EQ(positions.size(), 4u);
  // The tolerance of 1e-7 is smaller than the gap of 1e-6 at the seam, so merged stops at 0.5
  // would be noticed.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(positions[i], expected[i], 1e-7f);
  EXPECT_EQ(repeat[2].color.GetFloat(0), 1.0f);

  GradientStops reflect = {Stop(0, 1, 0, 0), Stop(0.5f, 0, 1, 0), Stop(1, 0, 0, 1)};
  // The first half holds the period mirrored and the second half holds it forwards, so green at
  // 0.5 lands at 0.25 and again at 0.75. Both sides of the seam are red.
  ResampleGradientStops(reflect, 1, 0);
  // Blue, green, red, red, green, blue.
  const struct {
    float position;
    int channel;
  } mirrored[] = {{0, 2}, {0.25f, 1}, {0.5f, 0}, {0.500001f, 0}, {0.75f, 1}, {1, 2}};
  ASSERT_EQ(reflect.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(reflect[i].position, mirrored[i].position, 1e-7f) << "stop " << i;
    EXPECT_EQ(reflect[i].color.GetFloat(mirrored[i].channel), 1.0f) << "stop " << i;
  }
}

}  // namespace
}  // namespace ColourTest
}  // namespace PDF
}  // namespace TQ
