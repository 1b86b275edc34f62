/*
 * Checks the list of document requirements and the single requirement against dictionaries built
 * in memory. Each change made through CDocReqs or CDocReq is compared with the "Requirements"
 * array or the entry's own dictionary, and entries are also planted there directly to see how odd
 * content is read.
 */
#include "engine/pdf/document/properties/doc_reqs.h"

#include <gtest/gtest.h>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

WString Text(const ISmartPtr<IStr>& text) { return GetRefStringText(text.Get()); }

TEST(DocReqs, ListFindAddAndRemove) {
  CDocTestDom dom;
  IDictionary* catalog = dom.Dict();
  CDocReqs requirements(catalog);
  EXPECT_EQ(requirements.GetCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { requirements.GetAt(0); }), ErrorOutOfRange);
  EXPECT_EQ(requirements.Find(u"EnableJavaScripts"), -1);
  // Only reading calls were made so far, yet the array is already there.
  ASSERT_NE(catalog->GetArray("Requirements"), nullptr);

  requirements.Add(u"EnableJavaScripts");
  requirements.Add(u"DigSig");
  ISmartPtr<CDocReq> last = requirements.Add(u"EnableJavaScripts");
  // The type is listed at 0 and at 2, and Find returns the last match.
  EXPECT_EQ(requirements.Find(u"EnableJavaScripts"), 2);
  EXPECT_EQ(requirements.GetAt(2).Get(), last.Get());
  EXPECT_EQ(Text(requirements.GetAt(1)->GetReqType()), WString(u"DigSig"));
  EXPECT_EQ(ErrorOf([&] { last->GetType(); }), ErrorNotImplemented);

  // A number in front shifts the rest by one. It cannot be a requirement, so it reads as null, but
  // it still takes up a position: three removals out of four leave one.
  catalog->GetArray("Requirements")->Insert(dom.Num(3), 0);
  EXPECT_EQ(requirements.GetAt(0).Get(), nullptr);
  for (int i = 0; i < 3; ++i) requirements.RemoveAt(0);
  EXPECT_EQ(requirements.GetCount(), 1u);
  requirements.RemoveAt(0);
  // Removing the last entry drops the array as well.
  EXPECT_EQ(catalog->Get("Requirements"), nullptr);
  EXPECT_EQ(ErrorOf([&] { requirements.RemoveAt(0); }), ErrorOutOfRange);
}

TEST(DocReqs, VersionsExtensionsPenaltyAndViews) {
  CDocTestDom dom;
  IDictionary* catalog = dom.Dict();
  CDocReqs requirements(catalog);
  ISmartPtr<CDocReq> requirement = requirements.Add(u"OCInteract");
  IDictionary* dictionary = requirement->GetDictionary();
  requirement->SetVersion(u"1.7");
  EXPECT_EQ(Text(requirement->GetVersion()), WString(u"1.7"));
  requirement->SetExtension(u"ADBE", u"1.7", 3);
  // Version and extensions share the "V" entry, so setting an extension replaces the plain
  // version.
  EXPECT_EQ(requirement->GetVersion().Get(), nullptr);
  EXPECT_EQ(Text(requirement->GetExtensionBaseVersion(u"ADBE")), WString(u"1.7"));
  EXPECT_EQ(requirement->GetExtensionLevel(u"ADBE"), 3u);
  EXPECT_EQ(dictionary->GetDictionary("V")->GetDictionary("ADBE")->GetName("Type")->GetValue(),
            "DeveloperExtensions");
  requirement->SetExtension(u"ADBE", nullptr, 0);
  EXPECT_EQ(requirement->GetExtensionLevel(u"ADBE"), 0u);
  EXPECT_EQ(ErrorOf([&] { requirement->SetVersion(nullptr); }), ErrorInvalidParam);

  requirement->SetPenalty(50);
  EXPECT_EQ(requirement->GetPenalty(), 50u);

  EXPECT_EQ(requirement->GetHandlers(false, false), nullptr);
  // A lone dictionary in place of an array is read as a list of one.
  dictionary->GetEntries()->Set("RH", dom.Dict({{"Type", dom.Name("ReqHandler")}}));
  auto view = ISmartPtr<IRawProps>::Adopt(requirement->GetHandlers(false, false));
  ASSERT_NE(view.Get(), nullptr);
  EXPECT_EQ(view->GetCount(), 1u);
  // Asking with true replaces that lone dictionary with a new, empty array.
  auto created = ISmartPtr<IRawProps>::Adopt(requirement->GetHandlers(true, false));
  ASSERT_NE(dictionary->GetArray("RH"), nullptr);
  EXPECT_EQ(dictionary->GetArray("RH")->GetCount(), 0u);
  auto encrypt = ISmartPtr<IRawProps>::Adopt(requirement->GetEncrypt(true));
  ASSERT_NE(dictionary->GetDictionary("Encrypt"), nullptr);
  EXPECT_EQ(requirement->GetDigSig(false), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
