/*
 * Keeps a stack of keyed element maps for one page and answers two questions from it: which
 * element a key names, and which package part a relative name means. PushDictionary fills a map
 * from a dictionary element and, when its Source resolves, from the root of the part it names;
 * FindResource then searches from the top of the stack down. The maps hold plain node pointers, so
 * the documents behind them must outlive the scope. Pushes and pops must pair up, or later lookups
 * see the wrong dictionaries.
 */
#include "engine/xps/resource_scope.h"

#include <string_view>
#include <utility>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/part_names.h"

namespace TQ::XPS {

namespace {

void AddKeyedChildren(CResourceMap* map, XML::Node* dictionary) {
  for (XML::Node* child = dictionary->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    if (const char16_t* key = child->GetAttribute(u"x:Key")) map->Add(key, child);
  }
}

}  // namespace

// A second element under the same key replaces the first, so the last one added is the one found.
void CResourceMap::Add(const char16_t* key, XML::Node* element) { m_entries[WString(key)] = element; }

XML::Node* CResourceMap::Find(const char16_t* key) const {
  const auto found = m_entries.find(WString(key ? key : u""));
  return found == m_entries.end() ? nullptr : found->second;
}

ResourceScope::ResourceScope(CPackage* package, AString baseFolder)
    : m_package(package), m_baseFolder(std::move(baseFolder)) {}

void ResourceScope::PushDictionary(XML::Node* dictionary) {
  ISmartPtr<CResourceMap> map = MakeRef<CResourceMap>();
  if (dictionary) {
    AddKeyedChildren(map.Get(), dictionary);
    AString source;
    if (m_package && ResolvePartName(dictionary->GetAttribute(u"Source"), source)) {
      // The dictionary part's keys come after the local ones, so they win. The package's
      // registry reads each dictionary part once.
      if (XML::Node* root = m_package->GetResources()->GetResourceDictionary(source.c_str())) {
        // The folder keeps its slash: "/Res/dict.xaml" gives "/Res/". Without a slash rfind
        // returns npos, npos + 1 wraps to 0 and the folder is empty.
        map->SetBaseFolder(source.substr(0, source.rfind('/') + 1));
        AddKeyedChildren(map.Get(), root);
      }
    }
  }
  // Pushed even for a null or empty dictionary, so that the matching PopDictionary removes this
  // map and not an outer one.
  m_stack.push_back(std::move(map));
}

void ResourceScope::PopDictionary() {
  if (!m_stack.empty()) m_stack.pop_back();
}

XML::Node* ResourceScope::FindResource(const char16_t* key, AString* baseFolder) const {
  for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
    if (XML::Node* found = (*it)->Find(key)) {
      if (baseFolder) *baseFolder = (*it)->GetBaseFolder();
      return found;
    }
  }
  return nullptr;
}

bool ResourceScope::ResolvePartName(const char16_t* name, AString& partName) const {
  if (!name || !*name) return false;
  const AString narrow = OPC::OpcNarrow(name);
  // A scheme names something outside the package, which is never opened as a part.
  const size_t colon = narrow.find(':');
  if (colon != AString::npos && narrow.find('/') > colon) return false;
  return TryResolvePartName(m_baseFolder.empty() ? "/" : m_baseFolder.c_str(), narrow.c_str(), partName);
}

}  // namespace TQ::XPS
