/*
 * Gives object access to the dictionaries of a rich-media content: the content finds, adds and
 * removes assets, configurations and views, and a configuration does the same for its instances.
 * The data stays in the dictionaries, and wrappers are found or made for them on request. The
 * content passes itself to the configurations it returns, because AddInstance needs it to turn an
 * asset name into a file specification. Walking a list means passing the previous result back in
 * until null comes. The asset tree is kept between calls and has to be reached through Assets(),
 * which rebinds it.
 */
#include "engine/media/pdf/rich_media.h"

#include "engine/foundation/errors.h"
#include "engine/media/pdf/list_entries.h"
#include "engine/media/pdf/media_entries.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

using namespace MediaEntries;

namespace {

// Indexed by RichMediaKind, from 1 for "3D" to 4 for "Flash". The null fills position 0, which the
// callers rule out before they index.
constexpr const char* kKindNames[] = {nullptr, "3D", "Sound", "Video", "Flash"};

ISmartPtr<CFileRef> FileOf(IObject* value) {
  // The type test guards the cast below: an entry such as a string or a number yields null instead
  // of being treated as a dictionary.
  if (!value || (value->GetType() != ObjectDictionary && value->GetType() != ObjectStream)) return nullptr;
  return GetOrCreateFileRef(static_cast<IDictionary*>(value));
}

}  // namespace

int32_t RichMediaKindOf(IDictionary* dictionary) {
  const char* name = Name(dictionary, "Subtype");
  if (!name) return RichMediaNone;
  // The first character alone decides, so "Sound" and any other name starting with S both give
  // RichMediaSound. An empty name falls to the default.
  switch (name[0]) {
    case '3':
      return RichMedia3D;
    case 'S':
      return RichMediaSound;
    case 'V':
      return RichMediaVideo;
    case 'F':
      return RichMediaFlash;
    default:
      return RichMediaNone;
  }
}

ISmartPtr<CRichMediaScene> GetRichMediaScene(IDictionary* configuration, CRichMediaContent* content) {
  ISmartPtr<CRichMediaScene> scene = GetOrCreateDocObject<CRichMediaScene>(configuration);
  if (scene && content) scene->SetContent(content);
  return scene;
}

// ---- content ----

NameTree* CRichMediaContent::Assets() {
  IDictionary* root = GetDictionary()->GetDictionary("Assets");
  if (!root) {
    // Drops the old binding, so that a tree whose dictionary has left the content is not used
    // again.
    m_assets = NameTree{};
    return nullptr;
  }
  // Attaching happens only when the root has changed, so repeated calls go on using the same tree
  // and its count.
  if (m_assets.root != root) m_assets.Attach(root);
  return &m_assets;
}

uint32_t CRichMediaContent::GetAssetCount() {
  NameTree* assets = Assets();
  return assets ? assets->count : 0;
}

ISmartPtr<IStr> CRichMediaContent::GetAssetName(uint32_t index) {
  NameTree* assets = Assets();
  IString* key = assets && index < assets->count ? assets->GetKeyAt(index) : nullptr;
  return key ? key->GetText() : nullptr;
}

bool CRichMediaContent::HasAsset(const char16_t* name) {
  NameTree* assets = Assets();
  return name && assets && assets->Lookup(WString(name));
}

ISmartPtr<CFileRef> CRichMediaContent::GetAsset(const char16_t* name) {
  NameTree* assets = Assets();
  if (!name || !assets) ThrowEngineError(ErrorInvalidParam);
  IObject* value = assets->Lookup(WString(name));
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return FileOf(value);
}

ISmartPtr<CFileRef> CRichMediaContent::AddAsset(const char16_t* name) {
  // Tested before anything is created, so a null, empty or taken name leaves the document as it
  // was.
  if (!name || !*name || HasAsset(name)) ThrowEngineError(ErrorInvalidParam);
  auto* dom = dynamic_cast<CDom*>(GetDictionary()->GetDOM());
  if (!dom || !dom->GetDocProps()) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IRefObject> made = dom->GetDocProps()->CreateFileSpec();
  IDictionary* spec = ListEntries::DocDictionary(made.Get());
  if (!spec) ThrowEngineError(ErrorInvalidUse);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  // Has to come before Assets(), which returns null while the entry is absent. The insertion below
  // uses the tree without a null test and depends on this order.
  SubDictionary(GetDictionary(), "Assets", true, false);
  NameTree* assets = Assets();
  // The tree holds a reference to the specification, not the dictionary itself, so instances can
  // point at the same one.
  if (!assets->Insert(WString(name), factory->CreateReference(spec))) ThrowEngineError(ErrorInvalidParam);
  return GetOrCreateFileRef(spec);
}

void CRichMediaContent::RemoveAsset(const char16_t* name) {
  if (!name) {
    GetDictionary()->Remove("Assets");
    m_assets = NameTree{};
    return;
  }
  NameTree* assets = Assets();
  if (!assets || !assets->Remove(WString(name))) ThrowEngineError(ErrorInvalidParam);
  // Removing the last name also removes the Assets entry and the binding to it, which leaves the
  // same state as removing all assets with null.
  if (assets->count == 0) {
    GetDictionary()->Remove("Assets");
    m_assets = NameTree{};
  }
}

ISmartPtr<IRichMediaScene> CRichMediaContent::GetNextConfiguration(IRichMediaScene* configuration) {
  IArray* configurations = GetDictionary()->GetArray("Configurations");
  IDictionary* after = ListEntries::DocDictionary(configuration);
  // An object without a document dictionary is refused here. Its null `after` would otherwise look
  // the same as passing no configuration at all.
  if (configuration && !after) ThrowEngineError(ErrorInvalidParam);
  const uint32_t next = ListEntries::NextIndex(configurations, after);
  IDictionary* found =
      configurations && next < configurations->GetCount() ? configurations->GetDictionaryAt(next) : nullptr;
  // Handing over `this` is what later allows AddInstance on the result, which raises
  // ErrorInvalidUse without a content.
  return found ? ISmartPtr<IRichMediaScene>(GetRichMediaScene(found, this).Get()) : nullptr;
}

ISmartPtr<IRichMediaScene> CRichMediaContent::AddConfiguration(int32_t kind) {
  // The range test also guards the kKindNames lookup below, where 0 would give a null name and 5
  // would read past the table.
  if (kind < RichMedia3D || kind > RichMediaFlash) ThrowEngineError(ErrorInvalidParam);
  IDictionary* made = ListEntries::Append(GetDictionary(), "Configurations", true);
  SetName(made, "Type", "RichMediaConfiguration");
  SetName(made, "Subtype", kKindNames[kind]);
  return ISmartPtr<IRichMediaScene>(GetRichMediaScene(made, this).Get());
}

void CRichMediaContent::RemoveConfiguration(IRichMediaScene* configuration) {
  if (configuration && !ListEntries::DocDictionary(configuration)) ThrowEngineError(ErrorInvalidParam);
  ListEntries::Remove(GetDictionary(), "Configurations", configuration);
}

ISmartPtr<I3DView> CRichMediaContent::GetNextView(I3DView* view) {
  IArray* views = GetDictionary()->GetArray("Views");
  IDictionary* after = ViewDictionary(view);
  if (view && !after) ThrowEngineError(ErrorInvalidParam);
  // ViewOfArray returns null for a missing array or an index past its end, so the end of the walk
  // needs no test here.
  return ISmartPtr<I3DView>(ViewOfArray(views, ListEntries::NextIndex(views, after)));
}

ISmartPtr<I3DView> CRichMediaContent::AddView() {
  return ISmartPtr<I3DView>(Get3DView(ListEntries::Append(GetDictionary(), "Views", true)).Get());
}

void CRichMediaContent::RemoveView(I3DView* view) {
  if (view && !ViewDictionary(view)) ThrowEngineError(ErrorInvalidParam);
  ListEntries::Remove(GetDictionary(), "Views", view);
}

// ---- configuration ----

void CRichMediaScene::SetContent(CRichMediaContent* content) {
  if (!m_content) m_content = ISmartPtr<CRichMediaContent>(content);
}

int32_t CRichMediaScene::GetKind() {
  // Only a missing Subtype falls back to the first instance. A Subtype that is present but unknown
  // gives RichMediaNone, whatever the instances say.
  if (Name(GetDictionary(), "Subtype")) return RichMediaKindOf(GetDictionary());
  IArray* instances = GetDictionary()->GetArray("Instances");
  return instances && instances->GetCount() ? RichMediaKindOf(instances->GetDictionaryAt(0)) : RichMediaNone;
}

ISmartPtr<IRichMediaFile> CRichMediaScene::GetNextInstance(IRichMediaFile* instance) {
  IArray* instances = GetDictionary()->GetArray("Instances");
  IDictionary* after = ListEntries::DocDictionary(instance);
  if (instance && !after) ThrowEngineError(ErrorInvalidParam);
  const uint32_t next = ListEntries::NextIndex(instances, after);
  IDictionary* found = instances && next < instances->GetCount() ? instances->GetDictionaryAt(next) : nullptr;
  return found ? ISmartPtr<IRichMediaFile>(GetOrCreateDocObject<CRichMediaFile>(found).Get()) : nullptr;
}

ISmartPtr<IRichMediaFile> CRichMediaScene::AddInstance(int32_t kind, const char16_t* asset) {
  if (kind < RichMedia3D || kind > RichMediaFlash || !asset || !*asset) ThrowEngineError(ErrorInvalidParam);
  // Without its content a configuration has no assets to refer to.
  if (!m_content) ThrowEngineError(ErrorInvalidUse);
  // A name not yet among the assets gets a new, empty file specification.
  ISmartPtr<CFileRef> file =
      m_content->HasAsset(asset) ? m_content->GetAsset(asset) : m_content->AddAsset(asset);
  // The name is taken by an entry that is no file specification.
  if (!file) ThrowEngineError(ErrorInvalidParam);
  // Appended only after the arguments, the content and the file have passed their tests, so a
  // refused call leaves no half-filled instance in the list.
  IDictionary* made = ListEntries::Append(GetDictionary(), "Instances", true);
  SetName(made, "Type", "RichMediaInstance");
  SetName(made, "Subtype", kKindNames[kind]);
  // Two instances added with the same asset name refer to one file specification, since the second
  // call finds the name in the tree.
  made->Set("Asset", made->GetObjectFactory()->CreateReference(file->GetDictionary()));
  return ISmartPtr<IRichMediaFile>(GetOrCreateDocObject<CRichMediaFile>(made).Get());
}

void CRichMediaScene::RemoveInstance(IRichMediaFile* instance) {
  if (instance && !ListEntries::DocDictionary(instance)) ThrowEngineError(ErrorInvalidParam);
  ListEntries::Remove(GetDictionary(), "Instances", instance);
}

// ---- instance ----

int32_t CRichMediaFile::GetKind() { return RichMediaKindOf(GetDictionary()); }

ISmartPtr<CFileRef> CRichMediaFile::GetAsset() { return FileOf(GetDictionary()->GetResolved("Asset")); }

ISmartPtr<IRawProps> CRichMediaFile::GetParams(bool create) {
  IDictionary* params = SubDictionary(GetDictionary(), "Params", create, false);
  if (!params) return nullptr;
  // Each call makes a new view object, but over the same Params dictionary, so views obtained
  // separately see each other's changes.
  return ISmartPtr<IRawProps>::Adopt(new CDictRawProps<IRawProps>(params));
}

}  // namespace PDF
}  // namespace TQ
