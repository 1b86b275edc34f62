// Every document class stands for its engine document through the one engine handle: unwrapping
// gives it back, the mapping by kind makes a wrapper of the same class over it, and a wrapper of
// another class over the same document is the same document.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/documents/text_document_impl.h"
#include "engine/winrt/xhtml/rich_text_document_impl.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/application.h"
#include "tq/uwp/text_document.h"
#include "tq/uwp/xhtml/rich_text_document.h"

namespace TQ::UWP {
namespace {


std::u16string ClassOf(Platform::IRuntimeObject* object) {
  const char16_t* name = nullptr;
  if (object) object->GetRuntimeClassName(&name);
  return name ? name : u"";
}

TEST(DocumentIdentity, EveryDocumentClassUnwrapsToItsDocumentAndWrapsBackToItsClass) {
  struct Case {
    const char16_t* name;
    std::function<Platform::CRuntimePtr<Platform::IRuntimeObject>()> make;
    int32_t kind;
  };
  const auto as = [](auto object) { return Platform::CRuntimePtr<Platform::IRuntimeObject>(object.Get()); };
  const std::vector<Case> cases = {
      {u"TQ.UWP.ImageDocument", [&] { return as(Impl::SampleImageDocument()); }, DocumentKindImage},
      {u"TQ.UWP.FragmentDocument", [&] { return as(Impl::SampleFragmentDocument()); }, DocumentKindFragment},
      {u"TQ.UWP.CompositeDocument", [&] { return as(Impl::SampleCompositeDocument()); }, DocumentKindComposite},
      {u"TQ.UWP.SimpleDocument", [&] { return as(Impl::SampleSimpleDocument()); }, DocumentKindDocx},
      {u"TQ.UWP.TextDocument", [&] { return as(Impl::SampleTextDocument()); }, DocumentKindText},
      {u"TQ.UWP.XHTML.RichTextDocument", [&] { return as(XHTML::Impl::SampleRichTextDocument()); },
       DocumentKindRichText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    Platform::CRuntimePtr<Platform::IRuntimeObject> object = c.make();
    EXPECT_EQ(ClassOf(object.Get()), c.name);
    TQ::IBaseDocument* engine = UnwrapDocument(object.Get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetType(), c.kind);
    // The mapping makes a new wrapper of the same class over the same document.
    Platform::CRuntimePtr<IBaseDocument> again = WrapDocument(ISmartPtr<TQ::IBaseDocument>(engine));
    auto* againObject = Platform::RtCast<Platform::IRuntimeObject>(again.Get());
    EXPECT_NE(againObject, object.Get());
    EXPECT_EQ(ClassOf(againObject), c.name);
    EXPECT_EQ(UnwrapDocument(again.Get()), engine);
    EXPECT_TRUE(Application::IsSameDocument(object.Get(), againObject));
    // So is the BaseDocument that every document holds, and one made over the document.
    auto base = WrapBaseDocument(engine);
    EXPECT_TRUE(Application::IsSameDocument(base.Get(), object.Get()));
    // Another document of the same kind is not.
    Platform::CRuntimePtr<Platform::IRuntimeObject> other = c.make();
    EXPECT_FALSE(Application::IsSameDocument(object.Get(), other.Get()));
  }
}

}  // namespace
}  // namespace TQ::UWP
