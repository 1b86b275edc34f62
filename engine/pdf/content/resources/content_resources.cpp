#include "engine/pdf/content/resources/content_resources.h"

#include <algorithm>
#include <climits>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/resources/blend_mode.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resource_cloner.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_decode.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/dict_enumerator.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

IObjectFactory* RequireFactory(IDictionary* dictionary) {
  IObjectFactory* factory = dictionary->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  return factory;
}

// Finds a blend mode other than Normal in the graphics states that resources reach.
class CBlendFinder final : public IResourceCallback, public CResourceWalker {
 public:
  CBlendFinder()
      : CResourceWalker(this, CResourceWalker::KindExtGState | CResourceWalker::KindPattern |
                                  CResourceWalker::KindXObject) {}

  bool OnExtGState(IDictionary* extGState) override {
    std::string_view mode;
    if (ReadBlendMode(extGState->GetResolved("BM"), mode) && mode != "Normal") {
      m_found = true;
      return false;
    }
    return true;
  }
  bool Found() const { return m_found; }

 private:
  bool m_found = false;
};

// Forms nest in the resources of forms: IsModified, Flush and Compact pass from one set to the
// next, and a set deeper than the cap is not asked.
thread_local uint32_t g_writeBackDepth = 0;

}  // namespace

// Hands one IDocObject operation to the document objects of a category's streams (and, for
// Compact, its fonts). The category and every stream it asks carry FlagVisited while the set is
// busy, so that a form reached again through its own resources is not asked twice.
class CContentResources::CResourceEnumerator final : public IDictEnumerator {
 public:
  enum Mode { QueryModified = 0, FlushObjects = 1, CompactObjects = 2, CompactFonts = 3 };

  CResourceEnumerator(Mode mode, uint32_t flags) : m_mode(mode), m_flags(flags) {}
  ~CResourceEnumerator() {
    for (IObject* object : m_marked)
      object->SetFlags(object->GetFlags() & static_cast<uint8_t>(~FlagVisited));
  }
  CResourceEnumerator(const CResourceEnumerator&) = delete;
  CResourceEnumerator& operator=(const CResourceEnumerator&) = delete;

  void Run(Mode mode, IDictionary* category) {
    m_mode = mode;
    if (!category || !Mark(category)) return;
    ForEachDictEntry(this, category);
  }
  bool Result() const { return m_modified; }

  bool OnEntry(std::string_view, IObject* value) override {
    IObject* object = ResolveObject(value);
    if (m_mode == CompactFonts) {
      if (IDictionary* font = AsDictionary(object)) {
        // A font gives up its program, which is parsed again when the font next draws; the
        // encoding and metrics are small and stay.
        IDocObject* attached = GetAttachedDocObject(font);
        if (auto* pdfFont = dynamic_cast<IFontEx*>(attached)) {
          pdfFont->SetFontFile(nullptr);
        } else if (attached) {
          attached->Compact(m_flags);
        }
      }
      return true;
    }
    IStreamObject* stream = AsStream(object);
    if (!stream) return true;
    IDocObject* attached = GetAttachedDocObject(stream);
    if (!attached || !Mark(stream)) return true;
    switch (m_mode) {
      case QueryModified:
        if (attached->IsModified()) {
          m_modified = true;
          return false;
        }
        return true;
      case FlushObjects:
        attached->Flush();
        return true;
      default:
        attached->Compact(m_flags);
        return true;
    }
  }

 private:
  // False when the object is marked already.
  bool Mark(IObject* object) {
    const uint8_t flags = object->GetFlags();
    if (flags & FlagVisited) return false;
    object->SetFlags(flags | FlagVisited);
    m_marked.push_back(object);
    return true;
  }

  Mode m_mode;
  uint32_t m_flags;
  bool m_modified = false;
  tq_vector<IObject*> m_marked;
};

namespace {

// One level of nested resource sets; Entered() is false past the cap.
class CWriteBackScope {
 public:
  CWriteBackScope() : m_entered(g_writeBackDepth < Content::kMaxContentNesting) {
    if (m_entered) ++g_writeBackDepth;
  }
  ~CWriteBackScope() {
    if (m_entered) --g_writeBackDepth;
  }
  CWriteBackScope(const CWriteBackScope&) = delete;
  CWriteBackScope& operator=(const CWriteBackScope&) = delete;
  bool Entered() const { return m_entered; }

 private:
  const bool m_entered;
};

// Finds the first key whose value is the very object asked for.
class CResourceResolver final : public IDictEnumerator {
 public:
  explicit CResourceResolver(IObject* object) : m_object(object) {}
  bool OnEntry(std::string_view key, IObject* value) override {
    if (ResolveObject(value) != m_object) return true;
    m_name.assign(key.data(), key.size());
    return false;
  }
  const AString& Name() const { return m_name; }

 private:
  IObject* m_object;
  AString m_name;
};

}  // namespace

CContentResources* CContentResources::FromDictionary(IDictionary* resources, IDictionary* owner) {
  if (!resources) return nullptr;
  if (CContentResources* attached = GetAttachedObject<CContentResources>(resources)) return attached;
  return new CContentResources(resources, owner);
}

IResources* GetContentResources(IDictionary* resources, IDictionary* owner) {
  return CContentResources::FromDictionary(resources, owner);
}

CContentResources::CContentResources(IDictionary* resources, IDictionary* owner)
    : CDocObjectT(resources), m_owner(owner) {}

std::string_view CContentResources::CategoryKey(int32_t kind) {
  switch (kind) {
    case ResourceExtGState:
      return "ExtGState";
    case ResourceColorSpace:
      return "ColorSpace";
    case ResourcePattern:
      return "Pattern";
    case ResourceShading:
      return "Shading";
    case ResourceXObject:
      return "XObject";
    case ResourceFont:
      return "Font";
    case ResourceProperties:
      return "Properties";
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

std::string_view CContentResources::NamePrefix(int32_t kind) {
  switch (kind) {
    case ResourceExtGState:
      return "Ex";
    case ResourceColorSpace:
      return "Cs";
    case ResourcePattern:
      return "P";
    case ResourceShading:
      return "Sh";
    case ResourceXObject:
      return "I";
    case ResourceFont:
      return "F";
    case ResourceProperties:
      return "Pr";
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

IDictionary* CContentResources::GetCategory(int32_t kind) {
  const std::string_view key = CategoryKey(kind);
  IDictionary* resources = GetDictionary();
  if (IDictionary* category = resources->GetDictionary(key)) return category;
  IDictionary* category = RequireFactory(resources)->CreateDictionary(nullptr, false);
  resources->Set(key, category);
  return category;
}

IDictionary* CContentResources::FindCategory(int32_t kind) const {
  return GetDictionary()->GetDictionary(CategoryKey(kind));
}

// Looking a resource up never writes: a missing category is read as an empty one, so that
// drawing or reading a page leaves its resources (and the document) as they were.
IObject* CContentResources::GetResource(int32_t kind, std::string_view name) {
  if (IDictionary* category = FindCategory(kind)) {
    if (IObject* found = category->GetResolved(name)) return found;
  }
  if (!m_owner) return nullptr;
  // The page tree's Resources, nearest first. The chain is walked here rather than from set to
  // set, so that a loop in it, or in the sets' owners, ends at the first repeat.
  tq_vector<IDictionary*> seen{GetDictionary()};
  IDictionary* node = m_owner;
  for (uint32_t step = 0; step < Content::kMaxContentNesting; ++step) {
    node = node->GetDictionary("Parent");
    if (!node) return nullptr;
    IDictionary* resources = node->GetDictionary("Resources");
    if (!resources) continue;
    if (std::find(seen.begin(), seen.end(), resources) != seen.end()) return nullptr;
    seen.push_back(resources);
    IDictionary* category = FromDictionary(resources, node)->FindCategory(kind);
    if (IObject* found = category ? category->GetResolved(name) : nullptr) return found;
  }
  return nullptr;
}

IRefObject* CContentResources::FindXObject(std::string_view name) {
  return GetXObject(AsStream(GetResource(ResourceXObject, name)));
}

IRefObject* GetXObject(IStreamObject* stream) {
  if (!stream) return nullptr;
  if (IRefObject* attached = stream->GetDocObject()) return attached;
  IName* subtype = stream->GetName("Subtype");
  if ((subtype && subtype->GetValue() == "Image") || stream->Get("Width") || stream->Get("Height"))
    return GetOrCreateImageObject(stream);
  return CXOForm::FromStream(stream)->AsRefObject();
}

namespace {

CDom* RequireDocument(IDOMService* dom) {
  auto* document = dynamic_cast<CDom*>(dom);
  if (!document) ThrowEngineError(ErrorInvalidUse);
  return document;
}

}  // namespace

ISmartPtr<ICSTransformer> CContentResources::GetColorSpace(IObject* colorSpace) {
  int32_t family = FamilyUnknown;
  IArray* array = nullptr;
  GetColorSpaceFamily(ResolveObject(colorSpace), family, array);
  if (family == FamilyUnknown) return {};
  return RequireDocument(GetDOM())->GetColorSpaceTransformer(family, array);
}

ISmartPtr<ICSTransformer> CContentResources::GetDefaultColorSpace(int32_t family) {
  const char* key = family == FamilyDeviceRGB    ? "DefaultRGB"
                    : family == FamilyDeviceGray ? "DefaultGray"
                    : family == FamilyDeviceCMYK ? "DefaultCMYK"
                                                 : nullptr;
  if (key) {
    if (IObject* space = GetResource(ResourceColorSpace, key)) return GetColorSpace(space);
  }
  return RequireDocument(GetDOM())->GetColorSpaceTransformer(family, nullptr);
}

ISmartPtr<ICSTransformer> CContentResources::GetColorSpaceByName(std::string_view name) {
  if (const int32_t family = ColorSpaceFamilyFromName(name); family != FamilyUnknown)
    return GetDefaultColorSpace(family);
  return GetColorSpace(GetResource(ResourceColorSpace, name));
}

// Inline images are decoded by the image objects' decoder, which is not part of this build yet.
void CContentResources::DecodeInlineImage(const InlineImageInfo& image, uint8_t* buffer, uint32_t size,
                                          int32_t format, uint32_t maskColor) {
  // A mask colour of 0 (transparent black) paints nothing: it means none.
  DecodeImageRecord(
      image, buffer, size, static_cast<uint32_t>(format),
      [this](std::string_view name) { return GetColorSpaceByName(name); }, maskColor ? &maskColor : nullptr);
}

CFont* CContentResources::GetFont(std::string_view name) {
  return CFont::FromDictionary(AsDictionary(GetResource(ResourceFont, name)));
}

AString CContentResources::AddResource(int32_t kind, IObject* object, int32_t& counter) {
  if (!object) ThrowEngineError(ErrorInvalidParam);
  const std::string_view prefix = NamePrefix(kind);
  IDictionary* category = GetCategory(kind);
  AString name;
  do {
    if (counter == INT32_MAX) ThrowEngineError(ErrorOutOfRange);
    const std::string number = std::to_string(counter++);
    name.assign(prefix.data(), prefix.size());
    name.append(number.data(), number.size());
  } while (category->Get(name));
  category->Set(name, RequireFactory(GetDictionary())->CreateReference(object));
  return name;
}

IObjectFactory* CContentResources::GetObjectFactory() { return GetDictionary()->GetObjectFactory(); }

IDOMService* CContentResources::GetDOM() { return GetDictionary()->GetDOM(); }

bool CContentResources::UsesBlendModes(IDictionary* resources) {
  if (resources) {
    CBlendFinder finder;
    finder.WalkResources(resources);
    return finder.Found();
  }
  if (m_blendModes < 0) {
    CBlendFinder finder;
    finder.WalkResources(GetDictionary());
    m_blendModes = finder.Found() ? 1 : 0;
  }
  return m_blendModes == 1;
}

void CContentResources::RemoveResource(int32_t kind, std::string_view name) {
  GetCategory(kind)->Remove(name);
}

AString CContentResources::GetResourceName(int32_t kind, IObject* object) {
  CResourceResolver resolver(object);
  IDictionary* category = FindCategory(kind);
  if (!category) return {};
  ForEachDictEntry(&resolver, category);
  return resolver.Name();
}

IDictionary* CContentResources::MakePrivate() {
  if (m_private) return nullptr;
  m_private = true;
  IDictionary* old = GetDictionary();
  IObjectFactory* factory = RequireFactory(old);
  IDictionary* copy = factory->CreateDictionary(nullptr, false);
  // The categories become the copy's own; what they name stays shared with the old one.
  CTreeCloner shared(factory, CTreeCloner::References::ShareContainers);
  CopyResourceCategories(old, copy, factory, &shared, nullptr, false);
  Reattach(copy);
  return copy;
}

bool CContentResources::IsModified() {
  CWriteBackScope scope;
  if (!scope.Entered()) return false;
  CResourceEnumerator enumerator(CResourceEnumerator::QueryModified, 0);
  enumerator.Run(CResourceEnumerator::QueryModified, GetDictionary()->GetDictionary("XObject"));
  return enumerator.Result();
}

void CContentResources::Flush() {
  CWriteBackScope scope;
  if (!scope.Entered()) return;
  CResourceEnumerator enumerator(CResourceEnumerator::FlushObjects, 0);
  enumerator.Run(CResourceEnumerator::FlushObjects, GetDictionary()->GetDictionary("XObject"));
}

void CContentResources::Compact(uint32_t flags) {
  CWriteBackScope scope;
  if (!scope.Entered()) return;
  IDictionary* resources = GetDictionary();
  CResourceEnumerator enumerator(CResourceEnumerator::CompactObjects, flags);
  if (flags & 0x08) enumerator.Run(CResourceEnumerator::CompactFonts, resources->GetDictionary("Font"));
  if (flags & 0x06) {
    enumerator.Run(CResourceEnumerator::CompactObjects, resources->GetDictionary("XObject"));
    enumerator.Run(CResourceEnumerator::CompactObjects, resources->GetDictionary("Pattern"));
  }
}

}  // namespace PDF
}  // namespace TQ
