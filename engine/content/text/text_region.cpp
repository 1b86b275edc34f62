/*
 * Pairs a string with a region so that the quadrilateral at index i belongs to code unit i.
 * Lookups and sub-ranges rely on that shared index, and ranges are half-open. Replace edits both
 * sides together and changes the region passed to the constructor in place.
 */
#include "engine/content/text/text_region.h"

#include <algorithm>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/graphics/regions/region.h"

namespace TQ {
namespace Content {

CTextRegion::CTextRegion(Graphics::IRegion* region, std::u16string_view text)
    : m_region(region), m_text(text.begin(), text.end()) {
  // The region may hold more quadrilaterals than the text has units, never fewer, so an index
  // checked against the text is also valid in the region.
  if (!region || region->GetCount() < m_text.size()) ThrowEngineError(ErrorInvalidParam);
}

char16_t CTextRegion::GetChar(uint32_t index) {
  if (index >= m_text.size()) ThrowEngineError(ErrorOutOfRange);
  return m_text[index];
}

void CTextRegion::GetCharQuad(uint32_t index, tq_quad& quad) {
  if (index >= m_text.size()) ThrowEngineError(ErrorOutOfRange);
  m_region->GetAt(index, quad);
}

ISmartPtr<IStr> CTextRegion::GetText(uint32_t start, uint32_t end) {
  // An empty range throws here, while GetSubRegion answers it with an empty region.
  if (start >= end || end > m_text.size()) ThrowEngineError(ErrorOutOfRange);
  return CRefString::CreateFromWide(m_text.substr(start, end - start));
}

ISmartPtr<Graphics::IRegion> CTextRegion::GetSubRegion(uint32_t start, uint32_t end) {
  if (end < start || end > m_text.size()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<Graphics::IRegion> sub(CApp::Instance()->GetFactory()->CreateRegion().Get());
  tq_quad quad;
  for (uint32_t i = start; i < end; ++i) {
    m_region->GetAt(i, quad);
    sub->Add(quad);
  }
  return sub;
}

// Returns the end and moves position to the start; -1 leaves position untouched. If space is a
// delimiter, "ab cd" gives 0..2 from position 1, and 3..5 from position 2, the space itself.
int32_t CTextRegion::GetWordBounds(uint32_t& position) {
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  if (position >= length) return -1;
  // The first code unit is never tested: a word may start there whatever it holds.
  uint32_t start = 0;
  for (uint32_t q = position; q != 0; --q) {
    if (IsTokenDelimiter(m_text[q])) {
      start = q + 1;
      break;
    }
  }
  uint32_t end = position;
  while (end < length && IsTokenDelimiter(m_text[end])) ++end;
  while (end < length && !IsTokenDelimiter(m_text[end])) ++end;
  position = start;
  return static_cast<int32_t>(end);
}

void CTextRegion::Replace(uint32_t start, uint32_t count, std::u16string_view text,
                          Graphics::IRegion* region) {
  tq_array<tq_quad>& quads = m_region->GetQuads();
  // Edits go to a copy, so a failed check below leaves text and region as they were.
  std::vector<tq_quad> edited(quads.begin(), quads.end());
  if (count != 0) {
    // Subtracting instead of adding start and count keeps the test free of unsigned overflow.
    if (start >= edited.size() || edited.size() - start < count) ThrowEngineError(ErrorOutOfRange);
  }
  if (!text.empty()) {
    if (!region || region->GetCount() == 0) ThrowEngineError(ErrorInvalidParam);
    if (start > edited.size() - count) ThrowEngineError(ErrorOutOfRange);
    if (region->GetCount() < text.size()) ThrowEngineError(ErrorInvalidParam);
  }
  if (start > m_text.size()) ThrowEngineError(ErrorOutOfRange);
  edited.erase(edited.begin() + start, edited.begin() + start + count);
  if (!text.empty()) {
    const uint32_t given = region->GetCount();
    const uint32_t inserted = static_cast<uint32_t>(text.size());
    std::vector<tq_quad> block(given);
    for (uint32_t i = 0; i < given; ++i) region->GetAt(i, block[i]);
    edited.insert(edited.begin() + start, block.begin(), block.begin() + inserted);
    // Further quadrilaterals re-place the text after the block (a caller that laid out the rest of
    // the line again passes its new positions this way).
    const size_t after = start + inserted;
    // With 9 quadrilaterals left after the erase, start 2, 3 units and 5 given, the last 2
    // overwrite indices 5 and 6; any surplus past the end is dropped.
    const size_t extra = std::min<size_t>(given - inserted, edited.size() - after);
    std::copy(block.begin() + inserted, block.begin() + inserted + extra, edited.begin() + after);
  }
  // count was checked against the quadrilaterals, which can outnumber the units, hence the clamp.
  m_text.replace(start, std::min<size_t>(count, m_text.size() - start), text.data(), text.size());
  quads.Clear();
  quads.Append(edited.data(), static_cast<uint32_t>(edited.size()));
}

}  // namespace Content
}  // namespace TQ
