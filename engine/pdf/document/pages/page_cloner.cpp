/*
 * Builds a standalone page dictionary in steps: the source's plain entries filtered by AcceptKey,
 * then its resources, then any box or rotation still absent, looked up through FindInheritedEntry.
 * The tree cloner given to the constructor does the copying and holds the pending references.
 * ClonePage therefore ends with Finish, while a caller of CopyPageBody has to call it itself.
 */
#include "engine/pdf/document/pages/page_cloner.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

bool IsPageLevelKey(std::string_view key) {
  return key == "Contents" || key == "CropBox" || key == "MediaBox" || key == "Rotate" || key == "UserUnit";
}

// The tree's own links and the annotations never travel with a copy.
bool IsTreeKey(std::string_view key) { return key == "Parent" || key == "Resources" || key == "Annots"; }

}  // namespace

CPageCloner::CPageCloner(IObjectFactory* target, CTreeCloner* cloner, bool pageLevel)
    : m_factory(target), m_cloner(cloner), m_pageLevel(pageLevel) {
  if (!target || !cloner) ThrowEngineError(ErrorInvalidParam);
}

IObject* CPageCloner::Clone(IObject* source) { return m_cloner->Clone(source); }

bool CPageCloner::AcceptKey(std::string_view key) {
  if (IsTreeKey(key)) return false;
  return !m_pageLevel || IsPageLevelKey(key);
}

void CPageCloner::Finish() { m_cloner->Finish(); }

IDictionary* CPageCloner::ClonePage(IDictionary* source) {
  if (!source) ThrowEngineError(ErrorInvalidUse);
  IDictionary* copy = m_factory->CreateDictionary(nullptr, false);
  CopyPageBody(source, copy);
  Finish();
  return copy;
}

void CPageCloner::CopyPageBody(IDictionary* source, IDictionary* target) {
  m_cloner->CopyEntries(source, target, [this](std::string_view key) { return AcceptKey(key); });
  // With m_pageLevel set, AcceptKey has dropped Type, so it is put back here.
  if (!target->Get("Type")) target->Set("Type", m_factory->CreateName("Page", true, false));

  // The page's own resources are rebuilt entry by entry; inherited ones are taken whole.
  if (IDictionary* own = source->GetDictionary("Resources")) {
    IDictionary* resources = m_factory->CreateDictionary(nullptr, false);
    // AcceptKey would not do here: at page level it rejects names such as Font and XObject, which
    // would empty the copied resources.
    m_cloner->CopyEntries(own, resources, [](std::string_view key) { return !IsTreeKey(key); });
    target->Set("Resources", resources);
  } else if (IObject* inherited = FindInheritedEntry(source, "Resources", ObjectDictionary)) {
    target->Set("Resources", Clone(inherited));
  }

  static constexpr struct {
    const char* key;
    int32_t type;
  } kInherited[] = {{"CropBox", ObjectArray}, {"MediaBox", ObjectArray}, {"Rotate", ObjectNumeric}};
  for (const auto& item : kInherited) {
    // An entry already copied wins: a page with its own Rotate of 90 below a parent with 0 keeps
    // 90.
    if (target->Get(item.key)) continue;
    if (IObject* value = FindInheritedEntry(source, item.key, item.type)) target->Set(item.key, Clone(value));
  }
}

}  // namespace PDF
}  // namespace TQ
