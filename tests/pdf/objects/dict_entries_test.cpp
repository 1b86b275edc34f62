#include "engine/pdf/objects/model/dict_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/dict_enumerator.h"
#include "engine/pdf/objects/model/indirect_cloner.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/signature_reservation.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/pdf/objects/test_stream_writer.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CTestDom;
using Test::CTestStreamWriter;

// Tests pass the objects around as raw pointers and delete none of them. Each test has its own
// DOM, so object numbers such as 1 and 3 do not clash between tests.
class DictEntriesTest : public ::testing::Test {
 protected:
  IObjectFactory* F() { return dom.Factory(); }
  INumeric* Num(double v) { return F()->CreateNumeric(v, true, true); }
  // A new writer for each call means that neither earlier text nor a pending separator can affect
  // the result.
  std::string Written(IObject* o) {
    CTestStreamWriter w;
    o->Write(&w);
    return w.Text();
  }

  CTestDom dom;
};

TEST_F(DictEntriesTest, KeysAreKeptAndWrittenInBytewiseOrder) {
  IDictionary* d = F()->CreateDictionary(nullptr, false);
  d->Set("B", Num(3));
  d->Set("AB", Num(2));
  d->Set("A", Num(1));
  d->Set("", Num(0));
  d->Set("\xE9", Num(5));  // unsigned order: after every ASCII key
  d->Set("a", Num(4));
  // The empty key is written as a bare slash, and the byte above ASCII in its escaped form #E9.
  // Compared as signed char, that byte would be negative and come before "A".
  EXPECT_EQ(Written(d), "<</ 0/A 1/AB 2/B 3/a 4/#E9 5>>");
  EXPECT_EQ(d->GetEntryAt(0)->first, "");
  EXPECT_EQ(d->GetEntryAt(5)->first, "\xE9");

  // Replacing a value keeps the order and the count.
  d->Set("AB", F()->CreateName("X", true, false));
  EXPECT_EQ(d->GetCount(), 6u);
  EXPECT_EQ(Written(d), "<</ 0/A 1/AB/X/B 3/a 4/#E9 5>>");
}

TEST_F(DictEntriesTest, PageDictionaryComesOutOnOneLine) {
  IDictionary* parent = F()->CreateDictionary(nullptr, true);
  dom.AddIndirect(3, parent);
  IArray* box = F()->CreateArray(false);
  for (double v : {0.0, 0.0, 612.0, 792.0}) box->Add(Num(v));
  IDictionary* page = F()->CreateDictionary(nullptr, false);
  page->Set("Type", F()->CreateName("Page", true, false));
  page->Set("MediaBox", box);
  page->Set("Parent", F()->CreateReferenceByNumber(3, 0));
  // The keys were set as Type, MediaBox, Parent and come out sorted. A space appears only where
  // two tokens would run together: "/Parent 3" needs one, "/MediaBox[" and "/Type/Page" do not.
  // The parent is written as a reference, not expanded.
  EXPECT_EQ(Written(page), "<</MediaBox[0 0 612 792]/Parent 3 0 R/Type/Page>>");
}

TEST_F(DictEntriesTest, NullValuesAndIndexesBeyondTheCountAreRefused) {
  IDictEntries* e = F()->CreateDictEntries();
  e->Set("A", Num(1));
  // There is one entry, so index 1 is the first one out of range. Storing null does not act as a
  // removal: it is refused, and the old value must survive, which the count and the value of "A"
  // confirm after the loop.
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"Set null", [&] { e->Set("B", nullptr); }},
      {"Set null over a value", [&] { e->Set("A", nullptr); }},
      {"GetEntryAt count", [&] { e->GetEntryAt(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const IException& ex) {
      EXPECT_EQ(ex.GetCode(), ErrorInvalidParam);
    }
  }
  EXPECT_EQ(e->GetCount(), 1u);
  EXPECT_EQ(e->GetNumeric("A")->GetInt(), 1);
  // Remove reports whether the key was there, so removing an absent key is no error.
  EXPECT_FALSE(e->Remove("B"));
  EXPECT_TRUE(e->Remove("A"));
  EXPECT_EQ(e->GetCount(), 0u);
}

TEST_F(DictEntriesTest, ReferenceToAMissingObjectResolvesToNull) {
  IDictEntries* e = F()->CreateDictEntries();
  // Nothing is registered under number 40. Get still returns the reference itself, while the
  // resolving getters give null, the same answer as for a key that is absent.
  e->Set("R", F()->CreateReferenceByNumber(40, 0));
  ASSERT_NE(e->Get("R"), nullptr);
  EXPECT_EQ(e->Get("R")->GetType(), ObjectIndirect);
  EXPECT_EQ(e->GetResolved("R"), nullptr);
  EXPECT_EQ(e->GetDictionary("R"), nullptr);
  EXPECT_EQ(e->GetDictionary("Absent"), nullptr);
}

TEST_F(DictEntriesTest, SetParentReachesDirectContainersThroughDictionaries) {
  // Builds a chain of a dictionary, a stream inside it and a dictionary inside the stream's
  // entries. Only the outermost is registered as an indirect object.
  IDictionary* top = F()->CreateDictionary(nullptr, true);
  IStreamObject* stream = F()->CreateStream(nullptr, nullptr, true);
  IDictionary* inStream = F()->CreateDictionary(nullptr, true);
  stream->GetEntries()->Set("DecodeParms", inStream);
  top->GetEntries()->Set("S", stream);
  dom.AddIndirect(1, top);
  top->SetParent(nullptr);
  inStream->Set("K", Num(1));
  // The change was made two levels down, yet the mark lands on the outermost dictionary; the
  // stream in between stays unmarked.
  EXPECT_NE(top->GetFlags() & FlagModified, 0);
  EXPECT_EQ(stream->GetFlags() & FlagModified, 0);
}

// The key is copied because a string_view does not own its characters. The entry is recorded
// before the limit is tested, so with stopAfter 1 the first key is kept and 1 < 1 then ends the
// run.
struct Collect : IDictEnumerator {
  bool OnEntry(std::string_view key, IObject* value) override {
    keys.emplace_back(key);
    return keys.size() < stopAfter;
  }
  std::vector<std::string> keys;
  size_t stopAfter = 100;
};

TEST_F(DictEntriesTest, ForEachRunsInKeyOrderAndStopsOnFalse) {
  IDictionary* d = F()->CreateDictionary(nullptr, false);
  // The values refer to an object that does not exist, so any attempt to resolve one would show up
  // in the DOM's load counter.
  for (const char* k : {"C", "A", "B"}) d->Set(k, F()->CreateReferenceByNumber(77, 0));
  Collect all;
  EXPECT_TRUE(ForEachDictEntry(&all, d));
  EXPECT_EQ(all.keys, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(dom.loads, 0) << "values are handed over unresolved";

  Collect first;
  first.stopAfter = 1;
  EXPECT_FALSE(ForEachDictEntry(&first, d));
  EXPECT_EQ(first.keys.size(), 1u);
  // A null dictionary counts as a completed run: the result is true, although this enumerator
  // stopped the run before.
  EXPECT_TRUE(ForEachDictEntry(&first, nullptr));
}

// Ignores the object it is given and returns a fixed name, so a copied value cannot be mistaken
// for the number in the source.
struct NameCloner : IIndirectCloner {
  explicit NameCloner(IObjectFactory* f) : factory(f) {}
  IObject* Clone(IObject*) override { return factory->CreateName("Copied", true, false); }
  bool AcceptKey(std::string_view key) override { return key != "Skip"; }
  IObjectFactory* factory;
};

TEST_F(DictEntriesTest, CopyMissingToCopiesOnlyAcceptedAbsentKeys) {
  IDictionary* source = F()->CreateDictionary(nullptr, false);
  source->Set("Have", Num(1));
  source->Set("New", Num(2));
  source->Set("Skip", Num(3));
  IDictionary* target = F()->CreateDictionary(nullptr, false);
  INumeric* kept = Num(9);
  target->Set("Have", kept);
  NameCloner cloner(F());
  source->CopyMissingTo(target->GetEntries(), &cloner);
  // Compares pointers, so replacing the value with an equal one would fail too. "New" is absent
  // from the target and gets the clone; "Skip" is absent too, but the cloner turns the key down.
  EXPECT_EQ(target->Get("Have"), kept);
  ASSERT_NE(target->GetName("New"), nullptr);
  EXPECT_EQ(target->GetName("New")->GetValue(), "Copied");
  EXPECT_EQ(target->Get("Skip"), nullptr);
}

// A writer whose save carries a signature: forwards to the test writer and keeps the
// placeholder positions it is told.
class CSignatureWriter final : public IStreamWriter {
 public:
  explicit CSignatureWriter(IDictionary* signature) : m_signature(signature) {}
  std::string Text() { return m_inner.Text(); }
  uint32_t GetGeneration(IObject* o) override { return m_inner.GetGeneration(o); }
  uint64_t GetPosition() override { return m_inner.GetPosition(); }
  void SetPosition(uint64_t p) override { m_inner.SetPosition(p); }
  void WriteChar(uint8_t b) override { m_inner.WriteChar(b); }
  void WriteUInt(uint32_t v) override { m_inner.WriteUInt(v); }
  void WriteUInt64(uint64_t v) override { m_inner.WriteUInt64(v); }
  void WriteToken(const char* t, bool noSpace) override { m_inner.WriteToken(t, noSpace); }
  void WriteBytes(const void* b, uint32_t n) override { m_inner.WriteBytes(b, n); }
  void BeginObject(uint32_t n, uint32_t g) override { m_inner.BeginObject(n, g); }
  void SetSeparator(bool s) override { m_inner.SetSeparator(s); }
  bool KeepsGenerations() override { return false; }
  IStream* GetOutputStream() override { return m_inner.GetOutputStream(); }
  // Encryption is switched off here and in the next three methods: there is no handler, and
  // strings and streams pass through unchanged, so the expected bytes are plain text.
  void SetSecurity(ISecurityHandler*) override {}
  ISecurityHandler* GetSecurity() override { return nullptr; }
  const AString& EncryptString(const AString& text, AString&) override { return text; }
  void EncryptStream(ISmartPtr<IStream>& out, const ISmartPtr<IStream>& data, bool) override { out = data; }
  IDictionary* GetSignatureDictionary() override { return m_signature; }
  // A second report would overwrite the positions unnoticed, so the calls are counted as well.
  void SetSignaturePlaceholders(uint64_t p1, uint64_t p2, uint64_t p3) override {
    positions = {p1, p2, p3};
    ++reports;
  }

  std::vector<uint64_t> positions;
  int reports = 0;

 private:
  CTestStreamWriter m_inner;
  IDictionary* m_signature;
};

// The size is in bytes, and each byte takes two hex digits in the written placeholder.
struct Reservation final : CRefCounter<ISignatureReservation> {
  explicit Reservation(uint32_t n) : size(n) {}
  uint32_t GetReservedSize() override { return size; }
  uint32_t size;
};

TEST_F(DictEntriesTest, SignatureDictionaryWritesPlaceholdersLastAndOnce) {
  const std::string blanks(40, ' ');
  struct Case {
    const char* what;
    bool ownEntries;
    uint32_t reserved;
    std::string expected;
  } cases[] = {
      {"without entries of its own", false, 2, "<</Type/Sig/Contents<0000>/ByteRange[" + blanks + "]>>"},
      {"with its own entries", true, 2, "<</Type/Sig/Contents<0000>/ByteRange[" + blanks + "]>>"},
      {"nothing reserved", false, 0, "<</Type/Sig/Contents<>/ByteRange[" + blanks + "]>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDictionary* sig = F()->CreateDictionary(nullptr, false);
    sig->Set("Type", F()->CreateName("Sig", true, false));
    // Entries the dictionary already has under the two placeholder keys must not appear next to
    // the placeholders, so this case expects the same text as the one without them.
    if (c.ownEntries) {
      sig->Set("Contents", F()->CreateString("old", true, false));
      sig->Set("ByteRange", F()->CreateArray(false));
    }
    sig->SetDocObject(new Reservation(c.reserved));

    CSignatureWriter w(sig);
    IArray* holder = F()->CreateArray(false);
    holder->Add(sig);
    holder->Write(&w);  // inside an array, so the positions are not trivially 0
    const std::string text = w.Text();
    EXPECT_EQ(text, "[" + c.expected + "]");
    ASSERT_EQ(w.reports, 1);
    // "/Contents" is nine characters long, so this is the offset of the opening angle bracket.
    const size_t contents = text.find("/Contents") + 9;
    EXPECT_EQ(w.positions[0], contents);
    EXPECT_EQ(text[w.positions[0]], '<');
    EXPECT_EQ(text[w.positions[1] - 1], '>');
    // The first position is on the opening bracket and the second just behind the closing one. Two
    // reserved bytes give 2 + 4 = 6 characters, "<0000>"; none gives 2, "<>".
    EXPECT_EQ(w.positions[1] - w.positions[0], 2 + 2 * c.reserved);
    EXPECT_EQ(text[w.positions[2] - 1], '[');
    // The third position is the first blank behind the square bracket; 41 characters cover the 40
    // blanks and the closing bracket.
    EXPECT_EQ(text.substr(w.positions[2], 41), blanks + "]");

    // Any other writer sees the ordinary form.
    CTestStreamWriter plain;
    sig->Write(&plain);
    EXPECT_EQ(plain.Text().find("/Contents<0"), std::string::npos);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
