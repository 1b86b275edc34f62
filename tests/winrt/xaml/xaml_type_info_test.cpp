// The library's XAML type information: lookups by full name, the type and member objects and
// their caches, member access on instances, and the texts of the tool-mode enumeration.

#include <gtest/gtest.h>

#include <string>

#include "engine/winrt/activation.h"
#include "engine/winrt/xaml/enum_text.h"
#include "engine/winrt/xaml/xaml_member_owner.h"
#include "engine/winrt/xaml/xaml_meta_data_provider.h"
#include "platform/rt/box.h"

namespace TQ::pdf_orvane_XamlTypeInfo {
namespace {

using namespace Platform;
using Platform::Xaml::IXamlMember;
using Platform::Xaml::IXamlType;
using Platform::Xaml::PropertyValue;

// Written out as numbers, so that the checks compare the raw result a caller receives.
constexpr HResult kNullReference = static_cast<HResult>(0x80004003u);
constexpr HResult kInvalidCast = static_cast<HResult>(0x80004002u);

// Turns the outcome of a call into a result that can be compared: the code carried by a
// CRuntimeException, or kOk when the call returns normally. An exception of another type is not
// caught here and leaves the helper.
template <class F>
HResult RaisedBy(F&& call) {
  try {
    call();
  } catch (const CRuntimeException& e) {
    return e.GetResult();
  }
  return kOk;
}

// Stands in for the control: its members as plain fields, named as the control's class.
class CFakeControl final : public CRtObject, public UWP::IXamlMemberOwner {
 public:
  // The name decides whose members accept the instance: one named TQ.UWP.ButtonsDesign is refused
  // by the control's members further down. The pointer is kept and the characters are not copied,
  // so the name must outlive the object, as the literals used here do.
  explicit CFakeControl(const char16_t* name = u"TQ.UWP.PDFOrvaneControl") : m_name(name) {}
  const char16_t* GetClassName() const noexcept override { return m_name; }
  PropertyValue GetXamlMember(MemberId member) override {
    // The alternative held by the returned value matters as much as the value: int32_t for the
    // enumeration, uint32_t for the timeout, bool for the flag and an object pointer for the
    // document.
    switch (member) {
      case MemberId::ToolMode:
        return toolMode;
      case MemberId::ButtonsTimeout:
        return timeout;
      case MemberId::Suspended:
        return suspended;
      case MemberId::Document:
        return document;
      default:
        return PropertyValue{};
    }
  }
  void SetXamlMember(MemberId member, const PropertyValue& value) override {
    // std::get throws std::bad_variant_access when the value holds another alternative, and
    // RaisedBy does not catch that. The kInvalidCast cases below therefore pass only when the
    // refusal arrives as a CRuntimeException.
    if (member == MemberId::ToolMode) toolMode = std::get<int32_t>(value);
    if (member == MemberId::ButtonsTimeout) timeout = std::get<uint32_t>(value);
    if (member == MemberId::Suspended) suspended = std::get<bool>(value);
    if (member == MemberId::Document) document = std::get<CRuntimePtr<IRuntimeObject>>(value);
  }
  int32_t toolMode = 0;
  // The member test reads this 3 through the type information before it writes 7.
  uint32_t timeout = 3;
  bool suspended = false;
  CRuntimePtr<IRuntimeObject> document;

 private:
  const char16_t* m_name;
};

class XamlTypeInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the provider is made, so the provider itself must be gone by the end as well.
    m_live = GetLiveObjectCount();
    provider = NewRtObject<XamlMetaDataProvider>();
  }
  // The locals of the test body are already destroyed when this runs. Once the fixture drops its
  // own reference, a higher count means that something else still holds an object.
  void TearDown() override {
    provider.Reset();
    EXPECT_EQ(GetLiveObjectCount(), m_live) << "runtime objects left alive";
  }
  // Made anew for each test, because one of them closes its provider.
  CRuntimePtr<XamlMetaDataProvider> provider;
  CRuntimePtr<IXamlType> Type(std::u16string_view name) { return provider->GetXamlType(HString(name)); }

 private:
  uint64_t m_live = 0;
};

TEST_F(XamlTypeInfo, FindsTypesByTheirExactFullNameOnly) {
  const std::u16string control = u"TQ.UWP.PDFOrvaneControl";
  EXPECT_TRUE(Type(control));
  EXPECT_FALSE(Type(u""));
  EXPECT_FALSE(Type(u"tq.uwp.pdforvanecontrol"));
  // Both this name and the next have 59 characters. The second is the 58 characters of the
  // ScrollingIndicatorMode name with an X added, so a lookup that compared just the beginning
  // would wrongly find it.
  EXPECT_FALSE(Type(std::u16string(59, u'A')));
  EXPECT_FALSE(Type(u"Windows.UI.Xaml.Controls.Primitives.ScrollingIndicatorModeX"));
  // The type name's kind is not looked at.
  for (auto kind : {Xaml::TypeKind::Primitive, Xaml::TypeKind::Custom}) {
    CRuntimePtr<IXamlType> type =
        provider->GetXamlType(Xaml::TypeName{HString(u"TQ.UWP.Viewer.tool_mode"), kind});
    ASSERT_TRUE(type);
    EXPECT_EQ(type->GetFullName().View(), u"TQ.UWP.Viewer.tool_mode");
  }
  // Every row is found, and every row's full name is its own.
  for (int32_t row = 0; row < kTypeCount; ++row) {
    SCOPED_TRACE(row);
    CRuntimePtr<IXamlType> type = Type(kXamlTypes[row].fullName);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->GetFullName().View(), kXamlTypes[row].fullName);
    EXPECT_EQ(type->GetUnderlyingType().Kind,
              kXamlTypes[row].systemType ? Xaml::TypeKind::Primitive : Xaml::TypeKind::Metadata);
    // Rows that are not system types answer these questions without raising. Exactly the control's
    // row is constructible, and the row named TQ.UWP.ButtonsDesign is the bindable one.
    if (!kXamlTypes[row].systemType) {
      EXPECT_EQ(type->GetIsConstructible(), row == kControlRow);
      EXPECT_EQ(type->GetIsBindable(), kXamlTypes[row].fullName == u"TQ.UWP.ButtonsDesign");
      EXPECT_FALSE(type->GetIsCollection() || type->GetIsDictionary() || type->GetIsArray() ||
                   type->GetIsMarkupExtension());
      EXPECT_FALSE(type->GetContentProperty());
      EXPECT_FALSE(type->GetItemType());
    }
  }
  EXPECT_EQ(provider->GetXmlnsDefinitions().size(), 0u);
  // 59 is also the length of the two refused names above.
  EXPECT_EQ(kXamlTypeLengthIndex[59], 17u);
}

TEST_F(XamlTypeInfo, TypeObjectsLiveWhileHeldAndChainToTheirBases) {
  CRuntimePtr<IXamlType> first = Type(u"TQ.UWP.PDFOrvaneControl");
  // Compares addresses: while the first object is held, a second lookup must hand out the same
  // one.
  EXPECT_EQ(Type(u"TQ.UWP.PDFOrvaneControl").Get(), first.Get());
  // The temporary of the line above ended with its statement, so this was the last reference the
  // test held.
  first.Reset();
  // Nobody holds it: a new object with the same answers.
  CRuntimePtr<IXamlType> again = Type(u"TQ.UWP.PDFOrvaneControl");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetFullName().View(), u"TQ.UWP.PDFOrvaneControl");
  CRuntimePtr<IXamlType> base = again->GetBaseType();
  ASSERT_TRUE(base);
  EXPECT_EQ(base->GetFullName().View(), u"Windows.UI.Xaml.Controls.UserControl");
  // A base type that cannot answer raises kNotImplemented; it does not return null, so a caller
  // walking up must know where to stop.
  EXPECT_EQ(RaisedBy([&] { base->GetBaseType(); }), kNotImplemented);
  EXPECT_EQ(RaisedBy([&] { base->ActivateInstance(); }), kNotImplemented);
  std::vector<std::u16string> chain;
  for (CRuntimePtr<IXamlType> at = Type(u"TQ.UWP.Viewer.tool_mode")->GetBaseType(); at;) {
    chain.emplace_back(at->GetFullName().View());
    // Object ends the walk by name and is not asked for its own base. From tool_mode this collects
    // System.Enum, System.ValueType and Object.
    at = chain.back() == u"Object" ? nullptr : at->GetBaseType();
  }
  EXPECT_EQ(chain, (std::vector<std::u16string>{u"System.Enum", u"System.ValueType", u"Object"}));
  // Closed objects refuse.
  RtCast<CRtObjectBase>(again.Get())->Close();
  // The test still holds a reference, so the refusal comes from the closed state of a living
  // object.
  EXPECT_EQ(RaisedBy([&] { again->GetFullName(); }), kObjectClosed);
  // Closing does not release the provider: TearDown drops the reference later, and the count of
  // live objects must still come out even.
  provider->Close();
  EXPECT_EQ(RaisedBy([&] { Type(u"Object"); }), kObjectClosed);
}

TEST_F(XamlTypeInfo, MembersAreFoundByExactNameAndReadAndWriteTheirOwner) {
  CRuntimePtr<IXamlType> control = Type(u"TQ.UWP.PDFOrvaneControl");
  CRuntimePtr<IXamlMember> toolMode = control->GetMember(HString(u"ToolMode"));
  ASSERT_TRUE(toolMode);
  EXPECT_EQ(toolMode->GetType()->GetFullName().View(), u"TQ.UWP.Viewer.tool_mode");
  EXPECT_FALSE(toolMode->GetIsReadOnly());
  EXPECT_FALSE(toolMode->GetTargetType());
  EXPECT_EQ(toolMode.Get(), control->GetMember(HString(u"ToolMode")).Get());  // kept in the cache
  EXPECT_FALSE(control->GetMember(HString(u"toolmode")));
  // Names are looked up per type: Border belongs to TQ.UWP.ButtonsDesign, as the next check shows,
  // and is unknown to the control.
  EXPECT_FALSE(control->GetMember(HString(u"Border")));
  EXPECT_TRUE(Type(u"TQ.UWP.ButtonsDesign")->GetMember(HString(u"Border")));
  CRuntimePtr<IXamlMember> document = control->GetMember(HString(u"Document"));
  EXPECT_TRUE(document->GetIsDependencyProperty());
  EXPECT_FALSE(toolMode->GetIsDependencyProperty());

  CRuntimePtr<CFakeControl> instance = NewRtObject<CFakeControl>();
  EXPECT_FALSE(document->GetValue(instance.Get()));
  // The text becomes an object of the enumeration, and SetValue unpacks it to 66 for the owner.
  // The enumeration travels with the object: a plain boxed 66 is refused in the cases below.
  toolMode->SetValue(
      instance.Get(),
      control->GetMember(HString(u"ToolMode"))->GetType()->CreateFromString(HString(u"tool_mode_ink")).Get());
  EXPECT_EQ(instance->toolMode, 66);
  CRuntimePtr<IRuntimeObject> boxed = toolMode->GetValue(instance.Get());
  auto* mode = RtCast<XamlEnumBox>(boxed.Get());
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->ToString(), u"tool_mode_ink");
  // 1000 has no name in the row, so the text falls back to the full name of the type.
  EXPECT_EQ(XamlEnumBox(kToolModeRow, 1000).ToString(), u"TQ.UWP.Viewer.tool_mode");
  EXPECT_EQ(XamlEnumBox(kScrollingIndicatorModeRow, 1).ToString(), u"TouchIndicator");
  const char16_t* className = nullptr;
  boxed->GetRuntimeClassName(&className);
  EXPECT_EQ(std::u16string_view(className), u"Windows.Foundation.IReference`1<TQ.UWP.Viewer.tool_mode>");

  CRuntimePtr<IXamlMember> timeout = control->GetMember(HString(u"ButtonsTimeout"));
  uint32_t seconds = 0;
  // Unbox reports whether the object holds a uint32_t, so the form is checked here and the number
  // on the next line.
  EXPECT_TRUE(Unbox(timeout->GetValue(instance.Get()).Get(), seconds));
  EXPECT_EQ(seconds, 3u);
  timeout->SetValue(instance.Get(), Box(uint32_t{7}).Get());
  EXPECT_EQ(instance->timeout, 7u);
  CRuntimePtr<IXamlMember> suspended = control->GetMember(HString(u"Suspended"));
  suspended->SetValue(instance.Get(), Box(true).Get());
  EXPECT_TRUE(instance->suspended);
  // The member takes an object as it is: a boxed string serves as the document, and the same
  // address is read back.
  CRuntimePtr<IRuntimeObject> someDocument = Box(HString(u"a document"));
  document->SetValue(instance.Get(), someDocument.Get());
  EXPECT_EQ(document->GetValue(instance.Get()).Get(), someDocument.Get());
  // Null is a value for an object member; for the bool member the same call is refused below with
  // kNullReference.
  document->SetValue(instance.Get(), nullptr);
  EXPECT_FALSE(instance->document);

  struct Case {
    const char* what;
    HResult expected;
    std::function<void()> call;
  };
  // The same C++ class under another name, so the refusal below can only come from the class name.
  CRuntimePtr<CFakeControl> design = NewRtObject<CFakeControl>(u"TQ.UWP.ButtonsDesign");
  const Case cases[] = {
      {"a read-only member", kNullReference,
       [&] { control->GetMember(HString(u"SystemClipboard"))->SetValue(instance.Get(), nullptr); }},
      {"a value of another form", kInvalidCast,
       [&] { suspended->SetValue(instance.Get(), Box(uint32_t{1}).Get()); }},
      {"a plain number for an enumeration", kInvalidCast,
       [&] { toolMode->SetValue(instance.Get(), Box(int32_t{66}).Get()); }},
      {"the other enumeration", kInvalidCast,
       [&] {
         toolMode->SetValue(instance.Get(), NewRtObject<XamlEnumBox>(kScrollingIndicatorModeRow, 1).Get());
       }},
      {"null for a value", kNullReference, [&] { suspended->SetValue(instance.Get(), nullptr); }},
      {"an instance of another class", kInvalidCast, [&] { suspended->GetValue(design.Get()); }},
      {"a null instance", kNullReference, [&] { suspended->GetValue(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RaisedBy(c.call), c.expected);
  }
  // The control's row makes the control through the activation table, which knows it.
  EXPECT_NE(RaisedBy([&] { control->ActivateInstance(); }), kClassNotRegistered);
  // The type is found, but its row is not constructible.
  EXPECT_EQ(RaisedBy([&] { Type(u"TQ.UWP.ButtonsDesign")->ActivateInstance(); }), kNotImplemented);
}

TEST_F(XamlTypeInfo, ToolModeTextsCombineNamesAndNumbers) {
  CRuntimePtr<IXamlType> toolMode = Type(u"TQ.UWP.Viewer.tool_mode");
  struct Case {
    const char16_t* text;
    // Wider than the 32-bit result, which keeps -1 free as the mark for a refusal: the text "-1"
    // is expected as 0xFFFFFFFF, not as -1.
    int64_t value;  // -1: refused
  };
  // Commas separate the pieces, blanks around a piece are dropped and empty pieces are skipped, so
  // "1,,2" gives 3; a text with no piece at all is refused. A number ends at its first other
  // character, as in "12abc", and must fit int32_t: 2147483647 passes and 2147483648 does not.
  // Names must match in case.
  const Case cases[] = {
      {u"tool_mode_shape", 68},
      {u" tool_mode_annot , 1 ", 65},
      {u"tool_mode_ink, tool_mode_eraser", 67},
      {u"tool_mode_ink,tool_mode_eraser", 67},
      {u"100", 100},
      {u"12abc", 12},
      {u"-1", 0xFFFFFFFF},
      {u"2147483647", 0x7FFFFFFF},
      {u"-2147483648", 0x80000000},
      {u"\t1\u00A0,\u30002 ", 3},
      {u"1,,2", 3},
      {u"tool_mode_ink tool_mode_eraser", -1},
      {u"Tool_mode_ink", -1},
      {u"", -1},
      {u" , ", -1},
      {u"   ", -1},
      {u"99999999999", -1},
      {u"2147483648", -1},
      {u"-", -1},
      {u"x1", -1},
  };
  for (const Case& c : cases) {
    // Narrows each character to a char for the label only, so a changed character here does not
    // affect the check.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    if (c.value < 0) {
      EXPECT_EQ(RaisedBy([&] { toolMode->CreateFromString(HString(c.text)); }), kInvalidArgument);
      continue;
    }
    CRuntimePtr<IRuntimeObject> made = toolMode->CreateFromString(HString(c.text));
    int32_t value = 0;
    ASSERT_TRUE(Unbox(made.Get(), value));
    // Compared as 32-bit patterns: the boxed -1 and the table's 0xFFFFFFFF both become 4294967295,
    // while as signed and 64-bit numbers they would differ.
    EXPECT_EQ(static_cast<uint32_t>(value), static_cast<uint32_t>(c.value));
  }
  // Other types have no converter.
  EXPECT_EQ(RaisedBy([&] { Type(u"TQ.UWP.PDFOrvaneControl")->CreateFromString(HString(u"1")); }),
            kNotImplemented);
}

TEST(EnumText, AMegabyteOfDigitsIsRefusedWithoutReadingItAll) {
  // Nine sevens still fit int32_t, ten (7777777777) do not, so the tenth of the 1,048,576 digits
  // already settles the refusal.
  std::u16string digits(1u << 20, u'7');
  uint32_t value = 0;
  EXPECT_FALSE(UWP::ParseEnumText(digits, nullptr, value));
  digits[0] = u'-';
  EXPECT_FALSE(UWP::ParseEnumText(digits, nullptr, value));
  // Each piece is empty, so there is no value to give. With the last character changed to 5, the
  // parser has to pass all the commas before it to find one.
  std::u16string commas(1u << 20, u',');
  EXPECT_FALSE(UWP::ParseEnumText(commas, nullptr, value));
  commas.back() = u'5';
  EXPECT_TRUE(UWP::ParseEnumText(commas, nullptr, value));
  EXPECT_EQ(value, 5u);
}

TEST(XamlTypeInfoActivation, TheProviderIsActivatableByName) {
  // Counted outside the inner block, whose end releases the activated provider before the second
  // count.
  const uint64_t live = GetLiveObjectCount();
  {
    CRuntimePtr<IRuntimeObject> made =
        UWP::ActivateInstance(u"TQ.pdf_orvane_XamlTypeInfo.XamlMetaDataProvider");
    // A null here means the activated object does not offer the interface. The plain pointer is
    // used only while the object above is held.
    auto* provider = RtCast<Xaml::IXamlMetadataProvider>(made.Get());
    ASSERT_TRUE(provider);
    EXPECT_TRUE(provider->GetXamlType(HString(u"Boolean")));
  }
  EXPECT_EQ(GetLiveObjectCount(), live);
}

}  // namespace
}  // namespace TQ::pdf_orvane_XamlTypeInfo
