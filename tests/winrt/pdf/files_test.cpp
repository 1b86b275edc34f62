// Embedded files, file references and associated files at the public boundary, against
// pdfdetach and qpdf.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/os/file_system.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/winrt/pdf/files_fixture_support.h"
#include "tests/winrt/support/result_of.h"

namespace TQ::UWP::PDF::Testing {
namespace {

using UWP::Testing::Boundary;
using UWP::Testing::ResultOf;

std::string Utf8(const Platform::HString& s) { return s.ToUtf8(); }

// 100-nanosecond ticks since 1601 of a UTC calendar time.
int64_t TicksOfUtc(int year, int month, int day, int hour, int minute, int second) {
  // Days from 1601-01-01 by the civil-from-days inverse.
  const int y = month <= 2 ? year - 1 : year;
  // Plain integer division truncates toward zero, so the era is right only for years from 0 up,
  // which covers the dates tested here. January and February were counted to the previous year
  // above, so that a leap day falls at the end of its year.
  const int era = y / 400;
  const int yoe = y - era * 400;
  // Day of a year that starts on March 1, counted from 0. June 5 gives (153 * 3 + 2) / 5 + 5 - 1 =
  // 96, which is the 92 days of March, April and May plus 4.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 moves the origin from March 1 of year 0
  // to 1970-01-01. For 2020-01-02: y = 2019, era = 5, yoe = 19, doy = 307, doe = 7246, so the
  // result is 730485 + 7246 - 719468 = 18263. The 64-bit era keeps the sum and everything derived
  // from it in 64 bits.
  const int64_t daysFrom1970 = int64_t{era} * 146097 + doe - 719468;
  // 1601-01-01 lies 134774 days before 1970-01-01, so 2020-01-02 becomes day 153037.
  const int64_t daysFrom1601 = daysFrom1970 + 134774;
  // The seconds join last, already scaled to ticks. For 2020-01-02 03:04:05 the result is
  // 132224078450000000, far past 32 bits.
  return ((daysFrom1601 * 24 + hour) * 60 + minute) * 60 * 10000000LL + second * 10000000LL;
}

// pdfdetach's names, and the bytes of each file it saves.
std::map<std::string, std::string> Detached(const std::string& pdf, const CScratch& scratch,
                                            const std::string& sub) {
  std::map<std::string, std::string> files;
  std::string out;
  const std::string dir = scratch / sub;
  // The folder must exist before pdfdetach saves into it. Each caller passes its own sub-folder
  // name, so one scratch folder can hold several extractions.
  RunPeer("mkdir -p '" + dir + "'", out);
  // A failed extraction gives an empty map instead of a test failure here, so callers check the
  // size of the map before they use it.
  if (!RunPeer("pdfdetach -saveall -o '" + dir + "' '" + pdf + "'", out)) return files;
  RunPeer("pdfdetach -list '" + pdf + "'", out);
  for (const std::string& line : Lines(out)) {
    const size_t colon = line.find(": ");
    // The listing starts with a line that counts the embedded files, followed by lines such as "1:
    // notes.txt". Only the latter carry a name. The search stops at the first ": ", so a name that
    // contains the same characters stays whole.
    if (colon == std::string::npos || line.find("embedded files") != std::string::npos) continue;
    const std::string name = line.substr(colon + 2);
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // difference in bytes rather than as a missing key.
    files[name] = ReadFile(dir + "/" + name);
  }
  return files;
}

// The base class compares live object counts after the test body, so wrappers have to be locals
// that are released when the body ends. One kept in a static would fail the test.
class EmbeddedFilesTest : public RuntimeFilesTest {};

TEST_F(EmbeddedFilesTest, ListingAndExtractionAgreeWithPdfdetach) {
  if (!HaveTool("pdfdetach")) GTEST_SKIP() << "pdfdetach is not installed";
  CScratch scratch;
  const std::map<std::string, std::string> expected =
      Detached(FixturePath("files_attached.pdf"), scratch, "peer");
  // Stops here when pdfdetach failed, because the map is then empty and the lookups below would
  // report misleading differences.
  ASSERT_EQ(expected.size(), 2u);

  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_attached.pdf");
  auto files = MakeEmbeddedFiles(doc.Get());
  ASSERT_EQ(files->GetCount(), 2);
  std::set<std::string> names;
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    const Platform::HString key = files->NameAt(i);
    names.insert(Utf8(key));
    // The key from NameAt goes back into Find unchanged: keys are the identity of an entry, while
    // the file name is a separate property that can differ from it.
    auto file = files->Find(key);
    ASSERT_TRUE(file);
    SCOPED_TRACE(Utf8(key));
    auto target = MemoryStream();
    file->Extract(target.Get());
    // The peer saves under the file name and not under the key, so the lookup uses GetFileName.
    const auto peer = expected.find(Utf8(file->GetFileName()));
    ASSERT_NE(peer, expected.end());
    EXPECT_EQ(BytesOf(target.Get()), peer->second);
    EXPECT_EQ(file->GetSize(), static_cast<int32_t>(peer->second.size()));
  }
  std::set<std::string> peerNames;
  for (const auto& [name, bytes] : expected) peerNames.insert(name);
  // Compares the keys with the peer's file names, which works because in this fixture the two are
  // equal. A fixture with folder prefixes in its keys would need another comparison.
  EXPECT_EQ(names, peerNames);

  // What qpdf wrote for the notes: MIME type, description and both dates (given in UTC).
  auto notes = files->Find(Platform::HString(u"notes.txt"));
  EXPECT_EQ(Utf8(notes->GetMimeType()), "text/plain");
  EXPECT_EQ(Utf8(notes->GetDescription()), "Meeting notes");
  EXPECT_EQ(notes->GetCreationDate().UniversalTime, TicksOfUtc(2020, 1, 2, 3, 4, 5));
  EXPECT_EQ(notes->GetModDate().UniversalTime, TicksOfUtc(2021, 6, 5, 4, 3, 2));
  EXPECT_EQ(Utf8(notes->GetRelationship()), "Source");
  EXPECT_TRUE(notes->GetURL().IsEmpty());
}

TEST_F(EmbeddedFilesTest, EmbedAndRemoveShowInPdfdetachAndQpdfAfterSave) {
  if (!HaveTool("pdfdetach") || !HaveTool("qpdf")) GTEST_SKIP() << "pdfdetach or qpdf is not installed";
  CScratch scratch;
  std::string csv;
  // Multi-byte text with many similar lines: a conversion of the bytes on the way in or out would
  // change the content, and the repetition gives the compression something to do.
  for (int i = 0; i < 500; ++i) csv += "r\xc3\xa9sum\xc3\xa9;" + std::to_string(i * 7919) + "\n";
  // The count constructor is needed, since a string built from a literal of zeros would end at the
  // first one.
  const std::string raw(300, '\0');
  {
    // The document lives only in this block, so it is saved and released before the outside tools
    // read the file.
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_attached.pdf");
    auto files = MakeEmbeddedFiles(doc.Get());
    auto added = files->Add(Platform::HString(u"donn\u00e9es.csv"));
    ASSERT_TRUE(added);
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break the "e" of "es" would become part of the \xa9 escape. The same holds for the split
    // literals further down.
    EXPECT_EQ(Utf8(added->GetFileName()),
              "donn\xc3\xa9"
              "es.csv");
    added->Embed(MemoryStream(csv).Get(), true);
    // The MIME type belongs to the data stream, so it has to follow Embed. Before there is data
    // the setter raises ErrorInvalidUse, and a later Embed starts a new stream without a type.
    added->PutMimeType(Platform::HString(u"text/csv"));
    auto zeros = files->Add(Platform::HString(u"zeros.bin"));
    zeros->Embed(MemoryStream(raw).Get(), false);
    files->Remove(Platform::HString(u"notes.txt"));
    // Removing a key that is not there is no error and changes nothing, unlike removing with a
    // null key, which is refused.
    files->Remove(Platform::HString(u"no such key"));
    // Two entries from the fixture, two added and one removed leave three.
    EXPECT_EQ(files->GetCount(), 3);
    doc->SaveFile(Wide(scratch / "saved.pdf").c_str());
  }
  const std::map<std::string, std::string> saved = Detached(scratch / "saved.pdf", scratch, "saved");
  // Guards the at() calls below, which would throw if the peer had saved nothing.
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved.count("notes.txt"), 0u);
  EXPECT_EQ(saved.at("donn\xc3\xa9"
                     "es.csv"),
            csv);
  EXPECT_EQ(saved.at("zeros.bin"), raw);
  EXPECT_EQ(saved.count("Gr\xc3\xbc\xc3\x9f"
                        "e.bin"),
            1u);

  // The data streams: MIME type, 64-bit size and dates in the parameters, the filter as asked.
  std::string listing;
  ASSERT_TRUE(RunPeer("qpdf --list-attachments --verbose '" + (scratch / "saved.pdf") + "'", listing));
  // Maps each attachment key to the object number of its data stream, as text ready for
  // --show-object.
  std::map<std::string, std::string> streamOf;
  std::string current;
  for (const std::string& line : Lines(listing)) {
    // A line without indentation opens the next attachment, and its key is the part before " -> ".
    // The indented lines after it belong to that key.
    if (!line.empty() && line[0] != ' ') current = line.substr(0, line.find(" -> "));
    // A hit needs a digit right after the six characters of "/F -> ", which tells a stream
    // reference from a name, and only the first hit per key counts. From "/F -> 12,0" the number
    // kept is "12".
    const size_t at = line.find("/F -> ");
    // Names are listed as "/F -> name", data streams as "/F -> 12,0".
    if (at != std::string::npos && !current.empty() && !streamOf.count(current) && at + 6 < line.size() &&
        isdigit(static_cast<unsigned char>(line[at + 6])))
      streamOf[current] = line.substr(at + 6, line.find(',', at) - at - 6);
  }
  ASSERT_TRUE(streamOf.count("zeros.bin"));
  std::string object;
  ASSERT_TRUE(RunPeer("qpdf --show-object=" +
                          streamOf["donn\xc3\xa9"
                                   "es.csv"] +
                          " '" + (scratch / "saved.pdf") + "'",
                      object));
  // A slash inside a PDF name has to be escaped, so "text/csv" is written as /text#2fcsv.
  EXPECT_NE(object.find("/Subtype /text#2fcsv"), std::string::npos) << object;
  EXPECT_NE(object.find("/Filter /FlateDecode"), std::string::npos) << object;
  ASSERT_TRUE(
      RunPeer("qpdf --show-object=" + streamOf["zeros.bin"] + " '" + (scratch / "saved.pdf") + "'", object));
  // zeros.bin was embedded with compression off, so its stream must carry no filter at all,
  // although 300 zeros would compress well.
  EXPECT_EQ(object.find("/Filter"), std::string::npos) << object;
  std::string verbose;
  RunPeer("qpdf --list-attachments --verbose '" + (scratch / "saved.pdf") + "'", verbose);
  EXPECT_NE(verbose.find("mime type: text/csv"), std::string::npos);
  EXPECT_NE(verbose.find("creation date: D:"), std::string::npos);
}

TEST_F(EmbeddedFilesTest, EmbeddingAgainKeepsTheCreationDateAndMovesToANewStream) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_attached.pdf");
  auto files = MakeEmbeddedFiles(doc.Get());
  auto notes = files->Find(Platform::HString(u"notes.txt"));
  const int64_t created = notes->GetCreationDate().UniversalTime;
  const int64_t modified = notes->GetModDate().UniversalTime;
  notes->Embed(MemoryStream("second version").Get(), false);
  EXPECT_EQ(notes->GetCreationDate().UniversalTime, created);
  // The replaced data gets a fresh modification date while the creation date is carried over from
  // the old stream. Strictly greater works because the fixture's date lies in 2021.
  EXPECT_GT(notes->GetModDate().UniversalTime, modified);
  // "second version" has 14 characters, so the size must come from the new data and not from the
  // old stream.
  EXPECT_EQ(notes->GetSize(), 14);
  // The new stream has no MIME type until one is set.
  EXPECT_TRUE(notes->GetMimeType().IsEmpty());
  auto target = MemoryStream();
  notes->Extract(target.Get());
  EXPECT_EQ(BytesOf(target.Get()), "second version");
}

TEST_F(EmbeddedFilesTest, RefusedArgumentsAndMissingEntriesGiveTheirErrors) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_attached.pdf");
  auto files = MakeEmbeddedFiles(doc.Get());
  // Add alone creates an entry with a name but no data. The cases below use it to reach the errors
  // of properties that need a data stream.
  auto bare = files->Add(Platform::HString(u"bare.txt"));
  const Platform::HString none;
  struct Case {
    const char* what;
    std::function<void()> call;
    Platform::HResult result;
  } cases[] = {
      {"NameAt(-1)", [&] { files->NameAt(-1); }, Boundary(ErrorOutOfRange)},
      {"NameAt(Count)", [&] { files->NameAt(files->GetCount()); }, Boundary(ErrorOutOfRange)},
      {"Find(null)", [&] { files->Find(none); }, Boundary(ErrorInvalidParam)},
      {"Find(missing)", [&] { files->Find(Platform::HString(u"NOTES.TXT")); }, Boundary(ErrorInvalidParam)},
      {"Add(existing)", [&] { files->Add(Platform::HString(u"notes.txt")); }, Boundary(ErrorInvalidParam)},
      {"Add(null)", [&] { files->Add(none); }, Boundary(ErrorInvalidParam)},
      {"Remove(null)", [&] { files->Remove(none); }, Boundary(ErrorInvalidParam)},
      {"FileName = null", [&] { bare->PutFileName(none); }, Boundary(ErrorInvalidParam)},
      {"URL = null", [&] { bare->PutURL(none); }, Boundary(ErrorInvalidParam)},
      {"MimeType without data", [&] { bare->PutMimeType(Platform::HString(u"a/b")); },
       Boundary(ErrorInvalidUse)},
      {"ModDate without data", [&] { bare->GetModDate(); }, Boundary(ErrorInvalidFormat)},
      {"CreationDate without data", [&] { bare->GetCreationDate(); }, Boundary(ErrorInvalidFormat)},
      {"Embed(null)", [&] { bare->Embed(nullptr, true); }, Boundary(ErrorInvalidUse)},
      {"Extract(null)", [&] { bare->Extract(nullptr); }, Boundary(ErrorInvalidUse)},
  };
  // The cases run in order on the same document, and the refused calls must leave "bare" without
  // data, since the checks after the loop rely on that. The "NOTES.TXT" case also shows that keys
  // are matched with case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResultOf(c.call), c.result);
  }
  // A file specification without data: nothing to read, nothing written.
  EXPECT_TRUE(bare->GetMimeType().IsEmpty());
  // Size and MIME type of an entry without data read as zero and empty, whereas its dates raise
  // ErrorInvalidFormat.
  EXPECT_EQ(bare->GetSize(), 0);
  auto target = MemoryStream();
  bare->Extract(target.Get());
  EXPECT_EQ(target->GetSize(), 0u);
  bare->PutURL(Platform::HString(u"https://example.org/r\u00e9sum\u00e9"));
  EXPECT_EQ(Utf8(bare->GetURL()), "https://example.org/r\xc3\xa9sum\xc3\xa9");
  bare->PutDescription(Platform::HString(u"\u65e5\u672c"));
  EXPECT_EQ(Utf8(bare->GetDescription()), "\xe6\x97\xa5\xe6\x9c\xac");
  // A null description clears the property, unlike a null file name or URL, which are refused.
  bare->PutDescription(none);
  EXPECT_TRUE(bare->GetDescription().IsEmpty());
}

// Folder prefixes: outside a portfolio only a valid prefix is cut from the file name; in a
// portfolio every key gets one and the file name is made safe for file systems.
TEST_F(EmbeddedFilesTest, KeysAndFileNamesFollowThePortfolioRules) {
  // With a portfolio, "a:b." is stored under "<0>a:b.". Its file name loses the prefix, and then
  // the colon and the final dot each become an underscore, giving "a_b_". "<3>x" already has a
  // valid prefix, so the key stays as it is and the file name is "x" in both modes.
  struct Case {
    bool portfolio;
    const char16_t* name;
    const char16_t* key;
    const char16_t* fileName;
  } cases[] = {
      {false, u"a:b.", u"a:b.", u"a:b."},
      {false, u"<3>x", u"<3>x", u"x"},
      {true, u"a:b.", u"<0>a:b.", u"a_b_"},
      {true, u"<3>x", u"<3>x", u"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Platform::HString(c.name).ToUtf8());
    ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
    // Has to come before Add, because the key is fixed when the entry is added.
    if (c.portfolio) doc->GetPortfolio(true);
    auto files = MakeEmbeddedFiles(doc.Get());
    auto file = files->Add(Platform::HString(c.name));
    EXPECT_EQ(std::u16string(files->NameAt(0).View()), c.key);
    EXPECT_EQ(std::u16string(file->GetFileName().View()), c.fileName);
    // Find takes the stored key with its prefix, not the name that was passed to Add.
    EXPECT_TRUE(files->Find(Platform::HString(c.key)));
  }
}

TEST_F(EmbeddedFilesTest, SizesPastTheIntegerRangeSaturate) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_size31.pdf");
  auto files = MakeEmbeddedFiles(doc.Get());
  for (const char16_t* key : {u"big", u"huge"}) {
    SCOPED_TRACE(Platform::HString(key).ToUtf8());
    // The getter returns 32 bits, so a larger size is held at 2147483647 instead of wrapping to a
    // negative or small number.
    EXPECT_EQ(files->Find(Platform::HString(key))->GetSize(), std::numeric_limits<int32_t>::max());
  }
}

// A 5 GiB file (sparse: it costs no disk) is embedded compressed, read in pieces: the process
// grows by far less than the file, "Size" keeps the 64-bit count and the getter saturates.
TEST_F(EmbeddedFilesTest, HugeFileIsStreamedAndItsSizeSaturates) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  CScratch scratch;
  const std::string big = scratch / "sparse.bin";
  // 5 * 2^30 = 5368709120 bytes, more than even an unsigned 32-bit count can hold, so a size cut
  // to 32 bits anywhere on the way would show.
  constexpr uint64_t kSize = 5ull << 30;
  {
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extending the empty file sets its length without writing data. The hole reads back as zeros.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
    ::close(fd);
  }
  rusage before{};
  // Taken before the document is opened, so the growth measured covers opening, embedding and
  // saving together.
  getrusage(RUSAGE_SELF, &before);
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_attached.pdf");
    auto files = MakeEmbeddedFiles(doc.Get());
    auto file = files->Add(Platform::HString(u"sparse.bin"));
    ISmartPtr<IStream> source(
        OS::CFileSystem::Instance().Open(Wide(big).c_str(), OS::OpenExisting, OS::AccessRead));
    file->Embed(SequentialStream::Create(std::move(source)).Get(), true);
    EXPECT_EQ(file->GetSize(), std::numeric_limits<int32_t>::max());
    doc->SaveFile(Wide(scratch / "saved.pdf").c_str());
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is a peak that never falls, so even a buffer freed before this point counts. On
  // Linux it is in kilobytes, which makes the limit 2^20 KB = 1 GiB against a file of 5 GiB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 1L << 20) << "kilobytes of growth";
  std::string listing;
  ASSERT_TRUE(RunPeer("qpdf --list-attachments --verbose '" + (scratch / "saved.pdf") + "'", listing));
  const size_t at = listing.find("sparse.bin -> ");
  ASSERT_NE(at, std::string::npos);
  // The search first goes to this attachment, then to its list of data streams, and only then to
  // "/F -> ", because the same label also appears earlier in front of the file name.
  const size_t f = listing.find("/F -> ", listing.find("all data streams:", at));
  const std::string number = listing.substr(f + 6, listing.find(',', f) - f - 6);
  std::string object;
  ASSERT_TRUE(RunPeer("qpdf --show-object=" + number + " '" + (scratch / "saved.pdf") + "'", object));
  std::string params;
  // The parameters are an indirect dictionary: follow it.
  const size_t p = object.find("/Params ");
  ASSERT_NE(p, std::string::npos) << object;
  // Skips the eight characters of "/Params " and reads up to the next space, so "/Params 15 0 R"
  // gives "15".
  const std::string ref = object.substr(p + 8, object.find(' ', p + 8) - p - 8);
  ASSERT_TRUE(RunPeer("qpdf --show-object=" + ref + " '" + (scratch / "saved.pdf") + "'", params));
  // The file must hold the full count even though GetSize on the same entry saturates.
  EXPECT_NE(params.find("/Size 5368709120"), std::string::npos) << params;
}

class AssociatedFilesTest : public RuntimeFilesTest {};

TEST_F(AssociatedFilesTest, AddingUpdatesTheRelationshipAndRemovingTheLastDropsTheList) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_attached.pdf");
  auto files = MakeEmbeddedFiles(doc.Get());
  ::TQ::PDF::IAssociatedFiles* list = doc->GetDocCollections()->GetAssociatedFiles();
  auto associated = MakeAssociatedFiles(list, nullptr, doc.Get());
  EXPECT_EQ(associated->GetCount(), 0);
  EXPECT_EQ(ResultOf([&] { associated->Item(0); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { associated->Remove(0); }), Boundary(ErrorOutOfRange));

  auto notes = files->Find(Platform::HString(u"notes.txt"));
  // The first key has to name a file other than notes.txt, or the count of two below would not be
  // reached.
  auto blob = files->NameAt(0);
  associated->Add(notes.Get(), Platform::HString(u"Data"));
  // Adding a file that is already in the list replaces its relationship and makes no second entry.
  associated->Add(notes.Get(), Platform::HString(u"Supplement"));
  EXPECT_EQ(associated->GetCount(), 1);
  EXPECT_EQ(Utf8(associated->Item(0)->GetRelationship()), "Supplement");
  associated->Add(files->Find(blob).Get(), Platform::HString(u"Source"));
  EXPECT_EQ(associated->GetCount(), 2);
  EXPECT_EQ(ResultOf([&] { associated->Item(-1); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { associated->Add(nullptr, Platform::HString(u"Data")); }),
            Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { associated->Add(notes.Get(), Platform::HString()); }),
            Boundary(ErrorInvalidParam));

  associated->Remove(0);
  EXPECT_EQ(associated->GetCount(), 1);
  // Removing from the list also changes the relationship of the file itself: "Supplement" gives
  // way to "Source", the value this file has in the untouched fixture. The wrapper stays usable,
  // since the embedded file is not removed.
  EXPECT_EQ(Utf8(notes->GetRelationship()), "Source");
  // The remaining entry has moved down to index 0.
  associated->Remove(0);
  EXPECT_EQ(associated->GetCount(), 0);
  // The key itself must be gone from the catalog, not left with an empty array.
  EXPECT_EQ(doc->GetDocCollections()->GetCatalog()->Get("AF"), nullptr);
}

// The catalog's list as the document properties hand it out: what is added there is the "AF" of
// the catalog that qpdf reads in the saved file, with the relationship in the file specification.
TEST_F(AssociatedFilesTest, TheDocumentListComesFromThePropertiesAndShowsInTheSavedCatalog) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  CScratch scratch;
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_attached.pdf");
  Platform::CRuntimePtr<DocProperties> properties = MakeDocProperties(doc.Get());
  auto associated = properties->GetAssociatedFiles();
  ASSERT_TRUE(associated);
  EXPECT_EQ(associated->GetCount(), 0);
  // The collection wrapper is a temporary that dies at the end of this line, and the file wrapper
  // goes on working without it.
  auto notes = MakeEmbeddedFiles(doc.Get())->Find(Platform::HString(u"notes.txt"));
  ASSERT_TRUE(notes);
  associated->Add(notes.Get(), Platform::HString(u"Data"));
  // Another wrapper stands for the same list.
  EXPECT_EQ(properties->GetAssociatedFiles()->GetCount(), 1);
  EXPECT_EQ(Utf8(properties->GetAssociatedFiles()->Item(0)->GetFileName()), "notes.txt");
  doc->SaveFile(Wide(scratch / "associated.pdf").c_str());

  std::string trailer, catalog, spec;
  ASSERT_TRUE(RunPeer("qpdf --show-object=trailer '" + (scratch / "associated.pdf") + "'", trailer));
  const size_t root = trailer.find("/Root ");
  ASSERT_NE(root, std::string::npos) << trailer;
  // Skips the six characters of "/Root " and takes the object number up to the next space: "/Root
  // 1 0 R" gives "1".
  const std::string rootNumber = trailer.substr(root + 6, trailer.find(' ', root + 6) - root - 6);
  ASSERT_TRUE(
      RunPeer("qpdf --show-object=" + rootNumber + " '" + (scratch / "associated.pdf") + "'", catalog));
  const size_t af = catalog.find("/AF [ ");
  ASSERT_NE(af, std::string::npos) << catalog;
  // Takes the first reference in the array the same way: "/AF [ 12 0 R ]" gives "12".
  const std::string specNumber = catalog.substr(af + 6, catalog.find(' ', af + 6) - af - 6);
  const std::string entries = catalog.substr(af, catalog.find(']', af) - af);
  // Each indirect reference ends in one "R" and the text before the bracket has none, so the count
  // of that letter is the number of entries.
  EXPECT_EQ(std::count(entries.begin(), entries.end(), 'R'), 1) << catalog;
  ASSERT_TRUE(RunPeer("qpdf --show-object=" + specNumber + " '" + (scratch / "associated.pdf") + "'", spec));
  EXPECT_NE(spec.find("/AFRelationship /Data"), std::string::npos) << spec;
  EXPECT_NE(spec.find("(notes.txt)"), std::string::npos) << spec;

  // Bound to the content, as the properties are.
  doc->OpenFile(Wide(FixturePath("files_size31.pdf")).c_str(), 1u << 30);
  // The engine document is reopened directly, so the test itself bumps the anchor. That is what
  // marks the wrappers made earlier as stale.
  CAnchor::Bump(doc.Get());
  EXPECT_EQ(ResultOf([&] { associated->GetCount(); }), Boundary(ErrorInvalidUse));
}

// After the document replaced its content every wrapper made before raises ErrorInvalidUse,
// also where the closed check is waived, and nothing reads the freed objects.
TEST_F(AssociatedFilesTest, WrappersMadeBeforeTheContentWasReplacedRaiseInvalidUse) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("files_attached.pdf");
  auto files = MakeEmbeddedFiles(doc.Get());
  // Taken before the replacement on purpose: collection, single file and associated list each have
  // to notice the change on their own.
  auto notes = files->Find(Platform::HString(u"notes.txt"));
  auto associated = MakeAssociatedFiles(doc->GetDocCollections()->GetAssociatedFiles(), nullptr, doc.Get());
  doc->OpenFile(Wide(FixturePath("files_size31.pdf")).c_str(), 1u << 30);
  // Must follow OpenFile and precede the calls below, which expect the stale wrappers to raise an
  // error before they touch objects of the old content.
  CAnchor::Bump(doc.Get());
  EXPECT_EQ(ResultOf([&] { files->GetCount(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { notes->GetFileName(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { associated->GetCount(); }), Boundary(ErrorInvalidUse));
  // A wrapper made now sees the new content.
  EXPECT_EQ(MakeEmbeddedFiles(doc.Get())->GetCount(), 2);
}

}  // namespace
}  // namespace TQ::UWP::PDF::Testing
