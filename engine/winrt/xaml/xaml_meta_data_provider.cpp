/*
 * Answers questions about types and members by wrapping rows of the constant tables in objects. A
 * request enters at GetXamlType, which makes the inner provider on first use; that provider finds
 * the row, builds the type object with its base types and remembers it by name. A type object
 * reaches its members through the same provider, and a member reads or writes a live instance
 * through IXamlMemberOwner, boxing and unboxing on the way. Members hold the provider and its
 * cache holds them, so ClearCaches must run before the provider is let go.
 */
#include "engine/winrt/xaml/xaml_meta_data_provider.h"

#include "engine/winrt/activation.h"
#include "engine/winrt/xaml/enum_text.h"
#include "engine/winrt/xaml/xaml_member_owner.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::pdf_orvane_XamlTypeInfo {

using namespace Platform;
using Platform::Xaml::IXamlMember;
using Platform::Xaml::IXamlType;
using Platform::Xaml::PropertyValue;
using Platform::Xaml::TypeName;

namespace {

// Thrown for a null instance, for null given to a boolean, number or enumeration member, and for a
// write to a read-only member.
constexpr HResult kNullReference = static_cast<HResult>(0x80004003u);
constexpr HResult kInvalidCast = static_cast<HResult>(0x80004002u);

HString Text(std::u16string_view text) { return HString(text); }

}  // namespace

// The type objects: the cache of the provider refers to them weakly.
class XamlTypeObject : public TRtObject<IXamlType> {};

namespace {

class XamlSystemBaseType final : public XamlTypeObject {
 public:
  // The name is copied, since the view points into a string of the caller that may be gone before
  // this object is.
  explicit XamlSystemBaseType(std::u16string_view fullName) : m_fullName(fullName) {}
  const char16_t* GetClassName() const noexcept override {
    return u"XamlTypeInfo.InfoProvider.XamlSystemBaseType";
  }

  HString GetFullName() override {
    return Guarded(this, [&] { return Text(m_fullName); });
  }
  TypeName GetUnderlyingType() override {
    return Guarded(this, [&] { return TypeName{Text(m_fullName), Xaml::TypeKind::Primitive}; });
  }
  // A platform type is answered by the platform; nothing else is known of it here.
  CRuntimePtr<IXamlType> GetBaseType() override { return Refuse<CRuntimePtr<IXamlType>>(); }
  CRuntimePtr<IXamlMember> GetContentProperty() override { return Refuse<CRuntimePtr<IXamlMember>>(); }
  bool GetIsArray() override { return Refuse<bool>(); }
  bool GetIsCollection() override { return Refuse<bool>(); }
  bool GetIsConstructible() override { return Refuse<bool>(); }
  bool GetIsDictionary() override { return Refuse<bool>(); }
  bool GetIsMarkupExtension() override { return Refuse<bool>(); }
  bool GetIsBindable() override { return Refuse<bool>(); }
  CRuntimePtr<IXamlType> GetItemType() override { return Refuse<CRuntimePtr<IXamlType>>(); }
  CRuntimePtr<IXamlType> GetKeyType() override { return Refuse<CRuntimePtr<IXamlType>>(); }
  CRuntimePtr<IRuntimeObject> ActivateInstance() override { return Refuse<CRuntimePtr<IRuntimeObject>>(); }
  CRuntimePtr<IRuntimeObject> CreateFromString(const HString&) override {
    return Refuse<CRuntimePtr<IRuntimeObject>>();
  }
  CRuntimePtr<IXamlMember> GetMember(const HString&) override { return Refuse<CRuntimePtr<IXamlMember>>(); }
  void AddToVector(IRuntimeObject*, IRuntimeObject*) override { Refuse<bool>(); }
  void AddToMap(IRuntimeObject*, IRuntimeObject*, IRuntimeObject*) override { Refuse<bool>(); }
  void RunInitializer() override { Refuse<bool>(); }

 private:
  template <class R>
  R Refuse() {
    // Comes before the throw, so that a closed object is refused for being closed first. The throw
    // ends the call, which is why no R is returned.
    CheckNotClosed();
    ThrowRuntimeError(kNotImplemented);
  }
  std::u16string m_fullName;
};

// A type described by its table row. It holds the provider strongly, since member questions go
// back to it; the provider's cache holds the type only weakly, so the two do not keep each other
// alive.
class XamlUserType final : public XamlTypeObject {
 public:
  XamlUserType(CRuntimePtr<XamlTypeInfoProvider> provider, int32_t row, CRuntimePtr<IXamlType> baseType)
      : m_provider(std::move(provider)), m_row(row), m_base(std::move(baseType)) {
    const XamlTypeRow& type = kXamlTypes[row];
    // The ranges are half-open. Row 6, TQ.UWP.ButtonsDesign, has members 0 to 2, so Border is
    // stored with the long name TQ.UWP.ButtonsDesign.Border; an empty range leaves the map empty.
    int32_t first = 0, end = 0;
    MemberRange(row, first, end);
    for (int32_t member = first; member < end; ++member) {
      const std::u16string_view name = kXamlMembers[member].name;
      std::u16string longName(type.fullName);
      longName += u'.';
      longName += name;
      m_memberLongNames.emplace(std::u16string(name), std::move(longName));
    }
    // Only TQ.UWP.Viewer.tool_mode has values, rows 0 to 16; for the other types first equals end
    // and the map stays empty.
    EnumValueRange(row, first, end);
    for (int32_t value = first; value < end; ++value)
      m_enumValueMap.emplace(std::u16string(kXamlEnumValues[value].name), Box(kXamlEnumValues[value].value));
  }
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Markup.IXamlType"; }

  CRuntimePtr<IXamlType> GetBaseType() override {
    return Guarded(this, [&] { return m_base; });
  }
  CRuntimePtr<IXamlMember> GetContentProperty() override {
    return Guarded(this, [&] { return m_provider->LookupMember(Row().contentProperty); });
  }
  HString GetFullName() override {
    return Guarded(this, [&] { return Text(Row().fullName); });
  }
  bool GetIsArray() override {
    return Guarded(this, [] { return false; });
  }
  bool GetIsCollection() override {
    return Guarded(this, [] { return false; });
  }
  bool GetIsConstructible() override {
    return Guarded(this, [&] { return Row().activator; });
  }
  bool GetIsDictionary() override {
    return Guarded(this, [] { return false; });
  }
  bool GetIsMarkupExtension() override {
    return Guarded(this, [] { return false; });
  }
  bool GetIsBindable() override {
    return Guarded(this, [&] { return Row().bindable; });
  }
  CRuntimePtr<IXamlType> GetItemType() override {
    return Guarded(this, [] { return CRuntimePtr<IXamlType>(); });
  }
  CRuntimePtr<IXamlType> GetKeyType() override {
    return Guarded(this, [] { return CRuntimePtr<IXamlType>(); });
  }
  TypeName GetUnderlyingType() override {
    return Guarded(this, [&] { return TypeName{Text(Row().fullName), Row().kind}; });
  }
  CRuntimePtr<IRuntimeObject> ActivateInstance() override {
    return Guarded(this, [&] {
      // Only the control's row has an activator; the others cannot be made from markup.
      if (!Row().activator) ThrowRuntimeError(kNotImplemented);
      // The qualifier is needed: the bare name would find this class's own ActivateInstance, which
      // takes no argument.
      return UWP::ActivateInstance(Row().fullName);
    });
  }
  CRuntimePtr<IRuntimeObject> CreateFromString(const HString& value) override {
    return Guarded(this, [&] {
      // Only the tool_mode row has the converter flag. Passing this lets the converter look names
      // up in this type's own value map.
      if (!Row().textConverter) ThrowRuntimeError(kNotImplemented);
      return ConvertToolModeText(this, value);
    });
  }
  CRuntimePtr<IXamlMember> GetMember(const HString& name) override {
    return Guarded(this, [&] {
      // The name asked for is the short one, while the provider's cache is keyed by long name.
      // Members of a base type are not searched; an unknown name gives null.
      auto it = m_memberLongNames.find(std::u16string(name.View()));
      return it == m_memberLongNames.end() ? CRuntimePtr<IXamlMember>()
                                           : m_provider->LookupMember(it->second);
    });
  }
  void AddToVector(IRuntimeObject*, IRuntimeObject*) override {
    Guarded(this, [] { ThrowRuntimeError(kNotImplemented); });
  }
  void AddToMap(IRuntimeObject*, IRuntimeObject*, IRuntimeObject*) override {
    Guarded(this, [] { ThrowRuntimeError(kNotImplemented); });
  }
  void RunInitializer() override {
    Guarded(this, [] {});
  }

  // The value of an enumeration member name, for the text converter.
  bool FindEnumValue(std::u16string_view name, int32_t& value) const {
    auto it = m_enumValueMap.find(std::u16string(name));
    return it != m_enumValueMap.end() && Unbox(it->second.Get(), value);
  }
  int32_t GetRow() const { return m_row; }

 protected:
  void OnClose() override { m_base.Reset(); }

 private:
  const XamlTypeRow& Row() const { return kXamlTypes[m_row]; }

  CRuntimePtr<XamlTypeInfoProvider> m_provider;
  int32_t m_row;
  CRuntimePtr<IXamlType> m_base;
  std::map<std::u16string, std::u16string> m_memberLongNames;
  std::map<std::u16string, CRuntimePtr<IRuntimeObject>> m_enumValueMap;
};

// The instance a member is read from or written to, as its owner class.
UWP::IXamlMemberOwner* Owner(IRuntimeObject* instance, int32_t ownerRow) {
  if (!instance) ThrowRuntimeError(kNullReference);
  // The instance must report exactly the full name of the owner row, so one with another class
  // name is refused even if it derives from the owner. This also keeps a member of the buttons
  // design from being applied to the control.
  const char16_t* name = nullptr;
  if (instance->GetRuntimeClassName(&name) < 0 || !name || kXamlTypes[ownerRow].fullName != name)
    ThrowRuntimeError(kInvalidCast);
  auto* owner = RtCast<UWP::IXamlMemberOwner>(instance);
  if (!owner) ThrowRuntimeError(kInvalidCast);
  return owner;
}

// The row of the type whose members include `member`.
int32_t OwnerRow(int32_t member) {
  // Member 32, ToolMode, lies outside row 6 (0 to 2) and inside row 9 (3 to 35), so 9 is returned.
  // Types with an empty range match no member.
  for (int32_t row = 0; row < kTypeCount; ++row) {
    int32_t first = 0, end = 0;
    MemberRange(row, first, end);
    if (member >= first && member < end) return row;
  }
  return -1;
}

}  // namespace

// One member, known by its row in kXamlMembers. It holds the provider because GetType looks types
// up there; together with the member cache this forms a circle that ClearCaches breaks.
class XamlMember final : public TRtObject<IXamlMember> {
 public:
  XamlMember(CRuntimePtr<XamlTypeInfoProvider> provider, int32_t row)
      : m_provider(std::move(provider)), m_row(row) {}
  const char16_t* GetClassName() const noexcept override { return u"XamlTypeInfo.InfoProvider.XamlMember"; }

  bool GetIsAttachable() override {
    return Guarded(this, [&] { return Row().attachable; });
  }
  bool GetIsDependencyProperty() override {
    return Guarded(this, [&] { return Row().dependencyProperty; });
  }
  bool GetIsReadOnly() override {
    return Guarded(this, [&] { return Row().readOnly; });
  }
  HString GetName() override {
    return Guarded(this, [&] { return Text(Row().name); });
  }
  CRuntimePtr<IXamlType> GetTargetType() override {
    return Guarded(this, [&] {
      return Row().targetTypeIndex < 0 ? CRuntimePtr<IXamlType>()
                                       : m_provider->LookupType(kXamlTypes[Row().targetTypeIndex].fullName);
    });
  }
  CRuntimePtr<IXamlType> GetType() override {
    return Guarded(this, [&] { return m_provider->LookupType(kXamlTypes[Row().typeIndex].fullName); });
  }
  CRuntimePtr<IRuntimeObject> GetValue(IRuntimeObject* instance) override {
    return Guarded(this, [&]() -> CRuntimePtr<IRuntimeObject> {
      // Owner checks the instance before the property is read. The plain value that comes back
      // must fit the member's type row; each break below means that it did not, and ends in kFail.
      const PropertyValue value = Owner(instance, OwnerRow(m_row))->GetXamlMember(Row().id);
      switch (Row().typeIndex) {
        case kBooleanRow:
          if (const bool* b = std::get_if<bool>(&value)) return Box(*b);
          break;
        case kUInt32Row:
          if (const uint32_t* n = std::get_if<uint32_t>(&value)) return Box(*n);
          break;
        case kToolModeRow:
        case kScrollingIndicatorModeRow:
          // A plain box of the number would lose its enumeration. XamlEnumBox carries the type
          // row, so SetValue can take the box back and refuse one of the other enumeration.
          if (const int32_t* n = std::get_if<int32_t>(&value))
            return CRuntimePtr<IRuntimeObject>(NewRtObject<XamlEnumBox>(Row().typeIndex, *n).Get());
          break;
        default:
          if (const auto* object = std::get_if<CRuntimePtr<IRuntimeObject>>(&value)) return *object;
          if (std::holds_alternative<std::monostate>(value)) return nullptr;
          break;
      }
      ThrowRuntimeError(kFail);
    });
  }
  void SetValue(IRuntimeObject* instance, IRuntimeObject* value) override {
    Guarded(this, [&] {
      if (Row().readOnly) ThrowRuntimeError(kNullReference);
      UWP::IXamlMemberOwner* owner = Owner(instance, OwnerRow(m_row));
      PropertyValue converted;
      switch (Row().typeIndex) {
        case kBooleanRow: {
          bool b = false;
          // Null is sorted out before unboxing, so that it gives kNullReference while a box of the
          // wrong type gives kInvalidCast.
          if (!value) ThrowRuntimeError(kNullReference);
          if (!Unbox(value, b)) ThrowRuntimeError(kInvalidCast);
          converted = b;
          break;
        }
        case kUInt32Row: {
          uint32_t n = 0;
          if (!value) ThrowRuntimeError(kNullReference);
          if (!Unbox(value, n)) ThrowRuntimeError(kInvalidCast);
          converted = n;
          break;
        }
        case kToolModeRow:
        case kScrollingIndicatorModeRow: {
          if (!value) ThrowRuntimeError(kNullReference);
          // Both enumerations hold an int32_t, so the row must match too: MouseIndicator, value 2,
          // given to ToolMode would otherwise become tool_mode_tracker.
          auto* box = RtCast<XamlEnumBox>(value);
          if (!box || box->GetTypeRow() != Row().typeIndex) ThrowRuntimeError(kInvalidCast);
          converted = box->GetValue();
          break;
        }
        default:
          // Null goes on as an empty object pointer, not as monostate.
          converted = CRuntimePtr<IRuntimeObject>(value);
          break;
      }
      owner->SetXamlMember(Row().id, converted);
    });
  }

 private:
  const XamlMemberRow& Row() const { return kXamlMembers[m_row]; }
  CRuntimePtr<XamlTypeInfoProvider> m_provider;
  int32_t m_row;
};

const char16_t* XamlEnumBox::GetClassName() const noexcept {
  return m_typeRow == kToolModeRow
             ? u"Windows.Foundation.IReference`1<TQ.UWP.Viewer.tool_mode>"
             : u"Windows.Foundation.IReference`1<Windows.UI.Xaml.Controls.Primitives.ScrollingIndicatorMode>";
}

std::u16string XamlEnumBox::ToString() const {
  if (m_typeRow == kToolModeRow) {
    // The scan may cover the whole value table, since all its rows belong to tool_mode: 66 gives
    // tool_mode_ink, while 12 matches none and falls through to the full type name.
    for (const XamlEnumValueRow& row : kXamlEnumValues)
      if (row.value == m_value) return std::u16string(row.name);
  } else {
    // The value table has no rows for this enumeration, so its names stand here, each at the index
    // equal to its value. The bound of 3 must follow the array's length.
    static constexpr std::u16string_view kNames[] = {u"None", u"TouchIndicator", u"MouseIndicator"};
    if (m_value >= 0 && m_value < 3) return std::u16string(kNames[m_value]);
  }
  return std::u16string(kXamlTypes[m_typeRow].fullName);
}

CRuntimePtr<IXamlType> XamlTypeInfoProvider::LookupType(std::u16string_view fullName) {
  if (fullName.empty()) return nullptr;
  auto it = m_typeCache.find(fullName);
  if (it != m_typeCache.end()) {
    if (CRuntimePtr<XamlTypeObject> alive = it->second.Resolve()) return CRuntimePtr<IXamlType>(alive.Get());
  }
  CRuntimePtr<IXamlType> made = BuildType(fullName);
  if (!made) return nullptr;
  // Assigns rather than only inserts, because an entry whose object has died may still sit under
  // this name. The cast holds since BuildType makes only classes derived from XamlTypeObject.
  m_typeCache.insert_or_assign(std::u16string(fullName),
                               CWeakRef<XamlTypeObject>(static_cast<XamlTypeObject*>(made.Get())));
  return made;
}

CRuntimePtr<IXamlType> XamlTypeInfoProvider::BuildType(std::u16string_view fullName) {
  const int32_t row = FindTypeRow(fullName);
  if (row < 0) return nullptr;
  const XamlTypeRow& type = kXamlTypes[row];
  if (type.systemType) return CRuntimePtr<IXamlType>(NewRtObject<XamlSystemBaseType>(fullName).Get());
  // Bases come through LookupType, so they are cached and shared. For tool_mode this recurses
  // through System.Enum and System.ValueType to Object, where the system branch above ends it; the
  // base column must therefore never lead back to the same row.
  CRuntimePtr<IXamlType> base =
      type.baseIndex < 0 ? nullptr : LookupType(kXamlTypes[type.baseIndex].fullName);
  return CRuntimePtr<IXamlType>(
      NewRtObject<XamlUserType>(CRuntimePtr<XamlTypeInfoProvider>(this), row, std::move(base)).Get());
}

// Members are kept strongly, unlike types, so asking twice for one gives the same object until the
// caches are cleared.
CRuntimePtr<IXamlMember> XamlTypeInfoProvider::LookupMember(std::u16string_view longName) {
  if (longName.empty()) return nullptr;
  auto it = m_memberCache.find(longName);
  if (it != m_memberCache.end()) return CRuntimePtr<IXamlMember>(it->second.Get());
  const int32_t row = FindMemberRow(longName);
  if (row < 0) return nullptr;
  CRuntimePtr<XamlMember> member = NewRtObject<XamlMember>(CRuntimePtr<XamlTypeInfoProvider>(this), row);
  m_memberCache.emplace(std::u16string(longName), member);
  return CRuntimePtr<IXamlMember>(member.Get());
}

void XamlTypeInfoProvider::ClearCaches() {
  // The members move to a local map and are released at the end of the scope, when both caches are
  // already empty. Their release drops references to this provider, so no field may be touched
  // after it.
  decltype(m_memberCache) members;
  members.swap(m_memberCache);
  m_typeCache.clear();
}

CRuntimePtr<IXamlType> XamlMetaDataProvider::GetXamlType(const TypeName& type) {
  return GetXamlType(type.Name);
}

CRuntimePtr<IXamlType> XamlMetaDataProvider::GetXamlType(const HString& fullName) {
  return Guarded(this, [&] {
    if (!m_provider) m_provider = NewRtObject<XamlTypeInfoProvider>();
    return m_provider->LookupType(fullName.View());
  });
}

std::vector<Xaml::XmlnsDefinition> XamlMetaDataProvider::GetXmlnsDefinitions() {
  return Guarded(this, [] { return std::vector<Xaml::XmlnsDefinition>(); });
}

// Covers an object dropped without being closed: the cached members would otherwise keep the inner
// provider alive after m_provider is gone.
XamlMetaDataProvider::~XamlMetaDataProvider() {
  if (m_provider) m_provider->ClearCaches();
}

void XamlMetaDataProvider::OnClose() {
  // The caches go first, since after Reset they could no longer be reached from here and the
  // circle would stay. The destructor then finds m_provider null and has nothing to do.
  if (m_provider) m_provider->ClearCaches();
  m_provider.Reset();
}

CRuntimePtr<IRuntimeObject> ConvertToolModeText(IXamlType* type, const HString& text) {
  // Null or a type of another class leaves `user` null; then no name is found and only numbers are
  // read.
  auto* user = dynamic_cast<XamlUserType*>(type);
  uint32_t value = 0;
  const bool read = UWP::ParseEnumText(
      text.View(),
      [user](std::u16string_view name, int32_t& v) { return user && user->FindEnumValue(name, v); }, value);
  if (!read) ThrowRuntimeError(kInvalidArgument);
  // Pieces are joined by OR: "tool_mode_tracker, 64" gives 2 | 64 = 66, whose text is
  // tool_mode_ink. The cast turns the bits of a negative piece back, so "-1" ends as -1.
  return CRuntimePtr<IRuntimeObject>(
      NewRtObject<XamlEnumBox>(kToolModeRow, static_cast<int32_t>(value)).Get());
}

}  // namespace TQ::pdf_orvane_XamlTypeInfo
