/*
 * Turns calls on the public navigator objects into calls on one engine navigator, after checking
 * names, indices and streams. A package hands out its navigator, the navigator its fields, locales
 * and resources, and the first two of these lists their single elements; each of these wrappers
 * below the package holds the engine navigator counted and passes the owner's anchor down. Lists
 * are fetched from the navigator again at each call, while a field or locale wrapper keeps its
 * engine element. Removing such an element, or copying over a navigator, therefore has to bump the
 * navigator, which the anchors of elements check besides the owner.
 */
#include "engine/winrt/nav/navigator_impl.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/files/navigator/nav_package.h"
#include "engine/pdf/document/files/navigator/navigator.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/portfolio_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/pdf/portfolio.h"

namespace TQ::UWP::NAV::Impl {

namespace {

using Platform::CRuntimePtr;
using Platform::HString;

// A string argument the member needs.
const char16_t* Required(const HString& text) {
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // The pointer belongs to `text` and is good only as long as that string lives, so it must not be
  // stored.
  return text.Data();
}

// A string argument that may be left out.
const char16_t* Optional(const HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

// The null test has to come first, as the other two call into the stream. The result is a plain
// pointer: the public stream stays its holder.
IStream* UsableStream(SequentialStream* stream) {
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  return stream->GetEngineStream();
}

// Compares content exactly, case included. A null text matches nothing, not even an empty value.
bool SameText(IStr* text, const char16_t* value) {
  return text && std::u16string_view(text->GetText()) == std::u16string_view(value);
}

}  // namespace

CNavAnchor::CNavAnchor(const CAnchor& owner, ::TQ::NAV::INavigator* navigator, bool part)
    : m_owner(owner), m_navigator(navigator), m_part(part) {}

// Only elements follow the navigator as well. After CFields::Remove has bumped it, the check of a
// CField consults that mark, while CFields itself goes by its owner alone, because it fetches its
// list anew and holds no element that could be outdated.
void CNavAnchor::Check() const {
  m_owner.Check();
  if (m_part) m_navigator.Check();
}

// ---- package

CNavPackage::CNavPackage(ISmartPtr<::TQ::NAV::INavPackageEx> package) : m_package(std::move(package)) {
  // WrapNavPackage answers null for a null package before it gets here, so this guards direct
  // construction and lets the other members use m_package untested.
  if (!m_package) ThrowEngineError(ErrorInvalidParam);
}
CNavPackage::~CNavPackage() = default;

HString CNavPackage::GetPath() const {
  const char16_t* path = m_package->GetPath();
  // A package without a path gives the empty string.
  return HString(path ? path : u"");
}

bool CNavPackage::GetModified() const { return m_package->IsModified(); }

void CNavPackage::Open(SequentialStream* stream) {
  // Checked before the load, so a bad stream raises with the package still untouched.
  IStream* engine = UsableStream(stream);
  m_package->Load(engine);
}

void CNavPackage::OpenFile(const HString& path) { m_package->LoadFromFile(Required(path)); }

void CNavPackage::Save(SequentialStream* stream) { m_package->Save(UsableStream(stream)); }

void CNavPackage::SaveFile(const HString& path) { m_package->SaveToFile(Required(path)); }

// The engine returns a counted reference, which Adopt takes over without counting again. The
// package passes itself as the owner, so the navigator's anchor and those of the lists made from
// it go by the package.
CRuntimePtr<Navigator> CNavPackage::GetNavigator() const {
  auto navigator = ISmartPtr<::TQ::NAV::INavigator>::Adopt(m_package->GetNavigator());
  return WrapNavigator(std::move(navigator), m_package.Get());
}

// ---- navigator

CNavigator::CNavigator(ISmartPtr<::TQ::NAV::INavigator> navigator, IRefObject* owner)
    : m_navigator(std::move(navigator)), m_anchor(CAnchor(owner), m_navigator.Get(), false) {
  // The anchor has already been built from m_navigator at this point, so m_navigator has to be
  // declared before m_anchor in the class.
  if (!m_navigator) ThrowEngineError(ErrorInvalidParam);
}
CNavigator::~CNavigator() = default;

HString CNavigator::GetName() const { return Helpers::PlatformStringFromStr(m_navigator->GetName()); }
// An empty text reaches the engine as null, and the same holds for the description, version and
// API version. Identifier, module and icon cannot be left out: their setters raise
// ErrorInvalidParam for an empty text.
void CNavigator::PutName(const HString& value) { m_navigator->SetName(Optional(value)); }
HString CNavigator::GetDescription() const {
  return Helpers::PlatformStringFromStr(m_navigator->GetDescription());
}
void CNavigator::PutDescription(const HString& value) { m_navigator->SetDescription(Optional(value)); }
HString CNavigator::GetId() const { return Helpers::PlatformStringFromStr(m_navigator->GetID()); }
void CNavigator::PutId(const HString& value) { m_navigator->SetID(Required(value)); }
HString CNavigator::GetVersion() const { return Helpers::PlatformStringFromStr(m_navigator->GetVersion()); }
void CNavigator::PutVersion(const HString& value) { m_navigator->SetVersion(Optional(value)); }
HString CNavigator::GetApiVersion() const {
  return Helpers::PlatformStringFromStr(m_navigator->GetAPIVersion());
}
void CNavigator::PutApiVersion(const HString& value) { m_navigator->SetAPIVersion(Optional(value)); }

int32_t CNavigator::GetLoadType() const { return m_navigator->GetLoadType(); }
void CNavigator::PutLoadType(int32_t value) {
  // Just these two load types are accepted; a new one must be added here before callers can set
  // it.
  if (value != ::TQ::NAV::NavLoadDefault && value != ::TQ::NAV::NavLoadModule)
    ThrowEngineError(ErrorInvalidParam);
  m_navigator->SetLoadType(value);
}

// The public module is the engine navigator's source text, for reading and writing alike.
HString CNavigator::GetModule() const { return Helpers::PlatformStringFromStr(m_navigator->GetSource()); }
void CNavigator::PutModule(const HString& value) { m_navigator->SetSource(Required(value)); }
HString CNavigator::GetIcon() const { return Helpers::PlatformStringFromStr(m_navigator->GetIcon()); }
void CNavigator::PutIcon(const HString& value) { m_navigator->SetIcon(Required(value)); }

// The list is only tested for here and not kept: the wrapper takes the navigator and asks it again
// at each call. A navigator without fields gives null, as it does for locales and resources.
CRuntimePtr<Fields> CNavigator::GetFields() const {
  if (!m_navigator->GetFields()) return nullptr;
  return Fields::FromImpl(std::make_unique<CFields>(m_navigator, m_anchor.GetOwner()));
}

CRuntimePtr<Locales> CNavigator::GetLocales() const {
  if (!m_navigator->GetLocales()) return nullptr;
  return Locales::FromImpl(std::make_unique<CLocales>(m_navigator, m_anchor.GetOwner()));
}

CRuntimePtr<Resources> CNavigator::GetResources() const {
  if (!m_navigator->GetResources()) return nullptr;
  return Resources::FromImpl(std::make_unique<CResources>(m_navigator, m_anchor.GetOwner()));
}

void CNavigator::CopyTo(Navigator* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  CNavigator* other = target->GetImplementation();
  // The target is checked before anything is written, since the copy changes it. The bump below
  // goes to the target too, because the source keeps its elements.
  other->GetAnchor().Check();
  m_navigator->CopyTo(other->GetEngine());
  // The target's fields and locales were replaced.
  CAnchor::Bump(other->GetEngine());
}

// ---- fields

CFields::CFields(ISmartPtr<::TQ::NAV::INavigator> navigator, const CAnchor& owner)
    : m_navigator(std::move(navigator)), m_anchor(owner, m_navigator.Get(), false) {}

::TQ::NAV::IFields& CFields::List() const {
  ::TQ::NAV::IFields* fields = m_navigator->GetFields();
  // The list existed when the wrapper was made, but it is asked for anew each time and may be gone
  // by now.
  if (!fields) ThrowEngineError(ErrorInvalidUse);
  return *fields;
}

// Null passes through, which is how Find answers null for a name the list does not hold.
CRuntimePtr<Field> CFields::Wrap(ISmartPtr<::TQ::NAV::IField> field) const {
  if (!field) return nullptr;
  return Field::FromImpl(std::make_unique<CField>(std::move(field), m_navigator, m_anchor.GetOwner()));
}

int32_t CFields::GetCount() const { return static_cast<int32_t>(List().GetCount()); }

HString CFields::GetName(uint32_t index) {
  // Valid indices run from 0 to the count less one: with three fields, 2 is the last and 3 raises.
  if (index >= List().GetCount()) ThrowEngineError(ErrorInvalidParam);
  return Helpers::PlatformStringFromStr(List().GetName(index));
}

CRuntimePtr<Field> CFields::Find(const HString& name) { return Wrap(List().GetField(Required(name))); }

CRuntimePtr<Field> CFields::Add(const HString& name, int32_t type) {
  // No name or no type adds nothing; an existing field is handed out as it is.
  if (name.IsEmpty()) return nullptr;
  // Looked up before the type is judged, so the type plays no part for a known name: with "Size"
  // present as a size field, adding "Size" as text returns the size field unchanged.
  if (ISmartPtr<::TQ::NAV::IField> existing = List().GetField(name.Data())) return Wrap(std::move(existing));
  if (type == ::TQ::NAV::NavFieldNone) return nullptr;
  // The test takes the types as one unbroken range from NavFieldText to NavFieldCompressedSize; a
  // type added outside it would be refused.
  if (type < ::TQ::NAV::NavFieldText || type > ::TQ::NAV::NavFieldCompressedSize)
    ThrowEngineError(ErrorInvalidParam);
  return Wrap(List().AddField(name.Data(), type));
}

void CFields::Remove(const HString& name) {
  const char16_t* text = Required(name);
  // An unknown name raises here, before the list changes and before the bump, so a failed call
  // leaves the existing wrappers valid.
  if (!List().GetField(text)) ThrowEngineError(ErrorInvalidParam);
  List().RemoveField(text);
  // The mark belongs to the navigator and not to one field, so it concerns the wrappers of all its
  // fields and locales, not just those of the field removed.
  CAnchor::Bump(m_navigator.Get());
}

// The anchor is made as that of a part, so it follows removals as well as the owner. It reads
// m_navigator because the parameter has been moved from by then, which again fixes the order of
// the members.
CField::CField(ISmartPtr<::TQ::NAV::IField> field, ISmartPtr<::TQ::NAV::INavigator> navigator,
               const CAnchor& owner)
    : m_field(std::move(field)),
      m_navigator(std::move(navigator)),
      m_anchor(owner, m_navigator.Get(), true) {}

int32_t CField::GetType() const { return m_field->GetFieldType(); }
HString CField::GetDisplayName() const { return Helpers::PlatformStringFromStr(m_field->GetDisplayName()); }
void CField::PutDisplayName(const HString& value) { m_field->SetDisplayName(Required(value)); }
bool CField::GetVisible() const { return m_field->IsVisible(); }
void CField::PutVisible(bool value) { m_field->SetVisible(value); }
bool CField::GetEditable() const { return m_field->IsEditable(); }
void CField::PutEditable(bool value) { m_field->SetEditable(value); }
int32_t CField::GetOrder() const { return static_cast<int32_t>(m_field->GetOrder()); }
void CField::PutOrder(int32_t value) {
  // Tested before the cast, which would turn -1 into 4294967295 and put the field at the far end.
  if (value < 0) ThrowEngineError(ErrorInvalidParam);
  m_field->SetOrder(static_cast<uint32_t>(value));
}

// ---- locales

CLocales::CLocales(ISmartPtr<::TQ::NAV::INavigator> navigator, const CAnchor& owner)
    : m_navigator(std::move(navigator)), m_anchor(owner, m_navigator.Get(), false) {}

::TQ::NAV::ILocales& CLocales::List() const {
  ::TQ::NAV::ILocales* locales = m_navigator->GetLocales();
  // As with the fields, a list that is no longer there is a wrong use and not an empty list.
  if (!locales) ThrowEngineError(ErrorInvalidUse);
  return *locales;
}

CRuntimePtr<Locale> CLocales::Wrap(ISmartPtr<::TQ::NAV::ILocale> locale) const {
  if (!locale) return nullptr;
  return Locale::FromImpl(std::make_unique<CLocale>(std::move(locale), m_navigator, m_anchor.GetOwner()));
}

int32_t CLocales::GetCount() const { return static_cast<int32_t>(List().GetCount()); }

CRuntimePtr<Locale> CLocales::GetAt(uint32_t index) {
  // Past the end gives null here, where CFields::GetName raises, so a caller can count up from 0
  // until null comes.
  if (index >= List().GetCount()) return nullptr;
  return Wrap(List().GetAt(index));
}

CRuntimePtr<Locale> CLocales::Find(const HString& name) { return Wrap(List().Find(Required(name))); }

CRuntimePtr<Locale> CLocales::Add(const HString& name) {
  const char16_t* text = Required(name);
  // A name already present raises, unlike CFields::Add, which hands out the existing element.
  if (List().Find(text)) ThrowEngineError(ErrorInvalidParam);
  return Wrap(List().Add(text));
}

void CLocales::Remove(const HString& name) {
  const char16_t* text = Required(name);
  if (!List().Find(text)) ThrowEngineError(ErrorInvalidParam);
  List().Remove(text);
  // Needed after the removal for the same reason as with fields: a locale wrapper keeps its engine
  // locale and would not notice by itself.
  CAnchor::Bump(m_navigator.Get());
}

// Null when the engine list names no default.
CRuntimePtr<Locale> CLocales::GetDefault() const { return Wrap(List().GetDefault()); }

void CLocales::SetDefault(const HString& name) {
  const char16_t* text = Required(name);
  // The default must be a locale of the list, so it has to be added before it can be chosen.
  if (!List().Find(text)) ThrowEngineError(ErrorInvalidParam);
  List().SetDefault(text);
}

CLocale::CLocale(ISmartPtr<::TQ::NAV::ILocale> locale, ISmartPtr<::TQ::NAV::INavigator> navigator,
                 const CAnchor& owner)
    : m_locale(std::move(locale)),
      m_navigator(std::move(navigator)),
      m_anchor(owner, m_navigator.Get(), true) {}

HString CLocale::GetName() const { return Helpers::PlatformStringFromStr(m_locale->GetName()); }
int32_t CLocale::GetCount() const { return static_cast<int32_t>(m_locale->GetCount()); }

HString CLocale::GetKey(uint32_t index) {
  if (index >= m_locale->GetCount()) ThrowEngineError(ErrorInvalidParam);
  return Helpers::PlatformStringFromStr(m_locale->GetKey(index));
}

HString CLocale::GetString(const HString& key) {
  return Helpers::PlatformStringFromStr(m_locale->GetString(Required(key)));
}

void CLocale::SetString(const HString& key, const HString& value) {
  // An empty value is allowed and reaches the engine as null; an empty key raises.
  m_locale->SetString(Required(key), Optional(value));
}

void CLocale::RemoveString(const HString& key) {
  const char16_t* text = Required(key);
  bool known = false;
  // Walks the keys until one matches exactly, so "Key" does not find "key". The count can be read
  // once because nothing changes the locale during the walk.
  for (uint32_t i = 0, count = m_locale->GetCount(); i < count && !known; ++i)
    known = SameText(m_locale->GetKey(i).Get(), text);
  // Raised before the engine is called, so removing an unknown key changes nothing.
  if (!known) ThrowEngineError(ErrorInvalidParam);
  m_locale->RemoveString(text);
}

// ---- resources

CResources::CResources(ISmartPtr<::TQ::NAV::INavigator> navigator, const CAnchor& owner)
    : m_navigator(std::move(navigator)), m_anchor(owner, m_navigator.Get(), false) {}

::TQ::NAV::IResources& CResources::List() const {
  ::TQ::NAV::IResources* resources = m_navigator->GetResources();
  // Raised when the navigator has no resource list at the time of the call.
  if (!resources) ThrowEngineError(ErrorInvalidUse);
  return *resources;
}

int32_t CResources::GetCount() const { return static_cast<int32_t>(List().GetCount()); }

HString CResources::GetName(uint32_t index) {
  if (index >= List().GetCount()) ThrowEngineError(ErrorInvalidParam);
  return Helpers::PlatformStringFromStr(List().GetName(index));
}

// A walk over all names with an exact comparison, so its cost grows with the list. Get and Remove
// ask it first, each answering an unknown name in its own way: null from Get, ErrorInvalidParam
// from Remove.
bool CResources::Knows(const char16_t* name) const {
  for (uint32_t i = 0, count = List().GetCount(); i < count; ++i)
    if (SameText(List().GetName(i).Get(), name)) return true;
  return false;
}

CRuntimePtr<SequentialStream> CResources::Get(const HString& name) {
  const char16_t* text = Required(name);
  // The package's list raises for a name it does not hold; a missing resource is no error here.
  if (!Knows(text)) return nullptr;
  ISmartPtr<IStream> data = List().Get(text);
  // A name that is listed but has no data also gives null, so null does not prove that the name is
  // unknown.
  if (!data) return nullptr;
  return SequentialStream::Create(std::move(data));
}

void CResources::Set(const HString& name, SequentialStream* data) {
  const char16_t* text = Required(name);
  // Nothing is added unless both the name and the stream pass their checks. Whether the name is
  // already taken is not tested here, so that case is the engine's to settle.
  List().Add(text, UsableStream(data));
}

void CResources::Remove(const HString& name) {
  const char16_t* text = Required(name);
  if (!Knows(text)) ThrowEngineError(ErrorInvalidParam);
  // No bump follows, unlike for fields and locales: resources are handed out as streams and have
  // no element wrappers whose anchors would need it.
  List().Remove(text);
}

CFields::~CFields() = default;
CField::~CField() = default;
CLocales::~CLocales() = default;
CLocale::~CLocale() = default;
CResources::~CResources() = default;

// ---- wrapping

CRuntimePtr<NavPackage> WrapNavPackage(ISmartPtr<::TQ::NAV::INavPackageEx> package) {
  if (!package) return nullptr;
  return NavPackage::FromImpl(std::make_unique<CNavPackage>(std::move(package)));
}

// `owner` is the engine object the navigator's anchor goes by: the package for a navigator that
// comes from CNavPackage.
CRuntimePtr<Navigator> WrapNavigator(ISmartPtr<::TQ::NAV::INavigator> navigator, IRefObject* owner) {
  if (!navigator) return nullptr;
  return Navigator::FromImpl(std::make_unique<CNavigator>(std::move(navigator), owner));
}

namespace {

CRuntimePtr<Navigator> SampleNavigatorOfPackage() {
  CRuntimePtr<NavPackage> package = SampleNavPackage();
  // The public package goes when this returns; the navigator wrapper lives on through its own
  // counted reference to the engine navigator.
  return package->GetNavigator();
}

}  // namespace

CRuntimePtr<NavPackage> SampleNavPackage() {
  CRuntimePtr<NavPackage> package =
      WrapNavPackage(::TQ::CApp::Instance()->GetFactory()->CreateNavigatorPackage());
  CRuntimePtr<Navigator> navigator = package->GetNavigator();
  navigator->PutId(HString(u"sample"));
  navigator->PutModule(HString(u"sample.swf"));
  // SampleField looks up "Size" and SampleLocale "en_US", so these names must change in both
  // places or the lookups give null.
  navigator->GetFields()->Add(HString(u"Size"), ::TQ::NAV::NavFieldSize);
  navigator->GetLocales()->Add(HString(u"en_US"))->SetString(HString(u"key"), HString(u"value"));
  return package;
}

CRuntimePtr<Navigator> SampleNavigator() {
  // This navigator comes from a portfolio, so its owner is not a package, in contrast to the lists
  // and elements sampled below.
  return ::TQ::UWP::PDF::Impl::SamplePortfolio()->GetNavigator(true);
}

// Each call builds a package of its own, so samples share no navigator, and a removal made through
// one does not affect another.
CRuntimePtr<Fields> SampleFields() { return SampleNavigatorOfPackage()->GetFields(); }
CRuntimePtr<Field> SampleField() { return SampleFields()->Find(HString(u"Size")); }
CRuntimePtr<Locales> SampleLocales() { return SampleNavigatorOfPackage()->GetLocales(); }
CRuntimePtr<Locale> SampleLocale() { return SampleLocales()->Find(HString(u"en_US")); }
CRuntimePtr<Resources> SampleResources() { return SampleNavigatorOfPackage()->GetResources(); }

}  // namespace TQ::UWP::NAV::Impl
