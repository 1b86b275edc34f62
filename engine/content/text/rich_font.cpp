/*
 * Describes one font by names interned in its owning content, and finds or makes its counterpart
 * when another content needs it.
 */
#include "engine/content/text/rich_font.h"

#include "engine/content/model/rich_content.h"

namespace TQ::Content {

// The owner must not be null, since the names are interned through it. Stretch keeps four bits,
// the width it has in the style word.
CRichFont::CRichFont(IRichContentEx* owner, const char16_t* family, const char16_t* face, int32_t weight,
                     bool italic, int32_t stretch)
    : m_family(owner->InternString(family)),
      m_face(owner->InternString(face)),
      m_weight(static_cast<uint16_t>(weight)),
      m_stretch(static_cast<uint16_t>(stretch & 15)),
      m_italic(italic),
      m_owner(owner) {}

ISmartPtr<IStr> CRichFont::GetFamilyName() { return m_family ? CRefString::Create(m_family) : nullptr; }
ISmartPtr<IStr> CRichFont::GetFaceName() { return m_face ? CRefString::Create(m_face) : nullptr; }

CRichFont* CRichFont::CopyTo(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // A rich font never changes, so its own content keeps using it.
  if (target == m_owner) return this;
  // Asking the map with a null value only looks up; a miss interns the font and records it under
  // the same key.
  if (auto* copy = static_cast<CRichFont*>(target->CopyMap(static_cast<IFont*>(this), nullptr, false)))
    return copy;
  CRichFont* copy = target->InternFont(m_family, m_face, m_weight, m_italic, m_stretch);
  target->CopyMap(static_cast<IFont*>(this), static_cast<IFont*>(copy), false);
  return copy;
}

}  // namespace TQ::Content
