// 3D and rich-media annotations: activation options, view boxes, interactivity, activation
// conditions, animation and presentation settings, and what waits for the 3D and multimedia
// support.

#include "engine/pdf/annotations/classes/three_d.h"

#include <gtest/gtest.h>

#include "engine/pdf/annotations/annot_factory.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

TEST(ThreeD, ArtworkOptionsViewBoxAndInteractivity) {
  CAnnotDoc doc(AnnotFile(
      {"<< /Subtype /3D /Rect [0 0 200 100] /3DA << /A /PV /DIS /Uninstantiated >> >>", "<< /Subtype /3D >>"},
      {4, 5}));
  auto* art = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(art);
  EXPECT_EQ(art->GetSubtype(), AnnotKind3D);
  tq_rect box;
  ASSERT_TRUE(art->GetViewBox(box));
  EXPECT_EQ(box, tq_rect(-100, -50, 200, 100));
  EXPECT_EQ(ErrorOf([&] { art->SetViewBox(tq_rect(0, 0, 0, 10)); }), ErrorInvalidParam);
  art->SetViewBox(tq_rect(1, 2, 3, 4));
  EXPECT_EQ(Syntax(doc.Annot(0), "3DB"), "[1 2 4 6]");
  EXPECT_TRUE(art->GetInteractive());
  art->SetInteractive(false);
  EXPECT_EQ(Syntax(doc.Annot(0), "3DI"), "false");

  ISmartPtr<I3DActOptions> options = art->GetActivationOptions(false);
  ASSERT_TRUE(options);
  EXPECT_EQ(options.Get(), art->GetActivationOptions(false).Get());
  EXPECT_EQ(options->GetActivationMode(), 2);
  EXPECT_EQ(options->GetDeactivationMode(), 13);
  options->SetDeactivationMode(12);
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("3DA"), "D"), "/PI");
  EXPECT_EQ(options->GetDeactivationMode(), 12);
  EXPECT_EQ(options->GetDeactivationState(), 3);
  EXPECT_EQ(options->GetActivationState(), 2);
  EXPECT_EQ(options->GetStyle(), 1);
  EXPECT_TRUE(options->GetToolbar());
  EXPECT_FALSE(options->GetNavigationPane());

  auto* bare = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(1), 0));
  EXPECT_FALSE(bare->GetViewBox(box));
  EXPECT_FALSE(bare->GetActivationOptions(false));
  ASSERT_TRUE(bare->GetActivationOptions(true));
  EXPECT_EQ(Syntax(doc.Annot(1), "3DA"), "<<>>");
  // Scenes and views are objects of the 3D support.
  EXPECT_EQ(ErrorOf([&] { bare->GetScene(true); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { bare->GetView(); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { bare->SetView(nullptr); }), ErrorInvalidParam);
}

TEST(ThreeD, RichMediaSettingsAndPresentation) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /RichMedia /Rect [0 0 10 10] /RichMediaSettings << /Activation << "
                           "/Condition /PV >> >> >>"},
                          {4}));
  auto* media = dynamic_cast<IRichMedia*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(media);
  EXPECT_EQ(media->GetActivationCondition(), 2);
  EXPECT_EQ(media->GetDeactivationCondition(), 13);
  EXPECT_EQ(media->GetPlayCount(), -1);
  EXPECT_EQ(media->GetSpeed(), 1);
  EXPECT_EQ(media->GetAnimationStyle(), 1);
  EXPECT_EQ(ErrorOf([&] { media->SetAnimationStyle(0); }), ErrorInvalidParam);
  media->SetAnimationStyle(3);
  EXPECT_EQ(media->GetAnimationStyle(), 3);
  media->SetDeactivationCondition(11);
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("RichMediaSettings"), "Deactivation"), "<</Condition/PC>>");
  ISmartPtr<IRichMediaPresent> present = media->GetPresentation(true);
  ASSERT_TRUE(present);
  EXPECT_FALSE(present->GetTransparent());
  present->SetTransparent(true);
  EXPECT_TRUE(present->GetTransparent());
  present->SetStyle(true);
  EXPECT_TRUE(present->GetStyle());
  EXPECT_TRUE(present->GetWindow());
  // The content, its configurations and the poster come with the multimedia support.
  EXPECT_EQ(ErrorOf([&] { media->GetContent(true); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { media->UpdateAppearance(); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { media->SetConfiguration(nullptr); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
