#include "engine/xps/convert/page_clonner.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/xps/documents.h"
#include "engine/xps/font_part.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"

namespace TQ::XPS {

namespace {

AString Lower(AString text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return text;
}

bool IsName(XML::Node* element, std::u16string_view name) {
  const char16_t* own = element ? element->GetName() : nullptr;
  return own && name == own;
}

bool IsImageType(const AString& type) {
  return type == "image/jpeg" || type == "image/png" || type == "image/tiff" || type == "image/vnd.ms-photo";
}

// A reference with a scheme ("http:", "file:") names no part of the package.
bool HasScheme(std::string_view name) {
  const size_t colon = name.find(':');
  return colon != std::string_view::npos && name.find('/') > colon;
}

// "/" and the folder of a part name, "/" at its end: what relative references resolve against.
AString FolderOf(const AString& partName) {
  AString folder = partName;
  if (folder.empty() || folder[0] != '/') folder.insert(0, "/");
  return folder.substr(0, folder.rfind('/') + 1);
}

}  // namespace

CPageClonner::~CPageClonner() {
  try {
    RewriteLinks();
  } catch (...) {
    // The pages keep their links as copied.
  }
}

void CPageClonner::ClonePage(CPage* source, CPage* target, uint32_t targetIndex) {
  OPC::XmlPart* sourcePart = source ? source->GetPart() : nullptr;
  OPC::XmlPart* targetPart = target ? target->GetPart() : nullptr;
  if (!sourcePart || !targetPart) ThrowEngineError(ErrorInvalidFormat);
  m_source = sourcePart->GetPackage();
  m_target = targetPart->GetPackage();
  if (m_sourceDocument.empty()) {
    CDocument* document = source->GetDocument();
    CDocument* into = target->GetDocument();
    if (!document || !into) ThrowEngineError(ErrorInvalidParam);
    m_sourceDocument = document->GetPartName();
    if (m_sourceDocument.empty() || m_sourceDocument[0] != '/') m_sourceDocument.insert(0, "/");
    AString targetName = target->GetPartName();
    if (targetName.empty() || targetName[0] != '/') targetName.insert(0, "/");
    AString into_name = into->GetPartName();
    if (into_name.empty() || into_name[0] != '/') into_name.insert(0, "/");
    m_linkPrefix =
        MakeRelativeName(OPC::OpcWide(targetName.c_str()).c_str(), OPC::OpcWide(into_name.c_str()).c_str());
    m_registry = into->GetNamedDests();
  }
  // The copied markup's relative references were written against the source page's folder.
  m_referenceBase = source->GetFolder();
  m_targetIndex = static_cast<int32_t>(targetIndex);
  if (RewriteResources(target->GetMarkup())) targetPart->OnModified(true);
  target->Commit();
  CopyRelationships(sourcePart, targetPart);
  m_cloned.push_back({ISmartPtr<CPage>(target), ISmartPtr<CPage>(source)});
}

bool CPageClonner::ResolveReference(AString& name) {
  if (name.empty() || name[0] == '/' || HasScheme(name)) return false;
  const AString& base = m_dictionaryBase.empty() ? m_referenceBase : m_dictionaryBase;
  AString resolved;
  if (!TryResolvePartName(base.c_str(), name.c_str(), resolved)) return false;
  name = resolved;
  return true;
}

bool CResourcePageClonner::ResolveReference(AString& name) {
  if (name.empty() || HasScheme(name)) return false;
  CPageClonner::ResolveReference(name);
  if (name.empty() || name[0] != '/') return false;
  const AString key = Lower(name);
  auto found = m_copied.find(key);
  if (found != m_copied.end()) {
    name = found->second;
    return true;
  }
  const AString copied = CopyResources(name);
  m_copied[key] = copied;
  name = copied;
  return true;
}

AString CPageClonner::CopyResources(const AString& sourceName) {
  if (!m_source || !m_target) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<OPC::Part> part = m_source->OpenPart(sourceName.c_str());
  if (!part) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IStream> data;
  part->GetStream(data, false);
  if (!data) ThrowEngineError(ErrorInvalidFormat);
  const AString type = m_source->GetContentType(sourceName.c_str());
  const bool obfuscated = type == kObfuscatedFontContentType;
  const AString file = GetFileName(sourceName.c_str());
  AString name = "/Resources/" + file;
  // A name the package grammar does not allow is replaced by a made one; a name taken by another
  // part is made unique. An obfuscated font keeps its name: its GUID is the key to its data, and
  // a part of that name is that font.
  const AString extension = GetExtension(file.c_str());
  if (!IsValidPartName(name.c_str()) || (!obfuscated && m_target->HasPart(name.c_str()))) {
    AString stem = StripExtension(file.c_str());
    AString pattern = "/Resources/" + stem + "_#" + extension;
    if (!IsValidPartName(("/Resources/" + stem + "_X000" + extension).c_str()))
      pattern = "/Resources/resource_#" + extension;
    AString unique;
    do {
      if (!m_target->MakeUniquePartName(pattern.c_str(), unique)) ThrowEngineError(ErrorInvalidFormat);
    } while (m_target->HasPart(unique.c_str()));
    name = unique;
  }
  if (!IsValidPartName(name.c_str())) ThrowEngineError(ErrorInvalidFormat);
  const AString known = m_target->GetContentType(name.c_str());
  if (!known.empty()) {
    if (known != type) ThrowEngineError(ErrorInvalidFormat);
  } else if (extension.size() > 1) {
    m_target->AddContentType(extension.substr(1).c_str(), type.c_str(), true);
  } else {
    m_target->AddContentType(name.c_str(), type.c_str(), false);
  }
  if (!m_target->HasPart(name.c_str())) {
    data->Rewind();
    m_target->AddPart(name.c_str(), data.Get(), !IsImageType(type));
  }
  if (type == CPackageResources::kDictionaryContentType) {
    ISmartPtr<OPC::Part> copied = m_target->OpenPart(name.c_str());
    auto* xml = dynamic_cast<OPC::XmlPart*>(copied.Get());
    XML::Document* document = xml ? xml->GetDocument() : nullptr;
    if (document && document->GetRoot()) {
      const AString saved = m_dictionaryBase;
      m_dictionaryBase = FolderOf(sourceName);
      bool changed = false;
      try {
        changed = RewriteResources(document->GetRoot());
      } catch (...) {
        m_dictionaryBase = saved;
        throw;
      }
      m_dictionaryBase = saved;
      if (changed) {
        xml->OnModified(true);
        xml->Save();
      }
    }
  }
  return name;
}

void CPageClonner::RewriteReference(XML::Node* element, const char16_t* attribute) {
  const char16_t* value = element->GetAttribute(attribute);
  if (!value) return;
  AString name = OPC::OpcNarrow(value);
  // A font reference keeps its face fragment.
  AString fragment;
  if (const size_t hash = name.find('#'); hash != AString::npos) {
    fragment = name.substr(hash);
    name.resize(hash);
  }
  if (ResolveReference(name))
    element->SetAttribute(attribute, OPC::OpcWide((name + fragment).c_str()).c_str());
}

bool CPageClonner::RewriteResources(XML::Node* element) {
  bool changed = false;
  for (XML::Node* child = element ? XML::XmlFirstChildElement(element) : nullptr; child;
       child = XML::XmlNextSiblingElement(child)) {
    const char16_t* name = child->GetName();
    if (!name) continue;
    const std::u16string_view view(name);
    if (view == u"ResourceDictionary") {
      const char16_t* before = child->GetAttribute(u"Source");
      const WString old = before ? WString(before) : WString();
      RewriteReference(child, u"Source");
      changed = changed || (before && old != child->GetAttribute(u"Source"));
    } else if (view == u"ImageBrush") {
      const char16_t* before = child->GetAttribute(u"ImageSource");
      const WString old = before ? WString(before) : WString();
      // A colour-converted source names its image and profile inside braces.
      if (before && before[0] == u'{') {
        std::u16string_view text(before);
        WString rewritten;
        size_t at = 0;
        bool first = true;
        while (at < text.size()) {
          const size_t start = text.find_first_not_of(u" {}", at);
          if (start == std::u16string_view::npos) {
            rewritten += WString(text.substr(at));
            break;
          }
          rewritten += WString(text.substr(at, start - at));
          const size_t end = std::min(text.find_first_of(u" {}", start), text.size());
          AString part = OPC::OpcNarrow(WString(text.substr(start, end - start)).c_str());
          if (!first && ResolveReference(part)) {
            rewritten += OPC::OpcWide(part.c_str());
          } else {
            rewritten += WString(text.substr(start, end - start));
          }
          first = false;
          at = end;
        }
        child->SetAttribute(u"ImageSource", rewritten.c_str());
      } else {
        RewriteReference(child, u"ImageSource");
      }
      changed = changed || (before && old != child->GetAttribute(u"ImageSource"));
      continue;
    } else if (view == u"LinearGradientBrush" || view == u"RadialGradientBrush") {
      continue;
    } else if (view == u"Glyphs") {
      const char16_t* before = child->GetAttribute(u"FontUri");
      const WString old = before ? WString(before) : WString();
      RewriteReference(child, u"FontUri");
      changed = changed || (before && old != child->GetAttribute(u"FontUri"));
    }
    if ((m_options & (CloneOutline | CloneLinks)) && (view == u"Glyphs" || view == u"Path") &&
        child->GetAttribute(u"Name")) {
      RenameTarget(child);
      changed = true;
    }
    changed = RewriteResources(child) || changed;
  }
  return changed;
}

void CPageClonner::RenameTarget(XML::Node* element) {
  const WString name(element->GetAttribute(u"Name"));
  auto found = m_names.find(name);
  WString renamed;
  if (found != m_names.end()) {
    renamed = found->second;
  } else {
    renamed = name;
    if (m_registry && m_targetIndex >= 0) {
      try {
        m_registry->AddUniqueDestination(renamed, static_cast<uint32_t>(m_targetIndex));
      } catch (const CException& e) {
        if (e.GetCode() != ErrorInvalidParam) throw;
      }
    }
    m_names[name] = renamed;
  }
  if (renamed != name) element->SetAttribute(u"Name", renamed.c_str());
}

void CPageClonner::CopyRelationships(OPC::Part* source, OPC::Part* target) {
  ISmartPtr<OPC::RelsPart> from = source->GetRelsPart(false);
  XML::Document* rels = from ? from->GetDocument() : nullptr;
  XML::Node* root = rels ? rels->GetRoot() : nullptr;
  if (!root) return;
  ISmartPtr<OPC::RelsPart> into;
  for (XML::Node* rel = XML::XmlFirstChildElement(root); rel; rel = XML::XmlNextSiblingElement(rel)) {
    if (!IsName(rel, u"Relationship")) continue;
    const char16_t* targetText = rel->GetAttribute(u"Target");
    const char16_t* mode = rel->GetAttribute(u"TargetMode");
    if (!targetText) continue;
    WString copied(targetText);
    // External targets are addresses, never parts to open.
    if (!(mode && std::u16string_view(mode) == u"External")) {
      AString name = OPC::OpcNarrow(targetText);
      const AString saved = m_dictionaryBase;
      AString owner = source->GetName();
      if (owner.empty() || owner[0] != '/') owner.insert(0, "/");
      m_dictionaryBase = FolderOf(owner);
      try {
        if (ResolveReference(name)) copied = OPC::OpcWide(name.c_str());
      } catch (const CException& e) {
        m_dictionaryBase = saved;
        // A relationship to a part the source lacks is left out.
        if (e.GetCode() == ErrorInvalidFormat) continue;
        throw;
      }
      m_dictionaryBase = saved;
    }
    if (!into) into = target->GetRelsPart(true);
    if (!into) return;
    XML::Node* added = into->AddRelationship(copied.c_str(), rel->GetAttribute(u"Type"));
    if (!added) continue;
    if (const char16_t* id = rel->GetAttribute(u"Id")) added->SetAttribute(u"Id", id);
    if (mode) added->SetAttribute(u"TargetMode", mode);
  }
  if (into) into->Commit(false);
}

bool CPageClonner::IsSourceDocument(const WString& reference, const WString& base) const {
  if (reference.empty()) return true;
  AString resolved;
  const AString folder = FolderOf(OPC::OpcNarrow(base.c_str()));
  if (!TryResolvePartName(folder.c_str(), OPC::OpcNarrow(reference.c_str()).c_str(), resolved)) return false;
  return Lower(resolved) == Lower(m_sourceDocument);
}

bool CPageClonner::RewriteTarget(WString& value, const WString& base, const WString* prefix) {
  if (value.find(u':') != WString::npos) return true;
  const size_t hash = value.rfind(u'#');
  if (hash != WString::npos && hash + 1 < value.size() && value[hash + 1] >= u'0' && value[hash + 1] <= u'9')
    return true;
  if (hash == WString::npos) return false;
  if (!IsSourceDocument(value.substr(0, hash), base)) return false;
  auto found = m_names.find(value.substr(hash + 1));
  if (found == m_names.end()) return false;
  value = (prefix ? *prefix : m_linkPrefix) + u"#" + found->second;
  return true;
}

void CPageClonner::RewriteElementLinks(XML::Node* element, const WString& base) {
  for (XML::Node* child = XML::XmlFirstChildElement(element); child;
       child = XML::XmlNextSiblingElement(child)) {
    if (IsName(child, u"Canvas") || IsName(child, u"FixedPage")) {
      RewriteElementLinks(child, base);
      continue;
    }
    if (!IsName(child, u"Path") && !IsName(child, u"Glyphs")) continue;
    const char16_t* uri = child->GetAttribute(u"FixedPage.NavigateUri");
    if (!uri) continue;
    WString value(uri);
    if (!(m_options & CloneLinks) || !RewriteTarget(value, base)) {
      child->RemoveAttribute(u"FixedPage.NavigateUri");
    } else if (value != uri) {
      child->SetAttribute(u"FixedPage.NavigateUri", value.c_str());
    }
  }
}

void CPageClonner::RewriteLinks() {
  auto cloned = std::move(m_cloned);
  m_cloned.clear();
  for (auto& [target, source] : cloned) {
    AString name = source->GetPartName();
    if (name.empty() || name[0] != '/') name.insert(0, "/");
    XML::Node* root = target->GetMarkup();
    RewriteElementLinks(root, OPC::OpcWide(name.c_str()));
    if (OPC::XmlPart* part = target->GetPart()) part->OnModified(true);
    target->Commit();
  }
}

}  // namespace TQ::XPS
