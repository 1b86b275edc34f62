/*
 * Turns palette indices into colours of a base transformer. The constructor fills one of two byte
 * tables: entries over a device RGB base go straight into m_rgbTable, those of other bases go as
 * raw components into m_lookup, from which m_rgbTable is then derived unless the base is device
 * CMYK. ConvertColor and GetPalette read m_rgbTable where it is valid for the intent asked for,
 * and otherwise send m_lookup through the base. If no base could be made, both tables stay empty
 * and the lookups return early.
 */
#include "engine/pdf/content/colour/indexed_transformer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/colour/cie_transformer.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// At most `size` bytes of the decoded stream from its start; fewer when it is shorter or cannot
// be decoded.
uint32_t ReadStreamStart(IStreamObject* stream, uint8_t* bytes, uint32_t size) {
  ISmartPtr<IStream> data;
  try {
    stream->GetDecodedData(data, false);
  } catch (const IException& e) {
    // Damaged or unsupported data counts as no data, so a bad palette stream does not stop the
    // transformer from being built; other errors reach the caller.
    if (!IsDamageError(e) && e.GetCode() != ErrorNotImplemented) throw;
    return 0;
  }
  if (!data) return 0;
  data->Rewind();
  uint32_t done = 0;
  // Read may give fewer bytes than asked for, so it is repeated until the buffer is full or
  // nothing more comes.
  while (done < size) {
    const uint32_t got = data->Read(bytes + done, size - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

CIndexedTransformer::CIndexedTransformer(CDom* owner, IArray* array)
    : CBaseTransformer(FamilyIndexed, owner) {
  if (!array || array->GetCount() < 2 || !CreateBaseTransformer(*this, owner, m_base, array->GetAt(1)))
    return;
  if (array->GetCount() > 2)
    if (INumeric* hival = array->GetNumericAt(2)) {
      const double value = hival->GetReal();
      // The limit is applied before the cast, since casting a double beyond the uint32_t range is
      // undefined: 300 gives 255, while -1 and NaN give 0.
      m_hival = value > 0 ? static_cast<uint32_t>(std::min(value, static_cast<double>(kMaxHival))) : 0;
    }
  const uint32_t n = m_base->GetComponentCount();
  const uint32_t size = (m_hival + 1) * n;
  tq_array<uint8_t>& table = m_base->GetFamily() == FamilyDeviceRGB ? m_rgbTable : m_lookup;
  if (size == 0) return;
  table.Resize(size, true);
  table.SetCount(size);
  if (array->GetCount() > 3) {
    IObject* bytes = array->GetResolvedAt(3);
    if (bytes && bytes->GetType() == ObjectString) {
      const AString& value = static_cast<IString*>(bytes)->GetValue();
      // A string longer than the table is cut; a shorter one fills only the first entries.
      std::memcpy(table.Data(), value.data(), std::min<size_t>(value.size(), size));
    } else if (bytes && bytes->GetType() == ObjectStream) {
      ReadStreamStart(static_cast<IStreamObject*>(bytes), table.Data(), size);
    }
  }
  // Device CMYK keeps only its raw components: ConvertColor finds m_rgbTable empty and goes
  // through the base, and GetPalette converts at each call.
  if (m_base->GetFamily() != FamilyDeviceCMYK) BuildRGBTable();
}

void CIndexedTransformer::ConvertLookup(tq_array<uint8_t>& rgb, int32_t intent) {
  rgb.Clear();
  const uint32_t n = m_base ? m_base->GetComponentCount() : 0;
  if (m_lookup.Count() == 0 || n == 0) return;
  const uint32_t entries = m_lookup.Count() / n;
  const uint32_t outSize = m_base->GetOutputKind() == OutputCMYK ? 4 : 3;
  tq_array<uint8_t> converted;
  converted.Resize(entries * outSize, true);
  converted.SetCount(entries * outSize);
  // The palette is converted once, like a small image.
  PDF::ConvertImagePixels(m_base.Get(), m_lookup.Data(), converted.Data(), entries, intent, entries);
  if (outSize == 3) {
    rgb = std::move(converted);
    return;
  }
  // A base that gives CMYK: its entries as RGB by the device formula.
  rgb.Resize(entries * 3, false);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* c = converted.Data() + 4 * i;
    // c[3] is black: C 100 with K 50 gives 255 - 50 - 100 = 105, while C 200 with K 100 gives -45,
    // raised to 0.
    for (int j = 0; j < 3; ++j) rgb.Append(static_cast<uint8_t>(std::max(0, 255 - c[3] - c[j])));
  }
}

void CIndexedTransformer::BuildRGBTable() {
  // For a device RGB base m_lookup is empty and m_rgbTable already filled; without this return
  // ConvertLookup would clear it.
  if (m_lookup.Count() == 0) return;
  ConvertLookup(m_rgbTable, IntentRelativeColorimetric);
}

int32_t CIndexedTransformer::GetOutputKind() const { return m_base ? m_base->GetOutputKind() : OutputNone; }

void CIndexedTransformer::ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) {
  CheckRGBOutput(in, out);
  if (!m_base) return;
  // The fraction is dropped, so 3.7 selects entry 3, and anything above m_hival selects the last
  // entry.
  const float first = in.count > 0 ? in.GetFloat(0) : 0.0f;
  const uint32_t index =
      first > 0 ? static_cast<uint32_t>(std::min(first, static_cast<float>(m_hival))) : 0;  // NaN gives 0
  const bool profileBase = dynamic_cast<CCIETransformer*>(m_base.Get()) != nullptr;
  // The stored table was made at relative colorimetric, so over a CCIETransformer it serves that
  // intent alone; other bases use it for every intent.
  if (m_rgbTable.Count() != 0 && (!profileBase || intent == IntentRelativeColorimetric)) {
    if (3 * index + 2 >= m_rgbTable.Count()) return;
    const uint8_t* entry = m_rgbTable.Data() + 3 * index;
    if (out.tag == ColorTagRGB8 || out.tag == ColorTagRGBA8) {
      std::memcpy(out.data, entry, 3);
    } else {
      WriteRGB(out, entry[0] / 255.0f, entry[1] / 255.0f, entry[2] / 255.0f);
    }
    return;
  }
  const uint32_t n = m_base->GetComponentCount();
  // The whole entry must lie inside the table: index 2 over four components needs 12 bytes.
  if (n == 0 || (index + 1) * n > m_lookup.Count()) return;
  ColorRecord components{};
  components.tag = ColorTagN;
  // A record holds six components; a base of more colorants gets no ink in the rest.
  components.count = static_cast<uint8_t>(std::min<uint32_t>(n, ColorRecord::kMaxComponents));
  for (int i = 0; i < components.count; ++i) components.SetFloat(i, m_lookup[index * n + i] / 255.0f);
  m_base->ConvertColor(components, out, intent);
}

void CIndexedTransformer::ConvertBuffer(const uint8_t*, uint8_t*, size_t, int32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

void CIndexedTransformer::GetPalette(tq_array<uint32_t>& out, int32_t intent) {
  out.Clear();
  if (!m_base) return;
  tq_array<uint8_t> converted;
  const tq_array<uint8_t>* rgb = &m_rgbTable;
  const bool profileBase = dynamic_cast<CCIETransformer*>(m_base.Get()) != nullptr;
  if (m_base->GetFamily() == FamilyDeviceCMYK ||
      (profileBase && intent != IntentRelativeColorimetric && m_lookup.Count() != 0)) {
    ConvertLookup(converted, intent);
    rgb = &converted;
  }
  const uint32_t entries = rgb->Count() / 3;
  if (entries == 0) return;
  out.Resize(entries, false);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = rgb->Data() + 3 * i;
    // Packs opaque alpha above red, green and blue: the bytes 255, 128, 0 become 0xFFFF8000.
    out.Append(0xFF000000u | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2]);
  }
}

void CIndexedTransformer::GetLookup(tq_array<uint8_t>& out) const {
  out.Clear();
  if (m_lookup.Count() != 0) out.Append(m_lookup.Data(), m_lookup.Count());
}

bool CIndexedTransformer::IsBaseCMYK() const { return m_base && m_base->GetFamily() == FamilyDeviceCMYK; }

}  // namespace PDF
}  // namespace TQ
