// XPS documents combined into XPS documents: pages copied with their resources (copied once per
// run, renamed when the target holds a part of that name), named elements renamed on a clash
// and the hyperlinks to them rewritten, and the refusals.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/xps/convert/xps_to_xps_combiner.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;

Testing::CTempFolder& Temp() {
  static Testing::CTempFolder folder("xps-combine");
  return folder;
}

std::string Fixture(const std::string& name) {
  static const std::string dir = [] {
    const std::string path = Temp().File("fixtures");
    const auto made = Testing::RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

ISmartPtr<CPackage> Open(const std::string& path) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(OPC::OpcWide(path.c_str()).c_str());
  return package;
}

std::string Narrow(const char16_t* text) { return text ? Utf16ToUtf8(std::u16string_view(text)) : ""; }

// Every Glyphs FontUri and ImageBrush ImageSource of the markup.
void References(XML::Node* node, std::vector<std::string>& out) {
  for (XML::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    for (const char16_t* name : {u"FontUri", u"ImageSource"})
      if (const char16_t* value = child->GetAttribute(name)) out.push_back(Narrow(value));
    References(child, out);
  }
}

// The first document of `source` combined whole into `target` through the source's viewable form.
void Combine(CPackage* source, CDocument* target, uint32_t options) {
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(source->CreateViewable());
  ISmartPtr<IRefObject> made = ISmartPtr<IRefObject>::Adopt(viewable->CreateXpsConverter(target, options));
  auto* combiner = dynamic_cast<PDF::ICombiner*>(made.Get());
  ASSERT_NE(combiner, nullptr);
  combiner->CombineAllPages(target->GetPageCount(), 0, nullptr);
  combiner->Finish();
}

TEST(XpsCombine, ResourcesAreCopiedOncePerRunAndRenamedOnAClash) {
  auto target = MakeRef<CPackage>();
  CDocuments* documents = target->OpenDocumentSequence();
  ISmartPtr<CDocument> into(documents->GetCount() ? documents->GetAt(0).Get() : documents->AddDocument());
  ISmartPtr<CPackage> source = Open(Fixture("text.xps"));
  Combine(source.Get(), into.Get(), 0x12);
  Combine(source.Get(), into.Get(), 0x12);
  ASSERT_EQ(into->GetPageCount(), 4u);
  std::vector<std::set<std::string>> perRun(2);
  for (uint32_t i = 0; i < 4; ++i) {
    std::vector<std::string> refs;
    References(into->GetPage(i)->GetMarkup(), refs);
    ASSERT_FALSE(refs.empty());
    for (const std::string& ref : refs) {
      perRun[i / 2].insert(ref);
      EXPECT_TRUE(target->GetOPCPackage()->HasPart(ref.c_str())) << ref;
    }
  }
  // The two pages of one run share one copy; the second run's copy has a name of its own.
  ASSERT_EQ(perRun[0].size(), 1u);
  ASSERT_EQ(perRun[1].size(), 1u);
  EXPECT_EQ(*perRun[0].begin(), "/Resources/DejaVuSans.ttf");
  EXPECT_NE(*perRun[1].begin(), *perRun[0].begin());
  EXPECT_EQ(perRun[1].begin()->rfind("/Resources/DejaVuSans_", 0), 0u) << *perRun[1].begin();
  // The package saves and reads back with the text of every page.
  const std::string saved = Temp().File("twice.xps");
  target->SaveFile(OPC::OpcWide(saved.c_str()).c_str());
  ISmartPtr<CPackage> reread = Open(saved);
  EXPECT_EQ(reread->GetPageCount(), 4u);
  EXPECT_EQ(Narrow(reread->OpenDocumentSequence()->GetAt(0)->GetPage(2)->GetText(0).c_str()),
            Narrow(source->OpenDocumentSequence()->GetAt(0)->GetPage(0)->GetText(0).c_str()));
}

TEST(XpsCombine, NamedTargetsAreRenamedOnAClashAndLinksFollow) {
  auto target = MakeRef<CPackage>();
  CDocuments* documents = target->OpenDocumentSequence();
  ISmartPtr<CDocument> into(documents->GetCount() ? documents->GetAt(0).Get() : documents->AddDocument());
  ISmartPtr<CPackage> source = Open(Fixture("links.xps"));
  ISmartPtr<CDocument> first = source->OpenDocumentSequence()->GetAt(0);
  for (int run = 0; run < 2; ++run) {
    auto combiner = MakeRef<CXPStoXPSCombiner>(first.Get(), into.Get(), 0x12);
    combiner->CombineAllPages(into->GetPageCount(), 0, nullptr);
    combiner->Finish();
  }
  const uint32_t count = first->GetPageCount();
  ASSERT_EQ(into->GetPageCount(), 2 * count);
  // The second copy's link to chapter2 leads to the second copy of its target.
  std::vector<std::string> targets[2];
  for (uint32_t run = 0; run < 2; ++run) {
    CLinks links(into->GetPage(run * count).Get());
    for (uint32_t i = 0; i < links.GetCount(); ++i) {
      ISmartPtr<CLink> link = links.GetAt(i);
      if (!link->IsInternal() || !link->GetTargetName()) continue;
      targets[run].push_back(Narrow(link->GetTargetName()->GetText()) + "@" +
                             std::to_string(link->GetTargetPage()));
    }
  }
  ASSERT_FALSE(targets[0].empty());
  ASSERT_EQ(targets[0].size(), targets[1].size());
  for (size_t i = 0; i < targets[0].size(); ++i) {
    EXPECT_NE(targets[0][i], targets[1][i]);
    const std::string page0 = targets[0][i].substr(targets[0][i].find('@') + 1);
    const std::string page1 = targets[1][i].substr(targets[1][i].find('@') + 1);
    EXPECT_EQ(std::stoi(page1), std::stoi(page0) + static_cast<int>(count)) << targets[1][i];
  }
  // Without the link option the copies carry no hyperlinks at all.
  auto plain = MakeRef<CXPStoXPSCombiner>(first.Get(), into.Get(), 0);
  plain->CombinePage(0, into->GetPageCount(), 0);
  plain->Finish();
  CLinks none(into->GetPage(into->GetPageCount() - 1).Get());
  EXPECT_EQ(none.GetCount(), 0u);
}

TEST(XpsCombine, TheOutlineFollowsWithItsTargetsRewritten) {
  auto target = MakeRef<CPackage>();
  CDocuments* documents = target->OpenDocumentSequence();
  ISmartPtr<CDocument> into(documents->GetCount() ? documents->GetAt(0).Get() : documents->AddDocument());
  ISmartPtr<CPackage> source = Open(Fixture("links.xps"));
  ISmartPtr<CDocument> first = source->OpenDocumentSequence()->GetAt(0);
  // One page ahead of the copy, so that every target moves by one.
  into->AppendPage();
  auto combiner = MakeRef<CXPStoXPSCombiner>(first.Get(), into.Get(), 0x12);
  combiner->CombineAllPages(1, 0, nullptr);
  combiner->Finish();
  COutlineItem* copied = into->WriteDocStructure(false)->GetOutline(nullptr);
  ASSERT_NE(copied, nullptr);
  // Names of the copied document keep leading to their pages (one later); a page number, an
  // address and a target in another document are kept as written or dropped.
  std::vector<std::string> found;
  for (XML::Node* entry = XML::XmlFirstChildElement(copied->GetElement()); entry;
       entry = XML::XmlNextSiblingElement(entry)) {
    const char16_t* target = entry->GetAttribute(u"OutlineTarget");
    found.push_back(Narrow(entry->GetAttribute(u"Description")) + " " + (target ? Narrow(target) : "-"));
  }
  const std::vector<std::string> expected = {
      "Einführung ../FixedDoc.fdoc#intro",   "Teil A ../FixedDoc.fdoc#chapter2",
      "Teil B ../FixedDoc.fdoc#1",           "Anhang -",
      "Tief https://example.org/deep",       "Zweite Stufe ../FixedDoc.fdoc#0",
      "Ohne Stufe ../FixedDoc.fdoc#chapter2"};
  EXPECT_EQ(found, expected);
  int32_t page = -1;
  for (COutlineItem* item = copied->GetFirstChild(); item; item = copied->GetNextChild(item))
    if (Narrow(item->GetDescription()->GetText()) == "Einführung") page = item->GetTargetPageIndex();
  EXPECT_EQ(page,
            first->WriteDocStructure(false)->GetOutline(nullptr)->GetFirstChild()->GetTargetPageIndex() + 1);
}

TEST(XpsCombine, RefusesItsOwnDocumentAndIndexesPastTheEnd) {
  ISmartPtr<CPackage> source = Open(Fixture("text.xps"));
  ISmartPtr<CDocument> document = source->OpenDocumentSequence()->GetAt(0);
  auto self = MakeRef<CXPStoXPSCombiner>(document.Get(), document.Get(), 0);
  EXPECT_EQ(ErrorOf([&] { self->CombinePage(0, 0, 0); }), ErrorInvalidUse);
  auto target = MakeRef<CPackage>();
  CDocuments* documents = target->OpenDocumentSequence();
  ISmartPtr<CDocument> into(documents->GetCount() ? documents->GetAt(0).Get() : documents->AddDocument());
  auto combiner = MakeRef<CXPStoXPSCombiner>(document.Get(), into.Get(), 0);
  EXPECT_EQ(ErrorOf([&] { combiner->CombinePage(0, into->GetPageCount() + 1, 0); }), ErrorOutOfRange);
  EXPECT_EQ(into->GetPageCount(), 0u);
}

}  // namespace
}  // namespace TQ::XPS
