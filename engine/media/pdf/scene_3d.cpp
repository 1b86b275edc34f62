/*
 * Maps the dictionaries of 3D artwork to objects: a scene over its stream, the views in its VA
 * array, and each view's background, rendering, lighting, measures, cross sections and nodes.
 * Getters read the dictionary and fall back to defaults; setters check their arguments and then
 * write entries, creating sub-dictionaries as needed. Colours are the exception, being cached, so
 * the setters that change them must also clear the cached flag. Helpers at namespace level find
 * the scene or view that an annotation or a destination entry stands for. Names are matched by
 * leading characters when read and written in full.
 */
#include "engine/media/pdf/scene_3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/media/pdf/list_entries.h"
#include "engine/media/pdf/media_entries.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

using namespace MediaEntries;

namespace {

// Decoding and encoding here need an IStream, so a stream that is merely sequential raises
// ErrorInvalidParam. The result is the same object under another interface.
IStream* FullStream(ISequentialStream* stream) {
  auto* full = dynamic_cast<IStream*>(stream);
  if (!full) ThrowEngineError(ErrorInvalidParam);
  return full;
}

bool StartsWith(std::string_view name, std::string_view prefix) {
  // A name shorter than the prefix is harmless: substr stops at its end, and the shorter piece
  // compares unequal.
  return name.substr(0, prefix.size()) == prefix;
}

// The rendering mode of an RM Subtype, read from its leading characters; every position is
// checked against the name's length before it is read.
int32_t RenderModeOfName(std::string_view name) {
  // The names recognised below all have more than three characters, so shorter ones are settled
  // here.
  if (name.size() <= 3) return Render3DNone;
  if (StartsWith(name, "Solid")) {
    // The longer names have to be tested before plain Solid is returned: "SolidOutline" leaves
    // "Outline" after five characters. An unknown ending still counts as Solid.
    const std::string_view rest = name.substr(5);
    if (StartsWith(rest, "Wireframe")) return Render3DSolidWireframe;
    if (StartsWith(rest, "Outline")) return Render3DSolidOutline;
    return Render3DSolid;
  }
  if (StartsWith(name, "Transparent")) {
    // "Transparent" fills positions 0 to 10, so position 11 starts the second word. In
    // "TransparentWireframe" position 11 is W and 19 the final e; in "TransparentBoundingBox" they
    // are the B of Bounding and the B of Box. Position 22 is the O that only the Outline form has.
    const char at11 = name.size() > 11 ? name[11] : '\0';
    const char at19 = name.size() > 19 ? name[19] : '\0';
    if (at11 == 'W' && at19 == 'e') return Render3DTransparentWireframe;
    if (at11 == 'B' && at19 == 'B')
      return name.size() > 22 && name[22] == 'O' ? Render3DTransparentBoundingBoxOutline
                                                 : Render3DTransparentBoundingBox;
    return Render3DTransparent;
  }
  if (StartsWith(name, "BoundingBox")) return Render3DBoundingBox;
  if (StartsWith(name, "Wireframe")) return Render3DWireframe;
  if (StartsWith(name, "HiddenWireframe")) return Render3DHiddenWireframe;
  if (StartsWith(name, "Vertices")) return Render3DVertices;
  if (StartsWith(name, "Illustration")) return Render3DIllustration;
  if (StartsWith(name, "Shaded")) {
    // "ShadedVertices", the shortest of the shaded names, has 14 characters. Anything shorter,
    // plain "Shaded" included, is no mode.
    if (name.size() < 14) return Render3DNone;
    const std::string_view rest = name.substr(6);
    if (StartsWith(rest, "Wire")) return Render3DShadedWireframe;
    if (StartsWith(rest, "Vert")) return Render3DShadedVertices;
    if (StartsWith(rest, "Illu")) return Render3DShadedIllustration;
  }
  return Render3DNone;
}

// SetRenderMode indexes this table with the mode itself, so its order must follow the values of
// the Render3D constants, 0 to 14.
constexpr const char* kRenderModeNames[] = {"Solid",
                                            "SolidWireframe",
                                            "Transparent",
                                            "TransparentWireframe",
                                            "BoundingBox",
                                            "TransparentBoundingBox",
                                            "TransparentBoundingBoxOutline",
                                            "Wireframe",
                                            "ShadedWireframe",
                                            "HiddenWireframe",
                                            "Vertices",
                                            "ShadedVertices",
                                            "Illustration",
                                            "SolidOutline",
                                            "ShadedIllustration"};

// Written as the file format spells them; "Cad" is read as well.
constexpr const char* kLightingNames[] = {"Artwork", "None", "White", "Day",  "Night", "Hard",
                                          "Primary", "Blue", "Red",   "Cube", "CAD",   "Headlamp"};

int32_t LightingOfName(std::string_view name) {
  if (name.size() <= 2) return Lighting3DNone;
  const char a = name[0], b = name[1];
  // Accepts both spellings of this scheme. The table holds only "CAD", so "Cad" would otherwise
  // find no match on its second character.
  if (a == 'C' && (b == 'A' || b == 'a')) return Lighting3DCad;
  for (int32_t i = 0; i < 12; ++i)
    if (kLightingNames[i][0] == a && kLightingNames[i][1] == b) return i;
  return Lighting3DNone;
}

// Position is the measure type, used in both directions by GetMeasureType and SetMeasureType.
constexpr const char* kMeasureNames[] = {"LD3", "PD3", "AD3", "RD3", "3DC"};

bool IsTransparentBox(int32_t mode) { return mode == Render3DTransparentBoundingBox; }
// The modes for which an FC colour is kept, returned and accepted. In the others GetFaceColor
// gives null and SetFaceColor raises.
bool UsesFaceColor(int32_t mode) {
  return mode == Render3DTransparentBoundingBox || mode == Render3DTransparentBoundingBoxOutline ||
         mode == Render3DIllustration;
}

// A colour of the rendering: an array whose first element is the name DeviceRGB, then red,
// green and blue (0 when missing).
bool ReadRGBArray(IArray* array, ColorRecord& color) {
  IName* space = array && array->GetCount() > 0 ? array->GetNameAt(0) : nullptr;
  // Returning false leaves `color` untouched, and the caller then supplies its own default.
  if (!space || space->GetValue() != "DeviceRGB") return false;
  color = ColorRecord{};
  color.tag = ColorTagRGBFloat;
  for (uint32_t i = 1; i <= 3; ++i) {
    INumeric* number = i < array->GetCount() ? array->GetNumericAt(i) : nullptr;
    const double value = number ? number->GetReal() : 0;
    // Array position 1 becomes component 0, because the colour space name takes position 0. A NaN
    // or infinite number is stored as 0.
    color.SetFloat(static_cast<int>(i - 1), std::isfinite(value) ? static_cast<float>(value) : 0.0f);
  }
  return true;
}

void WriteRGBArray(IDictionary* dictionary, const char* key, const ColorRecord& color) {
  ColorRecord rgb{};
  // Converted first, so a colour given in another form is still written as three RGB numbers, in
  // the layout ReadRGBArray expects.
  ColorToRGB(rgb, &color);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IArray* array = factory->CreateArray(false);
  array->Add(factory->CreateName("DeviceRGB", true, false));
  for (int i = 0; i < 3; ++i) array->Add(factory->CreateNumeric(rgb.GetFloat(i), true, false));
  dictionary->Set(key, array);
}

ColorRecord White() {
  ColorRecord white{};
  white.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) white.SetFloat(i, 1.0f);
  return white;
}

ColorRecord Black() {
  ColorRecord black{};
  black.tag = ColorTagRGBFloat;
  return black;
}

}  // namespace

C3DView* ViewOfArray(IArray* views, uint32_t index) {
  if (!views || index >= views->GetCount()) return nullptr;
  return DocObjectFromDictionary<C3DView>(views->GetDictionaryAt(index));
}

ISmartPtr<C3DScene> Get3DScene(IStreamObject* stream) {
  if (!stream) return nullptr;
  // An object already attached to the stream is reused, so repeated calls for one stream return
  // the same scene. A new one is made only when none is attached.
  if (C3DScene* scene = GetAttachedObject<C3DScene>(stream)) return ISmartPtr<C3DScene>(scene);
  return ISmartPtr<C3DScene>(new C3DScene(stream));
}

ISmartPtr<C3DView> Get3DView(IDictionary* view) { return GetOrCreateDocObject<C3DView>(view); }

IDictionary* ViewDictionary(IRefObject* view) {
  // Null is returned both for a null view and for an object that is no C3DView. Callers that treat
  // these differently test the pointer as well.
  auto* object = dynamic_cast<C3DView*>(view);
  return object ? object->GetDictionary() : nullptr;
}

ISmartPtr<C3DScene> SceneOfArtwork(IDictionary* annotation) {
  if (!annotation) return nullptr;
  // The 3DD entry may be the artwork stream itself or a dictionary whose own 3DD holds the stream,
  // which lets several annotations share one scene.
  if (IStreamObject* stream = annotation->GetStream("3DD")) return Get3DScene(stream);
  IDictionary* holder = annotation->GetDictionary("3DD");
  IStreamObject* shared = holder ? holder->GetStream("3DD") : nullptr;
  return shared ? Get3DScene(shared) : nullptr;
}

C3DView* ViewOfEntry(C3DScene* scene, IObject* entry) {
  if (!entry) return nullptr;
  switch (entry->GetType()) {
    case ObjectDictionary:
      return DocObjectFromDictionary<C3DView>(static_cast<IDictionary*>(entry));
    case ObjectNumeric: {
      const double index = static_cast<INumeric*>(entry)->GetReal();
      // Written as a negated comparison so that NaN is refused along with negative numbers. With
      // three views, 2.7 is truncated to view 2, while 3 is out of range and gives null.
      if (!scene || !(index >= 0) || index >= scene->Get3DViewCount()) return nullptr;
      return scene->Get3DViewAt(static_cast<uint32_t>(index));
    }
    case ObjectString: {
      if (!scene) return nullptr;
      ISmartPtr<IStr> text = static_cast<IString*>(entry)->GetText();
      // A string names a view by its IN entry. Without text the search runs for the empty name.
      return scene->Find3DViewByName(text ? text->GetText() : u"");
    }
    default:
      return nullptr;
  }
}

// ---- background, rendering, lighting ----

const ColorRecord* C3DBackground::GetBackgroundColor() {
  // The returned pointer refers to the member, so its contents change when the colour is read
  // again after SetBackgroundColor.
  if (m_cached) return &m_color;
  // White stays in place if any later step fails: no BG, no C array, no transformer, or a
  // component count outside what a ColorRecord can hold.
  m_color = White();
  IDictionary* background = m_view->GetDictionary()->GetDictionary("BG");
  IArray* components = background ? background->GetArray("C") : nullptr;
  if (components) {
    // Without a CS entry the components are read as DeviceRGB.
    int32_t family = FamilyDeviceRGB;
    IArray* space = nullptr;
    if (IObject* cs = background->GetResolved("CS")) GetColorSpaceFamily(cs, family, space);
    auto* dom = dynamic_cast<CDom*>(background->GetDOM());
    ISmartPtr<ICSTransformer> transformer = dom ? dom->GetColorSpaceTransformer(family, space) : nullptr;
    // The colour space decides the number of components, not the array. With four wanted and three
    // present, the fourth stays 0; with six present, the last two are ignored.
    const uint32_t wanted = transformer ? transformer->GetComponentCount() : 0;
    if (wanted > 0 && wanted <= ColorRecord::kMaxComponents) {
      // Components the array lacks count as 0.
      ColorRecord in{};
      in.tag = ColorTagN;
      in.count = static_cast<uint8_t>(wanted);
      const uint32_t count = std::min(components->GetCount(), wanted);
      for (uint32_t i = 0; i < count; ++i) {
        INumeric* number = components->GetNumericAt(i);
        const double value = number ? number->GetReal() : 0;
        in.SetFloat(static_cast<int>(i), std::isfinite(value) ? static_cast<float>(value) : 0.0f);
      }
      ColorRecord out{};
      out.tag = ColorTagRGBFloat;
      transformer->ConvertColor(in, out, IntentRelativeColorimetric);
      m_color = out;
    }
  }
  m_cached = true;
  return &m_color;
}

void C3DBackground::SetBackgroundColor(const ColorRecord& color) {
  ColorRecord rgb{};
  ColorToRGB(rgb, &color);
  IDictionary* background = SubDictionary(m_view->GetDictionary(), "BG", true, false);
  IObjectFactory* factory = background->GetObjectFactory();
  IArray* components = factory->CreateArray(false);
  for (int i = 0; i < 3; ++i) components->Add(factory->CreateNumeric(rgb.GetFloat(i), true, false));
  background->Set("C", components);
  // Written together with C, since an older CS entry would make the three new numbers be read in
  // the wrong colour space.
  SetName(background, "CS", "DeviceRGB");
  // The colour is not stored directly. The next read converts it again from the entries just
  // written.
  m_cached = false;
}

bool C3DBackground::GetEntireAnnotation() {
  return Bool(m_view->GetDictionary()->GetDictionary("BG"), "EA", false);
}

void C3DBackground::SetEntireAnnotation(bool on) {
  // An unchanged value writes nothing, so setting false on a view without BG does not create the
  // dictionary.
  if (on == GetEntireAnnotation()) return;
  SetBool(SubDictionary(m_view->GetDictionary(), "BG", true, false), "EA", on);
}

int32_t C3DRendering::GetRenderMode() {
  const char* name = Name(m_view->GetDictionary()->GetDictionary("RM"), "Subtype");
  return name ? RenderModeOfName(name) : Render3DNone;
}

void C3DRendering::SetRenderMode(int32_t mode) {
  if (mode < 0 || mode > 14) ThrowEngineError(ErrorInvalidParam);
  IDictionary* rendering = SubDictionary(m_view->GetDictionary(), "RM", true, false);
  SetName(rendering, "Subtype", kRenderModeNames[mode]);
  // Entries the new mode has no use for are removed with their cached values: a transparent
  // bounding box drops the auxiliary colour but keeps the face colour, and Solid, for example,
  // drops the face colour. The outlined box and Illustration keep both.
  if (IsTransparentBox(mode)) {
    rendering->Remove("AC");
    m_auxiliaryCached = false;
  } else if (!UsesFaceColor(mode)) {
    rendering->Remove("FC");
    m_faceCached = false;
  }
}

double C3DRendering::GetRenderOpacity() {
  return Real(m_view->GetDictionary()->GetDictionary("RM"), "O", 0.5);
}

void C3DRendering::SetRenderOpacity(double opacity) {
  // NaN needs its own test, because clamp would pass it through. Other values are brought into
  // range: 1.5 is stored as 1 and -0.2 as 0.
  if (std::isnan(opacity)) ThrowEngineError(ErrorInvalidParam);
  SetReal(SubDictionary(m_view->GetDictionary(), "RM", true, false), "O", std::clamp(opacity, 0.0, 1.0));
}

double C3DRendering::GetCreaseValue() { return Real(m_view->GetDictionary()->GetDictionary("RM"), "CV", 45); }

void C3DRendering::SetCreaseValue(double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  SetReal(SubDictionary(m_view->GetDictionary(), "RM", true, false), "CV", value);
}

const ColorRecord* C3DRendering::GetAuxiliaryColor() {
  // The mode is tested on each call, ahead of the cache, because the Subtype may have changed
  // since the colour was read. Null means that this mode has no auxiliary colour, while a missing
  // or unreadable AC gives black.
  if (IsTransparentBox(GetRenderMode())) return nullptr;
  if (!m_auxiliaryCached) {
    IDictionary* rendering = m_view->GetDictionary()->GetDictionary("RM");
    if (!ReadRGBArray(rendering ? rendering->GetArray("AC") : nullptr, m_auxiliary)) m_auxiliary = Black();
    m_auxiliaryCached = true;
  }
  return &m_auxiliary;
}

void C3DRendering::SetAuxiliaryColor(const ColorRecord& color) {
  // Refused in the same mode in which the getter returns null, so an AC entry is not written where
  // SetRenderMode would remove it.
  if (IsTransparentBox(GetRenderMode())) ThrowEngineError(ErrorInvalidUse);
  WriteRGBArray(SubDictionary(m_view->GetDictionary(), "RM", true, false), "AC", color);
  m_auxiliaryCached = false;
}

const ColorRecord* C3DRendering::GetFaceColor() {
  if (!UsesFaceColor(GetRenderMode())) return nullptr;
  if (!m_faceCached) {
    IDictionary* rendering = m_view->GetDictionary()->GetDictionary("RM");
    if (!ReadRGBArray(rendering ? rendering->GetArray("FC") : nullptr, m_face))
      m_face = *m_view->GetBackground()->GetBackgroundColor();
    m_faceCached = true;
  }
  return &m_face;
}

void C3DRendering::SetFaceColor(const ColorRecord& color) {
  if (!UsesFaceColor(GetRenderMode())) ThrowEngineError(ErrorInvalidUse);
  WriteRGBArray(SubDictionary(m_view->GetDictionary(), "RM", true, false), "FC", color);
  m_faceCached = false;
}

int32_t C3DLightingScheme::GetScheme() {
  const char* name = Name(m_view->GetDictionary()->GetDictionary("LS"), "Subtype");
  return name ? LightingOfName(name) : Lighting3DNone;
}

void C3DLightingScheme::SetScheme(int32_t scheme) {
  // The bound matches the twelve names of kLightingNames, which is indexed by the scheme.
  if (scheme < 0 || scheme > 11) ThrowEngineError(ErrorInvalidParam);
  SetName(SubDictionary(m_view->GetDictionary(), "LS", true, false), "Subtype", kLightingNames[scheme]);
}

// ---- view ----

C3DView::C3DView(IDictionary* view) : CDocObjectT(view) {}

C3DView::~C3DView() {
  // The three parts are plain owned objects without a reference count. Pointers from
  // GetBackground, GetRendering and GetLightingScheme are therefore valid only while the view
  // lives.
  delete m_background;
  delete m_rendering;
  delete m_lighting;
}

ISmartPtr<IStr> C3DView::GetExternalName() { return Text(GetDictionary(), "XN"); }

void C3DView::SetExternalName(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  SetText(GetDictionary(), "XN", name);
}

ISmartPtr<IStr> C3DView::GetInternalName() { return Text(GetDictionary(), "IN"); }

void C3DView::SetInternalName(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  SetText(GetDictionary(), "IN", name);
}

bool C3DView::GetCameraMatrix(double matrix[12]) {
  const char* kind = Name(GetDictionary(), "MS");
  IArray* values = GetDictionary()->GetArray("C2W");
  // The matrix counts only when MS is exactly "M". With any other MS value, or without C2W, the
  // caller's array is left unchanged.
  if (!kind || std::strcmp(kind, "M") != 0 || !values) return false;
  // At most 12 numbers are copied. From a shorter array only the elements present are set: with
  // nine, matrix[9] to matrix[11] keep what the caller had in them.
  const uint32_t count = std::min<uint32_t>(values->GetCount(), 12);
  for (uint32_t i = 0; i < count; ++i) matrix[i] = ArrayNumber(GetDictionary(), "C2W", i);
  return true;
}

void C3DView::SetCameraMatrix(const double matrix[12]) {
  // All twelve values are checked before the first write, so a NaN or an infinity leaves the
  // stored matrix as it was.
  for (int i = 0; i < 12; ++i)
    if (!std::isfinite(matrix[i])) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IArray* values = factory->CreateArray(false);
  for (int i = 0; i < 12; ++i) values->Add(factory->CreateNumeric(matrix[i], true, false));
  GetDictionary()->Set("C2W", values);
  const char* kind = Name(GetDictionary(), "MS");
  // GetCameraMatrix ignores C2W unless MS is "M", so the two entries have to be kept in step.
  if (!kind || std::strcmp(kind, "M") != 0) SetName(GetDictionary(), "MS", "M");
}

bool C3DView::GetCenterOfOrbit(double& distance) {
  INumeric* number = GetDictionary()->GetNumeric("CO");
  // False means there is no number under CO, and `distance` is then not written.
  if (!number) return false;
  distance = number->GetReal();
  return true;
}

void C3DView::SetCenterOfOrbit(double distance, bool remove) {
  // With `remove` set the distance is not looked at, so any value may be passed.
  if (remove) {
    GetDictionary()->Remove("CO");
    return;
  }
  // The first test refuses NaN and negative values, the second infinity. Zero is allowed.
  if (!(distance >= 0) || !std::isfinite(distance)) ThrowEngineError(ErrorInvalidParam);
  SetReal(GetDictionary(), "CO", distance);
}

ISmartPtr<IRefObject> C3DView::GetOverlay() {
  IStreamObject* overlay = GetDictionary()->GetStream("O");
  return overlay ? ISmartPtr<IRefObject>(PDF::GetXObject(overlay)) : nullptr;
}

void C3DView::SetOverlay(IRefObject* overlay) {
  auto* object = dynamic_cast<IDocObject*>(overlay);
  IDictionary* target = object ? object->GetDictionary() : nullptr;
  // The entry is written as a reference, which can only name an object of the same document, so an
  // overlay from another DOM is refused.
  if (!target || target->GetDOM() != GetDictionary()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  GetDictionary()->Set("O", GetDictionary()->GetObjectFactory()->CreateReference(target));
}

I3DBackground* C3DView::GetBackground() {
  // Made on first use and kept, so later calls return the same object together with its cached
  // colour.
  if (!m_background) m_background = new C3DBackground(this);
  return m_background;
}

I3DRendering* C3DView::GetRendering() {
  if (!m_rendering) m_rendering = new C3DRendering(this);
  return m_rendering;
}

I3DLightingScheme* C3DView::GetLightingScheme() {
  if (!m_lighting) m_lighting = new C3DLightingScheme(this);
  return m_lighting;
}

namespace {

// Next, add and remove over the element arrays of a view: an element not in the array raises
// ErrorInvalidParam.
template <class T, class I>
ISmartPtr<I> NextOf(IDictionary* owner, const char* key, I* element) {
  // Shared walk for measures, cross sections and nodes. Null starts it, each result is passed back
  // in, and an index at or past the count ends it with null.
  IArray* array = owner->GetArray(key);
  IDictionary* after = element ? ListEntries::DocDictionary(element) : nullptr;
  if (element && !after) ThrowEngineError(ErrorInvalidParam);
  const uint32_t next = ListEntries::NextIndex(array, after);
  if (!array || next >= array->GetCount()) return nullptr;
  return ISmartPtr<I>(DocObjectFromDictionary<T>(array->GetDictionaryAt(next)));
}

template <class T, class I>
ISmartPtr<I> AddTo(IDictionary* owner, const char* key, const char* type) {
  // The Type entry is written before the wrapper is looked up, so the object returned already has
  // a dictionary that says what it is.
  IDictionary* made = ListEntries::Append(owner, key, false);
  SetName(made, "Type", type);
  return ISmartPtr<I>(DocObjectFromDictionary<T>(made));
}

}  // namespace

ISmartPtr<I3DMeasure> C3DView::GetNextMeasure(I3DMeasure* measure) {
  return NextOf<C3DMeasure, I3DMeasure>(GetDictionary(), "MA", measure);
}
ISmartPtr<I3DMeasure> C3DView::AddMeasure() {
  return AddTo<C3DMeasure, I3DMeasure>(GetDictionary(), "MA", "3DMeasure");
}
void C3DView::RemoveMeasure(I3DMeasure* measure) { ListEntries::Remove(GetDictionary(), "MA", measure); }

ISmartPtr<I3DCrossSection> C3DView::GetNextCrossSection(I3DCrossSection* section) {
  return NextOf<C3DCrossSection, I3DCrossSection>(GetDictionary(), "SA", section);
}
ISmartPtr<I3DCrossSection> C3DView::AddCrossSection() {
  return AddTo<C3DCrossSection, I3DCrossSection>(GetDictionary(), "SA", "3DCrossSection");
}
void C3DView::RemoveCrossSection(I3DCrossSection* section) {
  ListEntries::Remove(GetDictionary(), "SA", section);
}

ISmartPtr<I3DNode> C3DView::GetNextNode(I3DNode* node) {
  return NextOf<C3DNode, I3DNode>(GetDictionary(), "NA", node);
}
ISmartPtr<I3DNode> C3DView::AddNode() { return AddTo<C3DNode, I3DNode>(GetDictionary(), "NA", "3DNode"); }
void C3DView::RemoveNode(I3DNode* node) { ListEntries::Remove(GetDictionary(), "NA", node); }

bool C3DView::GetNodesRestore() { return Bool(GetDictionary(), "NR", false); }
void C3DView::SetNodesRestore(bool on) { SetBool(GetDictionary(), "NR", on); }

// ---- measure ----

int32_t C3DMeasure::GetMeasureType() {
  const char* name = Name(GetDictionary(), "Subtype");
  // The length test keeps short names out. Only three characters are compared, so a longer name
  // that begins with "AD3" is still read as that type, 2.
  if (!name || std::strlen(name) < 3) return Measure3DNone;
  for (int32_t i = 0; i < 5; ++i)
    if (std::strncmp(name, kMeasureNames[i], 3) == 0) return i;
  return Measure3DNone;
}

void C3DMeasure::SetMeasureType(int32_t kind) {
  if (kind < 0 || kind > 4) ThrowEngineError(ErrorInvalidParam);
  SetName(GetDictionary(), "Subtype", kMeasureNames[kind]);
}

ISmartPtr<IStr> C3DMeasure::GetMeasureText() { return Text(GetDictionary(), "TRL"); }

void C3DMeasure::SetMeasureText(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  SetText(GetDictionary(), "TRL", text);
}

// ---- scene ----

C3DScene::C3DScene(IStreamObject* stream) : CDocObjectT(stream) {}

uint32_t C3DScene::Get3DViewCount() {
  IArray* views = GetDictionary()->GetArray("VA");
  return views ? views->GetCount() : 0;
}

C3DView* C3DScene::Get3DViewAt(uint32_t index) { return ViewOfArray(GetDictionary()->GetArray("VA"), index); }

C3DView* C3DScene::Find3DViewByName(const char16_t* name) {
  IArray* views = GetDictionary()->GetArray("VA");
  if (!views || !name) return nullptr;
  // Runs from the last view to the first, so when two views share an internal name the later one
  // is returned. The decrement inside the condition lets the unsigned counter stop at 0 and makes
  // an empty array skip the loop.
  for (uint32_t i = views->GetCount(); i-- > 0;) {
    IDictionary* view = views->GetDictionaryAt(i);
    IString* internal = view ? view->GetString("IN") : nullptr;
    if (internal && internal->EqualsText(name)) return DocObjectFromDictionary<C3DView>(view);
  }
  return nullptr;
}

ISmartPtr<I3DView> C3DScene::GetDefaultView() {
  IObject* chosen = GetDictionary()->GetResolved("DV");
  // Without DV there is no default and null is returned. An entry of an unexpected type, by
  // contrast, selects the first view.
  if (!chosen) return nullptr;
  switch (chosen->GetType()) {
    case ObjectDictionary:
    case ObjectNumeric:
    case ObjectString:
      return ISmartPtr<I3DView>(ViewOfEntry(this, chosen));
    case ObjectName: {
      const uint32_t count = Get3DViewCount();
      // The name L picks the last view and any other name the first: with four views, index 3 or
      // 0. The count is tested before 1 is subtracted, so an empty list gives null instead of a
      // wrapped index.
      const bool last = static_cast<IName*>(chosen)->GetValue() == "L";
      return ISmartPtr<I3DView>(count ? Get3DViewAt(last ? count - 1 : 0) : nullptr);
    }
    default:
      return ISmartPtr<I3DView>(Get3DViewAt(0));
  }
}

void C3DScene::SetDefaultView(I3DView* view) {
  IDictionary* target = ViewDictionary(view);
  IArray* views = GetDictionary()->GetArray("VA");
  // The view must be one of this scene's own, because DV is stored as its position in VA. A null
  // view or one from another scene leaves the index at -1 and raises.
  const int64_t index = target ? ListEntries::IndexOf(views, target) : -1;
  if (index < 0) ThrowEngineError(ErrorInvalidParam);
  SetInt(GetDictionary(), "DV", static_cast<uint32_t>(index));
}

ISmartPtr<IStr> C3DScene::GetOnInstantiate() {
  IStreamObject* script = GetDictionary()->GetStream("OnInstantiate");
  if (!script) return nullptr;
  // Starts out empty: DecodeStream takes it by reference and supplies the stream with the decoded
  // bytes.
  ISmartPtr<IStream> data;
  script->GetDOM()->DecodeStream(script, data, true);
  AString bytes;
  if (data) {
    // Decoding may leave the position at the end of the data, so reading starts over from the
    // beginning.
    data->Rewind();
    const uint64_t size = data->GetSize();
    // The length is handed on as a signed 32-bit number, so 0x7FFFFFFF is the largest that fits.
    if (size > 0x7FFFFFFF) ThrowEngineError(ErrorInvalidFormat);
    bytes.resize(static_cast<size_t>(size));
    if (size) data->Read(bytes.data(), static_cast<uint32_t>(size));
  }
  const WString text =
      OS::CSystemTools::Instance()->MultiByteToWide(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
  return CRefString::CreateFromWide(text);
}

void C3DScene::SetOnInstantiate(const char16_t* script) {
  if (!script) {
    GetDictionary()->Remove("OnInstantiate");
    return;
  }
  const AString bytes = OS::CSystemTools::Instance()->WideToMultiByte(script, -1, 0);
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  if (!bytes.empty()) data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The position is after the bytes just written. Without this the encoder would start there and
  // find nothing to read.
  data->Rewind();
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IStreamObject* stream =
      factory->CreateStream(nullptr, ISmartPtr<IStream>(CMemoryStream::Create().Get()), false);
  stream->Set("Filter", factory->CreateName("FlateDecode", true, false));
  ISmartPtr<IStream> source(data.Get());
  stream->GetDOM()->EncodeStream(stream, source, nullptr);
  // Set last, so if encoding raises an error the previous script is still the one in the
  // dictionary.
  GetDictionary()->Set("OnInstantiate", factory->CreateReference(stream));
}

int32_t C3DScene::GetSceneType() {
  const char* name = Name(GetDictionary(), "Subtype");
  if (!name) return Scene3DNone;
  // One character decides: P for PRC and U for U3D. Other names, the empty one included, give
  // Scene3DNone.
  return name[0] == 'P' ? Scene3DPRC : name[0] == 'U' ? Scene3DU3D : Scene3DNone;
}

void C3DScene::SetSceneType(int32_t kind) {
  if (kind == 0) ThrowEngineError(ErrorInvalidParam);
  SetName(GetDictionary(), "Subtype", kind == Scene3DU3D ? "U3D" : "PRC");
}

void C3DScene::ReadData(ISequentialStream* target) {
  ISmartPtr<IStream> out(FullStream(target));
  // The cast holds because the constructor accepts only a stream object, and a stream is also its
  // own dictionary.
  auto* stream = static_cast<IStreamObject*>(GetDictionary());
  stream->GetDOM()->DecodeStream(stream, out, true);
}

void C3DScene::WriteData(ISequentialStream* source) {
  IStream* in = FullStream(source);
  auto* stream = static_cast<IStreamObject*>(GetDictionary());
  IObjectFactory* factory = stream->GetObjectFactory();
  in->Rewind();
  // Parameters left from the former filter would not fit data compressed anew with FlateDecode, so
  // they go before the filter is replaced.
  stream->Remove("DecodeParms");
  stream->Set("Filter", factory->CreateName("FlateDecode", true, false));
  ISmartPtr<IStream> data = CSmartStream::CreateOver(in);
  stream->GetDOM()->EncodeStream(stream, data, nullptr);
}

ISmartPtr<I3DView> C3DScene::GetNextView(I3DView* view) {
  IArray* views = GetDictionary()->GetArray("VA");
  if (!views || views->GetCount() == 0) {
    // Any view passed to a scene without views raises, whereas a view unknown to a scene that has
    // some gives null further down.
    if (view) ThrowEngineError(ErrorInvalidParam);
    return nullptr;
  }
  if (!view) return ISmartPtr<I3DView>(Get3DViewAt(0));
  IDictionary* after = ViewDictionary(view);
  const int64_t index = after ? ListEntries::IndexOf(views, after) : -1;
  // A view of another scene has no next view here.
  if (index < 0) return nullptr;
  // After the last view the index equals the count, for which Get3DViewAt returns null, and that
  // ends the walk.
  return ISmartPtr<I3DView>(Get3DViewAt(static_cast<uint32_t>(index + 1)));
}

ISmartPtr<I3DView> C3DScene::AddView() {
  return ISmartPtr<I3DView>(
      DocObjectFromDictionary<C3DView>(ListEntries::Append(GetDictionary(), "VA", true)));
}

void C3DScene::RemoveView(I3DView* view) {
  // Null goes through to the list helper, while an object that is not one of the C3DView wrappers
  // is refused.
  if (view && !ViewDictionary(view)) ThrowEngineError(ErrorInvalidParam);
  ListEntries::Remove(GetDictionary(), "VA", view);
}

// ---- shared scene ----

ISmartPtr<I3DScene> C3DSharedScene::GetScene(bool create) {
  // Looked up once without regard to type, so an absent entry can be told from one that is no
  // stream. The second case raises even with `create`, and the existing entry is not overwritten.
  IObject* held = GetDictionary()->GetResolved("3DD");
  if (held) {
    IStreamObject* stream = GetDictionary()->GetStream("3DD");
    if (!stream) ThrowEngineError(ErrorInvalidParam);
    return ISmartPtr<I3DScene>(Get3DScene(stream).Get());
  }
  if (!create) return nullptr;
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IStreamObject* stream =
      factory->CreateStream(nullptr, ISmartPtr<IStream>(CMemoryStream::Create().Get()), false);
  // The new stream has empty data and no Subtype, so GetSceneType reports Scene3DNone until
  // SetSceneType is called.
  SetName(stream, "Type", "3D");
  GetDictionary()->Set("3DD", factory->CreateReference(stream));
  return ISmartPtr<I3DScene>(Get3DScene(stream).Get());
}

void C3DSharedScene::SetScene(IRefObject* scene) {
  if (!scene) {
    GetDictionary()->Remove("3DD");
    return;
  }
  auto* object = dynamic_cast<C3DScene*>(scene);
  IDictionary* stream = object ? object->GetDictionary() : nullptr;
  // Only a scene of the same document can be shared, since the entry holds a reference to its
  // stream. Objects other than scenes are refused by the same test.
  if (!stream || stream->GetDOM() != GetDictionary()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  GetDictionary()->Set("3DD", GetDictionary()->GetObjectFactory()->CreateReference(stream));
}

}  // namespace PDF
}  // namespace TQ
