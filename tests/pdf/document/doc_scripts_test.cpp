/*
 * Checks how a document's named scripts are read, changed and written back under the catalog's
 * Names entry. Two tests build the catalog by hand and call FlushCollections before they look at
 * it, since that call carries the collection's state into the catalog. The last one loads a whole
 * file from bytes, then saves and reopens it.
 */
#include "engine/pdf/document/properties/doc_scripts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/save/save_options.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

struct ScriptsDoc {
  CDocTestDom dom;
  CCommonDocProps options;
  IDictionary* catalog;
  CDocProps* props;

  explicit ScriptsDoc(IDictionary* names = nullptr) {
    // The dictionary given to CDocProps acts as the trailer: its Root refers to this catalog, so a
    // test can look directly at the object the collection changes.
    catalog = dom.Dict({{"Type", dom.Name("Catalog")}});
    if (names) catalog->GetEntries()->Set("Names", dom.Ref(names));
    props = new CDocProps(dom.Dict({{"Root", dom.Ref(catalog)}}), &options, nullptr, false);
  }
};

TEST(DocScripts, AddedScriptReachesTheCatalogAndTheLastRemovedLeavesNoNames) {
  ScriptsDoc doc;
  CDocScripts* scripts = doc.props->GetScripts();
  EXPECT_EQ(scripts, doc.props->GetScripts());
  EXPECT_EQ(scripts->GetCount(), 0u);
  // Flushing a collection that was only read must not leave an empty Names entry behind.
  doc.props->FlushCollections();
  EXPECT_EQ(doc.catalog->Get("Names"), nullptr);

  IDictionary* action = scripts->AddScript(u"Init é");
  EXPECT_EQ(action->GetName("S")->GetValue(), "JavaScript");
  // The name is the key, so a second script under it is refused and the count stays at 1.
  EXPECT_EQ(ErrorOf([&] { scripts->AddScript(u"Init é"); }), ErrorInvalidParam);
  EXPECT_EQ(scripts->GetCount(), 1u);
  EXPECT_EQ(GetRefStringText(scripts->GetName(0).Get()), WString(u"Init é"));
  EXPECT_EQ(scripts->GetScript(u"Init é"), action);
  EXPECT_EQ(ErrorOf([&] { scripts->GetScript(u"Other"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { scripts->GetName(1); }), ErrorOutOfRange);

  doc.props->FlushCollections();
  IDictionary* names = doc.catalog->GetDictionary("Names");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->GetDictionary("JavaScript"), scripts->GetDictionary());

  // Removing an unknown or null name does nothing, whereas GetScript raises an error for an
  // unknown one.
  scripts->RemoveScript(u"Other");
  scripts->RemoveScript(nullptr);
  scripts->RemoveScript(u"Init é");
  EXPECT_EQ(scripts->GetCount(), 0u);
  doc.props->FlushCollections();
  EXPECT_EQ(doc.catalog->Get("Names"), nullptr);

  // Once empty, a new script brings the entry back.
  scripts->AddScript(u"Again");
  doc.props->FlushCollections();
  ASSERT_NE(doc.catalog->GetDictionary("Names"), nullptr);
  EXPECT_EQ(doc.catalog->GetDictionary("Names")->GetDictionary("JavaScript"), scripts->GetDictionary());
}

TEST(DocScripts, TreeReadFromTheFileKeepsItsOtherNames) {
  ScriptsDoc doc;
  IObjectFactory* factory = doc.dom.Factory();
  // The array alternates names and values, so its four items make two entries: "a" with a string
  // and "b" with an action dictionary.
  IDictionary* tree =
      doc.dom.Dict({{"Names", doc.dom.Array({factory->CreateString("a", true, true),
                                             factory->CreateString("text", true, true),
                                             factory->CreateString("b", true, true),
                                             doc.dom.Dict({{"S", doc.dom.Name("JavaScript")}})})}});
  IDictionary* names = doc.dom.Dict({{"JavaScript", doc.dom.Ref(tree)}, {"Dests", doc.dom.Dict()}});
  // Names is set after CDocProps was built but before the first GetScripts call, which is when the
  // tree has to be found.
  doc.catalog->GetEntries()->Set("Names", doc.dom.Ref(names));
  CDocScripts* scripts = doc.props->GetScripts();
  EXPECT_EQ(scripts->GetDictionary(), tree);
  EXPECT_EQ(scripts->GetCount(), 2u);
  // A value that is not a dictionary is no script.
  EXPECT_EQ(scripts->GetScript(u"a"), nullptr);
  ASSERT_NE(scripts->GetScript(u"b"), nullptr);
  // "a" still counts as an entry, so it has to go too before the tree is empty.
  scripts->RemoveScript(u"a");
  scripts->RemoveScript(u"b");
  doc.props->FlushCollections();
  // Only JavaScript is dropped; Names stays because Dests is still in it.
  ASSERT_NE(doc.catalog->GetDictionary("Names"), nullptr);
  EXPECT_EQ(names->Get("JavaScript"), nullptr);
  EXPECT_NE(names->Get("Dests"), nullptr);
}

using Test::Open;
using Test::Saved;

TEST(DocScripts, SavingAfterTheLastScriptIsRemovedLeavesNoNames) {
  // References follow the order of the list, counted from 1: 4 is the Names dictionary, 5 the
  // script tree and 6 the action.
  const std::string file = Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /JavaScript 5 0 R >>",
      "<< /Names [(Init) 6 0 R] >>",
      "<< /S /JavaScript /JS (app.alert\\(1\\)) >>",
  });
  std::unique_ptr<CDom> dom = Open(file);
  CDocScripts* scripts = dom->GetDocProps()->GetScripts();
  ASSERT_EQ(scripts->GetCount(), 1u);
  scripts->RemoveScript(u"Init");
  // Nothing is flushed by hand here, so the save itself must carry the removal into the file.
  std::unique_ptr<CDom> reloaded = Open(Saved(*dom));
  IDictionary* catalog = reloaded->GetDocProps()->GetCatalog();
  EXPECT_EQ(catalog->Get("Names"), nullptr);
  EXPECT_EQ(reloaded->GetDocProps()->GetScripts()->GetCount(), 0u);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
