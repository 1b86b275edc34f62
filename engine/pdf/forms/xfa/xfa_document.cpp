// The XFA document: packets loaded into one tree, fields found by their full names.

#include "engine/pdf/forms/xfa/xfa_document.h"

#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/os/locale.h"
#include "engine/pdf/forms/xfa/picture/custom_locale.h"
#include "engine/pdf/forms/xfa/xfa_field.h"

namespace TQ::PDFXFA {

namespace {
constexpr uint8_t kPacketOptions = XML::XmlKeepComments | XML::XmlKeepCData | XML::XmlKeepWhitespace;
}

CDocument::CDocument() { SetOptions(kPacketOptions); }

CDocument::~CDocument() = default;

ISmartPtr<CDocument> CDocument::Create() { return ISmartPtr<CDocument>::Adopt(new CDocument()); }

bool CDocument::LoadWhole(IStream* stream) {
  m_template = m_datasets = nullptr;
  m_templateLooked = m_datasetsLooked = false;
  m_changed = false;
  m_index.Clear();
  Load(stream, false);
  return IsWellFormed();
}

XML::Node* CDocument::GetTemplateNode() {
  if (!m_templateLooked && GetRoot()) {
    m_templateLooked = true;
    m_template = GetRoot()->FindChild(u"template", 0xFFFFFFFFu);
  }
  return m_template;
}

XML::Node* CDocument::GetDatasetsNode() {
  if (!m_datasetsLooked && GetRoot()) {
    m_datasetsLooked = true;
    m_datasets = GetRoot()->FindChild(u"xfa:datasets", 0xFFFFFFFFu);
  }
  return m_datasets;
}

void CDocument::NoteChange() {
  m_changed = true;
  // A setter may have added or removed children anywhere; the index is rebuilt as asked.
  m_index.Clear();
}

ISmartPtr<OS::ILocale> CDocument::GetLocale() {
  // Without a localeSet packet the platform's locale answers.
  if (!m_locale) {
    XML::Node* localeSet = GetRoot() ? GetRoot()->FindChild(u"localeSet", 0xFFFFFFFFu) : nullptr;
    m_locale = ISmartPtr<OS::ILocale>(CreateXFALocale(localeSet).Get());
  }
  return m_locale;
}

ISmartPtr<IField> CDocument::FindField(const char16_t* fullName) {
  if (!fullName || !*fullName) return nullptr;
  XML::Node* templateRoot = GetTemplateNode();
  if (!templateRoot) return nullptr;
  XML::Node* templateNode = FindTemplateNodeFromRoot(templateRoot, fullName, &m_index);
  if (!templateNode) return nullptr;
  // Data elements are made only for a node that becomes a field.
  const char16_t* element = templateNode->GetName();
  const bool group = element && std::u16string_view(element) == u"exclGroup";
  const bool field = element && std::u16string_view(element) == u"field";
  if (!group && !(field && GetUIKind(templateNode) != KindNone)) return nullptr;
  // A form without data is valid: its fields bind to nothing, as without a template.
  XML::Node* datasets = GetDatasetsNode();
  if (!datasets) return nullptr;
  // The data elements a field lacks are made when a value is first written, so that binding
  // alone changes nothing; a path whose elements could never be made binds to nothing.
  XML::Node* dataNode = FindDataNode(datasets, fullName, false, &m_index);
  if (!dataNode && !CanMakeDataNode(datasets, fullName, &m_index)) return nullptr;
  return CreateXFAField(this, templateNode, dataNode, fullName);
}

}  // namespace TQ::PDFXFA
