// Counted strings and the document events: what a handler reads from an event, how it answers,
// and the field event's own state. Its script run is held by the form tests over real fields.

#include "engine/foundation/records/doc_event.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/text/ref_string.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

using Testing::ErrorOf;

// Shows a missing string object as <null>, which keeps it apart from an object holding an empty
// text.
std::u16string Text(IStr* str) { return str ? std::u16string(str->GetText()) : u"<null>"; }

TEST(RefStringTest, TextKeepsItsNulsAndShowsThemAsBlanksWhenZeroTerminated) {
  // Only four of the five units are counted below, so the second NUL belongs to the text and the
  // last is just the terminator.
  const char16_t withNul[] = {u'a', 0, u'b', 0, 0};
  ISmartPtr<IStr> wide = CRefString::CreateFromWide(WString(withNul, 4));
  EXPECT_EQ(wide->GetType(), 2);
  // GetText replaces counted NULs with blanks, so a reader that stops at the terminator still gets
  // the full length. GetView keeps the real units.
  EXPECT_EQ(Text(wide.Get()), u"a b ");
  EXPECT_EQ(wide->GetView(), std::u16string_view(withNul, 4));
  EXPECT_EQ(Text(CRefString::Create(nullptr).Get()), u"");
  EXPECT_EQ(Text(CRefString::Create(u"kept").Get()), u"kept");

  // Narrow texts are converted through the system services in the code page given.
  EXPECT_EQ(Text(CRefString::CreateFromNarrow("caf\xe9", OS::CodePageAnsi).Get()), u"caf\u00e9");
  // The same letter is the single byte E9 in the ANSI code page and the pair C3 A9 in UTF-8; both
  // must arrive as U+00E9.
  EXPECT_EQ(Text(CRefString::CreateFromNarrow("caf\xc3\xa9", OS::CodePageUtf8).Get()), u"caf\u00e9");
  EXPECT_EQ(Text(CRefString::CreateFromNarrow(nullptr, OS::CodePageUtf8).Get()), u"");

  EXPECT_EQ(GetRefStringText(nullptr), WString());
  // The default stands in only for a missing string object; an existing one answers with its own
  // text.
  EXPECT_EQ(GetRefStringTextOr(nullptr, u"default"), WString(u"default"));
  EXPECT_EQ(GetRefStringText(wide.Get()), WString(withNul, 4));
  EXPECT_EQ(GetRefStringTextOr(wide.Get(), u"default"), WString(withNul, 4));
}

class CCountedThing final : public CRefCounter<IRefObject> {
 public:
  // Release returns the references left, so pairing it with AddRef reads the count and leaves it
  // as it was.
  int32_t Count() {
    AddRef();
    return Release();
  }
};

TEST(DocEventTest, HandlersReadTheEventAndMarkItHandled) {
  ISmartPtr<CCountedThing> source = MakeRef<CCountedThing>();
  CDocPageEvent event(3, source.Get(), 7);
  EXPECT_EQ(event.GetKind(), 3);
  EXPECT_EQ(event.GetPage(), 7);
  EXPECT_FALSE(event.IsHandled());
  // The event does not count its data; a handler that keeps it takes its own reference.
  EXPECT_EQ(source->Count(), 1);
  {
    // GetData hands out a counted reference. The inner block ends its life before the source is
    // used further.
    ISmartPtr<IRefObject> data = event.GetData();
    EXPECT_EQ(data.Get(), source.Get());
    EXPECT_EQ(source->Count(), 2);
  }
  event.SetHandled(1);
  EXPECT_TRUE(event.IsHandled());
  event.SetHandled(0);
  EXPECT_FALSE(event.IsHandled());

  CDocPlainEvent none(2, nullptr);
  EXPECT_EQ(none.GetData().Get(), nullptr);
}

TEST(DocEventTest, FontEventsCarryTheirOptionsAndTakeTheirSourceLater) {
  ISmartPtr<CCountedThing> extra = MakeRef<CCountedThing>();
  ISmartPtr<CCountedThing> document = MakeRef<CCountedThing>();
  CDocCJKFontEvent event(1, 2, u"MS Mincho", extra.Get());
  // The constructor takes no kind; a font event reports 53 by itself.
  EXPECT_EQ(event.GetKind(), 53);
  EXPECT_EQ(event.GetOption1(), 1);
  EXPECT_EQ(event.GetOption2(), 2);
  EXPECT_EQ(std::u16string(event.GetFontName()), u"MS Mincho");
  EXPECT_EQ(event.GetExtra().Get(), extra.Get());
  EXPECT_EQ(event.GetData().Get(), nullptr);
  // The source is supplied through the base interface after construction, and until then GetData
  // answers null.
  static_cast<IBaseDocEvent&>(event).SetData(document.Get());
  EXPECT_EQ(event.GetData().Get(), document.Get());

  CDocCJKFontEvent bare(0, 0, nullptr, nullptr);
  // A null font name reads back as an empty text, so callers can build a string from it without a
  // null check.
  EXPECT_EQ(std::u16string(bare.GetFontName()), u"");
  EXPECT_EQ(bare.GetExtra().Get(), nullptr);
}

TEST(DocEventTest, FieldEventsStartWithTheTriggerOfTheirType) {
  struct Case {
    int32_t type;
    int32_t trigger;
  };
  // Types 1 to 3 each start with their own trigger code. Types 0 and 4 are not refused but start
  // with code 0.
  for (const Case& c : {Case{1, 256}, Case{2, 512}, Case{3, 2048}, Case{0, 0}, Case{4, 0}}) {
    SCOPED_TRACE(c.type);
    CDocFieldEvent event(nullptr, c.type, u"text", -1, -1);
    EXPECT_EQ(event.GetKind(), 52);
    EXPECT_EQ(event.GetEventType(), c.type);
    EXPECT_EQ(event.GetTrigger()->GetCode(), c.trigger);
  }
}

TEST(DocEventTest, TriggersOnlySwitchBetweenKeystrokeAndValidate) {
  struct Case {
    int32_t from;
    int32_t to;
    bool accepted;
  };
  // Codes 256 and 1024 may replace each other, and 256 may be set again. The rows that involve
  // 512, 2048 or 0 are refused.
  const Case cases[] = {{256, 1024, true}, {1024, 256, true},  {256, 256, true}, {512, 1024, false},
                        {256, 512, false}, {2048, 256, false}, {0, 1024, false}, {1024, 2048, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    PDF::CPDFEvent event(nullptr, c.from);
    // ErrorOf gives 0 when the call raises no error. A refused change must also leave the old code
    // in place, as the next line checks.
    EXPECT_EQ(ErrorOf([&] { event.SetCode(c.to); }), c.accepted ? 0 : ErrorInvalidUse);
    EXPECT_EQ(event.GetCode(), c.accepted ? c.to : c.from);
  }
}

TEST(DocEventTest, FieldEventTextAndStringsAreAnsweredThroughTheEvent) {
  CDocFieldEvent event(nullptr, 1, u"12", 3, -1);
  EXPECT_EQ(event.GetValue1(), 3);
  EXPECT_EQ(event.GetValue2(), -1);
  EXPECT_EQ(Text(event.GetText().Get()), u"12");
  EXPECT_FALSE(event.IsTextChanged());

  // A null text is refused before anything changes: both the old text and the unchanged flag must
  // survive.
  EXPECT_EQ(ErrorOf([&] { event.SetText(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(Text(event.GetText().Get()), u"12");
  EXPECT_FALSE(event.IsTextChanged());
  event.SetText(u"13");
  EXPECT_EQ(Text(event.GetText().Get()), u"13");
  EXPECT_TRUE(event.IsTextChanged());

  // The indexes run against the argument order: GetString(1) answers the first argument of
  // SetStrings and GetString(0) the second.
  EXPECT_EQ(event.GetString(1).Get(), nullptr);
  EXPECT_EQ(event.GetString(0).Get(), nullptr);
  event.SetStrings(nullptr, u"second");
  EXPECT_EQ(event.GetString(1).Get(), nullptr);
  EXPECT_EQ(Text(event.GetString(0).Get()), u"second");
  // A null argument leaves its string alone, so "second" from the earlier call is still there
  // afterwards.
  event.SetStrings(u"first", nullptr);
  EXPECT_EQ(Text(event.GetString(1).Get()), u"first");
  EXPECT_EQ(Text(event.GetString(0).Get()), u"second");

  EXPECT_FALSE(event.IsFinal());
  event.MarkFinal();
  EXPECT_TRUE(event.IsFinal());
}

}  // namespace
}  // namespace TQ
