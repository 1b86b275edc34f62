// EMF+ drawings imported through the catalog's metafile import: the hand-over between EMF+ and
// plain records, transforms, containers, clipping, pens and brushes, and hostile values.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/emf_builder.h"
#include "tests/vector/emfplus_record_builder.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace ::TQ::PDF::Test;
using Testing::CEMFPlusBytes;
using Testing::Concat;
using Testing::EMFPlusRecord;
using Testing::ObjectFlags;
using ::TQ::Test::EmfBuilder;

// One EMF+ comment holding the records.
std::string Comment(const std::vector<uint8_t>& records) {
  // The size field counts the four-byte EMF+ identifier as well as the records, hence the + 4.
  // Leaving it out would cut the last four bytes off the final record.
  std::string body;
  EmfBuilder::Put(body, uint32_t(records.size() + 4));
  EmfBuilder::Put(body, 0x2B464D45u);
  body.append(records.begin(), records.end());
  return body;
}

// Declares a logical resolution of 96 x 96 dpi. The matrices expected further down rest on it: one
// pixel is 72 / 96 = .75 point.
std::vector<uint8_t> Header() {
  return EMFPlusRecord(0x4001, 1, CEMFPlusBytes().U32(0xDBC01002).U32(1).U32(96).U32(96).Data());
}

// Flag 0x8000 says that the first field is an ARGB colour and not the id of a brush object. The
// rectangle is stored as floats, since the flag for compressed 16-bit coordinates is not set.
std::vector<uint8_t> FillRect(uint32_t argb, float x, float y, float w, float h) {
  return EMFPlusRecord(0x400A, 0x8000, CEMFPlusBytes().U32(argb).U32(1).F32(x).F32(y).F32(w).F32(h).Data());
}

// Each block goes into a comment record of its own, so a test can decide whether records share a
// comment. The optional plain polygon comes behind all blocks and leaves the trace "100 50 l" in
// the content when it is drawn.
std::string Emf(std::initializer_list<std::vector<uint8_t>> blocks, bool polygonAfter = false) {
  EmfBuilder b;
  for (const auto& block : blocks) b.Raw(70, Comment(block));
  if (polygonAfter) b.Poly(3, {0, 0, 100, 0, 100, 50});
  return b.Eof().Build();
}

// With the default argument this makes a record without data, as GetDC (0x4004) and the resets of
// the transform and the clip need it.
std::vector<uint8_t> Record(uint16_t type, uint16_t flags, const CEMFPlusBytes& b = CEMFPlusBytes()) {
  return EMFPlusRecord(type, flags, b.Data());
}

TEST(EmfPlusImport, PlainRecordsAfterABlockAreSkippedUnlessItEndedWithGetDC) {
  // This block has no GetDC at its end, so by itself it keeps the plain polygon from being drawn.
  // The cases add the GetDC, move it in front of the fill or switch the EMF+ option off.
  const auto fill = Concat({Header(), FillRect(0xFF0000FF, 10, 20, 30, 40)});
  struct Case {
    const char* name;
    std::string emf;
    uint32_t flags;
    bool emfPlusDrawn, plainDrawn;
  } cases[] = {
      {"EMF+ stands in for the plain records", Emf({fill}, true), kEmfPlus, true, false},
      {"GetDC hands back to them", Emf({Concat({fill, Record(0x4004, 0)})}, true), kEmfPlus, true, true},
      {"records behind GetDC in its block are not played",
       Emf({Concat({Header(), Record(0x4004, 0), FillRect(0xFF0000FF, 10, 20, 30, 40)})}, true), kEmfPlus,
       false, true},
      {"without the EMF+ option only plain records draw", Emf({fill}, true), 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    const std::string content = FormContent(*dom, c.emf, c.flags);
    // Both searches use the coordinates as the metafile gives them. Scaling and flipping are left
    // to the cm operator, so the numbers in the path operators stay unchanged.
    EXPECT_EQ(content.find("10 20 30 40 re") != std::string::npos, c.emfPlusDrawn) << content;
    EXPECT_EQ(content.find("100 50 l") != std::string::npos, c.plainDrawn) << content;
  }
}

TEST(EmfPlusImport, PageUnitsWorldTransformsAndContainersPlaceTheDrawing) {
  // The position of this rectangle plays no part in the expectations; it is there so that a matrix
  // gets written, or so that nothing is written when the transform cannot be used.
  const auto fill = FillRect(0xFF000000, 1, 1, 2, 2);
  // The unit travels in the record's flags and the scale in its data. Units give different
  // factors: a point is 1, and a millimetre is 72 / 25.4 = 2.834646.
  auto pageTransform = [](uint8_t unit, float scale) {
    return Record(0x4030, unit, CEMFPlusBytes().F32(scale));
  };
  // The data holds the destination rectangle, the source rectangle and the index under which the
  // state is kept; the flags carry the page unit, here pixels. A source 50 wide on a destination
  // 100 wide doubles the scale, .75 x 2 = 1.5, and the origin (10, 20) lands at 7.5 and 540 - 15 =
  // 525. A source width of 0 has no such factor.
  auto container = [](float sx, float sw) {
    return Record(0x4027, 2,
                  CEMFPlusBytes().F32(10).F32(20).F32(100).F32(100).F32(sx).F32(0).F32(sw).F32(50).U32(1));
  };
  // The two scale cases differ in order alone. Acting first, the scale gives 2x + 10, so the
  // origin stays at 7.5, 525; appended with flag 0x2000 it gives 2(x + 10), which moves the origin
  // to 15, 510. In the restore case index 5 was saved with the translation and index 7 after the
  // reset, so restoring 5 skips over 7 and brings the translation back. Index 9 was never saved,
  // and restoring it changes nothing.
  struct Case {
    const char* name;
    std::vector<uint8_t> records;
    const char* matrix;  // the drawing's cm; null: nothing drawn
  } cases[] = {
      {"display units ignore the page scale", Concat({Header(), pageTransform(1, 2), fill}),
       ".75 0 0 -.75 0 540 cm"},
      {"pixels take it", Concat({Header(), pageTransform(2, 2), fill}), "1.5 0 0 -1.5 0 540 cm"},
      {"points at 96 dpi", Concat({Header(), pageTransform(3, 1), fill}), "1 0 0 -1 0 540 cm"},
      {"millimetres", Concat({Header(), pageTransform(6, 1), fill}), "2.834646 0 0 -2.834646 0 540 cm"},
      {"translate, then a scale acting first",
       Concat({Header(), Record(0x402D, 0, CEMFPlusBytes().F32(10).F32(20)),
               Record(0x402E, 0, CEMFPlusBytes().F32(2).F32(2)), fill}),
       "1.5 0 0 -1.5 7.5 525 cm"},
      {"a scale appended after the translation",
       Concat({Header(), Record(0x402D, 0, CEMFPlusBytes().F32(10).F32(20)),
               Record(0x402E, 0x2000, CEMFPlusBytes().F32(2).F32(2)), fill}),
       "1.5 0 0 -1.5 15 510 cm"},
      {"a container maps its source onto its destination", Concat({Header(), container(0, 50), fill}),
       "1.5 0 0 -1.5 7.5 525 cm"},
      {"a container of zero source width draws nothing", Concat({Header(), container(0, 0), fill}), nullptr},
      {"ending it draws again",
       Concat({Header(), container(0, 0), fill, Record(0x4029, 0, CEMFPlusBytes().U32(1)), fill}),
       ".75 0 0 -.75 0 540 cm"},
      {"restore brings back the state of its own index",
       Concat({Header(), Record(0x402D, 0, CEMFPlusBytes().F32(10).F32(20)),
               Record(0x4025, 0, CEMFPlusBytes().U32(5)), Record(0x402B, 0),
               Record(0x4025, 0, CEMFPlusBytes().U32(7)), Record(0x4026, 0, CEMFPlusBytes().U32(5)),
               Record(0x4026, 0, CEMFPlusBytes().U32(9)), fill}),
       ".75 0 0 -.75 7.5 525 cm"},
      {"a singular world transform draws nothing",
       Concat({Header(), Record(0x402A, 0, CEMFPlusBytes().F32(0).F32(0).F32(0).F32(0).F32(1).F32(1)), fill}),
       nullptr},
      {"a world transform of NaN draws nothing",
       Concat({Header(), Record(0x402E, 0, CEMFPlusBytes().F32(std::nanf("")).F32(1)), fill}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    const std::string content = FormContent(*dom, Emf({c.records}));
    if (c.matrix) {
      // The newline ties the match to the end of the operator's line. The second check makes sure
      // that the rectangle was filled under that matrix and not just the matrix written.
      EXPECT_NE(content.find(std::string(c.matrix) + "\n"), std::string::npos) << content;
      EXPECT_NE(content.find("re\nf*"), std::string::npos) << content;
    } else {
      // A drawing without a usable matrix has to leave no rectangle at all, so the search is for
      // the operator with any coordinates.
      EXPECT_EQ(content.find(" re"), std::string::npos) << content;
    }
  }
}

// The combine mode sits in the second byte of the flags: 0 replace, 1 intersect, 2 union, 3 xor, 4
// exclude, 5 complement.
std::vector<uint8_t> ClipRect(uint32_t mode, float x, float y, float w, float h) {
  return Record(0x4032, uint16_t(mode << 8), CEMFPlusBytes().F32(x).F32(y).F32(w).F32(h));
}

TEST(EmfPlusImport, ClipRecordsCombineWithTheClipAndOpenOneStateForManyDrawings) {
  // The first clip covers 0 to 50 in both directions and the second, in the cases, 25 to 75. They
  // overlap in the square from 25 to 50, so each mode leaves a different shape.
  const auto a = ClipRect(0, 0, 0, 50, 50);
  const auto fill = FillRect(0xFF000000, 0, 0, 100, 100);
  // The intersection is written from its far corner, (50, 50) with sizes of -25, which is the same
  // square. Union, exclude and complement each leave one outline, while xor leaves two. Without a
  // clip the whole plane counts as the clip: a union with it stays unbounded and needs no
  // operator, and the complement takes everything away, which is written as an empty rectangle so
  // that the fill is hidden and not left unclipped.
  struct Case {
    const char* name;
    std::vector<uint8_t> records;
    const char* clip;  // the start of the clip path; null: unclipped
    int figures;
  } cases[] = {
      {"replace", Concat({a, ClipRect(0, 25, 25, 50, 50), fill}), "25 25 50 50 re\nW*", 1},
      {"intersect", Concat({a, ClipRect(1, 25, 25, 50, 50), fill}), "50 50 -25 -25 re\nW*", 1},
      {"union", Concat({a, ClipRect(2, 25, 25, 50, 50), fill}), " m\n", 1},
      {"xor", Concat({a, ClipRect(3, 25, 25, 50, 50), fill}), " m\n", 2},
      {"exclude", Concat({a, ClipRect(4, 25, 25, 50, 50), fill}), " m\n", 1},
      {"complement", Concat({a, ClipRect(5, 25, 25, 50, 50), fill}), " m\n", 1},
      {"union without a clip leaves none", Concat({ClipRect(2, 25, 25, 50, 50), fill}), nullptr, 0},
      {"complement without a clip hides everything", Concat({ClipRect(5, 25, 25, 50, 50), fill}),
       "0 0 0 0 re\nW*", 1},
      {"mode 7 is ignored", Concat({ClipRect(7, 25, 25, 50, 50), fill}), nullptr, 0},
      {"offset moves the clip", Concat({a, Record(0x4035, 0, CEMFPlusBytes().F32(5).F32(6)), fill}),
       "5 6 50 50 re\nW*", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    const std::string content = FormContent(*dom, Emf({Concat({Header(), c.records})}));
    // For an unbounded clip the absence of W* is the whole check, and there is no path to look
    // into.
    if (!c.clip) {
      EXPECT_EQ(content.find("W*"), std::string::npos) << content;
      continue;
    }
    // The assertion has to come before the substring below, which uses this position as its end.
    const size_t clip = content.find("W*");
    ASSERT_NE(clip, std::string::npos) << content;
    // Searching backwards from W* finds a match that starts at or before it, so the expected piece
    // may itself end in W*. A path behind the clip, such as the fill, cannot satisfy the check.
    EXPECT_NE(content.rfind(c.clip, clip), std::string::npos) << content;
    // Cuts out the part from the first saved state to the clip operator. The fill's own re comes
    // later and would otherwise be counted as one more figure.
    const std::string path = content.substr(content.find("q\n"), clip - content.find("q\n"));
    // A figure starts with either m or re, so the sum of both gives the number of subpaths.
    EXPECT_EQ(int(Count(path, " m\n") + Count(path, " re\n")), c.figures) << content;
  }
  // One clip state serves two drawings; a clip record closes it.
  auto dom = EmptyDocument();
  // The first two fills share the clip and the third follows the clip reset (0x4031). One q and
  // one Q mean that the state is opened once, kept open across both drawings and closed by the
  // reset; three fills show that the last one is still drawn, outside of it.
  const std::string content =
      FormContent(*dom, Emf({Concat({Header(), a, fill, fill, Record(0x4031, 0), fill})}));
  EXPECT_EQ(Count(content, "W*"), 1u) << content;
  EXPECT_EQ(Count(content, "q\n"), 1u);
  EXPECT_EQ(Count(content, "Q\n"), 1u);
  EXPECT_EQ(Count(content, "re\nf*"), 3u);
}

// Stores a region object made of a single rectangle node under the given id. Using an id again
// replaces the earlier object, which the copy test relies on.
std::vector<uint8_t> RectRegion(uint8_t id, float x, float y, float w, float h) {
  return EMFPlusRecord(
      0x4008, ObjectFlags(4, id),
      CEMFPlusBytes().U32(0xDBC01002).U32(1).U32(0x10000000).F32(x).F32(y).F32(w).F32(h).Data());
}

TEST(EmfPlusImport, RegionAndPathClipsUseTheirObjectsAsTheyWereWhenSet) {
  const auto fill = FillRect(0xFF000000, 0, 0, 100, 100);
  // A triangle of three float points. The type bytes follow the points: 0 starts the figure, 1 is
  // a line, and 0x81 is a line that also closes the figure, which shows up as h in the content.
  // The last zero pads the three type bytes to a multiple of four.
  const auto path = EMFPlusRecord(0x4008, ObjectFlags(3, 5),
                                  CEMFPlusBytes()
                                      .U32(0xDBC01002)
                                      .U32(3)
                                      .U32(0)
                                      .F32(0)
                                      .F32(0)
                                      .F32(40)
                                      .F32(0)
                                      .F32(0)
                                      .F32(30)
                                      .U8(0)
                                      .U8(1)
                                      .U8(0x81)
                                      .U8(0)
                                      .Data());
  // Record 0x4034 sets the clip from a region id and 0x4033 from a path id, both with mode bits 0
  // for replace. An id that is empty or holds an object of another type must not hide the drawing,
  // so those cases expect no clip operator.
  struct Case {
    const char* name;
    std::vector<uint8_t> records;
    const char* clip;  // null: unclipped
  } cases[] = {
      {"a region clip is a copy: redefining the region later changes nothing",
       Concat({RectRegion(2, 10, 10, 20, 20), Record(0x4034, 2), RectRegion(2, 50, 50, 5, 5), fill}),
       "10 10 20 20 re\nW*"},
      {"a path clip", Concat({path, Record(0x4033, 5), fill}), "0 0 m\n40 0 l\n0 30 l\nh\nW*"},
      {"a path id without a path leaves no clip", Concat({Record(0x4033, 6), fill}), nullptr},
      {"a region id naming a brush leaves no clip",
       Concat({EMFPlusRecord(0x4008, ObjectFlags(1, 2), CEMFPlusBytes().U32(0).U32(0).U32(0xFF00FF00).Data()),
               Record(0x4034, 2), fill}),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    const std::string content = FormContent(*dom, Emf({Concat({Header(), c.records})}));
    // The fill covers 100 x 100 in all cases, so the clip path in front of W* is the one thing
    // that tells them apart.
    if (c.clip)
      EXPECT_NE(content.find(c.clip), std::string::npos) << content;
    else
      EXPECT_EQ(content.find("W*"), std::string::npos) << content;
  }
}

TEST(EmfPlusImport, HostileValuesAndCountsStayBounded) {
  // Alternates unions and intersections while the rectangle shifts by up to 49 units, so that the
  // clip keeps being combined anew. A region that grew with each record would make this case very
  // slow.
  std::vector<uint8_t> manyClips = Header();
  for (int i = 0; i < 10000; ++i) {
    const auto r = ClipRect(i % 2 ? 1 : 2, float(i % 50), 0, 50, 50);
    manyClips.insert(manyClips.end(), r.begin(), r.end());
  }
  const auto fill = FillRect(0xFF000000, 0, 0, 100, 100);
  manyClips = Concat({manyClips, fill});
  // Each save uses a new index and none is restored, so the states pile up to 100000 before the
  // final fill.
  std::vector<uint8_t> manySaves = Header();
  for (int i = 0; i < 100000; ++i) {
    const auto r = Record(0x4025, 0, CEMFPlusBytes().U32(uint32_t(i)));
    manySaves.insert(manySaves.end(), r.begin(), r.end());
  }
  manySaves = Concat({manySaves, fill});
  // The first value lies just below the largest float, so adding a width to a position, 3.4e38 +
  // 3.4e38, overflows to infinity in single precision. NaN stands for a value that fails every
  // comparison, including range checks written as comparisons.
  const float huge = 3.4e38f, nan = std::nanf("");
  // Each record list ends in an ordinary fill, so the player meets a drawable record after the bad
  // values and not just the end of the data.
  struct Case {
    const char* name;
    std::vector<uint8_t> records;
  } cases[] = {
      {"10^4 combining clip records", manyClips},
      {"10^5 saved states", manySaves},
      {"rectangles of 3.4e38 and NaN", Concat({Header(), FillRect(0xFF000000, huge, huge, huge, 1),
                                               FillRect(0xFF000000, nan, 0, 1, 1), fill})},
      {"clip of 3.4e38",
       Concat({Header(), ClipRect(0, huge, -huge, huge, huge), ClipRect(1, 0, 0, 5, 5), fill})},
      {"offset clip by NaN",
       Concat({Header(), ClipRect(0, 0, 0, 5, 5), Record(0x4035, 0, CEMFPlusBytes().F32(nan).F32(0)), fill})},
      {"size 11", Concat({Header(), EMFPlusRecord(0x400A, 0x8000, {}, 11), fill})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    const std::string content = FormContent(*dom, Emf({c.records}));
    // PDF has no notation for NaN or infinity, so neither may reach the number output. The check
    // covers the whole content, whatever else the case draws.
    EXPECT_EQ(content.find("nan"), std::string::npos);
    EXPECT_EQ(content.find("inf"), std::string::npos);
    // The import has to produce a form even when some of its records cannot be drawn; bad
    // coordinates are not a reason to give up the whole file.
    EXPECT_NE(content, "(none)");
  }
  // A region tree 10^5 deep is refused as a whole.
  CEMFPlusBytes deep;
  // Nodes are stored parent first, and a combining node of type 1 takes two children. 100000 of
  // them, each the first child of the one before, need 100001 leaves, which the second loop
  // supplies as empty regions. The tree is thus complete, and the refusal cannot come from data
  // that ends early.
  deep.U32(0xDBC01002).U32(0);
  for (int i = 0; i < 100000; ++i) deep.U32(1);
  for (int i = 0; i < 100001; ++i) deep.U32(0x10000002);
  auto dom = EmptyDocument();
  ISmartPtr<IStream> stream =
      BytesStream(Emf({Concat({Header(), EMFPlusRecord(0x4008, ObjectFlags(4, 1), deep.Data())})}));
  // Here the import fails with an error, in contrast to the cases above, where the bad record is
  // passed over. The error is caught inside ErrorOf, so the test compares its code.
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { dom->GetDocProps()->ImportEMF(stream.Get(), 96, kEmfPlus); }),
            ErrorInvalidFormat);
}

// A pen object: flags, width, the optional fields as given, then a solid brush.
std::vector<uint8_t> Pen(uint8_t id, uint32_t flags, float width, const std::vector<uint8_t>& optional,
                         uint32_t argb = 0xFF0000FF) {
  // The reader learns from the flags alone which optional fields are present, so these bytes must
  // match the flag bits and follow their order. The brush has no marker of its own: a wrong set of
  // optional bytes would shift it, and its colour would be read from the wrong place.
  return EMFPlusRecord(0x4008, ObjectFlags(2, id),
                       Concat({CEMFPlusBytes().U32(0xDBC01002).U32(0).U32(flags).U32(0).F32(width).Data(),
                               optional, CEMFPlusBytes().U32(0xDBC01002).U32(0).U32(argb).Data()}));
}

// The point count is half the number of values, so x and y have to come in pairs. The pen's id
// goes into the low byte of the flags.
std::vector<uint8_t> Lines(uint8_t pen, std::initializer_list<float> xy) {
  CEMFPlusBytes b;
  b.U32(uint32_t(xy.size() / 2));
  for (float v : xy) b.F32(v);
  return EMFPlusRecord(0x400D, pen, b.Data());
}

TEST(EmfPlusImport, PensSetTheStrokeStateAndDrawTheirCaps) {
  // An adjustable arrow cap: width 4, height 4, filled.
  const auto arrow = CEMFPlusBytes()
                         .U32(60)
                         .U32(0xDBC01002)
                         .U32(1)
                         .F32(4)
                         .F32(4)
                         .F32(0)
                         .U32(1)
                         .U32(0)
                         .U32(0)
                         .U32(0)
                         .F32(10)
                         .F32(1)
                         .F32(0)
                         .F32(0)
                         .F32(0)
                         .F32(0)
                         .Data();
  // Dash lengths are multiples of the pen width: three on and one off at width 2 gives [6 2]. A
  // pen of 0.05 counts as one unit, giving [3 1] and not [.15 .05]. Round caps add half a width at
  // both ends of a dot, so a dot of 2 and a gap of 2 become [0 4]. Flags 0x66 announce start cap,
  // end cap, dash style and dash cap, which is why that case passes four values.
  struct Case {
    const char* name;
    std::vector<uint8_t> pen;
    std::vector<const char*> expected;
  } cases[] = {
      {"dashes in units of a wide pen",
       Pen(1, 0x20, 2, CEMFPlusBytes().U32(1).Data()),
       {"2 w\n", "[6 2] 0 d\n", "0 0 1 RG\n"}},
      {"dashes of a thin pen in whole units",
       Pen(1, 0x20, 0.05f, CEMFPlusBytes().U32(1).Data()),
       {"[3 1] 0 d\n"}},
      {"round dots",
       Pen(1, 0x66, 2, CEMFPlusBytes().U32(2).U32(2).U32(2).U32(2).Data()),
       {"1 J\n", "[0 4] 0 d\n"}},
      {"a custom pattern of three dashes is solid",
       Pen(1, 0x100, 1, CEMFPlusBytes().U32(3).F32(1).F32(2).F32(3).Data()),
       {"S\n"}},
      {"miter clipped join", Pen(1, 0x18, 1, CEMFPlusBytes().U32(3).F32(4).Data()), {"4 M\n"}},
      {"an arrow cap is filled with the pen's brush", Pen(1, 0x1000, 1, arrow), {"0 0 1 rg\n", "S\n", "f\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    // Pen and line go into the same block, the pen first, because the line record refers to it by
    // id 1.
    const std::string content = FormContent(*dom, Emf({Concat({Header(), c.pen, Lines(1, {0, 0, 10, 0})})}));
    // The pieces are looked up one by one, so their order in the content is not checked.
    for (const char* piece : c.expected)
      EXPECT_NE(content.find(piece), std::string::npos) << piece << "\n" << content;
  }
}

TEST(EmfPlusImport, BrushesPaintThroughPatternsOrTheirFallbackColours) {
  // Without flag 0x8000 the first field, 4, is a brush id. The brush lambda stores its object
  // under the same id, and the two must stay equal.
  const auto fill =
      EMFPlusRecord(0x400A, 0, CEMFPlusBytes().U32(4).U32(1).F32(0).F32(0).F32(10).F32(10).Data());
  auto brush = [](const CEMFPlusBytes& b) { return EMFPlusRecord(0x4008, ObjectFlags(1, 4), b.Data()); };
  // Hatch style 12 with black lines on a white ground; both colours are opaque ARGB values.
  const auto hatch = brush(CEMFPlusBytes().U32(0xDBC01002).U32(1).U32(12).U32(0xFF000000).U32(0xFFFFFFFF));
  // Flag 0x04 announces preset colours, which follow the fixed fields: a count of 4, then all
  // positions, then all colours. They replace the red and blue given as start and end. Four stops
  // make three segments with inner limits at .2 and .7, so a stitching function (type 3) with a
  // Bounds array is expected.
  const auto linear = brush(CEMFPlusBytes()
                                .U32(0xDBC01002)
                                .U32(4)
                                .U32(0x04)
                                .U32(1)
                                .F32(0)
                                .F32(0)
                                .F32(20)
                                .F32(10)
                                .U32(0xFFFF0000)
                                .U32(0xFF0000FF)
                                .U32(0)
                                .U32(0)
                                .U32(4)
                                .F32(0)
                                .F32(0.2f)
                                .F32(0.7f)
                                .F32(1)
                                .U32(0xFFFF0000)
                                .U32(0xFF00FF00)
                                .U32(0xFF0000FF)
                                .U32(0xFFFFFFFF));
  // The start colour is opaque and the end colour has alpha 0x80. There are no preset colours, so
  // one interpolation function (type 2) is enough for the two ends.
  const auto mixedAlpha = brush(CEMFPlusBytes()
                                    .U32(0xDBC01002)
                                    .U32(4)
                                    .U32(0)
                                    .U32(0)
                                    .F32(0)
                                    .F32(0)
                                    .F32(20)
                                    .F32(10)
                                    .U32(0xFFFF0000)
                                    .U32(0x800000FF)
                                    .U32(0)
                                    .U32(0));
  // The rectangle is 0 wide and 10 high, so there is no horizontal distance over which the colours
  // could change. The result is plain green and needs no pattern.
  const auto flat = brush(CEMFPlusBytes()
                              .U32(0xDBC01002)
                              .U32(4)
                              .U32(0)
                              .U32(0)
                              .F32(0)
                              .F32(0)
                              .F32(0)
                              .F32(10)
                              .U32(0xFF00FF00)
                              .U32(0xFF0000FF)
                              .U32(0)
                              .U32(0));
  // The object ends after the flags and the wrap mode, with no image behind them. The drawing is
  // still written, but the saved file carries a fill opacity of 0.
  const auto texture = brush(CEMFPlusBytes().U32(0xDBC01002).U32(2).U32(0).U32(0));
  // The centre colour is green, the one surrounding colour red, and the boundary is a triangle of
  // three points. The expectation of 0 1 0 therefore tells the centre from the edge.
  const auto pathGradient = brush(CEMFPlusBytes()
                                      .U32(0xDBC01002)
                                      .U32(3)
                                      .U32(0)
                                      .U32(0)
                                      .U32(0xFF00FF00)
                                      .F32(5)
                                      .F32(5)
                                      .U32(1)
                                      .U32(0xFFFF0000)
                                      .U32(3)
                                      .F32(0)
                                      .F32(0)
                                      .F32(10)
                                      .F32(0)
                                      .F32(5)
                                      .F32(10));
  // Two places are searched because a pattern is split between them: the content merely selects it
  // by name, while its dictionary, shading and functions are separate objects that appear in the
  // saved document.
  struct Case {
    const char* name;
    std::vector<uint8_t> brush;
    std::vector<const char*> content;
    std::vector<const char*> saved;
  } cases[] = {
      {"hatch: a cached 8 x 8 checkerboard",
       hatch,
       {"/Pattern cs\n", "scn\n"},
       {"/PatternType 1", "/XStep 8"}},
      {"linear gradient with preset colours",
       linear,
       {"scn\n"},
       {"/ShadingType 2", "/Bounds", "/FunctionType 3"}},
      {"linear gradient with two alphas is opaque",
       mixedAlpha,
       {"scn\n"},
       {"/ShadingType 2", "/FunctionType 2"}},
      {"a gradient of zero width falls back to its start colour", flat, {"0 1 0 rg\n"}, {}},
      {"a texture without image paints transparent black", texture, {"0 0 0 rg\n"}, {"/ca 0"}},
      {"a path gradient paints its centre colour", pathGradient, {"0 1 0 rg\n"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    ISmartPtr<IStream> stream = BytesStream(Emf({Concat({Header(), c.brush, fill})}));
    IRefObject* object = dom->GetDocProps()->ImportEMF(stream.Get(), 96, kEmfPlus);
    auto* doc = dynamic_cast<IDocObject*>(object);
    ASSERT_NE(doc, nullptr);
    ISmartPtr<IStream> data;
    // Reads the form's stream in decoded form, since the operators could not be found in
    // compressed bytes.
    static_cast<IStreamObject*>(doc->GetDictionary())->GetDecodedData(data, true);
    const std::string content = StreamBytes(data.Get());
    for (const char* piece : c.content)
      EXPECT_NE(content.find(piece), std::string::npos) << piece << "\n" << content;
    const std::string saved = SavedText(*dom, doc->GetDictionary());
    EXPECT_FALSE(saved.empty());
    for (const char* piece : c.saved) EXPECT_NE(saved.find(piece), std::string::npos) << piece;
  }
}

// The source starts at (0, 0) and is measured in pixels (unit 2). The first field is the id of an
// image attributes object, and 0xFFFFFFFF means none. The image's own id goes into the flags.
std::vector<uint8_t> DrawImage(uint8_t id, float srcW, float srcH, float x, float y, float w, float h) {
  return EMFPlusRecord(0x401A, id,
                       CEMFPlusBytes()
                           .U32(0xFFFFFFFF)
                           .U32(2)
                           .F32(0)
                           .F32(0)
                           .F32(srcW)
                           .F32(srcH)
                           .F32(x)
                           .F32(y)
                           .F32(w)
                           .F32(h)
                           .Data());
}

// Wraps a complete metafile into an image object; its length stands before the bytes. The type
// field says how to read them, with 3 for EMF and 2 for a placeable WMF.
std::vector<uint8_t> MetafileImage(uint8_t id, const std::string& emf, uint32_t type = 3) {
  CEMFPlusBytes b;
  b.U32(0xDBC01002).U32(2).U32(type).U32(uint32_t(emf.size())).Raw(emf.data(), emf.size());
  return EMFPlusRecord(0x4008, ObjectFlags(5, id), b.Data());
}

TEST(EmfPlusImport, ImagesBecomeXObjectsPlacedOnTheirDestination) {
  // 2 x 1 pixels of 24bppRGB: bytes B G R, so red then blue.
  const auto bitmap = EMFPlusRecord(0x4008, ObjectFlags(5, 2),
                                    CEMFPlusBytes()
                                        .U32(0xDBC01002)
                                        .U32(1)
                                        .U32(2)
                                        .U32(1)
                                        .U32(8)
                                        .U32(0x21808)
                                        .U32(0)
                                        .U8(0)
                                        .U8(0)
                                        .U8(255)
                                        .U8(255)
                                        .U8(0)
                                        .U8(0)
                                        .U16(0)
                                        .Data());
  auto dom = EmptyDocument();
  ISmartPtr<IStream> stream =
      BytesStream(Emf({Concat({Header(), bitmap, DrawImage(2, 2, 1, 10, 20, 40, 20)})}));
  auto* doc = dynamic_cast<IDocObject*>(dom->GetDocProps()->ImportEMF(stream.Get(), 96, kEmfPlus));
  ASSERT_NE(doc, nullptr);
  ISmartPtr<IStream> data;
  static_cast<IStreamObject*>(doc->GetDictionary())->GetDecodedData(data, true);
  // The matrix expected next comes from the destination (10, 20, 40, 20): width 40 x .75 = 30,
  // height 20 x .75 = 15, left edge 7.5, and lower edge 540 - (20 + 20) x .75 = 510.
  const std::string content = StreamBytes(data.Get());
  // The unit square's image, turned upside down onto the destination, clipped to the source.
  EXPECT_NE(content.find("30 0 0 15 7.5 510 cm\n0 0 1 1 re\nW\nn\n"), std::string::npos) << content;
  EXPECT_NE(content.find(" Do\n"), std::string::npos) << content;
  const std::string saved = SavedText(*dom, doc->GetDictionary());
  EXPECT_NE(saved.find("/Width 2"), std::string::npos);
  // The length 6 is given because the bytes contain zeros, at which a plain C string would end.
  // The order is now R G B, the reverse of the order in the metafile, so a forgotten swap would
  // show blue before red.
  EXPECT_NE(saved.find(std::string("\xff\x00\x00\x00\x00\xff", 6)), std::string::npos);

  // The WMF case stores valid EMF bytes under type 2, so the declared type decides and not the
  // content. The last two cases fail at different points: one is an encoded image whose four bytes
  // are no known file format, the other has raw pixels in a format the import does not support.
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    bool drawn;
  } cases[] = {
      {"a nested metafile", MetafileImage(2, Emf({Concat({Header(), FillRect(0xFF00FF00, 0, 0, 50, 50)})})),
       true},
      {"a placeable WMF draws nothing", MetafileImage(2, Emf({Header()}), 2), false},
      {"an unreadable image file draws nothing",
       EMFPlusRecord(0x4008, ObjectFlags(5, 2),
                     CEMFPlusBytes().U32(0).U32(1).U32(1).U32(1).U32(4).U32(0).U32(1).U32(0x12345678).Data()),
       false},
      {"an unknown pixel format draws nothing",
       EMFPlusRecord(0x4008, ObjectFlags(5, 2),
                     CEMFPlusBytes().U32(0).U32(1).U32(1).U32(1).U32(4).U32(0x61007).U32(0).U32(0).Data()),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = EmptyDocument();
    const std::string drawn =
        FormContent(*d, Emf({Concat({Header(), c.image, DrawImage(2, 10, 10, 0, 0, 10, 10)})}));
    // An image that cannot be used leaves no Do operator, and the import itself goes on without an
    // error.
    EXPECT_EQ(drawn.find(" Do\n") != std::string::npos, c.drawn) << drawn;
  }
}

TEST(EmfPlusImport, ImageAttributesTileOrClampAndPalettesPickTheImageKind) {
  // Builds a bitmap one pixel high under id 2. The palette comes between the fixed fields and the
  // pixels and stays empty for formats that hold their colours directly.
  auto bitmap = [](uint32_t format, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& pixels,
                   int32_t width, int32_t stride) {
    return EMFPlusRecord(0x4008, ObjectFlags(5, 2),
                         Concat({CEMFPlusBytes()
                                     .U32(0xDBC01002)
                                     .U32(1)
                                     .U32(uint32_t(width))
                                     .U32(1)
                                     .U32(uint32_t(stride))
                                     .U32(format)
                                     .U32(0)
                                     .Data(),
                                 palette, pixels}));
  };
  // An ARGB table with its entry count in front; the position in the list is the index that pixels
  // refer to.
  auto palette = [](std::initializer_list<uint32_t> entries) {
    CEMFPlusBytes b;
    b.U32(0).U32(uint32_t(entries.size()));
    for (uint32_t e : entries) b.U32(e);
    return b.Data();
  };
  // Stores the attributes under id 7. The wrap mode decides what lies outside the image, 0 for
  // tiling and 4 for clamping, and red is the colour used when clamping.
  auto attributes = [](uint32_t wrap) {
    return EMFPlusRecord(
        0x4008, ObjectFlags(8, 7),
        CEMFPlusBytes().U32(0xDBC01002).U32(0).U32(wrap).U32(0xFFFF0000).U32(0).U32(0).Data());
  };
  // Draws image 2 into a rectangle of 40 x 20. The attributes id has to be 7 to reach the object
  // above; 0xFFFFFFFF draws without attributes.
  auto drawWith = [](uint32_t attributesId, float srcW) {
    return EMFPlusRecord(0x401A, 2,
                         CEMFPlusBytes()
                             .U32(attributesId)
                             .U32(2)
                             .F32(0)
                             .F32(0)
                             .F32(srcW)
                             .F32(1)
                             .F32(0)
                             .F32(0)
                             .F32(40)
                             .F32(20)
                             .Data());
  };
  const auto rgb = bitmap(0x21808, {}, {0, 0, 255, 255, 0, 0, 0, 0}, 2, 8);
  // One bit per pixel, highest bit first: 0x80 gives the first pixel index 1 and the second index
  // 0. With black at 0 and white at 1 the bits already mean what they mean in a one-bit grey
  // image, so no palette is needed.
  const auto blackWhite = bitmap(0x30101, palette({0xFF000000, 0xFFFFFFFF}), {0x80, 0, 0, 0}, 2, 4);
  // The same pixels with the two entries exchanged. Index 0 is white now, so treating the image as
  // grey would invert it, and the palette has to be kept.
  const auto whiteBlack = bitmap(0x30101, palette({0xFFFFFFFF, 0xFF000000}), {0x80, 0, 0, 0}, 2, 4);
  // Two pixels need six bytes, but the stride is 4, so a row read at full width would run past its
  // own end.
  const auto tooShortRows = bitmap(0x21808, {}, {0, 0, 255, 0}, 2, 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> records;
    std::vector<const char*> content;
    std::vector<const char*> saved;
  } cases[] = {
      {"tiled through a pattern",
       Concat({rgb, attributes(0), drawWith(7, 2)}),
       {"/Pattern cs\n"},
       {"/PatternType 1"}},
      {"clamped: the clamp colour around a part of the image",
       Concat({rgb, attributes(4), drawWith(7, 1)}),
       {"1 0 0 rg\n", " Do\n"},
       {}},
      {"a black and white palette makes a grey image",
       Concat({blackWhite, drawWith(0xFFFFFFFF, 2)}),
       {" Do\n"},
       {"/ColorSpace /DeviceGray", "/BitsPerComponent 1"}},
      {"another two-colour palette stays indexed",
       Concat({whiteBlack, drawWith(0xFFFFFFFF, 2)}),
       {" Do\n"},
       {"/Indexed"}},
      {"rows shorter than the width draw nothing", Concat({tooShortRows, drawWith(0xFFFFFFFF, 2)}), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    ISmartPtr<IStream> stream = BytesStream(Emf({Concat({Header(), c.records})}));
    auto* doc = dynamic_cast<IDocObject*>(dom->GetDocProps()->ImportEMF(stream.Get(), 96, kEmfPlus));
    ASSERT_NE(doc, nullptr);
    ISmartPtr<IStream> data;
    static_cast<IStreamObject*>(doc->GetDictionary())->GetDecodedData(data, true);
    const std::string content = StreamBytes(data.Get());
    for (const char* piece : c.content)
      EXPECT_NE(content.find(piece), std::string::npos) << piece << "\n" << content;
    // An empty list stands for a case that draws nothing, so the loop above had nothing to check
    // and the absence of the image operator is tested here.
    if (c.content.empty()) {
      EXPECT_EQ(content.find(" Do"), std::string::npos) << content;
    }
    // Saving the document is left out when the case expects nothing of it.
    if (c.saved.empty()) continue;
    const std::string saved = SavedText(*dom, doc->GetDictionary());
    for (const char* piece : c.saved) EXPECT_NE(saved.find(piece), std::string::npos) << piece;
  }
}

TEST(EmfPlusImport, MetafileImagesNestAtMostFourDeep) {
  // Each level draws the one inside it: ten levels.
  std::string emf = Emf({Concat({Header(), FillRect(0xFF00FF00, 0, 0, 50, 50)})});
  // Each pass wraps the previous file as image 1 of a new one, so the file grows from the inside
  // out and the green rectangle ends up deepest. The source of 960 x 720 pixels is the full page:
  // 720 x .75 = 540 points, the height seen in the matrices above.
  for (int level = 0; level < 10; ++level)
    emf = Emf({Concat({Header(), MetafileImage(1, emf), DrawImage(1, 960, 720, 0, 0, 100, 100)})});
  auto dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(emf);
  auto* doc = dynamic_cast<IDocObject*>(dom->GetDocProps()->ImportEMF(stream.Get(), 96, kEmfPlus));
  ASSERT_NE(doc, nullptr);
  // The forms drawn inside one another: the outer one and four nested.
  const std::string saved = SavedText(*dom, doc->GetDictionary());
  // Going past the limit is no error: the import succeeds and the levels below the fourth are left
  // out. Of the eleven files nested here, five become forms.
  EXPECT_EQ(Count(saved, "/Subtype /Form"), 5u);
}

// The family name is UTF-16, so the length field counts characters while the raw data takes twice
// as many bytes. Unit 2 measures the size in pixels, and style 4 underlines.
std::vector<uint8_t> Font(uint8_t id, const std::u16string& family, float size, uint32_t style = 0,
                          uint32_t unit = 2) {
  return EMFPlusRecord(0x4008, ObjectFlags(6, id),
                       Concat({CEMFPlusBytes()
                                   .U32(0xDBC01002)
                                   .F32(size)
                                   .U32(unit)
                                   .U32(style)
                                   .U32(0)
                                   .U32(uint32_t(family.size()))
                                   .Data(),
                               CEMFPlusBytes().Raw(family.data(), 2 * family.size()).Data()}));
}

// Flag 0x8000 makes the first field a colour, opaque black here, and the low byte of the flags
// names the font. The default format id 0xFFFFFFFF means that no format object is used.
std::vector<uint8_t> String(uint8_t font, const std::u16string& text, float x, float y, float w, float h,
                            uint32_t format = 0xFFFFFFFF) {
  CEMFPlusBytes b;
  b.U32(0xFF000000)
      .U32(format)
      .U32(uint32_t(text.size()))
      .F32(x)
      .F32(y)
      .F32(w)
      .F32(h)
      .Raw(text.data(), 2 * text.size());
  // A character takes two bytes, so an odd number of them needs one more 16-bit zero to end on a
  // multiple of four. It is not included in the character count.
  if (text.size() % 2) b.U16(0);
  return EMFPlusRecord(0x401C, uint16_t(0x8000 | font), b.Data());
}

// Writes the full fixed part of a string format, in which flags, alignment, line alignment and
// trimming vary. The tracking factor is 1, so that characters keep their normal distance.
std::vector<uint8_t> Format(uint8_t id, uint32_t flags, uint32_t alignment, uint32_t lineAlign,
                            uint32_t trimming, float tabStop = 0) {
  CEMFPlusBytes b;
  b.U32(0xDBC01002)
      .U32(flags)
      .U32(0)
      .U32(alignment)
      .U32(lineAlign)
      .U32(0)
      .U32(0)
      .F32(0)
      .U32(0)
      .F32(0)
      .F32(0)
      .F32(1)
      .U32(trimming)
      .U32(tabStop > 0 ? 1 : 0)
      .U32(0);
  // The tab stop must be written exactly when the count above is 1; otherwise the count and the
  // data would disagree.
  if (tabStop > 0) b.F32(tabStop);
  return EMFPlusRecord(0x4008, ObjectFlags(7, id), b.Data());
}

// Places glyphs without layout. Option 1 means that the values are characters to be looked up in
// the font. Option 4 in addition takes the advances from the font, so one position is enough;
// without it the caller has to pass a pair for each character.
std::vector<uint8_t> DriverString(uint8_t font, const std::u16string& text, uint32_t options,
                                  std::initializer_list<float> xy) {
  CEMFPlusBytes b;
  b.U32(0xFF000000).U32(options).U32(0).U32(uint32_t(text.size())).Raw(text.data(), 2 * text.size());
  for (float v : xy) b.F32(v);
  return EMFPlusRecord(0x4036, uint16_t(0x8000 | font), b.Data());
}

TEST(EmfPlusImport, StringsAreLaidOutAsPdfText) {
  // Both fonts use id 1, which is the id that the strings in the cases refer to, so a case
  // includes one or the other.
  const auto arial = Font(1, u"Arial", 20);
  const auto underlined = Font(1, u"Arial", 20, 4);
  // Text beyond single-byte codes appears as two-byte codes: U+041F and U+0440 are written as 04
  // 1F 04 40, the last byte being the character @. The ellipsis is the single byte 0x85 of the
  // Windows encoding. For the driver strings, options 1 with three positions gives three runs, and
  // options 5 with one position gives one.
  struct Case {
    const char* name;
    std::vector<uint8_t> records;
    size_t runs;  // Tj operators
    std::vector<const char*> expected;
    std::vector<const char*> absent;
  } cases[] = {
      {"a line feed breaks",
       Concat({arial, String(1, u"ab\ncd", 0, 0, 200, 100)}),
       2,
       {"(ab)Tj", "(cd)Tj"},
       {}},
      {"a carriage return behind it belongs to it",
       Concat({arial, String(1, u"ab\n\rcd", 0, 0, 200, 100)}),
       2,
       {},
       {}},
      {"a lone carriage return does not", Concat({arial, String(1, u"ab\rcd", 0, 0, 200, 100)}), 1, {}, {}},
      {"words wrap at spaces",
       Concat({arial, String(1, u"Hello world, again", 10, 10, 100, 0)}),
       3,
       {"(Hello)Tj", "(world,)Tj", "(again)Tj"},
       {}},
      {"a long word breaks before the character that overflows",
       Concat({arial, String(1, u"abcdefghijklmnop", 0, 0, 60, 0)}),
       3,
       {"(abcde)Tj"},
       {}},
      {"an empty rectangle neither wraps nor clips",
       Concat({arial, Format(2, 0, 1, 0, 0), String(1, u"Hello world", 100, 50, 0, 0, 2)}),
       1,
       {"(Hello world)Tj"},
       {"W*"}},
      {"no-wrap trimming with an ellipsis",
       Concat({arial, Format(2, 0x1000, 0, 0, 3), String(1, u"Hello wonderful world", 0, 0, 80, 40, 2)}),
       1,
       {"\x85)Tj"},
       {}},
      {"underline bars are filled after the text",
       Concat({underlined, String(1, u"ab", 0, 0, 100, 40)}),
       1,
       {"ET\n", "h\nf*\n"},
       {}},
      {"text beyond single-byte codes takes a composite font",
       Concat({arial, String(1, u"Привет", 0, 0, 200, 40)}),
       1,
       {"(\x04\x1f\x04@"},
       {}},
      {"a tab advances to the stop",
       Concat({arial, Format(2, 0, 0, 0, 0, 36), String(1, u"a\tb", 0, 0, 200, 40, 2)}),
       0,
       {"TJ"},
       {}},
      {"driver string glyphs each at their position",
       Concat({arial, DriverString(1, u"abc", 1, {0, 10, 10, 10, 20, 10})}),
       3,
       {},
       {}},
      {"driver string with realized advance in one run",
       Concat({arial, DriverString(1, u"abc", 5, {0, 10})}),
       1,
       {"(abc)Tj"},
       {}},
      {"a missing font draws nothing", String(1, u"ab", 0, 0, 100, 40), 0, {}, {"BT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    const std::string content = FormContent(*dom, Emf({Concat({Header(), c.records})}));
    // The search is case-sensitive, so text written with TJ does not count. That is why the tab
    // case expects 0 runs and looks for TJ instead.
    EXPECT_EQ(Count(content, "Tj\n"), c.runs) << content;
    for (const char* piece : c.expected)
      EXPECT_NE(content.find(piece), std::string::npos) << piece << "\n" << content;
    for (const char* piece : c.absent)
      EXPECT_EQ(content.find(piece), std::string::npos) << piece << "\n" << content;
  }
}

// A face that lacks characters of the string gives way to one the system finds for the text, and
// with option 0x2000 the text services shape complex scripts into the face's glyphs.
TEST(EmfPlusImport, StringsTakeAFaceThatShowsThemAndComplexScriptsAreShaped) {
  // The two faces check both directions: Arial has no Japanese characters and must be replaced,
  // while DejaVu Sans has the Cyrillic ones and must stay. The expected names depend on the fonts
  // installed where the test runs.
  struct Case {
    const char* name;
    std::u16string family;
    std::u16string text;
    const char* baseFont;  // a piece of the BaseFont the saved file names
  } faces[] = {
      {"Japanese in a Latin face", u"Arial", u"日本語のテキスト", "CJK"},
      {"a face that shows the text is kept", u"DejaVu Sans", u"Привет", "DejaVu"},
  };
  for (const Case& c : faces) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    ISmartPtr<IStream> stream =
        BytesStream(Emf({Concat({Header(), Font(1, c.family, 20), String(1, c.text, 0, 0, 400, 40)})}));
    auto* doc = dynamic_cast<IDocObject*>(dom->GetDocProps()->ImportEMF(stream.Get(), 96, kEmfPlus));
    ASSERT_NE(doc, nullptr);
    const std::string saved = SavedText(*dom, doc->GetDictionary());
    ASSERT_FALSE(saved.empty());
    // Takes the first font name in the saved file and cuts it at the end of its line, so that a
    // failure prints the name and not the whole document.
    const size_t at = saved.find("/BaseFont /");
    ASSERT_NE(at, std::string::npos) << saved.substr(0, 2000);
    const std::string name = saved.substr(at, saved.find('\n', at) - at);
    EXPECT_NE(name.find(c.baseFont), std::string::npos) << name;
  }

  // Arabic letters join: shaped, the run holds their contextual forms, which differ from the
  // glyphs the character map gives one by one; Latin text in a simple font is placed as before.
  const auto arabic = Concat({Header(), Font(1, u"DejaVu Sans", 20), String(1, u"سلام", 0, 0, 400, 40)});
  // All letters of this word are in the single-byte range, so the font stays simple. It also
  // contains ff and ffi, for which a shaper could pick ligatures, so equal output shows that the
  // option leaves such text alone.
  const auto latin = Concat({Header(), Font(1, u"DejaVu Sans", 20), String(1, u"office", 0, 0, 400, 40)});
  // Each import gets its own document, so fonts or names created by one run cannot influence the
  // content of the other.
  auto plainDom = EmptyDocument(), shapedDom = EmptyDocument();
  const std::string plain = FormContent(*plainDom, Emf({arabic}));
  const std::string shaped = FormContent(*shapedDom, Emf({arabic}), kEmfPlus | 0x2000);
  EXPECT_EQ(Count(plain, "Tj\n"), 1u) << plain;
  EXPECT_EQ(Count(shaped, "Tj\n"), 1u) << shaped;
  // Both runs have a single Tj, so the difference has to come from the glyphs or their placement
  // and not from the text being split up.
  EXPECT_NE(plain, shaped);
  auto latinPlain = EmptyDocument(), latinShaped = EmptyDocument();
  EXPECT_EQ(FormContent(*latinPlain, Emf({latin})), FormContent(*latinShaped, Emf({latin}), kEmfPlus | 0x2000));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
