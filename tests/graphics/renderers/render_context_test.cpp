// Render contexts mark the object whose content they hold while they exist.

#include "engine/graphics/renderers/pdf/render_context.h"

#include <gtest/gtest.h>

#include "engine/pdf/objects/model/object.h"
#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::Graphics {
namespace {

TEST(RenderContext, MarksItsOwnersObjectWhileItExists) {
  PDF::Test::CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << >> >>");
  PDF::CFont* font = file.Font(3);
  PDF::IDictionary* dictionary = file.Dictionary(3);
  ASSERT_TRUE(font);
  const int32_t references = font->AddRef() - 1;  // the context takes this one over

  RenderContext* outer = new RenderContext(nullptr, nullptr, D2D1::IdentityMatrix(), 2, static_cast<PDF::IFontEx*>(font));
  EXPECT_EQ(outer->ownerObject, dictionary);
  EXPECT_EQ(outer->savedDepth, 2);
  EXPECT_EQ(outer->nextOperator, 0u);
  EXPECT_EQ(outer->OperatorCount(), 0u);
  EXPECT_TRUE(dictionary->GetFlags() & PDF::FlagInUse);

  // A second context of the same owner (the object drawn twice at once) leaves the mark to the
  // first one.
  font->AddRef();
  RenderContext* inner = new RenderContext(nullptr, nullptr, D2D1::IdentityMatrix(), 3, static_cast<PDF::IFontEx*>(font));
  inner->Release();
  EXPECT_TRUE(dictionary->GetFlags() & PDF::FlagInUse);
  outer->Release();
  EXPECT_FALSE(dictionary->GetFlags() & PDF::FlagInUse);
  EXPECT_EQ(font->AddRef() - 1, references) << "each context released its reference";
  font->Release();

  // No owner: nothing to mark.
  RenderContext* loose = new RenderContext(nullptr, nullptr, D2D1::IdentityMatrix(), 0, nullptr);
  EXPECT_EQ(loose->ownerObject, nullptr);
  loose->Release();
}

}  // namespace
}  // namespace TQ::Graphics
