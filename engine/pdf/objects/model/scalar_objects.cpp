/*
 * Writes, clones and hands to walkers the scalar objects and null. Each class passes its value to
 * the matching writer function, and cloning asks the factory for a new object of the same kind.
 * The full classes inherit these methods and differ through their flags, which CloneInline reads
 * to choose between an inline and a full copy. Scalars refer to no other objects, so the cloner
 * goes unused.
 */
#include "engine/pdf/objects/model/scalar_objects.h"

#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_writer.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

// The body lives here and not in the header, so each interface used needs its explicit
// instantiation below; without it other source files would fail to link.
template <class I>
void CInlineObject<I>::Accept(IObjectWalker* walker, uint32_t) {
  walker->Visit(this);
}

template class CInlineObject<IBoolean>;
template class CInlineObject<INumeric>;
template class CInlineObject<IName>;
template class CInlineObject<IString>;

void CInlineBoolean::Write(IStreamWriter* writer) { WriteBoolean(writer, GetValue()); }

IObject* CInlineBoolean::Clone(IObjectFactory* factory, IIndirectCloner*) {
  // CloneInline calls GetFlags virtually: an inline object reports 0 and gives an inline copy,
  // while a full object with FlagIndirect gives a full one. The last argument says the copy was
  // not parsed.
  return factory->CreateBoolean(GetValue(), CloneInline(), false);
}

void CInlineNumeric::Write(IStreamWriter* writer) { WriteNumber(writer, m_value); }

IObject* CInlineNumeric::Clone(IObjectFactory* factory, IIndirectCloner*) {
  return factory->CreateNumeric(m_value, CloneInline(), false);
}

void CInlineReadNumeric::Write(IStreamWriter* writer) { WriteReadNumber(writer, GetReal()); }

IObject* CInlineReadNumeric::Clone(IObjectFactory* factory, IIndirectCloner*) {
  const bool inlineCopy = CloneInline();
  // Made as read, to keep the value exact; marked as made in memory like every other copy.
  IObject* copy = factory->CreateNumeric(GetReal(), inlineCopy, true);
  // "As read" leaves the created mark off, so it is added by hand. An inline copy has no field for
  // flags and is skipped.
  if (!inlineCopy) copy->SetFlags(copy->GetFlags() | FlagCreated);
  return copy;
}

void CInlineTokenNumeric::Write(IStreamWriter* writer) { WriteNumberToken(writer, m_token); }

// Value and token travel together: getters answer from the value, Write from the token.
IObject* CInlineTokenNumeric::Clone(IObjectFactory* factory, IIndirectCloner*) {
  const bool inlineCopy = CloneInline();
  IObject* copy = factory->CreateNumberToken(GetReal(), m_token, inlineCopy);
  if (!inlineCopy) copy->SetFlags(copy->GetFlags() | FlagCreated);
  return copy;
}

// The read and token classes inherit this, so a value of 5000000000 gives 2147483647 for them too.
int32_t CInlineNumeric::GetInt() const { return SaturateToInt32(m_value); }

uint32_t CInlineNumeric::GetUInt() const { return SaturateToUInt32(m_value); }

void CInlineName::Write(IStreamWriter* writer) { WriteName(writer, m_value); }

IObject* CInlineName::Clone(IObjectFactory* factory, IIndirectCloner*) {
  return factory->CreateName(m_value, CloneInline(), false);
}

void CInlineString::Write(IStreamWriter* writer) { WriteStringObject(writer, this); }

IObject* CInlineString::Clone(IObjectFactory* factory, IIndirectCloner*) {
  return factory->CreateString(m_value, CloneInline(), false);
}

ISmartPtr<IStr> CInlineString::GetText() const { return CRefString::CreateFromWide(PdfTextToWide(m_value)); }

// Compares decoded characters, not stored bytes, and decodes anew on each call; null equals
// nothing, not even an empty string.
bool CInlineString::EqualsText(const char16_t* text) const {
  if (!text) return false;
  const WString decoded = PdfTextToWide(m_value);
  return std::u16string_view(decoded) == std::u16string_view(text);
}

void CNull::Write(IStreamWriter* writer) { WriteNull(writer); }

void CNull::Accept(IObjectWalker* walker, uint32_t) { walker->Visit(this); }

// Null has no inline class, so there is no choice to make here.
IObject* CNull::Clone(IObjectFactory* factory, IIndirectCloner*) { return factory->CreateNull(false); }

}  // namespace PDF
}  // namespace TQ
