// Multi and ref providers (members in order, nesting, references that would lead back to the
// layout, entry names that would escape the package) and the settings every provider keeps in
// "provider.xml": written and read back equal, from indented files, and hostile values refused.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/package.h"
#include "engine/layout/providers/booklet_provider.h"
#include "engine/layout/providers/multi_provider.h"
#include "engine/layout/providers/poster_provider.h"
#include "engine/layout/providers/table_provider.h"
#include "tests/common/engine_error.h"
#include "tests/layout/providers/provider_fixtures.h"

namespace TQ {
namespace {

using namespace Layout;
using Testing::ErrorOf;
using Testing::LayoutOver;
using Testing::MakeProvider;
using Testing::ShownPages;

// Entries and decoration names kept in memory, as a package would keep them.
class CMemoryPackage final : public CRefCounter<IPackage> {
 public:
  // Bytes by entry name. A test can also put an entry in directly, under a name that the providers
  // themselves would refuse.
  std::map<std::u16string, std::string> entries;
  // Holds a reference to each registered element, so a decoration stays available for a later
  // load.
  std::map<std::u16string, ISmartPtr<IDecoElement>> decos;

  // The members that deal with whole packages do nothing here and answer null, zero or false. Only
  // decorations and entries work; the last test goes through a real package instead.
  ISmartPtr<IStr> GetTitle() override { return nullptr; }
  void SetTitle(const char16_t*) override {}
  void Open(IStream*) override {}
  void Save(IStream*) override {}
  int32_t GetProviderType() override { return 0; }
  IProvider* LoadProvider() override { return nullptr; }
  void SaveProvider(IProvider*) override {}
  bool HasLayout() override { return false; }
  void LoadLayout() override {}
  void SaveLayout() override {}
  bool HasSource() override { return false; }
  ISmartPtr<IBaseDocument> LoadSource() override { return nullptr; }
  void SaveSource() override {}
  // Files the element under its own name, replacing an earlier one of that name. The pointer
  // handed back is the caller's own; the reference kept in the map is a separate one.
  IDecoElement* RegisterDecoElement(IDecoElement* element) override {
    ISmartPtr<IStr> name = dynamic_cast<IDecoElementEx*>(element)->GetName();
    decos[name->GetText()] = ISmartPtr<IDecoElement>(element);
    return element;
  }
  ISmartPtr<IDecoElement> GetDecoElement(const char16_t* name) override {
    auto found = decos.find(name);
    return found == decos.end() ? nullptr : found->second;
  }
  // Every call gives a new stream over a copy of the bytes, rewound because writing leaves the
  // position at the end. Null means that there is no such entry.
  ISmartPtr<IStream> OpenEntry(const char16_t* name) override {
    auto found = entries.find(name);
    if (found == entries.end()) return nullptr;
    ISmartPtr<IStream> stream(CMemoryStream::Create());
    stream->Write(found->second.data(), static_cast<uint32_t>(found->second.size()));
    stream->Rewind();
    return stream;
  }
  // The stream may arrive positioned anywhere, so it is rewound before the read. Writing a name
  // again replaces its bytes, which lets a provider be saved repeatedly into one package.
  void WriteEntry(IStream* stream, const char16_t* name) override {
    std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
    stream->Rewind();
    stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    entries[name] = bytes;
  }

 private:
  // Private, so that objects go away only through their reference count and cannot be placed on
  // the stack.
  ~CMemoryPackage() override = default;
};

// The provider element as a package writes it, as text.
std::string SavedText(IProvider* provider, IPackage* package) {
  // Saves without a declaration or indentation, as the exact strings expected further down show.
  // The tests use this text as the measure of equality: two providers count as equal when they
  // write the same text.
  XML::Document document;
  XML::Node* root = document.CreateRoot(u"provider");
  provider->GetProviderEx()->SaveProperties(root, package);
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  document.Save(stream.Get(), false, false);
  std::string text(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  stream->Read(text.data(), static_cast<uint32_t>(text.size()));
  return text;
}

// The counterpart of SavedText, for hand-written text too. The package may be null when the
// settings need no entries or decorations.
void LoadText(IProvider* provider, const std::string& text, IPackage* package) {
  XML::Document document;
  document.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
  provider->GetProviderEx()->LoadProperties(document.GetRoot(), package);
}

TEST(MultiProvider, MembersInsertInOrderAndMove) {
  auto layout = LayoutOver({Testing::kA4, Testing::kA5});
  auto multi = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
  EXPECT_EQ(multi->InsertPages(0), 0u);
  // The multi provider has no page set of its own, since each member chooses its pages.
  EXPECT_EQ(ErrorOf([&] { multi->SetPageSet(1, nullptr, 0, false); }), ErrorInvalidUse);
  auto poster = ISmartPtr<IPosterProvider>(dynamic_cast<IPosterProvider*>(multi->AddProvider(10).Get()));
  poster->SetPoster({1000, 1000}, {}, false);
  multi->AddProvider(1);
  ISmartPtr<IMultiProvider> nested(dynamic_cast<IMultiProvider*>(multi->AddProvider(50).Get()));
  // The nested members take page 2 before page 1, so the result shows the order of the members and
  // not that of the source.
  nested->AddProvider(1)->SetPageSet(PageSetOnePage, nullptr, 1, false);
  nested->AddProvider(1)->SetPageSet(PageSetOnePage, nullptr, 0, false);
  // The poster makes 2 x 2 sheets of the first page, the basic member adds pages 1 and 2, and the
  // nested one pages 2 and 1. This gives the eight entries expected below.
  EXPECT_EQ(multi->InsertPages(0), 4u + 2u + 2u);
  const std::vector<std::string> expected = {"1", "1", "1", "1", "1", "2", "2", "1"};
  for (uint32_t i = 0; i < layout->GetPageCount(); ++i)
    EXPECT_EQ(ShownPages(layout.Get(), i), expected[i]) << i;
  EXPECT_DOUBLE_EQ(layout->GetPage(4)->GetWidth(), 595.3) << "the basic pages follow the sheets";
  EXPECT_DOUBLE_EQ(layout->GetPage(5)->GetWidth(), 419.5);

  // Moves to insertion positions.
  const struct {
    // The target is a gap in the list as it stands before the move. From 10, 1, 50, moving 0 to 2
    // puts the 10 in front of the 50 and gives 1, 10, 50; moving 1 to 2 changes nothing, and 3
    // means the end.
    uint32_t from, to;
    std::vector<int32_t> types;
  } moves[] = {{0, 2, {1, 10, 50}}, {2, 0, {50, 10, 1}}, {1, 2, {10, 1, 50}}, {0, 3, {1, 50, 10}}};
  for (const auto& m : moves) {
    auto list = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
    for (int32_t type : {10, 1, 50}) list->AddProvider(type);
    list->MoveProvider(m.from, m.to);
    for (uint32_t i = 0; i < 3; ++i)
      EXPECT_EQ(list->GetProvider(i)->GetProviderType(), m.types[i]) << m.from << m.to;
    // The two limits differ: with three members the source index must be below 3, while the target
    // may be 3 but not 4.
    EXPECT_EQ(ErrorOf([&] { list->MoveProvider(3, 0); }), ErrorOutOfRange);
    EXPECT_EQ(ErrorOf([&] { list->MoveProvider(0, 4); }), ErrorOutOfRange);
  }
  // An unknown type is refused before anything is added, so the count remains three.
  EXPECT_EQ(ErrorOf([&] { multi->AddProvider(7); }), ErrorNotImplemented);
  EXPECT_EQ(multi->GetCount(), 3u);
  EXPECT_EQ(ErrorOf([&] { multi->GetProvider(3); }), ErrorOutOfRange);
}

TEST(MultiProvider, NestingStopsAtItsCap) {
  auto layout = LayoutOver({Testing::kA4});
  ISmartPtr<IMultiProvider> level = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
  // The outermost provider is level 1, so counting starts at 2 and ends with level at the deepest
  // one allowed.
  for (uint32_t depth = 2; depth <= kMaxProviderNesting; ++depth)
    level = ISmartPtr<IMultiProvider>(dynamic_cast<IMultiProvider*>(level->AddProvider(50).Get()));
  EXPECT_EQ(ErrorOf([&] { level->AddProvider(50); }), ErrorInvalidParam);
  EXPECT_EQ(level->GetCount(), 0u);

  // Stored chains one past the cap and far deeper are refused on load without deep recursion.
  for (int depth : {static_cast<int>(kMaxProviderNesting), 10000}) {
    // The elements are nested inside each other below one plain root that stands for the top
    // provider. kMaxProviderNesting of them therefore make one level too many.
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<provider type=\"50\">";
    for (int i = 0; i < depth; ++i) text += "</provider>";
    auto top = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
    EXPECT_EQ(ErrorOf([&] { LoadText(top.Get(), "<provider>" + text + "</provider>", nullptr); }),
              ErrorInvalidFormat)
        << depth;
  }
  std::string fits;
  // Starting at 1 gives one element fewer, which together with the top provider reaches the cap
  // exactly. The count of 1 below is the direct member; the others sit inside it.
  for (uint32_t i = 1; i < kMaxProviderNesting; ++i) fits += "<provider type=\"50\">";
  for (uint32_t i = 1; i < kMaxProviderNesting; ++i) fits += "</provider>";
  auto top = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
  LoadText(top.Get(), "<provider>" + fits + "</provider>", nullptr);
  EXPECT_EQ(top->GetCount(), 1u);
}

TEST(RefProvider, ReferencesAndNames) {
  auto layout = LayoutOver({Testing::kA4});
  auto multi = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
  ISmartPtr<IRefProviderEx> ref(dynamic_cast<IRefProviderEx*>(multi->AddProvider(51).Get()));
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->InsertPages(0), 0u) << "no document, no pages";
  ISmartPtr<PDF::CDoc> other = Testing::OpenPdf(Testing::SizedPdf({{300, 200}, {200, 300}, {100, 100}}));
  ref->SetRefDocument(other.Get());
  // The range counts the pages of the referenced document, not of the layout's source, which has
  // only one page. Its third page is 100 wide and its second 200, in that order.
  ref->SetPageSet(PageSetRange, u"3-2", 0, false);
  EXPECT_EQ(ref->InsertPages(0), 2u);
  EXPECT_DOUBLE_EQ(layout->GetPage(0)->GetWidth(), 100);
  EXPECT_DOUBLE_EQ(layout->GetPage(1)->GetWidth(), 200);
  // The placeholder has to name the other document itself, as its page index would otherwise be
  // looked up in the layout's source.
  EXPECT_EQ(layout->GetPage(0)->GetPlaceholder(0)->GetRefDocument(), other.Get());
  EXPECT_EQ(layout->GetPage(1)->GetPlaceholder(0)->GetPageIndex(), 1);

  // Without a name from the caller the provider makes one, 36 characters and the extension. The
  // text is copied because the string object returned here is gone after the statement.
  const std::u16string name = ref->GetRefDocName()->GetText();
  EXPECT_EQ(name.size(), 36u + 4u);
  EXPECT_EQ(name.substr(36), u".pdf");
  EXPECT_EQ(std::u16string(ref->GetRefDocName()->GetText()), name) << "made once";

  // Names that would be another part, a path or too long for an entry are refused.
  std::u16string longName(300, u'a');
  // The list covers a step up the folders, names of the package's own parts, a leading dot, a
  // slash and 300 characters. The upper case spelling shows that case makes no difference.
  for (const char16_t* bad :
       {u"../a.pdf", u"LAYOUT.XML", u"package.xml", u".hidden", u"a/b.pdf", longName.c_str()}) {
    EXPECT_EQ(ErrorOf([&] { ref->SetRefDocument(other.Get(), bad); }), ErrorInvalidParam);
    // A refused call must leave the earlier name in place.
    EXPECT_EQ(std::u16string(ref->GetRefDocName()->GetText()), name);
  }
  ref->SetRefDocument(other.Get(), u"other_1.pdf");
  EXPECT_EQ(std::u16string(ref->GetRefDocName()->GetText()), u"other_1.pdf");

  // Referring to this layout would never end drawing.
  EXPECT_EQ(ErrorOf([&] { ref->SetRefDocument(layout.Get()); }), ErrorInvalidParam);
  // Giving a name does not bypass the check on the document.
  EXPECT_EQ(ErrorOf([&] { ref->SetRefDocument(layout.Get(), u"self.pdf"); }), ErrorInvalidParam);
  // Nor to a layout that shows this one, through a reference placeholder or as its source.
  auto shows = LayoutOver({Testing::kA4});
  // This closes a loop: the layout would show a page of the other one, whose placeholder shows the
  // layout again.
  shows->AddPage(100, 100)->AddPlaceholderRef(layout.Get(), 0);
  EXPECT_EQ(ErrorOf([&] { ref->SetRefDocument(shows.Get()); }), ErrorInvalidParam);
  auto over = MakeRef<CLayoutDocument>();
  // The same loop by the other route, with the layout as the source beneath the new one.
  over->SetSource(layout.Get());
  EXPECT_EQ(ErrorOf([&] { ref->SetRefDocument(over.Get()); }), ErrorInvalidParam);
  // A layout that shows another one is a document like any other.
  auto plain = LayoutOver({Testing::kA5});
  plain->AddPage(100, 100);
  ref->SetRefDocument(plain.Get());
  ref->SetPageSet(PageSetAll, nullptr, 0, false);
  // Counts the one page of the referenced layout itself. It is 100 wide, where the A5 page of that
  // layout's source would be 419.5.
  EXPECT_EQ(ref->InsertPages(0), 1u);
  EXPECT_DOUBLE_EQ(layout->GetPage(0)->GetWidth(), 100);
  ref->SetRefDocument(other.Get());
  // The cast brings both sides to one pointer type, so that the same object compares equal.
  EXPECT_EQ(ref->GetRefDocument().Get(), static_cast<IBaseDocument*>(other.Get())) << "unchanged";
}

TEST(ProviderSettings, WrittenAndReadBackEqual) {
  auto layout = LayoutOver(Testing::Repeat(3, Testing::kA4));
  ISmartPtr<CMemoryPackage> package = MakeRef<CMemoryPackage>();

  auto booklet = MakeProvider<IBookletProvider>(layout.Get(), LayoutProviderBooklet);
  // The settings differ from one another, so a lost or swapped one changes the text. Fractions
  // such as 700.25 and 4.125 are exact in binary, which keeps rounding out of the comparison.
  booklet->SetPageSet(PageSetAllButRange, u"2", 0, true);
  booklet->SetSheet({700.25, 500.5}, {1, 2, 3, 4.125}, 5, 6);
  booklet->SetOrder(2);
  booklet->SetAlignment(8, 2, 3, 1, 2);
  booklet->GetBack(true, true, false);
  auto poster = MakeProvider<IPosterProvider>(layout.Get(), LayoutProviderPoster);
  poster->SetPageSet(PageSetOnePage, nullptr, 2, true);
  poster->SetPoster({2000, 1500.75}, {10, 20, 30, 40}, true);
  // The font name has letters outside ASCII, which must survive the conversion to the file's
  // encoding and back.
  poster->SetLabel(u"Sans Ünïcode", {ColorTagRGB8, {10, 20, 30}, 0}, 12.5, 700, true, 3);
  poster->SetCutLine(0.5, ColorRecord{}, 4);
  auto table = MakeProvider<ITableProvider>(layout.Get(), LayoutProviderTable);
  table->SetGrid(3, 2, 6);
  // Three different cells carry the settings below, so one stored under the wrong cell shows up.
  table->SetCellBlind(2, 1, true);
  table->SetCellAlignment(0, 1, 5, 3, 2);
  table->GetCellOver(1, 0, true, false);
  auto multi = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
  multi->AddProvider(12)->SetPageSet(PageSetOdd, nullptr, 0, false);
  ISmartPtr<IRefProviderEx> ref(dynamic_cast<IRefProviderEx*>(multi->AddProvider(51).Get()));
  ISmartPtr<PDF::CDoc> other = Testing::OpenPdf(Testing::SizedPdf({{300, 200}, {200, 300}}));
  ref->SetRefDocument(other.Get(), u"other.pdf");

  // The list type is spelled out because the four pointers have different types, from which none
  // could be deduced.
  for (IProvider* provider :
       std::initializer_list<IProvider*>{booklet.Get(), poster.Get(), table.Get(), multi.Get()}) {
    SCOPED_TRACE(provider->GetProviderType());
    const std::string saved = SavedText(provider, package.Get());
    ISmartPtr<IProvider> copy =
        ISmartPtr<IProvider>::Adopt(layout->CreateProvider(provider->GetProviderType()));
    LoadText(copy.Get(), saved, package.Get());
    // Comparing the copy's text with the first shows that loading loses nothing that saving wrote.
    // The exact strings at the end of the test cover the writing itself.
    EXPECT_EQ(SavedText(copy.Get(), package.Get()), saved);
  }
  // Saving the reference stores the document too, as an entry under its name, and the copy loaded
  // below gets its pages from there.
  EXPECT_TRUE(package->entries.count(u"other.pdf"));
  ISmartPtr<IProvider> copy = ISmartPtr<IProvider>::Adopt(layout->CreateProvider(50));
  LoadText(copy.Get(), SavedText(multi.Get(), package.Get()), package.Get());
  ISmartPtr<IRefProviderEx> loaded(
      dynamic_cast<IRefProviderEx*>(dynamic_cast<IMultiProvider*>(copy.Get())->GetProvider(1).Get()));
  ASSERT_TRUE(loaded->GetRefDocument());
  // Inserting pages proves that the loaded document can be used, beyond its name being restored.
  EXPECT_EQ(loaded->InsertPages(0), 2u);
  EXPECT_DOUBLE_EQ(layout->GetPage(0)->GetWidth(), 300);

  // A kind-9 set writes its index and no range; an unreversed kind 1 only its kind.
  auto basic = MakeProvider<IProvider>(layout.Get(), LayoutProviderBasic);
  EXPECT_EQ(SavedText(basic.Get(), nullptr), "<provider><properties PgSet=\"1\"/></provider>");
  // The range given along with kind 9 is dropped, so it must not reach the file.
  basic->SetPageSet(PageSetOnePage, u"1-2", 2, false);
  EXPECT_EQ(SavedText(basic.Get(), nullptr), "<provider><properties PgSet=\"9\" PgInd=\"2\"/></provider>");
}

TEST(ProviderSettings, IndentedFilesAndHostileValues) {
  auto layout = LayoutOver({Testing::kA4});
  auto booklet = MakeProvider<IBookletProvider>(layout.Get(), LayoutProviderBooklet);
  // The line breaks and blanks around the element become text nodes that the loader has to pass
  // over to reach the properties. Blanks around the numbers are accepted as well.
  LoadText(booklet.Get(),
           "<provider>\n  <properties PgSet=\"3\" PgRev=\"1\" ShSz=\" 600.5 , 400 \" ShMg=\"-1,2,3,4\" "
           "Order=\"2\"/>\n"
           "</provider>",
           nullptr);
  EXPECT_EQ(booklet->GetPageSet(), 3);
  EXPECT_TRUE(booklet->IsReversed());
  EXPECT_DOUBLE_EQ(booklet->GetSheetSize().width, 600.5);
  EXPECT_DOUBLE_EQ(booklet->GetSheetMargins().left, 0) << "negative margins read as 0";
  EXPECT_EQ(booklet->GetOrder(), 2);
  // A decimal comma is not a number: the size stays.
  LoadText(booklet.Get(), "<provider><properties PgSet=\"12\" ShSz=\"600,5,400\"/></provider>", nullptr);
  // The text splits into three numbers where a size has two, so the earlier 600.5 is kept and
  // loading goes on.
  EXPECT_DOUBLE_EQ(booklet->GetSheetSize().width, 600.5);
  EXPECT_EQ(booklet->GetPageSet(), 3) << "a kind outside the table keeps the set";
  // An element holding only blanks has no properties at all, and that fails the whole load instead
  // of keeping the settings.
  EXPECT_EQ(ErrorOf([&] { LoadText(booklet.Get(), "<provider>  </provider>", nullptr); }),
            ErrorInvalidFormat);

  const struct {
    int32_t type;
    const char* text;
  } refused[] = {
      {11, "<provider><properties ShSz=\"1e12,400\"/></provider>"},
      {3, "<provider><properties ShSz=\"1e300,400\"/></provider>"},
      {10, "<provider><properties Sz=\"1e9,1e9\"/></provider>"},
  };
  // A size this large is refused with an error, unlike the values above that are corrected or
  // ignored. The texts saved before and after must match, so a failed load may not leave half of
  // its settings behind.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    ISmartPtr<IProvider> provider = ISmartPtr<IProvider>::Adopt(layout->CreateProvider(r.type));
    const std::string before = SavedText(provider.Get(), nullptr);
    EXPECT_EQ(ErrorOf([&] { LoadText(provider.Get(), r.text, nullptr); }), ErrorInvalidFormat);
    EXPECT_EQ(SavedText(provider.Get(), nullptr), before);
  }
  auto table = MakeProvider<ITableProvider>(layout.Get(), LayoutProviderTable);
  LoadText(table.Get(),
           "<provider><properties Cols=\"300\" Rows=\"-4\"><C Blind=\"1\"/></properties></provider>",
           nullptr);
  // Counts out of range are brought to the nearest limit: 300 columns become 255, and -4 rows
  // become 1. The single cell in the file applies to the first cell, and cells without an entry
  // are not blind.
  EXPECT_EQ(table->GetColumns(), 255u);
  EXPECT_EQ(table->GetRows(), 1u);
  EXPECT_TRUE(table->IsCellBlind(0, 0));
  EXPECT_FALSE(table->IsCellBlind(1, 0));

  // A ref member whose stored name is not an entry of its own gets no document.
  ISmartPtr<CMemoryPackage> package = MakeRef<CMemoryPackage>();
  package->entries[u"../a.pdf"] = Testing::SizedPdf({{100, 100}});
  auto multi = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
  LoadText(
      multi.Get(),
      "<provider><provider type=\"51\" RefDoc=\"../a.pdf\"><properties PgSet=\"1\"/></provider></provider>",
      package.Get());
  // The package does hold a readable PDF under that name, so it is the name alone that keeps the
  // document out. The member itself stays in the list, without a document.
  ASSERT_EQ(multi->GetCount(), 1u);
  EXPECT_FALSE(dynamic_cast<IRefProviderEx*>(multi->GetProvider(0).Get())->GetRefDocument());
}

// Through a real package: the indented "provider.xml" it writes reads back as the same settings,
// with the ref member's document from its own entry.
TEST(ProviderSettings, PackagesKeepTheProvider) {
  auto layout = LayoutOver(Testing::Repeat(3, Testing::kA4));
  auto multi = MakeProvider<IMultiProvider>(layout.Get(), LayoutProviderMulti);
  ISmartPtr<IBookletProvider> booklet(dynamic_cast<IBookletProvider*>(multi->AddProvider(11).Get()));
  booklet->SetSheet({700.5, 400.25}, {1, 2, 3, 4}, 5, 6);
  booklet->SetPageSet(PageSetRange, u"3, 1", 0, true);
  ISmartPtr<IRefProviderEx> ref(dynamic_cast<IRefProviderEx*>(multi->AddProvider(51).Get()));
  ISmartPtr<PDF::CDoc> other = Testing::OpenPdf(Testing::SizedPdf({{300, 200}, {200, 300}}));
  ref->SetRefDocument(other.Get(), u"other.pdf");
  // The booklet puts pages 3 and 1 on one sheet, and the reference adds both pages of its own
  // document.
  ASSERT_EQ(multi->InsertPages(0), 1u + 2u);
  auto package = ISmartPtr<IPackage>::Adopt(layout->CreatePackage());
  package->SaveSource();
  package->SaveProvider(multi.Get());
  package->SaveLayout();
  ISmartPtr<IStream> bytes(CMemoryStream::Create());
  package->Save(bytes.Get());
  // Saving leaves the stream at its end, and opening has to read from the start.
  bytes->Rewind();

  // A new layout without a source, so whatever is found in it afterwards came from the package.
  auto reopened = MakeRef<CLayoutDocument>();
  auto opened = ISmartPtr<IPackage>::Adopt(reopened->CreatePackage());
  opened->Open(bytes.Get());
  // The type can be asked for before the provider is loaded, which lets a caller choose how to
  // handle it.
  EXPECT_EQ(opened->GetProviderType(), LayoutProviderMulti);
  ISmartPtr<IProvider> loaded = ISmartPtr<IProvider>::Adopt(opened->LoadProvider());
  ASSERT_TRUE(loaded);
  // With a null package the texts hold only the settings; the referenced document is checked on
  // its own below.
  EXPECT_EQ(SavedText(loaded.Get(), nullptr), SavedText(multi.Get(), nullptr));
  auto* list = dynamic_cast<IMultiProvider*>(loaded.Get());
  ASSERT_EQ(list->GetCount(), 2u);
  ISmartPtr<IRefProviderEx> loadedRef(dynamic_cast<IRefProviderEx*>(list->GetProvider(1).Get()));
  ASSERT_TRUE(loadedRef->GetRefDocument());
  // The name is restored as given, so saving again would use the same entry.
  EXPECT_EQ(std::u16string(loadedRef->GetRefDocName()->GetText()), u"other.pdf");
}

}  // namespace
}  // namespace TQ
