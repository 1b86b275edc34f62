/*
 * Saves small documents through CSaveWalker and CCompSaveWalker and compares the recorded entries,
 * object numbers and flags with the bytes written. A test builds or loads a document, gives a
 * CPDFStreamWriter an output stream, runs WalkAndWrite from the trailer and calls Finish before
 * reading the text back. Full saves number objects from 1, while incremental saves start at the
 * table's next free number and keep the numbers of changed objects. Both successful and failed
 * walks must leave no visit marks on the objects checked.
 */
#include "engine/pdf/objects/save/save_walker.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/comp_save_walker.h"
#include "engine/pdf/objects/save/pdf_stream_writer.h"
#include "tests/pdf/objects/save_test_util.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/pdf/objects/test_pdf_file.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CLimitedStream;
using Test::CMarkingSecurity;
using Test::CPdfFile;
using Test::MakeData;
using Test::StreamText;

// A document built in memory: objects are made indirect by the references to them.
struct Doc {
  CDom dom;
  IObjectFactory* F() { return dom.GetObjectStorage(); }
  IDictionary* Trailer() { return dom.EnsureTrailer(); }
  IDictionary* Dict() { return F()->CreateDictionary(nullptr, false); }
  IIndirect* Ref(IObject* object) { return F()->CreateReference(object); }
  IStreamObject* Stream(std::string_view bytes) {
    return F()->CreateStream(F()->CreateDictEntries(), MakeData(bytes), false);
  }
};

// Info, Catalog, Outlines, Pages, A, B, S in breadth-first order; X is unreachable.
struct SmallTree {
  // Entries are deliberately set in another order than the expected walk: Pages before Outlines,
  // Root before Info. InWalkOrder lists them by key, so the walk has to follow the dictionary's
  // key order and not the order of the Set calls.
  explicit SmallTree(Doc& d) {
    info = d.Dict();
    catalog = d.Dict();
    outlines = d.Dict();
    pages = d.Dict();
    a = d.Dict();
    b = d.Dict();
    s = d.Stream("BT ET");
    orphan = d.Dict();
    // The reference makes the object indirect but is stored in no container, so no path from the
    // trailer leads to it.
    d.Ref(orphan);
    IArray* kids = d.F()->CreateArray(false);
    kids->Add(d.Ref(a));
    kids->Add(d.Ref(b));
    pages->Set("Kids", kids);
    // Closes a cycle from Pages to A and back, so the walk ends only if it recognises objects it
    // has already visited.
    a->Set("Parent", d.Ref(pages));
    a->Set("Contents", d.Ref(s));
    catalog->Set("Pages", d.Ref(pages));
    catalog->Set("Outlines", d.Ref(outlines));
    d.Trailer()->Set("Root", d.Ref(catalog));
    d.Trailer()->Set("Info", d.Ref(info));
  }
  // S comes after B although A refers to it, because B was queued with A one level higher.
  std::vector<IObject*> InWalkOrder() const { return {info, catalog, outlines, pages, a, b, s}; }

  IDictionary *info, *catalog, *outlines, *pages, *a, *b, *orphan;
  IStreamObject* s;
};

TEST(SaveWalker, FullSaveNumbersReachableObjectsBreadthFirst) {
  Doc d;
  SmallTree tree(d);
  ISmartPtr<IStream> out(CMemoryStream::Create());
  CPDFStreamWriter writer(out, nullptr, true, nullptr);
  // The second argument is the first number to hand out, so entry i must carry number i + 1.
  CSaveWalker walker(&writer, 1, true);
  walker.WalkAndWrite(d.Trailer());
  // The writer buffers its output, so the text is read back only after Finish.
  writer.Finish();

  const std::vector<IObject*> expected = tree.InWalkOrder();
  ASSERT_EQ(walker.GetCount(), expected.size()) << "the unreachable object is not saved";
  const std::string text = StreamText(out.Get());
  for (uint32_t i = 0; i < walker.GetCount(); ++i) {
    SCOPED_TRACE(i);
    const SaveObjectEntry& e = walker.GetEntry(i);
    EXPECT_EQ(e.object, expected[i]);
    EXPECT_EQ(e.objNum, i + 1);
    EXPECT_EQ(e.object->GetObjNum(), i + 1);
    ASSERT_EQ(e.entry.GetKind(), CXRefEntry::KindInUse);
    const std::string header = std::to_string(i + 1) + " 0 obj\n";
    // The recorded offset must point at the first digit of the object's header, since a reader of
    // the file seeks there.
    EXPECT_EQ(text.compare(e.entry.GetOffset(), header.size(), header), 0);
    EXPECT_EQ(e.object->GetFlags() & (FlagVisited | FlagModified | FlagCreated), 0) << "committed flags";
  }
  // A is fifth in the walk, S seventh and Pages fourth. Contents precedes Parent although Parent
  // was set first.
  EXPECT_NE(text.find("\n5 0 obj\n<</Contents 7 0 R/Parent 4 0 R>>\nendobj"), std::string::npos) << text;
  // Number 0 means that the object never received one.
  EXPECT_EQ(tree.orphan->GetObjNum(), 0u);
  EXPECT_EQ(tree.orphan->GetFlags() & FlagVisited, 0);
}

TEST(SaveWalker, CompressedWalkerPacksAtMost255ObjectsPerStream) {
  Doc d;
  IDictionary* catalog = d.Dict();
  IArray* all = d.F()->CreateArray(false);
  // The catalog takes number 1, these dictionaries take 2 to 601, and the two streams added below
  // take 602 and 603.
  for (uint32_t i = 0; i < 600; ++i) {
    IDictionary* small = d.Dict();
    small->Set("N", d.F()->CreateInteger(i));
    all->Add(d.Ref(small));
  }
  IStreamObject* s1 = d.Stream("one");
  IStreamObject* s2 = d.Stream("two");
  // PDF does not allow a stream inside an object stream, so these two must be written as plain
  // objects.
  all->Add(d.Ref(s1));
  all->Add(d.Ref(s2));
  catalog->Set("All", all);
  d.Trailer()->Set("Root", d.Ref(catalog));

  ISmartPtr<IStream> out(CMemoryStream::Create());
  CPDFStreamWriter writer(out, nullptr, true, nullptr);
  CCompSaveWalker walker(&writer, 1, true);
  walker.WalkAndWrite(d.Trailer());
  writer.Finish();

  // 600 dictionaries at 255 per stream make 255 + 255 + 90, hence three object streams on top of
  // the 603 objects walked.
  EXPECT_EQ(walker.GetObjectStreamCount(), 3u);
  ASSERT_EQ(walker.GetCount(), 603u + 3u);
  std::map<uint32_t, uint32_t> perStream;
  std::vector<uint32_t> plain;
  for (uint32_t i = 0; i < walker.GetCount(); ++i) {
    const SaveObjectEntry& e = walker.GetEntry(i);
    if (e.entry.GetKind() == CXRefEntry::KindCompressed) {
      ++perStream[e.entry.GetStreamNum()];
      EXPECT_LT(e.entry.GetIndex(), 255u);
      EXPECT_EQ(e.object->GetType(), ObjectDictionary);
      // The catalog is a dictionary as well, yet it is expected to stay outside the object
      // streams.
      EXPECT_NE(e.object, catalog);
    } else {
      plain.push_back(e.objNum);
    }
  }
  // Object streams take the numbers after every object the walk found.
  EXPECT_EQ(perStream, (std::map<uint32_t, uint32_t>{{604, 255}, {605, 255}, {606, 90}}));
  EXPECT_EQ(plain, (std::vector<uint32_t>{1, 602, 603, 604, 605, 606})) << "catalog, streams, object streams";
  const std::string text = StreamText(out.Get());
  EXPECT_NE(text.find("604 0 obj\n<</Filter/FlateDecode/First "), std::string::npos);
}

// Catalog 1, Pages 2 and a page 3 of generation 2, in a classic table.
CPdfFile PageFile() {
  CPdfFile file("1.4");
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 2 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", 2)
      .Classic("/Root 1 0 R");
  return file;
}

// Follows Root, Pages and the first kid without null checks, so it suits only documents shaped
// like PageFile's.
IDictionary* FirstPage(CDom& dom) {
  return dom.GetTrailer()->GetDictionary("Root")->GetDictionary("Pages")->GetArray("Kids")->GetDictionaryAt(
      0);
}

TEST(SaveWalker, IncrementalSaveWritesNewObjectsThenChangedOnesUnderTheirNumbers) {
  CPdfFile file = PageFile();
  CDom dom;
  ISmartPtr<IStream> source = file.Stream();
  dom.Load(source);
  IDictionary* page = FirstPage(dom);
  IDictionary* annot = dom.GetObjectStorage()->CreateDictionary(nullptr, false);
  annot->Set("Subtype", dom.GetObjectStorage()->CreateName("Text", true, false));
  IArray* annots = dom.GetObjectStorage()->CreateArray(false);
  annots->Add(dom.GetObjectStorage()->CreateReference(annot));
  // The array is a direct object inside the page, so it is the page that counts as changed, while
  // the annotation behind the reference is new.
  page->Set("Annots", annots);

  ISmartPtr<IStream> out(CMemoryStream::Create());
  CPDFStreamWriter writer(out, nullptr, true, &dom.GetXRefTable());
  // Objects 1 to 3 exist, so new numbers begin at 4.
  CSaveWalker walker(&writer, dom.GetXRefTable().GetNextObjNum(), true);
  walker.WalkAndWrite(dom.GetTrailer());
  writer.Finish();

  // The unchanged catalog and Pages node are walked but not written.
  ASSERT_EQ(walker.GetCount(), 2u);
  EXPECT_EQ(walker.GetEntry(0).object, annot);
  EXPECT_EQ(walker.GetEntry(0).objNum, 4u);
  EXPECT_EQ(walker.GetEntry(0).entry.GetGeneration(), 0u);
  EXPECT_EQ(walker.GetEntry(1).object, page);
  EXPECT_EQ(walker.GetEntry(1).objNum, 3u);
  // The page keeps its number and its generation 2, so that the existing "3 2 R" in Kids still
  // refers to it.
  EXPECT_EQ(walker.GetEntry(1).entry.GetGeneration(), 2u);
  const std::string text = StreamText(out.Get());
  // Searching backwards from position 0 can match only there, which makes this a prefix test: the
  // new object comes first, then the changed one.
  EXPECT_EQ(text.rfind("\n4 0 obj\n<</Subtype/Text>>\nendobj\n3 2 obj\n<</Annots[4 0 R]", 0), 0u) << text;
  EXPECT_NE(text.find("/Parent 2 0 R"), std::string::npos);
  for (IObject* o :
       {static_cast<IObject*>(dom.GetTrailer()->GetDictionary("Root")), static_cast<IObject*>(page)}) {
    EXPECT_EQ(o->GetFlags() & (FlagVisited | FlagModified), 0);
  }
}

TEST(SaveWalker, IncrementalSaveWithoutChangesIsRefused) {
  CPdfFile file = PageFile();
  CDom dom;
  ISmartPtr<IStream> source = file.Stream();
  dom.Load(source);
  IDictionary* page = FirstPage(dom);

  ISmartPtr<IStream> out(CMemoryStream::Create());
  CPDFStreamWriter writer(out, nullptr, true, &dom.GetXRefTable());
  CSaveWalker walker(&writer, dom.GetXRefTable().GetNextObjNum(), true);
  try {
    walker.WalkAndWrite(dom.GetTrailer());
    FAIL() << "nothing to save was saved";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidUse);
  }
  // The refused walk had to visit objects to learn that none had changed, so its marks must be
  // gone again.
  EXPECT_EQ(page->GetFlags() & FlagVisited, 0);
  EXPECT_EQ(page->GetObjNum(), 3u);
}

TEST(SaveWalker, EncryptIsWrittenLastPlainAndOutsideObjectStreams) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    Doc d;
    SmallTree tree(d);
    tree.b->Set("Secret", d.F()->CreateString("abc", true, false));
    IDictionary* encrypt = d.Dict();
    encrypt->Set("O", d.F()->CreateString("owner", true, false));
    d.Trailer()->Set("Encrypt", d.Ref(encrypt));

    // Declared before the writer, which receives its address, so that it outlives the writer.
    CMarkingSecurity security;
    ISmartPtr<IStream> out(CMemoryStream::Create());
    CPDFStreamWriter writer(out, nullptr, true, nullptr);
    writer.SetSecurity(&security);
    std::unique_ptr<CSaveWalker> walker = compressed ? std::make_unique<CCompSaveWalker>(&writer, 1, true)
                                                     : std::make_unique<CSaveWalker>(&writer, 1, true);
    walker->WalkAndWrite(d.Trailer());
    writer.Finish();

    const SaveObjectEntry& last = walker->GetEntry(walker->GetCount() - 1);
    EXPECT_EQ(last.object, encrypt);
    EXPECT_EQ(last.entry.GetKind(), CXRefEntry::KindInUse);
    // Encrypt sorts before Info and Root in the trailer, yet it must get the highest number.
    for (uint32_t i = 0; i + 1 < walker->GetCount(); ++i) EXPECT_LT(walker->GetEntry(i).objNum, last.objNum);
    EXPECT_EQ(writer.GetSecurity(), nullptr) << "encryption ends with the objects";
    const std::string text = StreamText(out.Get());
    // Comparing from the offset to the end of the text also proves that nothing follows the
    // object. An encrypted string would read "[owner|8,0]" in the plain case.
    EXPECT_EQ(text.compare(last.entry.GetOffset(), std::string::npos,
                           std::to_string(last.objNum) + " 0 obj\n<</O(owner)>>\nendobj"),
              0);
    // B is sixth in the walk, which gives the key numbers 6,0. In the compressed run the string
    // lies inside a deflated object stream and cannot be found as text.
    if (!compressed) {
      EXPECT_NE(text.find("/Secret([abc|6,0])"), std::string::npos) << text;
    }
    EXPECT_EQ(d.Trailer()->GetResolved("Encrypt"), encrypt);
  }
}

TEST(SaveWalker, FailedSaveLeavesNumbersFlagsAndTrailerAsTheyWere) {
  Doc d;
  SmallTree tree(d);
  // Larger than the writer's buffer, so that the output fails in the middle of the walk.
  tree.s->SetData(MakeData(std::string(CPDFStreamWriter::BufferSize() + 1000, 'x')));
  IDictionary* encrypt = d.Dict();
  IIndirect* encryptRef = d.Ref(encrypt);
  d.Trailer()->Set("Encrypt", encryptRef);
  const std::vector<IObject*> objects = tree.InWalkOrder();
  // Taken after all changes to the document, so any difference later on comes from the failed save
  // alone.
  std::vector<std::pair<uint32_t, uint8_t>> before;
  for (IObject* o : objects) before.push_back({o->GetObjNum(), o->GetFlags()});

  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    // The output takes at most 1000 bytes, less than the data of S, so neither walker can
    // complete.
    ISmartPtr<CLimitedStream> limited = MakeRef<CLimitedStream>(1000);
    CPDFStreamWriter writer{ISmartPtr<IStream>(limited), nullptr, true, nullptr};
    std::unique_ptr<CSaveWalker> walker = compressed ? std::make_unique<CCompSaveWalker>(&writer, 1, true)
                                                     : std::make_unique<CSaveWalker>(&writer, 1, true);
    EXPECT_THROW(walker->WalkAndWrite(d.Trailer()), IException);
    for (size_t i = 0; i < objects.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(objects[i]->GetObjNum(), before[i].first);
      EXPECT_EQ(objects[i]->GetFlags(), before[i].second);
    }
    // Compares with the reference object itself, not its target: the trailer must hold the same
    // entry as before.
    EXPECT_EQ(d.Trailer()->Get("Encrypt"), encryptRef);
    EXPECT_EQ(encrypt->GetObjNum(), 0u);
  }

  // The document saves as if nothing had happened.
  ISmartPtr<IStream> out(CMemoryStream::Create());
  CPDFStreamWriter writer(out, nullptr, true, nullptr);
  CSaveWalker walker(&writer, 1, true);
  walker.WalkAndWrite(d.Trailer());
  // The seven objects of the tree plus the Encrypt dictionary, which comes last and is therefore
  // not covered by the loop below.
  ASSERT_EQ(walker.GetCount(), objects.size() + 1);
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(walker.GetEntry(i).object, objects[i]);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
