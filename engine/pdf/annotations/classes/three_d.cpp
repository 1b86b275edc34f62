/*
 * Reads and writes the entries of 3D and rich media annotations: activation settings, views,
 * scenes, configurations and presentation. Getters translate stored names, flags and numbers into
 * codes and values, mostly with a default for a missing entry, and setters write them back. Child
 * and Settings walk the nested dictionaries and add missing levels only when asked, so plain
 * reading adds none. Views and configurations are linked by reference and must belong to the
 * annotation's own document. CRichMedia also builds a poster from a stock picture that depends on
 * the kind of its configuration.
 */
#include "engine/pdf/annotations/classes/three_d.h"

#include <cmath>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/pdf/rich_media.h"
#include "engine/media/pdf/scene_3d.h"
#include "engine/pdf/annotations/classes/stock_icon.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// Only the letters that tell the names apart are read.
int32_t ActivationCode(IDictionary* dictionary, const char* key) {
  // A null dictionary reads like a missing entry, so callers can pass the result of Settings or
  // Child untested.
  IName* name = dictionary ? dictionary->GetName(key) : nullptr;
  if (!name || name->GetValue().size() < 2) return 3;
  // "PO" gives 1, "PV" gives 2 and "XA" falls to the default. The first letter would not tell "PO"
  // from "PV".
  switch (name->GetValue()[1]) {
    case 'O':
      return 1;
    case 'V':
      return 2;
    default:
      return 3;
  }
}

int32_t DeactivationCode(IDictionary* dictionary, const char* key) {
  IName* name = dictionary ? dictionary->GetName(key) : nullptr;
  if (!name || name->GetValue().size() < 2) return 13;
  // "PC" gives 11, "PI" gives 12 and "XD" falls to the default. These codes do not overlap the
  // activation codes 1 to 3.
  switch (name->GetValue()[1]) {
    case 'C':
      return 11;
    case 'I':
      return 12;
    default:
      return 13;
  }
}

// The reverse of ActivationCode. Codes other than 1 and 2 write "XA" and raise no error;
// DeactivationName treats its codes likewise with "XD".
const char* ActivationName(int32_t code) { return code == 1 ? "PO" : code == 2 ? "PV" : "XA"; }
const char* DeactivationName(int32_t code) { return code == 11 ? "PC" : code == 12 ? "PI" : "XD"; }

// The zero character stands for a missing or empty name. It equals none of the letters callers
// compare with, so they end at their default.
char FirstLetter(IDictionary* dictionary, const char* key) {
  IName* name = dictionary ? dictionary->GetName(key) : nullptr;
  return name && !name->GetValue().empty() ? name->GetValue()[0] : '\0';
}

bool Flag(IDictionary* dictionary, const char* key, bool fallback) {
  IBoolean* value = dictionary ? dictionary->GetBoolean(key) : nullptr;
  return value ? value->GetValue() : fallback;
}

void SetFlag(IDictionary* dictionary, const char* key, bool on) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateBoolean(on, true, false));
}

void WriteName(IDictionary* dictionary, const char* key, const char* name) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateName(name, true, false));
}

IDictionary* Child(IDictionary* parent, const char* key, bool create) {
  // A null parent gives null even with create, so calls can be nested and a missing outer level
  // ends the walk quietly.
  if (!parent) return nullptr;
  IDictionary* child = parent->GetDictionary(key);
  if (!child && create) {
    child = parent->GetObjectFactory()->CreateDictionary(nullptr, false);
    parent->Set(key, child);
  }
  return child;
}

// The kinds of rich-media configurations, by their Subtype.
constexpr int32_t kConfiguration3D = 1, kConfigurationSound = 2, kConfigurationVideo = 3,
                  kConfigurationFlash = 4;

// The counted face of a document object, or null.
template <class T>
IRefObject* AsRef(T* object) {
  return object ? object->AsRefObject() : nullptr;
}

}  // namespace

int32_t C3DActOptions::GetActivationMode() { return ActivationCode(GetDictionary(), "A"); }
void C3DActOptions::SetActivationMode(int32_t mode) { WriteName(GetDictionary(), "A", ActivationName(mode)); }
int32_t C3DActOptions::GetDeactivationMode() { return DeactivationCode(GetDictionary(), "D"); }
void C3DActOptions::SetDeactivationMode(int32_t mode) {
  WriteName(GetDictionary(), "D", DeactivationName(mode));
}

// Everything but a name starting with "I" reads as 2, a missing entry included; the setter writes
// 2 as "L".
int32_t C3DActOptions::GetActivationState() { return FirstLetter(GetDictionary(), "AIS") == 'I' ? 1 : 2; }
void C3DActOptions::SetActivationState(int32_t state) {
  WriteName(GetDictionary(), "AIS", state == 1 ? "I" : "L");
}

int32_t C3DActOptions::GetDeactivationState() {
  // Deactivation knows a third state, written as "U", which is also what a missing entry reads as.
  switch (FirstLetter(GetDictionary(), "DIS")) {
    case 'I':
      return 1;
    case 'L':
      return 2;
    default:
      return 3;
  }
}

void C3DActOptions::SetDeactivationState(int32_t state) {
  WriteName(GetDictionary(), "DIS", state == 1 ? "I" : state == 2 ? "L" : "U");
}

// 0 is windowed and 1 embedded, the default. CRichMediaPresent keeps the same entry as a bool,
// where true is windowed.
int32_t C3DActOptions::GetStyle() { return FirstLetter(GetDictionary(), "Style") == 'W' ? 0 : 1; }
void C3DActOptions::SetStyle(int32_t style) {
  WriteName(GetDictionary(), "Style", style == 0 ? "Windowed" : "Embedded");
}
IDictionary* C3DActOptions::GetWindow() { return GetDictionary()->GetDictionary("Window"); }
bool C3DActOptions::GetTransparent() { return Flag(GetDictionary(), "Transparent", false); }
void C3DActOptions::SetTransparent(bool on) { SetFlag(GetDictionary(), "Transparent", on); }
// The toolbar counts as shown when "TB" is missing, whereas "Transparent" and "NP" count as off.
bool C3DActOptions::GetToolbar() { return Flag(GetDictionary(), "TB", true); }
void C3DActOptions::SetToolbar(bool on) { SetFlag(GetDictionary(), "TB", on); }
bool C3DActOptions::GetNavigationPane() { return Flag(GetDictionary(), "NP", false); }
void C3DActOptions::SetNavigationPane(bool on) { SetFlag(GetDictionary(), "NP", on); }

bool CRichMediaPresent::GetStyle() { return FirstLetter(GetDictionary(), "Style") == 'W'; }

void CRichMediaPresent::SetStyle(bool windowed) {
  WriteName(GetDictionary(), "Style", windowed ? "Windowed" : "Embedded");
  // A windowed presentation gets its "Window" dictionary at once, empty if there was none, so
  // GetWindow finds one afterwards. Switching back to embedded does not remove it.
  if (windowed) Child(GetDictionary(), "Window", true);
}

IDictionary* CRichMediaPresent::GetWindow() { return GetDictionary()->GetDictionary("Window"); }
bool CRichMediaPresent::GetTransparent() { return Flag(GetDictionary(), "Transparent", false); }
bool CRichMediaPresent::GetNavigationPane() { return Flag(GetDictionary(), "NavigationPane", false); }
bool CRichMediaPresent::GetPassContextClick() { return Flag(GetDictionary(), "PassContextClick", false); }

void CRichMediaPresent::SetTransparent(bool on) {
  // Compared with the value as read, so setting false where the entry is missing writes nothing.
  // The setters of C3DActOptions write in either case.
  if (on != GetTransparent()) SetFlag(GetDictionary(), "Transparent", on);
}
void CRichMediaPresent::SetNavigationPane(bool on) {
  if (on != GetNavigationPane()) SetFlag(GetDictionary(), "NavigationPane", on);
}
void CRichMediaPresent::SetPassContextClick(bool on) {
  if (on != GetPassContextClick()) SetFlag(GetDictionary(), "PassContextClick", on);
}

ISmartPtr<IRefObject> C3DArtwork::GetView() {
  ISmartPtr<C3DScene> scene = SceneOfArtwork(Dict());
  IObject* entry = Dict()->GetResolved("3DV");
  // Without "3DV" the default view of the scene counts, and without a scene there is no view.
  if (!entry) return scene ? ISmartPtr<IRefObject>(scene->GetDefaultView().Get()) : nullptr;
  // An entry that is not a name is left to ViewOfEntry even when there is no scene. The names
  // below select from the scene and need one.
  if (entry->GetType() != ObjectName) return ISmartPtr<IRefObject>(AsRef(ViewOfEntry(scene.Get(), entry)));
  if (!scene) return nullptr;
  const AString& name = static_cast<IName*>(entry)->GetValue();
  const uint32_t count = scene->Get3DViewCount();
  // "D" is the default view, "F" the first and "L" the last; another name gives null.
  if (name == "D") return ISmartPtr<IRefObject>(scene->GetDefaultView().Get());
  if (name == "F") return ISmartPtr<IRefObject>(AsRef(count ? scene->Get3DViewAt(0) : nullptr));
  // count is unsigned, so in an empty scene count - 1 would wrap to a huge index; the test comes
  // first for that reason.
  if (name == "L") return ISmartPtr<IRefObject>(AsRef(count ? scene->Get3DViewAt(count - 1) : nullptr));
  return nullptr;
}

void C3DArtwork::SetView(IRefObject* view) {
  IDictionary* target = ViewDictionary(view);
  // A reference cannot reach into another document, so a view from another DOM is refused like a
  // missing one.
  if (!target || target->GetDOM() != Dict()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  Dict()->Set("3DV", Dict()->GetObjectFactory()->CreateReference(target));
}

ISmartPtr<IRefObject> C3DArtwork::GetScene(bool create) {
  // "3DD" holds either a stream, read here, or a plain dictionary, read by GetSharedScene. An
  // entry of the other form gives null, and with create an error, so that it is not overwritten.
  if (Dict()->GetResolved("3DD")) {
    IStreamObject* stream = Dict()->GetStream("3DD");
    if (!stream) {
      if (create) ThrowEngineError(ErrorInvalidParam);
      return nullptr;
    }
    return ISmartPtr<IRefObject>(AsRef(Get3DScene(stream).Get()));
  }
  if (!create) return nullptr;
  IObjectFactory* factory = Dict()->GetObjectFactory();
  // A new scene starts as an empty memory stream that carries nothing but its type; the caller
  // fills it through the returned object.
  IStreamObject* stream =
      factory->CreateStream(nullptr, ISmartPtr<IStream>(CMemoryStream::Create().Get()), false);
  WriteName(stream, "Type", "3D");
  Dict()->Set("3DD", factory->CreateReference(stream));
  return ISmartPtr<IRefObject>(AsRef(Get3DScene(stream).Get()));
}

ISmartPtr<IRefObject> C3DArtwork::GetSharedScene(bool create) {
  if (Dict()->GetResolved("3DD")) {
    IDictionary* holder = Dict()->GetDictionary("3DD");
    // A stream object is a dictionary as well, so streams are ruled out explicitly instead of
    // relying on GetDictionary.
    if (!holder || Dict()->GetStream("3DD")) {
      if (create) ThrowEngineError(ErrorInvalidParam);
      return nullptr;
    }
    return ISmartPtr<IRefObject>(AsRef(DocObjectFromDictionary<C3DSharedScene>(holder)));
  }
  if (!create) return nullptr;
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IDictionary* holder = factory->CreateDictionary(nullptr, false);
  WriteName(holder, "Type", "3DRef");
  Dict()->Set("3DD", factory->CreateReference(holder));
  return ISmartPtr<IRefObject>(AsRef(DocObjectFromDictionary<C3DSharedScene>(holder)));
}

bool C3DArtwork::GetInteractive() { return Flag(Dict(), "3DI", true); }

void C3DArtwork::SetInteractive(bool on) {
  IBoolean* stored = Dict()->GetBoolean("3DI");
  // Only a stored value can make the call a no-op. Setting true on a missing entry writes it,
  // although GetInteractive already answered true.
  if (stored && stored->GetValue() == on) return;
  SetFlag(Dict(), "3DI", on);
}

ISmartPtr<I3DActOptions> C3DArtwork::GetActivationOptions(bool create) {
  IDictionary* options = Child(Dict(), "3DA", create);
  if (!options) return nullptr;
  return ISmartPtr<I3DActOptions>(DocObjectFromDictionary<C3DActOptions>(options));
}

bool C3DArtwork::GetViewBox(tq_rect& box) {
  if (IArray* stored = Dict()->GetArray("3DB")) {
    ArrayToRect(stored, box);
    return true;
  }
  tq_rect rect;
  if (!GetRect(rect)) return false;
  // A rectangle may be stored with its corners swapped; the half sizes below need a positive width
  // and height.
  rect.Normalize();
  // Without "3DB" the box is the annotation's size centred on the origin: 200 by 100 gives a box
  // from (-100, -50) to (100, 50).
  box = tq_rect(-rect.width / 2, -rect.height / 2, rect.width, rect.height);
  return true;
}

void C3DArtwork::SetViewBox(const tq_rect& box) {
  if (box.width == 0 || box.height == 0 || !std::isfinite(box.width) || !std::isfinite(box.height))
    ThrowEngineError(ErrorInvalidParam);
  Dict()->Set("3DB", RectToArray(Dict()->GetObjectFactory(), box));
}

IDictionary* CRichMedia::Settings(const char* key, bool create) {
  // With create both levels are made when missing. Without it the result is null as soon as one is
  // absent.
  return Child(Child(Dict(), "RichMediaSettings", create), key, create);
}

int32_t CRichMedia::GetActivationCondition() {
  return ActivationCode(Settings("Activation", false), "Condition");
}

void CRichMedia::SetActivationCondition(int32_t code) {
  // A missing entry also reads as 3, so equal codes are not enough: setting 3 on an empty
  // annotation must still write "XA". The lookups pass false so that the test itself creates
  // nothing.
  if (GetActivationCondition() == code && Settings("Activation", false) &&
      Settings("Activation", false)->GetName("Condition"))
    return;
  WriteName(Settings("Activation", true), "Condition", ActivationName(code));
}

int32_t CRichMedia::GetDeactivationCondition() {
  return DeactivationCode(Settings("Deactivation", false), "Condition");
}

void CRichMedia::SetDeactivationCondition(int32_t code) {
  // The same test as for activation; here 13 is the code that a missing entry shares with "XD".
  if (GetDeactivationCondition() == code && Settings("Deactivation", false) &&
      Settings("Deactivation", false)->GetName("Condition"))
    return;
  WriteName(Settings("Deactivation", true), "Condition", DeactivationName(code));
}

int32_t CRichMedia::GetAnimationStyle() {
  // The first letters of "Linear" and "Oscillating" decide; "None" and a missing entry both read
  // as 1.
  switch (FirstLetter(Child(Settings("Activation", false), "Animation", false), "Subtype")) {
    case 'L':
      return 2;
    case 'O':
      return 3;
    default:
      return 1;
  }
}

void CRichMedia::SetAnimationStyle(int32_t code) {
  if (code == 0) ThrowEngineError(ErrorInvalidParam);
  // 0 has been refused above; codes other than 2 and 3 are written as "None".
  const char* name = code == 2 ? "Linear" : code == 3 ? "Oscillating" : "None";
  StockIconOps::SetName(Child(Settings("Activation", true), "Animation", true), "Subtype", name);
}

int32_t CRichMedia::GetPlayCount() {
  IDictionary* animation = Child(Settings("Activation", false), "Animation", false);
  INumeric* count = animation ? animation->GetNumeric("PlayCount") : nullptr;
  // -1 is the answer for a missing count, so it cannot be told from a stored -1.
  return count ? count->GetInt() : -1;
}

void CRichMedia::SetPlayCount(int32_t count) {
  IDictionary* animation = Child(Settings("Activation", true), "Animation", true);
  animation->Set("PlayCount", animation->GetObjectFactory()->CreateNumeric(count, true, false));
}

double CRichMedia::GetSpeed() {
  IDictionary* animation = Child(Settings("Activation", false), "Animation", false);
  INumeric* speed = animation ? animation->GetNumeric("Speed") : nullptr;
  return speed ? speed->GetReal() : 1;
}

void CRichMedia::SetSpeed(double speed) {
  // PDF has no notation for infinite or undefined numbers. The test comes before Child, so a
  // refused speed creates no dictionaries.
  if (!std::isfinite(speed)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* animation = Child(Settings("Activation", true), "Animation", true);
  animation->Set("Speed", animation->GetObjectFactory()->CreateNumeric(speed, true, false));
}

namespace {

CRichMediaContent* ContentOf(IDictionary* annot) {
  // Looks the content up without creating it, so the getters below add nothing to the annotation.
  IDictionary* content = annot->GetDictionary("RichMediaContent");
  return content ? DocObjectFromDictionary<CRichMediaContent>(content) : nullptr;
}

}  // namespace

ISmartPtr<IRefObject> CRichMedia::GetView() {
  // A view named in the activation settings wins. Otherwise the content supplies one, so a result
  // here does not prove that SetView was called.
  if (IDictionary* view = Child(Settings("Activation", false), "View", false))
    return ISmartPtr<IRefObject>(AsRef(Get3DView(view).Get()));
  CRichMediaContent* content = ContentOf(Dict());
  return content ? ISmartPtr<IRefObject>(content->GetNextView(nullptr).Get()) : nullptr;
}

void CRichMedia::SetView(IRefObject* view) {
  IDictionary* target = ViewDictionary(view);
  if (!target || target->GetDOM() != Dict()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  // The settings are created only after the check above, so a refused view leaves no empty
  // dictionaries behind.
  Settings("Activation", true)->Set("View", Dict()->GetObjectFactory()->CreateReference(target));
}

ISmartPtr<IRefObject> CRichMedia::GetConfiguration() {
  CRichMediaContent* content = ContentOf(Dict());
  // The same order as in GetView: the configuration of the activation settings first, then one
  // from the content. The content goes along with the chosen entry even when it is null.
  if (IDictionary* chosen = Child(Settings("Activation", false), "Configuration", false))
    return ISmartPtr<IRefObject>(AsRef(GetRichMediaScene(chosen, content).Get()));
  return content ? ISmartPtr<IRefObject>(content->GetNextConfiguration(nullptr).Get()) : nullptr;
}

void CRichMedia::SetConfiguration(IRefObject* configuration) {
  // The cast gives null for a null argument and for an object of another type, and both raise the
  // error below.
  auto* scene = dynamic_cast<CRichMediaScene*>(configuration);
  IDictionary* target = scene ? scene->GetDictionary() : nullptr;
  if (!target || target->GetDOM() != Dict()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  Settings("Activation", true)->Set("Configuration", Dict()->GetObjectFactory()->CreateReference(target));
}

ISmartPtr<IRefObject> CRichMedia::GetContent(bool create) {
  IDictionary* content = Child(Dict(), "RichMediaContent", create);
  return content ? ISmartPtr<IRefObject>(AsRef(DocObjectFromDictionary<CRichMediaContent>(content)))
                 : nullptr;
}

ISmartPtr<IRichMediaPresent> CRichMedia::GetPresentation(bool create) {
  // create goes to both calls, because "Presentation" lies in "Activation" and that in
  // "RichMediaSettings"; up to three dictionaries may be made.
  IDictionary* presentation = Child(Settings("Activation", create), "Presentation", create);
  if (!presentation) return nullptr;
  return ISmartPtr<IRichMediaPresent>(DocObjectFromDictionary<CRichMediaPresent>(presentation));
}

void CRichMedia::UpdateAppearance() {
  IDictionary* ap = GetAppearanceDict(true);
  // An explicit update reports a missing appearance as an error.
  if (!ap) ThrowEngineError(ErrorInvalidUse);
  if (Dict()->GetDictionary("AP") != ap) Dict()->Set("AP", ap);
}

IStreamObject* CRichMedia::BuildAppearance() {
  tq_rect rect;
  if (!GetRect(rect)) return nullptr;
  // Positive sizes keep the scale below from mirroring the poster.
  rect.Normalize();
  const char16_t* picture = nullptr;
  // A damaged configuration entry gives no poster rather than an error.
  int32_t kind = 0;
  try {
    ISmartPtr<IRefObject> configuration = GetConfiguration();
    // Without a configuration, or with an object that is not a CRichMediaScene, the kind stays 0
    // and the switch gives no poster.
    if (auto* scene = dynamic_cast<CRichMediaScene*>(configuration.Get())) kind = scene->GetKind();
  } catch (const CException&) {
    kind = 0;
  }
  switch (kind) {
    case kConfiguration3D:
      picture = u"images/3d-icon.png";
      break;
    case kConfigurationSound:
      picture = u"images/audio-icon.png";
      break;
    case kConfigurationVideo:
    case kConfigurationFlash:
      picture = u"images/video-icon.png";
      break;
    default:
      return nullptr;
  }
  ISmartPtr<IRefObject> image = StockIconOps::StockImage(Dict(), picture);
  // The DOM needs no test of its own, because StockImage returns an image only after it has found
  // one.
  auto* props = image ? dynamic_cast<CDocProps*>(Dict()->GetDOM()->GetDocCollections()) : nullptr;
  if (!props) return nullptr;
  ISmartPtr<IRefObject> poster = props->CreateFormFromImage(image.Get());
  auto* form = dynamic_cast<IDocObject*>(poster.Get());
  // The dictionary has to be a stream, since "Matrix" is set on it and it is returned as the
  // appearance.
  auto* stream = form ? dynamic_cast<IStreamObject*>(form->GetDictionary()) : nullptr;
  IArray* box = stream ? stream->GetArray("BBox") : nullptr;
  if (!box) return nullptr;
  tq_rect bbox(0, 0, 0, 0);
  ArrayToRect(box, bbox);
  bbox.Normalize();
  // Guards the divisions below; the negated test also refuses sizes that are not numbers.
  if (!(bbox.width > 0 && bbox.height > 0)) return nullptr;
  // The poster fills the rectangle.
  IObjectFactory* factory = stream->GetObjectFactory();
  IArray* matrix = factory->CreateArray(false);
  // Each axis is scaled on its own, so proportions are not kept: a 100 by 100 picture in a
  // rectangle of 200 by 50 gets the factors 2 and 0.5.
  for (double v : {rect.width / bbox.width, 0.0, 0.0, rect.height / bbox.height, 0.0, 0.0})
    matrix->Add(factory->CreateNumeric(v, true, false));
  stream->Set("Matrix", matrix);
  return stream;
}

}  // namespace PDF
}  // namespace TQ
