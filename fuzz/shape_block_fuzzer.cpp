// Bytes → the "tqshape" properties of a shape group: a type code and keys of any kind and value
// (NaN, infinities, huge numbers, texts of numbers), then the group asked for its shape, the
// common keys read, written and read again, the integer keys through the saturating conversion
// and the number lists parsed, formatted and parsed again. Every value read must be finite and
// in range, and a second round trip must give the first one's values.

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
#include "engine/content/shapes/shape_data.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::Content;

namespace {

constexpr const char16_t* kKeys[] = {u"T", u"Ox", u"Oy", u"Sw", u"Sh", u"Ag", u"D", u"Cr", u"TxAl", u"Clr"};

class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_pos >= m_size; }
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  double Number() {
    const uint8_t kind = Byte();
    if (kind & 0x80) {
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    return (static_cast<int>(Byte()) - 64) * ((kind & 7) + 1) * 0.37;
  }
  std::u16string Text() {
    std::u16string text;
    const uint8_t length = Byte() % 24;
    for (uint8_t i = 0; i < length && !Done(); ++i) text.push_back(static_cast<char16_t>(Byte()));
    return text;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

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
  props->SetNumber(u"T", reader.Byte());
  for (int record = 0; record < 32 && !reader.Done(); ++record) {
    const uint8_t tag = reader.Byte();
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
    const int32_t value = ReadShapeInt(props, key, -3, 10, 99);
    Check(value == 99 || (value >= -3 && value <= 10));
  }

  Fuzz::Step([&] {
    CShapeCommonKeys keys;
    ReadShapeCommonKeys(props, keys);
    Check(std::isfinite(keys.position.x) && std::isfinite(keys.position.y));
    Check(std::isfinite(keys.size.width) && std::isfinite(keys.size.height) && std::isfinite(keys.angle));
    WriteShapeCommonKeys(props, keys);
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
    if (props->GetKind(key) != PDF::RawPropString) continue;
    ISmartPtr<IStr> text = props->GetText(key);
    for (uint32_t count = 1; count <= 5; ++count) {
      double values[5];
      if (!ParseShapeNumbers(text->GetView(), values, count)) continue;
      const std::u16string written = FormatShapeNumbers(values, count);
      double back[5];
      Check(ParseShapeNumbers(written, back, count));
      for (uint32_t i = 0; i < count; ++i) Check(std::isfinite(back[i]) && back[i] == values[i]);
    }
  }
  return 0;
}
