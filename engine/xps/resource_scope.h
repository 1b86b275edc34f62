#pragma once
// The resource lookup of one page: the page folder that relative part names resolve against,
// and the stack of resource dictionaries of the page and of the canvases being walked.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace XML {
class Node;
}
namespace XPS {

class CPackage;

// One ResourceDictionary: x:Key to element, keys compared exactly.
class CResourceMap final : public CRefCounter<IRefObject> {
 public:
  CResourceMap() = default;
  void Add(const char16_t* key, XML::Node* element);
  XML::Node* Find(const char16_t* key) const;
  const AString& GetBaseFolder() const { return m_baseFolder; }
  void SetBaseFolder(AString folder) { m_baseFolder = std::move(folder); }

 private:
  ~CResourceMap() override = default;
  tq_map<WString, XML::Node*> m_entries;
  AString m_baseFolder;
};

class ResourceScope {
 public:
  // `package` opens Source dictionary parts; it may be null (then Source adds nothing).
  ResourceScope(CPackage* package, AString baseFolder);
  ResourceScope(const ResourceScope& other) = default;
  ResourceScope& operator=(const ResourceScope& other) = default;

  void PushDictionary(XML::Node* dictionary);
  void PopDictionary();
  size_t GetDepth() const { return m_stack.size(); }
  // Innermost dictionary first; `baseFolder` receives the folder of the dictionary's part.
  XML::Node* FindResource(const char16_t* key, AString* baseFolder = nullptr) const;
  // The absolute part name of a relative one; false when it names no part.
  bool ResolvePartName(const char16_t* name, AString& partName) const;
  const AString& GetBaseFolder() const { return m_baseFolder; }
  CPackage* GetPackage() const { return m_package; }

 private:
  CPackage* m_package;
  AString m_baseFolder;
  tq_vector<ISmartPtr<CResourceMap>> m_stack;
};

}  // namespace XPS
}  // namespace TQ
