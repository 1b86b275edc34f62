#include "engine/pdf/objects/undo/undo_pdf_named_dests.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

CUndoPDFNamedDests::CUndoPDFNamedDests(INamedDestMaps* dests, bool removal, uint8_t map, const AString& key,
                                       IObject* value, IObject* before)
    : m_dests(dests), m_removal(removal), m_map(map), m_key(key), m_value(value), m_before(before) {
  if (!dests) ThrowEngineError(ErrorInvalidParam);
}

// An addition that replaced a value gives that value back rather than losing it.
void CUndoPDFNamedDests::Undo() {
  if (m_removal || m_before) {
    if (m_before) m_dests->SetDest(m_map, m_key, m_before);
  } else {
    m_dests->EraseDest(m_map, m_key);
  }
}

void CUndoPDFNamedDests::Redo() {
  if (m_removal) {
    m_dests->EraseDest(m_map, m_key);
  } else {
    m_dests->SetDest(m_map, m_key, m_value);
  }
}

}  // namespace PDF
}  // namespace TQ
