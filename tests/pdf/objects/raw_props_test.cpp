// Raw property views over a document's arrays and dictionaries: every kind written and read
// back through both views and both flavours, keys outside ASCII in the ANSI code page, and the
// error each misuse raises.

#include "engine/pdf/objects/props/raw_props.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/content/model/mark_properties.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/objects/test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Testing::ErrorOf;

// A null result becomes a visible marker, so a missing text shows up as a failed comparison
// instead of a crash.
std::u16string Text(const ISmartPtr<IStr>& text) {
  return text ? std::u16string(text->GetText()) : u"<null>";
}

ISmartPtr<IStream> Data(const std::string& bytes) { return Test::MakeData(bytes); }

// Not an engine stream: only the sequential part.
class CSequentialOnly final : public CRefCounter<ISequentialStream> {};

// The fixture owns the document whose storage creates the arrays and dictionaries. Views are built
// on raw pointers to them and live as locals of each test, so they are gone before the document is
// destroyed.
class RawPropsTest : public ::testing::Test {
 protected:
  IObjectFactory* F() { return dom.GetObjectStorage(); }

  // The interface argument picks the flavour, plain or marked-content, while the caller gets the
  // common base either way. Adopt takes over the new object's first reference without adding
  // another.
  template <class I>
  ISmartPtr<IRawProps> DictView(IDictionary* dictionary) {
    return ISmartPtr<IRawProps>::Adopt(new CDictRawProps<I>(dictionary));
  }
  // Unlike the dictionary view, an array view is also given the document.
  template <class I>
  ISmartPtr<IRawProps> ArrayView(IArray* array) {
    return ISmartPtr<IRawProps>::Adopt(new CArrayRawProps<I>(array, &dom));
  }

  // Writes one value of every kind through the view under the keys `key(i)`, reads each back.
  void EveryKind(IRawProps* view, const std::u16string (&keys)[7], bool markFlavour) {
    // The order of these writes must match the kinds table below, because both are indexed by the
    // same seven keys. The last argument of SetText chooses between a name (true) and a string
    // (false).
    view->SetText(keys[0].c_str(), u"Caf\u00e9", true);
    // U+4E16 has no place in a Western single-byte code page, so a string that reads back intact
    // cannot have been stored the way names are.
    view->SetText(keys[1].c_str(), u"Grüße \u4e16", false);
    view->SetNumber(keys[2].c_str(), -2.5);
    view->SetBoolean(keys[3].c_str(), true);
    // True creates a dictionary and false an array, matching kinds 4 and 5 below.
    view->CreateChild(keys[4].c_str(), true);
    view->CreateChild(keys[5].c_str(), false);
    // The run of equal bytes compresses well, and the distinct ending reveals data that was cut
    // short on the way back.
    ISmartPtr<IStream> payload = Data(std::string(200, 'x') + "end");
    view->SetStreamData(keys[6].c_str(), payload.Get());

    const int32_t kinds[] = {RawPropName,       RawPropString, RawPropNumber, RawPropBoolean,
                             RawPropDictionary, RawPropArray,  RawPropStream};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(view->GetKind(keys[i].c_str()), kinds[i]) << i;
    EXPECT_EQ(Text(view->GetText(keys[0].c_str())), u"Caf\u00e9");
    EXPECT_EQ(Text(view->GetText(keys[1].c_str())), u"Grüße \u4e16");
    EXPECT_EQ(view->GetNumber(keys[2].c_str()), -2.5);
    EXPECT_TRUE(view->GetBoolean(keys[3].c_str()));
    for (int i : {4, 5}) {
      ISmartPtr<IRawProps> child = view->GetChild(keys[i].c_str());
      ASSERT_TRUE(child);
      EXPECT_EQ(child->GetCount(), 0u);
      // A child view must have the flavour of its parent: marked-content views give marked-content
      // children, and plain ones give plain children.
      EXPECT_EQ(dynamic_cast<Content::IMarkPropertiesEx*>(child.Get()) != nullptr, markFlavour);
      child->SetNumber(u"0", 7);  // a key every child view takes: index 0 or the name "0"
      EXPECT_EQ(child->GetNumber(u"0"), 7);
    }
    EXPECT_EQ(PDF::Test::ReadAll(view->GetStreamData(keys[6].c_str()).Get()), std::string(200, 'x') + "end");
  }

  CDom dom;
};

TEST_F(RawPropsTest, EveryKindIsWrittenAndReadOverArraysAndDictionaries) {
  // Array keys are decimal indices and must rise from 0: each write lands exactly at the current
  // count and appends, whereas an index beyond the count is refused.
  const std::u16string arrayKeys[7] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6"};
  const std::u16string dictKeys[7] = {u"Name", u"Gr\u00f6\u00dfe", u"Num", u"Flag", u"Dict", u"Arr", u"Data"};
  for (bool mark : {false, true}) {
    SCOPED_TRACE(mark ? "marked-content flavour" : "plain flavour");
    // A new array and dictionary for each flavour keep the counts below at exactly 7.
    IArray* array = F()->CreateArray(false);
    IDictionary* dictionary = F()->CreateDictionary(nullptr, false);
    ISmartPtr<IRawProps> arrayView =
        mark ? ArrayView<Content::IMarkPropertiesEx>(array) : ArrayView<IRawProps>(array);
    ISmartPtr<IRawProps> dictView =
        mark ? DictView<Content::IMarkPropertiesEx>(dictionary) : DictView<IRawProps>(dictionary);
    EveryKind(arrayView.Get(), arrayKeys, mark);
    EveryKind(dictView.Get(), dictKeys, mark);

    EXPECT_EQ(arrayView->GetCount(), 7u);
    EXPECT_EQ(Text(arrayView->GetKeyAt(6)), u"6");
    EXPECT_EQ(dictView->GetCount(), 7u);
    // Names and keys travel in the ANSI code page, as bytes.
    EXPECT_EQ(array->GetNameAt(0)->GetValue(), "Caf\xe9");
    // The literal is split because "e" is itself a hex digit: written in one piece, the escape
    // \xdf would swallow it and name a different character.
    EXPECT_NE(dictionary->Get("Gr\xf6\xdf"
                              "e"),
              nullptr);
    bool keySeen = false;
    // The keys are scanned because the position of an entry in the dictionary is not part of what
    // is checked.
    for (uint32_t i = 0; i < dictView->GetCount(); ++i)
      keySeen |= Text(dictView->GetKeyAt(i)) == u"Gr\u00f6\u00dfe";
    EXPECT_TRUE(keySeen);
    // A stream under a key is a reference to a new Flate stream.
    ASSERT_EQ(dictionary->Get("Data")->GetType(), ObjectIndirect);
    EXPECT_EQ(dictionary->GetStream("Data")->GetName("Filter")->GetValue(), "FlateDecode");
    EXPECT_EQ(array->GetAt(6)->GetType(), ObjectIndirect);

    arrayView->Remove(u"6");
    dictView->Remove(u"Data");
    EXPECT_EQ(arrayView->GetCount(), 6u);
    EXPECT_EQ(dictView->GetCount(), 6u);
    if (mark) {
      auto* ex = dynamic_cast<Content::IMarkPropertiesEx*>(dictView.Get());
      ASSERT_NE(ex, nullptr);
      // A marked-content view made directly over a dictionary reports itself as inline, yet it
      // returns null for the optional content and for both dictionary getters.
      EXPECT_TRUE(ex->IsInline());
      EXPECT_EQ(ex->GetOptionalContent(), nullptr);
      EXPECT_EQ(ex->GetDictionary(), nullptr);
      EXPECT_EQ(ex->GetInlineDictionary(), nullptr);
    }
  }
}

TEST_F(RawPropsTest, AStreamTakesItsOwnDataThroughFlate) {
  IStreamObject* stream = F()->CreateStream(nullptr, Data("old"), false);
  // The old filter and its parameters describe the old bytes. They must be replaced and removed
  // along with the data, or a reader would decode the Flate data the wrong way.
  stream->Set("Filter", F()->CreateName("ASCIIHexDecode", true, false));
  stream->Set("DecodeParms", F()->CreateDictionary(nullptr, false));
  ISmartPtr<IRawProps> view = DictView<IRawProps>(stream);
  ISmartPtr<IStream> payload = Data("new stream data, long enough to be compressed");
  // A null key addresses the data of the viewed stream itself. The same call on a plain dictionary
  // raises ErrorInvalidParam, as the misuse cases below show.
  view->SetStreamData(nullptr, payload.Get());
  EXPECT_EQ(stream->GetName("Filter")->GetValue(), "FlateDecode");
  EXPECT_EQ(stream->Get("DecodeParms"), nullptr);
  EXPECT_EQ(PDF::Test::ReadAll(view->GetStreamData(nullptr).Get()),
            "new stream data, long enough to be compressed");
  // Length must match the stored, compressed bytes and not the size of the payload passed in.
  EXPECT_EQ(stream->GetNumeric("Length")->GetUInt(), stream->GetData()->GetSize());
}

TEST_F(RawPropsTest, MisuseRaisesTheErrorOfItsKind) {
  IArray* array = F()->CreateArray(false);
  // Inserting at the current count appends, so element i holds the number i.
  for (int i = 0; i < 3; ++i) array->Insert(F()->CreateNumeric(i, true, false), array->GetCount());
  IDictionary* dictionary = F()->CreateDictionary(nullptr, false);
  dictionary->Set("Num", F()->CreateNumeric(1, true, false));
  dictionary->Set("Text", F()->CreateString("abc", true, false));
  dictionary->Set("Ref", F()->CreateReference(F()->CreateStream(nullptr, Data("s"), false)));
  ISmartPtr<IRawProps> a = ArrayView<IRawProps>(array);
  ISmartPtr<IRawProps> d = DictView<IRawProps>(dictionary);
  // This is a proper reference-counted sequential stream but not an IStream, so SetStreamData has
  // to recognise the difference and refuse it.
  ISmartPtr<CSequentialOnly> sequential = MakeRef<CSequentialOnly>();
  ISmartPtr<IStream> payload = Data("data");

  // The view looks through the reference and reports the kind of the object behind it.
  EXPECT_EQ(d->GetKind(u"Ref"), RawPropStream);
  // An index equal to the count is the one write position past the last element that is accepted.
  // The array then has 4 elements, and the cases below rely on that: index 4 is the first one that
  // cannot be read.
  a->SetNumber(u"3", 3);  // appends
  EXPECT_EQ(a->GetCount(), 4u);
  EXPECT_EQ(a->GetKind(u"x"), RawPropNumber);  // not a number: index 0
  // An element whose reference leads to no object: its kind is none, and every use of it fails.
  IArray* dangling = F()->CreateArray(false);
  // The new document has no object 999, so the reference resolves to nothing.
  dangling->Insert(F()->CreateReferenceByNumber(999, 0), 0);
  ISmartPtr<IRawProps> g = ArrayView<IRawProps>(dangling);
  EXPECT_EQ(g->GetKind(u"0"), RawPropNone);

  struct Case {
    const char* what;
    std::function<void()> run;
    EngineErrorCode code;
  };
  // The codes depend on the operation and the container, not just on the mistake. Past the end of
  // an array, SetNumber raises ErrorInvalidParam but SetText raises ErrorOutOfRange; for a missing
  // key, GetText raises ErrorInvalidParam but GetNumber raises ErrorInvalidUse. Callers that tell
  // errors apart by code depend on these differences.
  const Case cases[] = {
      {"array SetNumber beyond the end", [&] { a->SetNumber(u"5", 1); }, ErrorInvalidParam},
      {"array SetText beyond the end", [&] { a->SetText(u"5", u"t", false); }, ErrorOutOfRange},
      {"array CreateChild beyond the end", [&] { a->CreateChild(u"9", true); }, ErrorInvalidParam},
      {"array read beyond the end", [&] { a->GetKind(u"4"); }, ErrorInvalidParam},
      {"array negative index", [&] { a->GetNumber(u"-1"); }, ErrorInvalidParam},
      {"array GetKeyAt at the count", [&] { a->GetKeyAt(4); }, ErrorOutOfRange},
      {"dictionary GetKeyAt at the count", [&] { d->GetKeyAt(3); }, ErrorOutOfRange},
      {"array child of a number", [&] { a->GetChild(u"0"); }, ErrorInvalidUse},
      {"dictionary child of a number", [&] { d->GetChild(u"Num"); }, ErrorInvalidParam},
      {"dictionary child missing", [&] { d->GetChild(u"None"); }, ErrorInvalidParam},
      {"text of a number", [&] { d->GetText(u"Num"); }, ErrorInvalidUse},
      {"text missing", [&] { d->GetText(u"None"); }, ErrorInvalidParam},
      {"kind missing", [&] { d->GetKind(u"None"); }, ErrorInvalidParam},
      {"number of a string", [&] { d->GetNumber(u"Text"); }, ErrorInvalidUse},
      {"number missing", [&] { d->GetNumber(u"None"); }, ErrorInvalidUse},
      {"boolean of a number", [&] { a->GetBoolean(u"1"); }, ErrorInvalidUse},
      {"no key", [&] { d->SetNumber(nullptr, 1); }, ErrorInvalidParam},
      {"no text", [&] { d->SetText(u"T", nullptr, false); }, ErrorInvalidParam},
      {"stream data of a number", [&] { a->GetStreamData(u"0"); }, ErrorInvalidUse},
      {"data that is no engine stream", [&] { d->SetStreamData(u"S", sequential.Get()); }, ErrorInvalidParam},
      {"stream data over a number", [&] { d->SetStreamData(u"Num", payload.Get()); }, ErrorInvalidUse},
      {"array stream data over a number", [&] { a->SetStreamData(u"0", payload.Get()); }, ErrorInvalidUse},
      {"array stream data beyond the end", [&] { a->SetStreamData(u"7", payload.Get()); }, ErrorInvalidParam},
      {"own data of a plain dictionary", [&] { d->SetStreamData(nullptr, payload.Get()); },
       ErrorInvalidParam},
      {"text of a dangling element", [&] { g->GetText(u"0"); }, ErrorInvalidUse},
      {"number of a dangling element", [&] { g->GetNumber(u"0"); }, ErrorInvalidUse},
      {"boolean of a dangling element", [&] { g->GetBoolean(u"0"); }, ErrorInvalidUse},
      {"child of a dangling element", [&] { g->GetChild(u"0"); }, ErrorInvalidUse},
      {"stream data of a dangling element", [&] { g->GetStreamData(u"0"); }, ErrorInvalidUse},
      {"stream data over a dangling element", [&] { g->SetStreamData(u"0", payload.Get()); },
       ErrorInvalidUse},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.run), c.code) << c.what;
  // A refused call must leave nothing behind. The failed writes used new keys such as "T" and "S"
  // and indices past the end, so a half-finished insert would raise one of these counts.
  EXPECT_EQ(a->GetCount(), 4u);
  EXPECT_EQ(d->GetCount(), 3u);
  EXPECT_EQ(g->GetCount(), 1u);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
