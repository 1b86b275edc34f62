// Attachments and associated files: embedded data written by the engine and read back by qpdf,
// sizes, types and dates, folder keys, associated-file lists, and damaged trees.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/structure/log_node.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ::PDF {
namespace {

using Testing::ErrorOf;

// The smallest document the tests build on. Object n is element n - 1, so a test that copies the
// vector replaces the catalog at index 0, and the first object it appends is number 4.
const std::vector<std::string> kOnePage = {"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"};

// The stream is rewound after writing, as its position would otherwise be at the end and a reader
// would get nothing. Empty input gives an empty stream without a write.
ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// The length comes from what GetData delivered, not from the file's own GetSize, so a recorded
// size that differs from the data does not affect the bytes compared.
std::string DataOf(CFileRef* file) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  file->GetData(out.Get());
  std::string bytes(out->GetSize(), '\0');
  out->Rewind();
  if (!bytes.empty()) out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Embeds files of different content, saves, and compares the bytes as seen by qpdf and by the
// engine after reopening. The reopened document is then edited further.
TEST(Attachments, EmbeddedDataReadsBackInQpdfAndTheEngine) {
  std::string binary;
  // Each byte value occurs once, including zero and the line ends, and this case is stored
  // uncompressed, so the raw bytes must survive in the file.
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  std::string large(5'000'000, '\0');
  // Each byte takes bits 13 to 20 of the product, so the five million bytes vary instead of being
  // one long run that compresses to almost nothing.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
  struct Case {
    const char* key;
    std::string bytes;
    bool compress;
  } cases[] = {{"empty.bin", "", true},
               {"one.txt", "x", false},
               {"large.bin", large, true},
               {"binary.dat", binary, false},
               {"Ωmega.txt", "unicode key", true}};
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(kOnePage));
  CDocProps* props = dom->GetDocProps();
  CEmbeddedFiles* files = props->GetEmbeddedFiles();
  for (const Case& c : cases) {
    const WString key = Utf8ToWide(AString(c.key));
    ISmartPtr<CFileRef> file = files->AddFile(key.c_str());
    file->SetData(StreamOf(c.bytes).Get(), c.compress);
    // The type is set after the data because SetData makes a new stream that has no type. In the
    // other order the type would be lost.
    file->SetSubtype(u"application/x-test");
    file->SetDescription(u"Beschreibung");
  }
  // The key is already in use, and AddFile refuses it rather than replacing the file.
  EXPECT_EQ(ErrorOf([&] { files->AddFile(u"one.txt"); }), ErrorInvalidParam);
  const std::string saved = ::TQ::PDF::Test::Saved(*dom);
  Testing::CTempFolder folder("attachments-test");
  const std::string path = folder.Write("saved.pdf", saved);
  EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", path}).status, 0);
  const std::string listing = Testing::RunProgram({"qpdf", "--list-attachments", "--verbose", path}).output;
  EXPECT_NE(listing.find("mime type: application/x-test"), std::string::npos) << listing;

  auto reopened = ::TQ::PDF::Test::Open(saved);
  CEmbeddedFiles* again = reopened->GetDocProps()->GetEmbeddedFiles();
  ASSERT_EQ(again->GetCount(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Testing::ProgramResult shown =
        Testing::RunProgram({"qpdf", "--show-attachment=" + std::string(c.key), path}, false);
    EXPECT_EQ(shown.status, 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, one of which is
    // five million bytes long. Only the size is reported.
    EXPECT_TRUE(shown.output == c.bytes) << shown.output.size() << " bytes";
    ISmartPtr<CFileRef> file = again->GetFile(Utf8ToWide(AString(c.key)).c_str());
    EXPECT_EQ(file->GetSize(), c.bytes.size());
    EXPECT_TRUE(DataOf(file.Get()) == c.bytes);
    EXPECT_EQ(WString(file->GetSubtype()->GetText()), u"application/x-test");
    // Embedding sets both dates, and for a file whose data was set once they are equal.
    EXPECT_NE(file->GetCreationDate().year, 0);
    EXPECT_EQ(CompareDates(file->GetCreationDate(), file->GetModDate()), 0);
  }
  // Replacing the data keeps the creation date and leaves the new stream without a type.
  ISmartPtr<CFileRef> one = again->GetFile(u"one.txt");
  one->SetData(StreamOf("second").Get(), false);
  EXPECT_EQ(one->GetSubtype(), nullptr);
  EXPECT_EQ(one->GetSize(), 6u);
  again->RemoveFile(u"one.txt");
  // Removing a key that does not exist is no error and changes nothing, so the count drops by one
  // for the two calls.
  again->RemoveFile(u"absent");
  EXPECT_EQ(again->GetCount(), std::size(cases) - 1);
}

// The removal is done on a reopened document, so the tree being dropped is one read from a file
// and not one just built in memory.
TEST(Attachments, RemovingTheLastFileDropsTheTreeAndNames) {
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(kOnePage));
  CEmbeddedFiles* files = dom->GetDocProps()->GetEmbeddedFiles();
  files->AddFile(u"a")->SetData(StreamOf("1").Get(), true);
  auto reopened = ::TQ::PDF::Test::Open(::TQ::PDF::Test::Saved(*dom));
  reopened->GetDocProps()->GetEmbeddedFiles()->RemoveFile(u"a");
  const std::string saved = ::TQ::PDF::Test::Saved(*reopened);
  // The keys are searched for as text in the saved bytes, so neither may occur anywhere in the
  // file. An empty tree left under /Names would fail.
  EXPECT_EQ(saved.find("/EmbeddedFiles"), std::string::npos);
  EXPECT_EQ(saved.find("/Names"), std::string::npos);
}

// Checks how /Size in a stream's /Params is read when it is large, unusable or absent, and how the
// collection copes with unusual trees.
TEST(Attachments, ParamsSizesAreReadWhole) {
  // 5368709120 is more than 32 bits can hold and would be cut to 1073741824. A negative number,
  // one above the 64-bit range and a missing entry all read as 0.
  struct Case {
    const char* params;
    uint64_t size;
  } cases[] = {{"<< /Size 5368709120 >>", 5368709120ull},
               {"<< /Size -1 >>", 0},
               {"<< /Size 100000000000000000000 >>", 0},
               {"<< >>", 0},
               {"<< /Size 7 /ModDate (D:20200102030405Z) >>", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    std::vector<std::string> objects = kOnePage;
    // The name tree leads to object 4, the file specification, which leads to object 5, the
    // embedded stream with the /Params under test.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(f) 4 0 R] >> >> >>";
    objects.push_back("<< /Type /Filespec /F (f) /EF << /F 5 0 R >> >>");
    objects.push_back(std::string("<< /Params ") + c.params + " /Length 1 >>\nstream\nx\nendstream");
    auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(objects));
    ISmartPtr<CFileRef> file = dom->GetDocProps()->GetEmbeddedFiles()->GetFile(u"f");
    EXPECT_EQ(file->GetSize(), c.size);
    // The stream holds one byte in every case. Whatever /Size claims, reading the data must return
    // just that byte.
    EXPECT_EQ(DataOf(file.Get()), "x");
  }
  // A size beyond 32 bits written by the engine is the true count for qpdf as well.
  {
    std::vector<std::string> objects = kOnePage;
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(f) 4 0 R] >> >> >>";
    objects.push_back("<< /Type /Filespec /F (f) /EF << /F 5 0 R >> >>");
    objects.push_back("<< /Params << /Size 1 >> /Length 1 >>\nstream\nx\nendstream");
    auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(objects));
    ISmartPtr<CFileRef> file = dom->GetDocProps()->GetEmbeddedFiles()->GetFile(u"f");
    // The file starts with /Size 1 and gets the large value in memory, so the digits in the saved
    // file come from the engine's writer. A double holds 5368709120 exactly.
    IDictionary* params = file->GetEmbeddedStream()->GetDictionary("Params");
    params->Set("Size", params->GetObjectFactory()->CreateNumeric(5368709120.0, true, false));
    Testing::CTempFolder folder("attachments-size");
    const std::string path = folder.Write("big.pdf", ::TQ::PDF::Test::Saved(*dom));
    const std::string json = Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", path}, false).output;
    EXPECT_NE(json.find("\"/Size\": 5368709120"), std::string::npos) << json;
  }
  // A tree root shared with another collection costs that collection, not the document.
  {
    std::vector<std::string> objects = kOnePage;
    // Both collections name object 4 as their root. The embedded files open with one entry, the
    // scripts report ErrorInvalidFormat, and the page tree can still be read.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R /JavaScript 4 0 R >> >>";
    objects.push_back("<< /Names [(f) << /S /JavaScript /JS (1) >>] >>");
    auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(objects));
    EXPECT_EQ(dom->GetDocProps()->GetEmbeddedFiles()->GetCount(), 1u);
    EXPECT_EQ(ErrorOf([&] { dom->GetDocProps()->GetScripts(); }), ErrorInvalidFormat);
    EXPECT_EQ(dom->GetDocProps()->GetPageTree()->GetCount(), 1u);
  }
  // No Params at all, and a tree whose Kids hold themselves.
  std::vector<std::string> objects = kOnePage;
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>";
  // Object 4 lists itself as its first kid. The walk must not enter it again, yet must go on to
  // object 5, so exactly one file is found.
  objects.push_back("<< /Kids [4 0 R 5 0 R] >>");
  objects.push_back("<< /Names [(g) << /F (g) /EF << /F 6 0 R >> >>] /Limits [(g) (g)] >>");
  objects.push_back("<< /Length 0 >>\nstream\n\nendstream");
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(objects));
  CEmbeddedFiles* files = dom->GetDocProps()->GetEmbeddedFiles();
  ASSERT_EQ(files->GetCount(), 1u);
  ISmartPtr<CFileRef> file = files->GetFile(u"g");
  // Object 6 has no /Params, so the size reads as 0 and the date comes back with year 0 instead of
  // an error.
  EXPECT_EQ(file->GetSize(), 0u);
  EXPECT_EQ(file->GetModDate().year, 0);
  // Both lookups must give the same object, not two objects over one dictionary.
  EXPECT_EQ(files->FindFile(u"g").Get(), file.Get());
}

// Covers keys such as "<7>a.pdf", where the number in front names a folder: first the parsing
// alone, then a collection whose files are renamed and moved between folders.
TEST(Attachments, FolderKeys) {
  // An id of -1 means there is no prefix and the key stays whole. That holds for empty or unclosed
  // brackets, for 99999999999, which is beyond 32 bits, and for brackets further inside the key.
  // Text in the brackets, as in "<x>y", counts as folder 0 and is still removed.
  struct Case {
    const char16_t* key;
    int64_t id;
    const char16_t* stripped;
  } prefixes[] = {{u"<3>report.pdf", 3, u"report.pdf"},
                  {u"<>x", -1, u"<>x"},
                  {u"<7", -1, u"<7"},
                  {u"<x>y", 0, u"y"},
                  {u"<99999999999>z", -1, u"<99999999999>z"},
                  {u"a<1>b", -1, u"a<1>b"}};
  for (const Case& c : prefixes) {
    // Each case needs its own copy, since ParseFolderPrefix removes the prefix from the string it
    // is given.
    WString key(c.key);
    EXPECT_EQ(CEmbeddedFiles::ParseFolderPrefix(key, true), c.id);
    EXPECT_EQ(key, WString(c.stripped));
  }
  // The colon, the star and the dot at the end each become an underscore. Long names are cut, here
  // from 300 characters to 255.
  EXPECT_EQ(CEmbeddedFiles::SanitizeFileName(u"x:y*z."), u"x_y_z_");
  EXPECT_EQ(CEmbeddedFiles::SanitizeFileName(WString(300, u'n')).size(), 255u);

  std::vector<std::string> objects = kOnePage;
  // With /Collection in the catalog the keys are read with folder prefixes, which is why
  // "<7>a.pdf" can stand beside "a.pdf" and both files are named a.pdf.
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Collection << >> >>";
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(objects));
  CEmbeddedFiles* files = dom->GetDocProps()->GetEmbeddedFiles();
  ISmartPtr<CFileRef> a = files->AddFile(u"a.pdf");
  ISmartPtr<CFileRef> b = files->AddFile(u"<7>a.pdf");
  // Only the file name is cleaned, to "x_y_". The key keeps its characters, as the lookup after
  // the move to folder 3 shows.
  ISmartPtr<CFileRef> c = files->AddFile(u"x:y.");
  EXPECT_EQ(WString(a->GetFileName()->GetText()), u"a.pdf");
  EXPECT_EQ(WString(b->GetFileName()->GetText()), u"a.pdf");
  EXPECT_EQ(WString(c->GetFileName()->GetText()), u"x_y_");
  // Folder 0 is the root, where "a.pdf" already is, so the prefixed key is refused as a duplicate
  // although the two strings differ.
  EXPECT_EQ(ErrorOf([&] { files->AddFile(u"<0>a.pdf"); }), ErrorInvalidParam);
  EXPECT_EQ(files->FindFileKey(b.Get()), "<7>a.pdf");
  // Moving a file to another folder rewrites its key, from "<7>a.pdf" to "<5>a.pdf".
  files->SetFileFolder(5, b.Get());
  EXPECT_EQ(files->FindFileKey(b.Get()), "<5>a.pdf");
  // A null file starts the iteration over a folder and the file returned last continues it. Null
  // comes back when the folder has no more files.
  EXPECT_EQ(files->NextFile(5, nullptr).Get(), b.Get());
  EXPECT_EQ(files->NextFile(5, b.Get()), nullptr);
  // Switching prefixes off keeps every file: the second a.pdf is numbered.
  files->SetFolderPrefixes(false);
  ASSERT_EQ(files->GetCount(), 3u);
  EXPECT_EQ(files->FindFileKey(a.Get()), "a.pdf");
  EXPECT_EQ(files->FindFileKey(b.Get()), "a (2).pdf");
  // Folder 0 holds keys without a prefix as well.
  EXPECT_EQ(files->NextFile(0, nullptr).Get(), b.Get());
  EXPECT_EQ(files->NextFile(0, b.Get()).Get(), a.Get());
  // Switching on keeps the keys: files without a prefix are in the root folder.
  files->SetFolderPrefixes(true);
  EXPECT_EQ(files->FindFileKey(a.Get()), "a.pdf");
  EXPECT_EQ(files->FindFileKey(b.Get()), "a (2).pdf");
  EXPECT_EQ(files->GetFile(u"a.pdf").Get(), a.Get());
  // All three keys are without a prefix by now and so belong to folder 0. Each moves to folder 3,
  // and removing that folder's files empties the collection.
  files->MoveFolderFiles(0, 3);
  EXPECT_EQ(files->FindFileKey(c.Get()), "<3>x:y.");
  files->RemoveFolderFiles(3);
  EXPECT_EQ(files->GetCount(), 0u);
  // The smart pointer still holds a, but the file has no key in the collection any more, so it
  // cannot be put into a folder.
  EXPECT_EQ(ErrorOf([&] { files->SetFileFolder(1, a.Get()); }), ErrorInvalidUse);
}

TEST(Attachments, AssociatedFilesOfTheCatalogAndAPage) {
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(kOnePage));
  CDocProps* props = dom->GetDocProps();
  ISmartPtr<CFileRef> file = props->GetEmbeddedFiles()->AddFile(u"data.xml");
  file->SetData(StreamOf("<x/>").Get(), true);
  CAssociatedFiles* catalogFiles = props->GetAssociatedFiles();
  // Before the file is associated with anything its relationship reads as "Source".
  EXPECT_EQ(file->GetRelationship()->GetText(), WString(u"Source"));
  catalogFiles->Associate(file.Get(), u"Data");
  // Associating the same file again replaces its relationship and adds no second entry, so the
  // count stays at one.
  catalogFiles->Associate(file.Get(), u"Alternative");
  ASSERT_EQ(catalogFiles->GetCount(), 1u);
  EXPECT_EQ(catalogFiles->GetAt(0).Get(), file.Get());
  EXPECT_EQ(WString(file->GetRelationship()->GetText()), u"Alternative");
  EXPECT_EQ(ErrorOf([&] { catalogFiles->GetAt(1); }), ErrorOutOfRange);

  // The page's raw dictionary is fetched separately, so that the "AF" array can be checked without
  // going through the list object.
  IDictionary* page = props->GetCatalog()->GetDictionary("Pages")->GetArray("Kids")->GetDictionaryAt(0);
  // The page object keeps one list over its own "AF".
  ISmartPtr<IPageEx> pageObject = props->GetPageTree()->GetPage(0);
  CAssociatedFiles& pageFiles = *pageObject->GetAssociatedFiles();
  EXPECT_EQ(&pageFiles, pageObject->GetAssociatedFiles());
  ISmartPtr<CFileRef> other = props->GetEmbeddedFiles()->AddFile(u"other.txt");
  // With a null relationship the page gets an "AF" array, but the list counts no file until the
  // file is associated under a name.
  pageFiles.Associate(other.Get(), nullptr);
  ASSERT_NE(page->GetArray("AF"), nullptr);
  EXPECT_EQ(pageFiles.GetCount(), 0u);
  pageFiles.Associate(other.Get(), u"Supplement");
  // The lists are separate: files added to the page must not appear in the catalog's list.
  EXPECT_EQ(catalogFiles->GetCount(), 1u);

  Testing::CTempFolder folder("associated-test");
  const std::string path = folder.Write("saved.pdf", ::TQ::PDF::Test::Saved(*dom));
  const std::string json = Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", path}, false).output;
  EXPECT_NE(json.find("\"/AFRelationship\": \"/Alternative\""), std::string::npos);
  EXPECT_NE(json.find("\"/AFRelationship\": \"/Supplement\""), std::string::npos);

  // Taking out the last file removes the "AF" array itself, not just its entry, and clears the
  // relationship in the file's own dictionary.
  pageFiles.RemoveAt(0);
  EXPECT_EQ(page->GetArray("AF"), nullptr);
  EXPECT_EQ(other->GetDictionary()->GetName("AFRelationship"), nullptr);
}

// Uses one file in two lists, that of a structure element and that of an annotation. Objects 5 and
// 6 are loaded by number, so the annotation need not be listed on a page.
TEST(Attachments, StructureElementsAndAnnotationsListTheirAssociatedFiles) {
  std::vector<std::string> objects = kOnePage;
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>";
  objects.push_back("<< /Type /StructTreeRoot /K 5 0 R >>");
  objects.push_back("<< /Type /StructElem /S /Figure /P 4 0 R >>");
  objects.push_back("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(objects));
  ISmartPtr<CFileRef> file = dom->GetDocProps()->GetEmbeddedFiles()->AddFile(u"figure.csv");
  file->SetData(StreamOf("x,y").Get(), true);
  auto* element = static_cast<IDictionary*>(dom->LoadObject(5, 0));
  ISmartPtr<CLogNode> node = LogNodeOf(element);
  ASSERT_NE(node, nullptr);
  // Repeated calls must return the same list, because the lines below fetch it anew each time and
  // expect to see the earlier change.
  EXPECT_EQ(node->GetAssociatedFiles(), node->GetAssociatedFiles());
  node->GetAssociatedFiles()->Associate(file.Get(), u"Data");
  ASSERT_EQ(node->GetAssociatedFiles()->GetCount(), 1u);
  EXPECT_EQ(node->GetAssociatedFiles()->GetAt(0).Get(), file.Get());
  // Read before the annotation uses the file: the relationship is stored with the file and not in
  // the list, so associating it again as "Supplement" changes it.
  ISmartPtr<IStr> relationship = file->GetRelationship();
  ASSERT_NE(relationship, nullptr);
  EXPECT_EQ(std::u16string(relationship->GetText()), u"Data");

  IAnnot* annot = CreateAnnotObject(static_cast<IDictionary*>(dom->LoadObject(6, 0)), 0);
  ASSERT_NE(annot, nullptr);
  annot->GetAssociatedFiles()->Associate(file.Get(), u"Supplement");
  ASSERT_EQ(annot->GetAssociatedFiles()->GetCount(), 1u);
  EXPECT_EQ(annot->GetAssociatedFiles()->GetAt(0).Get(), file.Get());
}

TEST(Attachments, FormsAndImagesListTheirAssociatedFilesAndFormsKeepPieceData) {
  std::vector<std::string> objects = kOnePage;
  // The page is replaced by one that names a form, object 4, and an image, object 5. The image is
  // a single gray pixel, so its data is one byte.
  objects[2] =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Fm0 4 0 R /Im0 5 0 R "
      ">> >> >>";
  objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream");
  objects.push_back(
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Length 1 >>\nstream\nx\nendstream");
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(objects));
  CDocProps* props = dom->GetDocProps();
  ISmartPtr<CFileRef> file = props->GetEmbeddedFiles()->AddFile(u"source.csv");
  file->SetData(StreamOf("a,b").Get(), true);
  auto* formStream = static_cast<IStreamObject*>(dom->LoadObject(4, 0));
  auto* imageStream = static_cast<IStreamObject*>(dom->LoadObject(5, 0));
  CXOForm* form = CXOForm::FromStream(formStream);
  auto* image = dynamic_cast<CXOImage*>(GetXObject(imageStream));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(form->GetAssociatedFiles(), form->GetAssociatedFiles());
  form->GetAssociatedFiles()->Associate(file.Get(), u"Source");
  image->GetAssociatedFiles()->Associate(file.Get(), u"Source");
  EXPECT_EQ(image->GetAssociatedFiles()->GetAt(0).Get(), file.Get());
  // With false a missing entry is only reported as null. With true it is created, and the text set
  // on it must then reach the saved file.
  EXPECT_EQ(form->GetPieceInfo(u"App", false), nullptr);
  ISmartPtr<IRawProps> piece = ISmartPtr<IRawProps>::Adopt(form->GetPieceInfo(u"App", true));
  ASSERT_NE(piece, nullptr);
  piece->SetText(u"LastModified", u"D:20240101", false);

  Testing::CTempFolder folder("xobject-files-test");
  const std::string path = folder.Write("saved.pdf", ::TQ::PDF::Test::Saved(*dom));
  const std::string json = Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", path}, false).output;
  size_t lists = 0;
  // Each search resumes one character after the last hit, so that every "/AF" array in the JSON is
  // counted once.
  for (size_t at = json.find("\"/AF\": ["); at != std::string::npos; at = json.find("\"/AF\": [", at + 1))
    ++lists;
  // Exactly two lists are expected, one on the form and one on the image. Embedding the file must
  // not add a third, for instance on the catalog.
  EXPECT_EQ(lists, 2u) << json;
  EXPECT_NE(json.find("\"/AFRelationship\": \"/Source\""), std::string::npos);
  // In this JSON qpdf puts "u:" in front of a text string, so the expected value is the text set
  // above with that prefix.
  EXPECT_NE(json.find("\"/LastModified\": \"u:D:20240101\""), std::string::npos) << json;
}

}  // namespace
}  // namespace TQ::PDF
