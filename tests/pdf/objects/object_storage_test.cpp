/*
 * Exercises the storage that owns the objects made through a document's factory: their kinds and
 * flags, the registry that counts them, the unloading of references, and the teardown. A CTestDom
 * supplies both the factory and the storage, and the tests take raw pointers from the factory
 * without deleting them, because the objects last until the dom leaves scope. Teardown is
 * therefore checked by closing an inner block around the dom and looking at what is left
 * afterwards.
 */
#include "engine/pdf/objects/model/object_storage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/log.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/pdf/objects/test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CTestDom;

// A document object that counts how often it is told that it lost its dictionary.
class CProbe final : public CDocObjectT<IRefObject> {
 public:
  // The counter is borrowed, so the int must outlive the probe.
  CProbe(IDictionary* dictionary, int* detached)
      : CDocObjectT<IRefObject>(dictionary), m_detached(detached) {}
  void OnDetached() override {
    // The base call must stay: this override replaces it, and the test expects GetDictionary() to
    // be null afterwards.
    ++*m_detached;
    CDocObjectT<IRefObject>::OnDetached();
  }

 private:
  int* m_detached;
};

TEST(ObjectStorageTest, DocumentObjectsHeldPastTheStorageLetGoOfTheirDictionaryOnce) {
  int detached = 0;
  // Declared outside the block so that it outlives the dom, and after the counter so that it is
  // destroyed before the int it points at.
  ISmartPtr<CProbe> held;
  int freed = 0;
  {
    CTestDom dom;
    IDictionary* dictionary = dom.Factory()->CreateDictionary(nullptr, false);
    held = ISmartPtr<CProbe>(new CProbe(dictionary, &detached));  // the dictionary holds the first
    EXPECT_EQ(held->GetDictionary(), dictionary);
    // One that only the dictionary holds goes with the storage.
    new CProbe(dom.Factory()->CreateDictionary(nullptr, false), &freed);
  }
  // One call exactly: 0 would mean the probe was never told, 2 that the teardown told it twice.
  EXPECT_EQ(detached, 1);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(held->GetDictionary(), nullptr);
  held = nullptr;  // must not read the dictionary that went with the storage (ASan)
}

TEST(ObjectStorageTest, EveryCreateOperationMakesItsKindWithCreationFlags) {
  CTestDom dom;
  IObjectFactory* f = dom.Factory();
  // The initialisers below make the objects, so all 15 exist before the first check runs. The
  // final count is 17.
  struct Case {
    const char* what;
    IObject* object;
    int32_t type;
    uint8_t flags;
  } cases[] = {
      {"null parsed", f->CreateNull(true), ObjectNull, 0},
      {"null made", f->CreateNull(false), ObjectNull, FlagCreated},
      {"reference", f->CreateReferenceByNumber(4, 1), ObjectIndirect, 0},
      {"boolean full", f->CreateBoolean(true, false, false), ObjectBoolean, FlagCreated},
      {"boolean inline", f->CreateBoolean(true, true, false), ObjectBoolean, 0},
      {"integer", f->CreateInteger(7), ObjectNumeric, 0},
      {"number full parsed", f->CreateNumeric(1.5, false, true), ObjectNumeric, 0},
      {"name full", f->CreateName("N", false, false), ObjectName, FlagCreated},
      {"text string", f->CreateTextString(u"t", false), ObjectString, 0},
      {"string full", f->CreateString("s", false, false), ObjectString, FlagCreated},
      {"array made", f->CreateArray(false), ObjectArray, FlagCreated},
      {"array parsed", f->CreateArray(true), ObjectArray, 0},
      {"entries", f->CreateDictEntries(), ObjectDictEntries, 0},
      {"dictionary made", f->CreateDictionary(nullptr, false), ObjectDictionary, FlagCreated},
      {"stream parsed", f->CreateStream(f->CreateDictEntries(), nullptr, true), ObjectStream, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.object->GetType(), c.type);
    // Where a call takes both an inline and a parsed choice, FlagCreated needs both to be false:
    // CreateBoolean(true, false, false) has it, (true, true, false) does not.
    EXPECT_EQ(c.object->GetFlags(), c.flags);
    // Objects keep their natural alignment in the arena.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.object) % alignof(std::max_align_t), 0u);
  }
  // Every object is registered, including the entries of the dictionary and of the stream.
  EXPECT_EQ(dom.Storage().Count(), std::size(cases) + 2);
}

TEST(ObjectStorageTest, ValuesSurviveTheirSource) {
  CTestDom dom;
  IObjectFactory* f = dom.Factory();
  // 4294967295 is 2^32 - 1, which a signed 32-bit value would turn into -1.
  EXPECT_EQ(f->CreateInteger(4294967295u)->GetReal(), 4294967295.0);
  EXPECT_EQ(f->CreateInteger(4294967295u)->GetUInt(), 4294967295u);

  // The explicit length keeps the zero byte; without it the string would end after "a".
  std::string bytes("a\0b", 3);
  IName* name = f->CreateName(bytes, true, true);
  IString* str = f->CreateString(bytes, false, true);
  // The new text has the same length, so an object that had kept a pointer into the source would
  // now read "zzz".
  bytes.assign("zzz");
  EXPECT_EQ(name->GetValue(), AString("a\0b", 3));
  EXPECT_EQ(str->GetValue(), AString("a\0b", 3));
}

TEST(ObjectStorageTest, TextStringsUseUnicodeOnlyWhenNeededOrForced) {
  CTestDom dom;
  IObjectFactory* f = dom.Factory();
  EXPECT_EQ(f->CreateTextString(u"Page 1", false)->GetValue(), "Page 1");
  const AString& unicode = f->CreateTextString(u"\u0416", false)->GetValue();
  // Two marker bytes FE FF, then U+0416 with its high byte first: 04 16.
  EXPECT_EQ(unicode, AString("\xFE\xFF\x04\x16", 4));
  EXPECT_EQ(f->CreateTextString(u"A", true)->GetValue(), AString("\xFE\xFF\x00\x41", 4));
}

TEST(ObjectStorageTest, ResetReferencesUnloadsEveryReference) {
  CTestDom dom;
  IObjectFactory* f = dom.Factory();
  IObject* target = f->CreateNumeric(3, false, true);
  dom.AddIndirect(5, target);
  // A reference by number starts without a target and fetches it on Resolve(); one made from an
  // object has its target at once.
  IIndirect* byNumber = f->CreateReferenceByNumber(5, 0);
  IIndirect* direct = f->CreateReference(target);
  EXPECT_EQ(byNumber->GetTargetIfLoaded(), nullptr);
  EXPECT_EQ(byNumber->Resolve(), target);
  EXPECT_EQ(direct->GetTargetIfLoaded(), target);

  dom.Storage().ResetReferences();
  EXPECT_EQ(byNumber->GetTargetIfLoaded(), nullptr);
  EXPECT_EQ(direct->GetTargetIfLoaded(), nullptr);
  // Only the difference counts, since the first Resolve() may already have raised the counter.
  const int loads = dom.loads;
  EXPECT_EQ(byNumber->Resolve(), target);
  EXPECT_EQ(dom.loads, loads + 1);
}

TEST(ObjectStorageTest, RegistryGrowsAndDestroysManyObjects) {
  CTestDom dom;
  EXPECT_EQ(dom.Storage().Capacity(), 1024u);
  IObjectFactory* f = dom.Factory();
  // Strings and names hold memory outside the arena: the sanitizer sees a leak if a
  // destructor is skipped.
  for (int i = 0; i < 3000; ++i) {
    f->CreateString("a string long enough to need its own buffer", true, true);
    f->CreateName("a name long enough to need its own buffer too", false, true);
  }
  EXPECT_EQ(dom.Storage().Count(), 6000u);
  // Each new block is as large as all earlier ones together: 1024, 2048, 4096, then 8192 in total,
  // the first size that holds 6000 objects.
  EXPECT_EQ(dom.Storage().Capacity(), 1024u + 1024u + 2048u + 4096u);
}

TEST(ObjectStorageTest, DestructionLogsTheObjectCountEmptyOrNot) {
  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  ASSERT_NE(log, nullptr);
  // The logger is shared, so its level is restored at the end. A fatal assertion placed in between
  // would leave level 4 set for later tests.
  const int32_t level = log->GetLevel();
  log->SetLevel(4);
  log->CreateLineLock();
  for (uint32_t count : {0u, 3u}) {
    SCOPED_TRACE(count);
    // Capturing starts before the dom exists and ends after its block, because the line is written
    // during destruction.
    testing::internal::CaptureStderr();
    {
      CTestDom dom;
      for (uint32_t i = 0; i < count; ++i) dom.Factory()->CreateString("a string", true, true);
      EXPECT_EQ(dom.Storage().Count(), count);
    }
    const std::string output = testing::internal::GetCapturedStderr();
    // The logger's number writer leaves a blank after the number.
    EXPECT_NE(output.find("TQ: CObjectStorage: " + std::to_string(count) + "  objects\n"), std::string::npos)
        << output;
  }
  log->SetLevel(level);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
