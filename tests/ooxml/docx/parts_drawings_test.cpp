// Drawings read from drawing elements written here: inline and anchored extents in points, the
// room around them (negative lengths read as none), wrap modes, positions, the picture's embed
// id, and the graphics that are no picture.

#include <gtest/gtest.h>

#include <string>

#include "engine/ooxml/docx/docx_drawings.h"
#include "tests/ooxml/docx/model_fixture.h"

namespace TQ::OOXML::DOCX {
namespace {

using OOXML::Testing::CElement;

// Declares each prefix the snippets use, so they can be put inside w:drawing without declarations
// of their own.
constexpr char kNs[] =
    "xmlns:w=\"urn:w\" xmlns:wp=\"urn:wp\" xmlns:a=\"urn:a\" xmlns:pic=\"urn:pic\" xmlns:r=\"urn:r\" "
    "xmlns:mc=\"urn:mc\"";

// Builds a graphic with a picture inside. The uri can be changed while the pic:pic content stays,
// which lets a test show that the uri, not the content, decides what the graphic is.
std::string Picture(const std::string& blip = "<a:blip r:embed=\"rId7\"/>",
                    const std::string& uri = "http://schemas.openxmlformats.org/drawingml/2006/picture") {
  return "<a:graphic><a:graphicData uri=\"" + uri + "\"><pic:pic><pic:blipFill>" + blip +
         "</pic:blipFill></pic:pic></a:graphicData></a:graphic>";
}

// The parsed element goes out of scope on return, so the drawing handed back must not depend on
// it.
ISmartPtr<CDrawing> DrawingOf(const std::string& inner) {
  CElement e(std::string("<w:drawing ") + kNs + ">" + inner + "</w:drawing>");
  return MakeRef<CDrawing>(e.Get());
}

// Tells three outcomes apart: "none" when the image is no picture, an empty string when it is a
// picture without an embedded part, and otherwise the id. Narrowing each character is enough for
// the ASCII ids used here. The smart pointer keeps the image alive while the cast pointer is read.
std::string EmbedOf(IDrawingProperties* p) {
  ISmartPtr<IDrawingImage> image = p->GetDrawingImage();
  auto* picture = dynamic_cast<IPicture*>(image.Get());
  if (!picture) return "none";
  std::string id;
  for (const char16_t* c = picture->GetEmbedId(); *c; ++c) id.push_back(static_cast<char>(*c));
  return id;
}

// Lengths are in EMU, 12700 to a point, so 914400 gives 72. The outer size adds the distances and
// the effect extent on both sides: 100 + 9 + 9 + 1 + 2 = 121 wide. The image offset is the room on
// the left and top only, 9 + 1 = 10 and 1 + 0 = 1. Negative lengths count as zero before adding,
// so the third row is 0 + 1 = 1 wide and 20 high.
TEST(DocxDrawings, InlineSizesRoomAndPicture) {
  const struct {
    const char* name;
    std::string inner;
    double width, height, outerWidth, outerHeight, offsetX, offsetY;
    int32_t kind;
    const char* embed;
  } cases[] = {
      {"extent in points", "<wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/>" + Picture() + "</wp:inline>",
       72, 36, 72, 36, 0, 0, 1, "rId7"},
      {"distances and effect extent",
       "<wp:inline distL=\"114300\" distR=\"114300\" distT=\"12700\"><wp:extent cx=\"1270000\" "
       "cy=\"127000\"/>"
       "<wp:effectExtent l=\"12700\" t=\"0\" r=\"25400\" b=\"38100\"/>" +
           Picture() + "</wp:inline>",
       100, 10, 100 + 9 + 9 + 1 + 2, 10 + 1 + 3, 10, 1, 1, "rId7"},
      // Effects may reach into the extent; that room reads as none, as do other negative lengths.
      {"negative lengths read as none",
       "<wp:inline distL=\"-127000\"><wp:extent cx=\"-5\" cy=\"254000\"/>"
       "<wp:effectExtent l=\"-19050\" t=\"-4294967296\" r=\"12700\" b=\"-1\"/></wp:inline>",
       0, 20, 1, 20, 0, 0, 0, "none"},
      {"a chart is no picture",
       "<wp:inline><wp:extent cx=\"12700\" cy=\"25400\"/>" +
           Picture("<a:blip r:embed=\"rId7\"/>", "http://schemas.openxmlformats.org/drawingml/2006/chart") +
           "</wp:inline>",
       1, 2, 1, 2, 0, 0, 0, "none"},
      {"a linked picture names no part",
       "<wp:inline>" + Picture("<a:blip r:link=\"rId9\"/>") + "</wp:inline>", 0, 0, 0, 0, 0, 0, 1, ""},
      {"a blip outside the first blipFill is not read",
       "<wp:inline><a:graphic><a:graphicData "
       "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
       "<pic:pic><pic:blipFill/><pic:blipFill><a:blip "
       "r:embed=\"rId3\"/></pic:blipFill></pic:pic></a:graphicData>"
       "</a:graphic></wp:inline>",
       0, 0, 0, 0, 0, 0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDrawing> drawing = DrawingOf(c.inner);
    // The pointer is used unchecked below, so the test has to stop here if the inline is missing.
    ASSERT_TRUE(drawing->GetInline());
    EXPECT_FALSE(drawing->GetFloating());
    IInlineDrawing* d = drawing->GetInline();
    EXPECT_DOUBLE_EQ(d->GetExtent().width, c.width);
    EXPECT_DOUBLE_EQ(d->GetExtent().height, c.height);
    EXPECT_DOUBLE_EQ(d->GetOuterSize().width, c.outerWidth);
    EXPECT_DOUBLE_EQ(d->GetOuterSize().height, c.outerHeight);
    EXPECT_DOUBLE_EQ(d->GetImageOffset().x, c.offsetX);
    EXPECT_DOUBLE_EQ(d->GetImageOffset().y, c.offsetY);
    // Kind 1 means a picture, even when it is only linked or its first blipFill is empty; the
    // embed id is then an empty string and not "none".
    EXPECT_EQ(d->GetImageKind(), c.kind);
    EXPECT_EQ(EmbedOf(d), c.embed);
  }
}

// behindDoc only chooses between behind and in front when the text does not wrap; a real wrap
// element overrides it. Alignment 0 means none was given, while a word that is not recognised,
// such as "Center", reads as 1. An unknown relativeFrom reads as 0, so "Page" and "page" differ.
// Offsets keep their sign, unlike the room around a drawing: -254000 gives -20 points.
TEST(DocxDrawings, AnchorsWrapAndPosition) {
  const struct {
    const char* name;
    std::string attributes, children;
    int32_t wrap, alignH, alignV, fromH, fromV;
    double offsetH, offsetV;
  } cases[] = {
      {"behind, wrapNone keeps it", "behindDoc=\"1\"", "<wp:wrapNone/>", WrapBehindText, 0, 0, 0, 0, 0, 0},
      {"in front without behindDoc", "", "", WrapInFrontOfText, 0, 0, 0, 0, 0, 0},
      {"top and bottom whatever behindDoc says", "behindDoc=\"true\"", "<wp:wrapTopAndBottom/>",
       WrapTopAndBottom, 0, 0, 0, 0, 0, 0},
      {"square", "", "<wp:wrapSquare wrapText=\"bothSides\"/>", WrapSquare, 0, 0, 0, 0, 0, 0},
      {"tight", "", "<wp:wrapTight/>", WrapTight, 0, 0, 0, 0, 0, 0},
      {"through", "", "<wp:wrapThrough/>", WrapThrough, 0, 0, 0, 0, 0, 0},
      {"polygon", "", "<wp:wrapPolygon/>", WrapPolygon, 0, 0, 0, 0, 0, 0},
      {"column centred", "",
       "<wp:positionH relativeFrom=\"column\"><wp:align>center</wp:align></wp:positionH>", WrapInFrontOfText,
       2, 0, 1, 0, 0, 0},
      {"paragraph offset upwards", "",
       "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>-254000</wp:posOffset></wp:positionV>",
       WrapInFrontOfText, 0, 0, 0, 1, 0, -20},
      {"a capital word is no alignment word", "",
       "<wp:positionH relativeFrom=\"Page\"><wp:align>Center</wp:align></wp:positionH>"
       "<wp:positionV relativeFrom=\"bottomMargin\"><wp:align>bottom</wp:align></wp:positionV>",
       WrapInFrontOfText, 1, 3, 0, 5, 0, 0},
      {"the fallback of a compatibility block, never its choice", "",
       "<mc:AlternateContent><mc:Choice Requires=\"wp14\"><wp:positionH relativeFrom=\"margin\">"
       "<wp:posOffset>12700</wp:posOffset></wp:positionH></mc:Choice><mc:Fallback><wp:positionH "
       "relativeFrom=\"page\"><wp:posOffset>25400</wp:posOffset></wp:positionH></mc:Fallback></"
       "mc:AlternateContent>",
       WrapInFrontOfText, 0, 0, 2, 0, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The varied children come before the extent, so a wrap or position element placed there must
    // not stop the size and picture after it from being read.
    ISmartPtr<CDrawing> drawing =
        DrawingOf("<wp:anchor " + c.attributes + "><wp:simplePos x=\"0\" y=\"0\"/>" + c.children +
                  "<wp:extent cx=\"12700\" cy=\"12700\"/>" + Picture() + "</wp:anchor>");
    // The pointer belongs to the drawing, which has to outlive the checks in this pass.
    IFloatingDrawing* d = drawing->GetFloating();
    ASSERT_TRUE(d);
    EXPECT_FALSE(drawing->GetInline());
    EXPECT_EQ(d->GetWrapMode(), c.wrap);
    EXPECT_EQ(d->GetHorizontalAlign(), c.alignH);
    EXPECT_EQ(d->GetVerticalAlign(), c.alignV);
    EXPECT_EQ(d->GetHorizontalRelativeFrom(), c.fromH);
    EXPECT_EQ(d->GetVerticalRelativeFrom(), c.fromV);
    EXPECT_DOUBLE_EQ(d->GetHorizontalOffset(), c.offsetH);
    EXPECT_DOUBLE_EQ(d->GetVerticalOffset(), c.offsetV);
    EXPECT_DOUBLE_EQ(d->GetExtent().width, 1);
    EXPECT_EQ(EmbedOf(d), "rId7");
  }
}

// An anchor after another element is not searched for, and the name must match in full, so inlineX
// is no inline. Even an empty drawing gives an object, with both getters null.
TEST(DocxDrawings, OnlyTheFirstChildOfADrawingIsRead) {
  for (const char* inner : {"", "<wp:other/><wp:anchor/>", "<wp:inlineX/>"}) {
    SCOPED_TRACE(inner);
    ISmartPtr<CDrawing> drawing = DrawingOf(inner);
    EXPECT_FALSE(drawing->GetInline());
    EXPECT_FALSE(drawing->GetFloating());
  }
}

}  // namespace
}  // namespace TQ::OOXML::DOCX
