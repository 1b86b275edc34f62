// Bytes → the "tqshape" properties of a shape group: a type code and keys of any kind and value
// (NaN, infinities, huge numbers, texts of numbers), then the group asked for its shape, the
// common keys read, written and read again, the integer keys through the saturating conversion
// and the number lists parsed, formatted and parsed again. Every value read must be finite and
// in range, and a second round trip must give the first one's values. Then a figure of a built
// type loads keys from the same input, runs a few setters, is rebuilt, written into a page, saved
// and read back; every coordinate it generates must be finite and below 1e7.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/arrow_shapes.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_outline.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::Content;

namespace {

// Runs the shape property code in two phases over the same bytes. The entry point fills the raw
// properties of one group through a CReader and goes on using that property object, so each stage
// sees what the earlier ones wrote. FuzzFigure then starts again at the first byte with a CInput
// and takes a shape in a new document through loading, setters, saving and reopening. A broken
// expectation ends in std::abort, which a handler for IException cannot absorb, while an engine
// exception in FuzzFigure just ends that phase.
constexpr const char16_t* kKeys[] = {u"T", u"Ox", u"Oy", u"Sw", u"Sh", u"Ag", u"D", u"Cr", u"TxAl", u"Clr"};

// A cursor over borrowed bytes. Past the end Byte gives 0 instead of failing, so Number and Text
// can be called at any time and callers need Done to know when to stop.
class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_pos >= m_size; }
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  double Number() {
    const uint8_t kind = Byte();
    if (kind & 0x80) {
      // The first byte read becomes the highest, so 7F F0 followed by zeros is infinity on any
      // byte order. Missing bytes count as zeros, so a cut-off 7F F0 gives the same.
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    // The plain form stays between -189.44 and 565.36. For example, kind 2 and then byte 74 give
    // (74 - 64) * 3 * 0.37 = 11.1.
    return (static_cast<int>(Byte()) - 64) * ((kind & 7) + 1) * 0.37;
  }
  std::u16string Text() {
    std::u16string text;
    // At most 23 units, fewer when the input runs out. Each unit comes from one byte, so it lies
    // between 0 and 255.
    const uint8_t length = Byte() % 24;
    for (uint8_t i = 0; i < length && !Done(); ++i) text.push_back(static_cast<char16_t>(Byte()));
    return text;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Aborts in every build, unlike assert, which NDEBUG would remove.
void Check(bool condition) {
  if (!condition) std::abort();
}

// NaN must count as equal to NaN here, because the second and third reads are compared without
// being tested for finiteness first.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

const char16_t* kFigureKeys[] = {u"Ox", u"Oy", u"Sw", u"Sh", u"Ag", u"P0", u"P1", u"P2", u"Cr", u"SH",
                                 u"SL", u"SW", u"EH", u"EL", u"EW", u"D",  u"P3", u"P4", u"P5", u"P6"};

// The figure phase reads the input again from its start, in its own way.
class CInput {
 public:
  CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_at >= m_size; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  // All or nothing: with fewer than eight bytes left it returns 0 and leaves the cursor where it
  // was, so the remaining bytes still serve Byte. Loops that wait for Empty therefore have to call
  // Byte in every round. The bytes are taken in the machine's own order, unlike CReader::Number.
  double Number() {
    double value = 0;
    if (m_size - std::min(m_at, m_size) >= sizeof value) {
      std::memcpy(&value, m_data + m_at, sizeof value);
      m_at += sizeof value;
    }
    return value;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Looks at the direct vector children of the group only; children of other types are passed over.
// Start points and radii must be finite, and segment points must also stay below 1e7 in magnitude.
void CheckFinite(Content::IRichGroupEx* group) {
  Content::IRichCollectionEx* children = group->GetChildren();
  for (uint32_t i = 0; i < children->GetCount(); ++i) {
    Content::IRichObject* child = children->GetAt(i);
    if (child->GetType() != Content::RichObjectVector) continue;
    Content::IPath* path = static_cast<Content::IRichVectorEx*>(child)->GetPath();
    for (uint32_t f = 0; path && f < path->GetFigureCount(); ++f) {
      Content::IFigure* figure = path->GetFigure(f);
      tq_point start;
      figure->GetStartPoint(start);
      if (!std::isfinite(start.x) || !std::isfinite(start.y)) std::abort();
      for (uint32_t s = 0; s < figure->GetSegmentCount(); ++s) {
        Content::SegmentData data;
        figure->GetSegment(s)->GetData(data);
        // Every entry of data.p is tested whatever the kind of segment, so an entry that a kind
        // leaves unused must hold a finite value as well.
        for (const tq_point& p : data.p)
          if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) >= 1e7 || std::fabs(p.y) >= 1e7)
            std::abort();
        if (!std::isfinite(data.radii.x) || !std::isfinite(data.radii.y)) std::abort();
      }
    }
  }
}

// Runs up to four setters, each taking a selector byte and a number that may be NaN, infinite or
// negative. Selector remainders 0 to 2 reach the setters common to all shapes, and 3 to 7 those of
// the particular interfaces. An exception is not caught here and ends the caller's run.
void ApplySetters(Content::IShapeObject* shape, CInput& input) {
  for (int i = 0; i < 4 && !input.Empty(); ++i) {
    const uint8_t which = input.Byte();
    const double v = input.Number();
    switch (which % 8) {
      case 0:
        shape->SetSize({v, v * 0.5});
        break;
      case 1:
        shape->SetAngle(v);
        break;
      case 2:
        shape->SetPosition({v, -v});
        break;
      default:
        // The casts are independent tests, not alternatives, so a shape with several of these
        // interfaces gets a call for each. The selector's low bit picks the variant: 11 sets the
        // head length of a notched arrow, 12 its shaft width.
        if (auto* s = dynamic_cast<Content::IShapeRect*>(shape)) s->SetCornerSize(v);
        if (auto* s = dynamic_cast<Content::IShapeArc*>(shape)) s->SetSweepAngle(v);
        if (auto* s = dynamic_cast<Content::IShapeElbow*>(shape))
          s->SetBend(v), s->SetArrowHeads(true, which & 1);
        if (auto* s = dynamic_cast<Content::IShapeLine*>(shape))
          s->SetLength(v), s->SetArrowHeads(which & 1, true);
        if (auto* s = dynamic_cast<Content::IShapeCurve*>(shape)) s->SetControlPoint1({v, v});
        if (auto* s = dynamic_cast<Content::IShapeOctagon*>(shape)) s->SetTopEdgeRatio(v);
        if (auto* s = dynamic_cast<Content::IShapePentagonArrow*>(shape)) s->SetTipBase(v);
        if (auto* s = dynamic_cast<Content::IShapeChevronArrow*>(shape)) s->SetTipBase(v);
        if (auto* s = dynamic_cast<Content::IShapeNotchedArrow*>(shape))
          which & 1 ? s->SetHeadLength(v) : s->SetShaftWidth(v);
        if (auto* s = dynamic_cast<Content::IShapeStripedArrow*>(shape))
          which & 1 ? s->SetHeadLength(v) : s->SetShaftWidth(v);
        break;
    }
  }
}

// A figure of a built type loads keys from the input, runs a few setters, is rebuilt, saved in a
// page and read back: every generated coordinate finite and bounded.
void FuzzFigure(const uint8_t* data, size_t size) {
  CInput input(data, size);
  // Any of the codes of the type table; one whose class is not built is refused on insertion.
  uint32_t count = 0;
  // The call fills in count, and the remainder below relies on the table having at least one
  // entry.
  const Content::CShapeTypeInfo* types = Content::ShapeTypes(count);
  const int32_t code = types[input.Byte() % count].code;
  // Declared outside both try blocks because the first one writes it and the second one reads it.
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  try {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    ISmartPtr<PDF::IPageEx> added = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
    added->SetMediaBox(tq_rect(0, 0, 612, 792));
    ISmartPtr<PDF::CPage> page =
        PDF::CPage::GetOrCreatePage(doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
    {
      // Adopt takes over the reference that the page hands out. The enclosing block ends before
      // the save, so this reference is released by then.
      auto content = ISmartPtr<Content::IRichContentEx>::Adopt(
          dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(0x0C)));
      Content::IRichCollectionEx* root = content->GetRootCollection();
      auto* group = static_cast<Content::IRichGroupEx*>(root->InsertShape(0, code));
      Content::IShapeObject* shape = group->GetShapeObject();
      // A table's first child is a row group, not an outline.
      const double penWidth = std::fabs(std::fmod(input.Number(), 50.0));
      // The remainder folds the width into 0 up to 50: 1234.5 becomes 34.5 and -130 becomes 30. An
      // infinite or NaN input leaves NaN, which reaches CreatePen as it is.
      if (Content::IRichVectorEx* first = Content::GetShapeVectorChild(group, 0))
        first->SetPen(content->CreatePen(penWidth));
      PDF::IRawProps* props = group->GetMarkInfo()->GetPropertiesRaw();
      shape->UpdateGroup();
      const uint8_t keys = input.Byte() % 12;
      for (uint8_t k = 0; k < keys && !input.Empty(); ++k) {
        const uint8_t pick = input.Byte();
        const char16_t* key = kFigureKeys[pick % (sizeof kFigureKeys / sizeof kFigureKeys[0])];
        // One byte gives both the key and the kind of value. For example, 69 picks entry 69 % 20 =
        // 9, "SH", and 69 >> 6 = 1, a text; 130 picks entry 10, "SL", and a number. Only numbers
        // use up further input.
        switch (pick >> 6) {
          case 0:
            props->SetBoolean(key, pick & 1);
            break;
          case 1:
            props->SetText(key, u"34,1,.5", false);
            break;
          default:
            props->SetNumber(key, input.Number());
        }
      }
      try {
        // The keys were written past the shape, straight into the raw properties, so the shape has
        // to load them. If it refuses them, the run ends here with nothing saved.
        Content::GetShapeEx(shape)->LoadData();
      } catch (const IException&) {
        return;
      }
      ApplySetters(shape, input);
      // Rebuilt after the setters so that the check sees geometry made from the final values.
      shape->UpdateGroup();
      CheckFinite(group);
      content->SetModified();
      page->CommitRichContent();
    }
    doc->Save(saved.Get());
  } catch (const IException&) {
    return;
  }
  // The same stream was just written, so reading has to go back to its start.
  saved->Rewind();
  try {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    doc->Open(saved.Get());
    ISmartPtr<PDF::CPage> page =
        PDF::CPage::GetOrCreatePage(doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
    auto content = ISmartPtr<Content::IRichContentEx>::Adopt(
        dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(0x0C)));
    Content::IRichCollectionEx* root = content->GetRootCollection();
    for (uint32_t i = 0; i < root->GetCount(); ++i) {
      // What was read back may hold objects of any type, hence the checked cast here where the
      // insertion above could use a static one.
      auto* group = dynamic_cast<Content::IRichGroupEx*>(root->GetAt(i));
      if (!group || !group->IsShape()) continue;
      Content::IShapeObject* shape = group->GetShapeObject();
      if (!shape) continue;
      // Rebuilds from the properties that survived the save, so the check covers the reloaded
      // values and not just the stored path.
      shape->UpdateGroup();
      CheckFinite(group);
    }
  } catch (const IException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  CReader reader(data, size);
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
  auto* group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
  group->SetMarkTag(u"tqshape");
  group->GetMarkInfo()->ResetProperties(false, false);
  PDF::IRawProps* props = group->GetMarkInfo()->GetPropertiesRaw();
  // The type code is always present and lies between 0 and 255, but a later record may replace it,
  // since "T" is also in kKeys.
  props->SetNumber(u"T", reader.Byte());
  for (int record = 0; record < 32 && !reader.Done(); ++record) {
    const uint8_t tag = reader.Byte();
    // The low bit of the tag picks text or number, the other bits the key. For example, 11 writes
    // a text to entry 5, "Ag", and 24 writes a number to entry 12 % 10 = 2, "Oy". A key may be hit
    // again with another kind.
    const char16_t* key = kKeys[(tag >> 1) % (sizeof kKeys / sizeof *kKeys)];
    if (tag & 1) {
      const std::u16string text = reader.Text();
      props->SetText(key, text.c_str(), false);
    } else {
      props->SetNumber(key, reader.Number());
    }
  }

  Fuzz::Step([&] { group->GetShapeObject(); });

  for (const char16_t* key : {u"T", u"Cr", u"TxAl"}) {
    // The fallback 99 lies outside the range -3 to 10, so it cannot be mistaken for an accepted
    // value. These reads stand outside Fuzz::Step, so an exception from them is not tolerated.
    const int32_t value = ReadShapeInt(props, key, -3, 10, 99);
    Check(value == 99 || (value >= -3 && value <= 10));
  }

  Fuzz::Step([&] {
    CShapeCommonKeys keys;
    ReadShapeCommonKeys(props, keys);
    Check(std::isfinite(keys.position.x) && std::isfinite(keys.position.y));
    Check(std::isfinite(keys.size.width) && std::isfinite(keys.size.height) && std::isfinite(keys.angle));
    WriteShapeCommonKeys(props, keys);
    // The first read is not compared, because writing it may change the values once, for instance
    // by rounding. From the second read on they must stay put, which shows that repeated saves do
    // not drift.
    CShapeCommonKeys again;
    ReadShapeCommonKeys(props, again);
    WriteShapeCommonKeys(props, again);
    CShapeCommonKeys third;
    ReadShapeCommonKeys(props, third);
    Check(Same(third.position.x, again.position.x) && Same(third.position.y, again.position.y));
    Check(Same(third.size.width, again.size.width) && Same(third.size.height, again.size.height));
    Check(Same(third.angle, again.angle) && third.description == again.description);
  });

  for (const char16_t* key : kKeys) {
    // The common keys have been rewritten by now, so this takes the kinds as they are after the
    // round trips, not as the records set them.
    if (props->GetKind(key) != PDF::RawPropString) continue;
    ISmartPtr<IStr> text = props->GetText(key);
    for (uint32_t count = 1; count <= 5; ++count) {
      double values[5];
      // The array is uninitialised until the parser succeeds, so a refused count has to be skipped
      // before anything reads it.
      if (!ParseShapeNumbers(text->GetView(), values, count)) continue;
      const std::u16string written = FormatShapeNumbers(values, count);
      double back[5];
      Check(ParseShapeNumbers(written, back, count));
      // Equality is exact, with no tolerance, so the formatter must write enough digits to restore
      // each double.
      for (uint32_t i = 0; i < count; ++i) Check(std::isfinite(back[i]) && back[i] == values[i]);
    }
  }
  FuzzFigure(data, size);
  return 0;
}
