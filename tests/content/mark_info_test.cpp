/*
 * Exercises the tag and property list that mark a page object, and the extended graphics state
 * that holds its blend mode. Each test edits through a page, then reads the result back through
 * the public getters. Many checks compare pointers rather than text, because the question is
 * whether two holders share one object or own separate copies. Refused calls are checked by their
 * error code, and the loaded and modified flags of the page show whether a call counted as an
 * edit.
 */
#include "engine/content/model/mark_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_ext_state.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

WString Text(const ISmartPtr<IStr>& text) { return GetRefStringText(text.Get()); }

// The stack is declared first, so it is destroyed last and outlives the holder and page that were
// given its address. The object is a plain pointer into the page and must not be used after the
// page is gone.
class MarkedContent : public ::testing::Test {
 protected:
  void SetUp() override {
    stack.SetLimit(100);
    // Without this recording kind switched on, setting a tag would leave no step for the undo
    // checks to take back.
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    page->SetUndoStack(&stack);
    object = page->GetRootCollection()->CreateObject(0, RichObjectBase);
  }

  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichObject* object = nullptr;
};

TEST_F(MarkedContent, TagsAreInternedRecordedAndRefusedWithoutMarkedContent) {
  object->SetMarkTag(u"Figur");
  IMarkInfoEx* info = object->GetMarkInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Text(info->GetTag()), u"Figur");
  // Compares addresses: an equal string held in a second buffer would fail here.
  EXPECT_EQ(info->GetTagRaw(), page->InternString(u"Figur"));
  // The tag is the newest step, so one undo removes the mark information and leaves the object
  // itself in place.
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(object->GetMarkInfo(), nullptr);
  ASSERT_TRUE(stack.Redo());
  // Redo brings back the very same information object, so pointers taken before the undo are valid
  // again.
  EXPECT_EQ(object->GetMarkInfo(), info);

  // A content of a format without marked content refuses before it records anything.
  ISmartPtr<IRichContentEx> xps = holder.AddPage(100, 100, RichFormatNoMarkedContent);
  // Both contents share one stack, so a step recorded by the refused call would show in the count
  // below.
  xps->SetUndoStack(&stack);
  IRichObject* other = xps->GetRootCollection()->CreateObject(0, RichObjectBase);
  // Read after the object is created, so that only the tag call can change the number.
  const uint32_t steps = stack.GetUndoCount();
  EXPECT_EQ(ErrorOf([&] { other->SetMarkTag(u"P"); }), ErrorInvalidUse);
  EXPECT_EQ(stack.GetUndoCount(), steps);
}

TEST_F(MarkedContent, ListsAnswerByTheirKind) {
  // With a null list there is nowhere to keep an identifier: reading gives -1 and writing is
  // refused, rather than a list being made silently.
  IMarkInfoEx* info = page->CreateMarkInfo(u"Span", nullptr);
  EXPECT_EQ(info->GetMCID(), -1);
  EXPECT_FALSE(info->GetProperties());
  EXPECT_FALSE(info->GetOptionalContent());
  EXPECT_EQ(ErrorOf([&] { info->SetMCID(3); }), ErrorInvalidUse);
  page->SetLoaded(true);
  // Clearing a layer that is not there is no edit, so the loaded state set just before survives.
  info->SetOptionalContent(nullptr);
  EXPECT_TRUE(page->IsLoaded());

  info->ResetProperties(false, true);
  ISmartPtr<IMarkPropertiesEx> list = info->GetProperties();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->IsInline());
  info->SetMCID(7);
  EXPECT_EQ(info->GetMCID(), 7);
  EXPECT_TRUE(page->IsModified());
  // Null is refused here although it was accepted above: the information now holds a list that is
  // not a layer, and this call may not discard it.
  EXPECT_EQ(ErrorOf([&] { info->SetOptionalContent(nullptr); }), ErrorInvalidUse);

  // Keys go in out of order on purpose, since the list is expected to sort them. The last argument
  // of SetText picks the kind: false stores a string, true a name.
  list->SetBoolean(u"b", true);
  list->SetText(u"a", u"Überblick", false);
  list->SetText(u"c", u"Größe", true);
  list->CreateChild(u"d", true);
  // Four keys plus the identifier, which lives in the same list under "MCID". Upper case sorts
  // before lower case, so it comes first at index 0 and the valid indexes are 0 to 4.
  EXPECT_EQ(list->GetCount(), 5u);
  EXPECT_EQ(Text(list->GetKeyAt(0)), u"MCID");
  EXPECT_EQ(Text(list->GetKeyAt(1)), u"a");
  EXPECT_EQ(Text(list->GetKeyAt(2)), u"b");
  EXPECT_EQ(ErrorOf([&] { list->GetKeyAt(5); }), ErrorOutOfRange);
  EXPECT_EQ(Text(list->GetText(u"a")), u"Überblick");
  EXPECT_EQ(Text(list->GetText(u"c")), u"Größe");
  struct Case {
    const char16_t* key;
    int32_t kind;
  };
  for (const Case& c : {Case{u"a", PDF::RawPropString}, Case{u"b", PDF::RawPropBoolean},
                        Case{u"c", PDF::RawPropName}, Case{u"d", PDF::RawPropDictionary},
                        Case{u"MCID", PDF::RawPropNumber}, Case{u"zz", PDF::RawPropNone}}) {
    SCOPED_TRACE(Text(CRefString::Create(c.key)).size());
    EXPECT_EQ(list->GetKind(c.key), c.kind);
  }
  // Getters do not convert between kinds: a wrong kind is an invalid use, while a null key is an
  // invalid parameter.
  EXPECT_EQ(ErrorOf([&] { list->GetNumber(u"b"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { list->GetBoolean(u"a"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { list->GetText(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { list->GetStreamData(u"d"); }), ErrorInvalidUse);
  ISmartPtr<PDF::IRawProps> child = list->GetChild(u"d");
  child->SetNumber(u"n", 2.5);
  // Fetching the child a second time shows that the write reached the list and not a detached
  // copy.
  EXPECT_EQ(list->GetChild(u"d")->GetNumber(u"n"), 2.5);
  list->Remove(u"b");
  // Removing a missing key is silently accepted, so the count drops from 5 to 4 and no further.
  list->Remove(u"absent");
  EXPECT_EQ(list->GetCount(), 4u);
  EXPECT_EQ(list->GetKind(u"b"), PDF::RawPropNone);
}

TEST_F(MarkedContent, DictionaryListsFindTheirLayer) {
  // The factory and its dictionaries are reached through this document, which therefore stays
  // referenced for the whole test.
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  PDF::IObjectFactory* factory = doc->GetDOMService()->GetObjectStorage();
  struct Case {
    const char* type;
    bool layer;
  };
  // "OCGX" begins with the PDF type name OCG, so it would pass as a layer if types were compared
  // by prefix.
  for (const Case& c : {Case{"OCGX", false}, Case{"", false}, Case{"OCMD", true}}) {
    SCOPED_TRACE(c.type);
    PDF::IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
    if (*c.type) dictionary->Set("Type", factory->CreateName(c.type, true, false));
    ISmartPtr<CMarkPropsDict> list = MakeRef<CMarkPropsDict>(dictionary);
    EXPECT_FALSE(list->IsInline());
    EXPECT_EQ(list->GetDictionary(), dictionary);
    EXPECT_EQ(list->GetOptionalContent() != nullptr, c.layer);
    // Detach gives the list's reference away, so the local pointer is not used again in this
    // round.
    IMarkInfoEx* info = page->CreateMarkInfo(c.layer ? u"OC" : u"P", list.Detach());
    EXPECT_EQ(info->GetMCID(), -1);
    // A layer is reported as optional content only: the property getter hides it and an identifier
    // cannot be written into it. Setting the layer to null drops the whole list, so the raw
    // pointer is null as well.
    if (c.layer) {
      EXPECT_FALSE(info->GetProperties());
      EXPECT_TRUE(info->GetOptionalContent());
      EXPECT_EQ(ErrorOf([&] { info->SetMCID(1); }), ErrorInvalidUse);
      info->SetOptionalContent(nullptr);
      EXPECT_EQ(info->GetPropertiesRaw(), nullptr);
    } else {
      info->SetMCID(4);
      EXPECT_EQ(info->GetMCID(), 4);
    }
  }
  // A layer turns a list-less information into "OC".
  PDF::IDictionary* membership = factory->CreateDictionary(nullptr, false);
  membership->Set("Type", factory->CreateName("OCMD", true, false));
  ISmartPtr<CMarkPropsDict> list = MakeRef<CMarkPropsDict>(membership);
  IRefObject* layer = list->GetOptionalContent();
  ASSERT_NE(layer, nullptr);
  IMarkInfoEx* info = page->CreateMarkInfo(u"Span", nullptr);
  // Giving a layer to information without a list also replaces its tag, here "Span".
  info->SetOptionalContent(layer);
  EXPECT_EQ(Text(info->GetTag()), u"OC");
  EXPECT_EQ(info->GetOptionalContent().Get(), layer);
  EXPECT_EQ(info->GetMCID(), -1);
  EXPECT_EQ(ErrorOf([&] { info->SetMCID(1); }), ErrorInvalidUse);
}

TEST_F(MarkedContent, CopiesDoNotDependOnTheirSource) {
  ISmartPtr<IRichContentEx> target = holder.AddPage(100, 100, 0);
  IMarkInfoEx* copy = nullptr;
  {
    ISmartPtr<IRichContentEx> source = holder.AddPage(100, 100, 0);
    IMarkInfoEx* info = source->CreateMarkInfo(u"Lbl", nullptr);
    info->ResetProperties(false, false);
    info->SetMCID(12);
    copy = info->CopyTo(target.Get());
    // A second copy into the same content returns the first one, so objects that shared
    // information in the source still share it in the target.
    EXPECT_EQ(info->CopyTo(target.Get()), copy);
    // Changed after copying: the copy has to keep 12.
    info->SetMCID(13);
  }
  EXPECT_EQ(copy->GetMCID(), 12);
  EXPECT_EQ(Text(copy->GetTag()), u"Lbl");
  // The tag is interned again in the target's own table, so the copy does not lean on the source's
  // strings.
  EXPECT_EQ(copy->GetTagRaw(), target->InternString(u"Lbl"));
}

TEST_F(MarkedContent, ExtStatesKeepEntriesInKeyOrder) {
  CRichExtState* state = static_cast<CRichExtState*>(page->CreateExtState(nullptr));
  EXPECT_EQ(state->GetCount(), 0u);
  EXPECT_EQ(state->Get("BM"), nullptr);
  state->SetText("ca", "0.5");
  state->SetText("BM", "Multiply");
  state->SetText("CA", "1");
  // A null object under an absent key adds no entry, so the count stays at three.
  state->SetObject("SMask", nullptr);
  EXPECT_EQ(state->GetCount(), 3u);
  AString key;
  std::vector<AString> keys;
  for (uint32_t i = 0; i < 3; ++i) {
    state->GetAt(i, key);
    keys.push_back(key);
  }
  // Order follows character codes, not insertion: "CA" and "ca" are distinct keys, and capitals
  // come first.
  EXPECT_EQ(keys, (std::vector<AString>{"BM", "CA", "ca"}));
  EXPECT_EQ(ErrorOf([&] { state->GetAt(3, key); }), ErrorOutOfRange);
  EXPECT_EQ(state->Get("BM")->kind, PDF::Content::ExtStateText);
  EXPECT_EQ(Text(GetExtStateBlendMode(state)), u"Multiply");

  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  PDF::IObject* screen = doc->GetDOMService()->GetObjectStorage()->CreateName("Screen", true, false);
  // Copied before the blend mode is replaced, so the copy shows whether the two states share
  // entries.
  auto* copy = static_cast<CRichExtState*>(page->CreateExtState(state));
  // Writes over the text entry of the same key. The blend mode getter has to read a PDF name
  // object as well as plain text.
  state->SetObject("BM", screen);
  EXPECT_EQ(state->Get("BM")->kind, PDF::Content::ExtStateObject);
  EXPECT_EQ(Text(GetExtStateBlendMode(state)), u"Screen");
  EXPECT_EQ(Text(GetExtStateBlendMode(copy)), u"Multiply");
  EXPECT_EQ(copy->GetCount(), 3u);
}

TEST_F(MarkedContent, BlendModesLiveInTheObjectsExtState) {
  object->SetBlendMode(u"");
  EXPECT_EQ(ToRichObjectEx(object)->GetExtState(), nullptr);
  page->SetLoaded(true);
  object->SetBlendMode(u"Multiply");
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(Text(object->GetBlendMode()), u"Multiply");
  // Null resets the mode, which then reads as "Normal". The copies made below start from this
  // state.
  object->SetBlendMode(nullptr);
  EXPECT_EQ(Text(object->GetBlendMode()), u"Normal");

  // Copies into another content take copies of the state and the mark information; copies
  // within the content share them.
  object->SetMarkTag(u"Art");
  IRichObject* same = page->GetRootCollection()->Insert(0, object);
  EXPECT_EQ(ToRichObjectEx(same)->GetExtState(), ToRichObjectEx(object)->GetExtState());
  EXPECT_EQ(same->GetMarkInfo(), object->GetMarkInfo());
  ISmartPtr<IRichContentEx> other = holder.AddPage(100, 100, 0);
  IRichObject* pasted = other->GetRootCollection()->Insert(0, object);
  EXPECT_NE(ToRichObjectEx(pasted)->GetExtState(), ToRichObjectEx(object)->GetExtState());
  EXPECT_EQ(Text(pasted->GetBlendMode()), u"Normal");
  EXPECT_NE(pasted->GetMarkInfo(), object->GetMarkInfo());
  EXPECT_EQ(Text(pasted->GetMarkInfo()->GetTag()), u"Art");
  // Edits the source after the paste; a state shared across contents would turn the pasted object
  // to "Darken" too.
  object->SetBlendMode(u"Darken");
  EXPECT_EQ(Text(pasted->GetBlendMode()), u"Normal");
}

}  // namespace
}  // namespace TQ::Content
