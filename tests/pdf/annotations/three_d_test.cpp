// 3D and rich-media annotations: activation options, view boxes, interactivity, activation
// conditions, animation and presentation settings, the rich-media posters, and what waits for the
// 3D and multimedia support.

#include "engine/pdf/annotations/classes/three_d.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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

// These tests open small PDFs holding 3D or RichMedia annotations, wrap each dictionary in its
// engine object, and check both the values read and the PDF syntax that setters leave in the
// dictionary. Getters that take a flag are asked with false first, to see that nothing is there,
// and with true afterwards, which adds the entry; swapping those calls would spoil the first
// check. The poster test goes further and decodes the image inside the generated appearance,
// comparing it across configurations.
TEST(ThreeD, ArtworkOptionsViewBoxAndInteractivity) {
  CAnnotDoc doc(AnnotFile(
      {"<< /Subtype /3D /Rect [0 0 200 100] /3DA << /A /PV /DIS /Uninstantiated >> >>", "<< /Subtype /3D >>"},
      {4, 5}));
  auto* art = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(art);
  EXPECT_EQ(art->GetSubtype(), AnnotKind3D);
  tq_rect box;
  ASSERT_TRUE(art->GetViewBox(box));
  // With no 3DB entry the box is the annotation's own 200 by 100 size centred on the origin, so it
  // starts at (-100, -50).
  EXPECT_EQ(box, tq_rect(-100, -50, 200, 100));
  // A box without width is refused with an error.
  EXPECT_EQ(ErrorOf([&] { art->SetViewBox(tq_rect(0, 0, 0, 10)); }), ErrorInvalidParam);
  // The last two values of tq_rect are width and height, while 3DB stores corners: 1 + 3 = 4 and 2
  // + 4 = 6.
  art->SetViewBox(tq_rect(1, 2, 3, 4));
  EXPECT_EQ(Syntax(doc.Annot(0), "3DB"), "[1 2 4 6]");
  // The file has no 3DI entry, so this checks the default; the setter then writes the entry.
  EXPECT_TRUE(art->GetInteractive());
  art->SetInteractive(false);
  EXPECT_EQ(Syntax(doc.Annot(0), "3DI"), "false");

  ISmartPtr<I3DActOptions> options = art->GetActivationOptions(false);
  ASSERT_TRUE(options);
  // A second request must return the same object, so holders of the options all see one state.
  EXPECT_EQ(options.Get(), art->GetActivationOptions(false).Get());
  // The 2 comes from the /PV in the file, whereas the 13 on the next line is the default for the
  // missing D entry.
  EXPECT_EQ(options->GetActivationMode(), 2);
  EXPECT_EQ(options->GetDeactivationMode(), 13);
  options->SetDeactivationMode(12);
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("3DA"), "D"), "/PI");
  EXPECT_EQ(options->GetDeactivationMode(), 12);
  // Read from /DIS /Uninstantiated. The activation state and the checks after it have no entry in
  // the file and show defaults.
  EXPECT_EQ(options->GetDeactivationState(), 3);
  EXPECT_EQ(options->GetActivationState(), 2);
  EXPECT_EQ(options->GetStyle(), 1);
  EXPECT_TRUE(options->GetToolbar());
  EXPECT_FALSE(options->GetNavigationPane());

  auto* bare = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(1), 0));
  // This annotation has neither 3DB nor Rect, so there is nothing to derive a box from and the
  // call returns false.
  EXPECT_FALSE(bare->GetViewBox(box));
  EXPECT_FALSE(bare->GetActivationOptions(false));
  // Asking with true writes an empty 3DA dictionary into the annotation, which the next line sees.
  ASSERT_TRUE(bare->GetActivationOptions(true));
  EXPECT_EQ(Syntax(doc.Annot(1), "3DA"), "<<>>");
  // Without 3DD there is no view; asked to, the annotation makes its scene stream.
  EXPECT_FALSE(bare->GetView());
  // The new stream is stored under 3DD with its Type already set, so from here on the annotation
  // has a scene.
  EXPECT_TRUE(bare->GetScene(true));
  EXPECT_EQ(Syntax(doc.Annot(1)->GetStream("3DD"), "Type"), "/3D");
  EXPECT_EQ(ErrorOf([&] { bare->SetView(nullptr); }), ErrorInvalidParam);
}

TEST(ThreeD, RichMediaSettingsAndPresentation) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /RichMedia /Rect [0 0 10 10] /RichMediaSettings << /Activation << "
                           "/Condition /PV >> >> >>"},
                          {4}));
  auto* media = dynamic_cast<IRichMedia*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(media);
  EXPECT_EQ(media->GetActivationCondition(), 2);
  // The file gives only an activation condition, so this is the default, the same 13 as for a 3D
  // annotation.
  EXPECT_EQ(media->GetDeactivationCondition(), 13);
  // No animation is described in the file; play count, speed and style all show their defaults.
  EXPECT_EQ(media->GetPlayCount(), -1);
  EXPECT_EQ(media->GetSpeed(), 1);
  EXPECT_EQ(media->GetAnimationStyle(), 1);
  // Style 0 is rejected, while the 3 set next reads back unchanged.
  EXPECT_EQ(ErrorOf([&] { media->SetAnimationStyle(0); }), ErrorInvalidParam);
  media->SetAnimationStyle(3);
  EXPECT_EQ(media->GetAnimationStyle(), 3);
  media->SetDeactivationCondition(11);
  // Deactivation did not exist before, so the setter had to create the dictionary as well as its
  // condition.
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("RichMediaSettings"), "Deactivation"), "<</Condition/PC>>");
  ISmartPtr<IRichMediaPresent> present = media->GetPresentation(true);
  ASSERT_TRUE(present);
  EXPECT_FALSE(present->GetTransparent());
  present->SetTransparent(true);
  EXPECT_TRUE(present->GetTransparent());
  present->SetStyle(true);
  EXPECT_TRUE(present->GetStyle());
  EXPECT_TRUE(present->GetWindow());
  // Without a configuration there is no poster.
  EXPECT_FALSE(media->GetContent(false));
  // The content made here is still without configurations, so the next two checks find none and
  // the poster is refused.
  EXPECT_TRUE(media->GetContent(true));
  EXPECT_FALSE(media->GetConfiguration());
  EXPECT_EQ(ErrorOf([&] { media->UpdateAppearance(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { media->SetConfiguration(nullptr); }), ErrorInvalidParam);
}

// The poster of a configuration's kind fills the rectangle; the activation's configuration
// wins over the content's first.
TEST(ThreeD, RichMediaPostersFollowTheConfigurationAndFillTheRectangle) {
  auto configuration = [](const char* subtype) {
    return std::string("<< /Type /RichMediaConfiguration /Subtype /") + subtype + " >>";
  };
  struct Case {
    std::string entries;
    const char* picture;  // null: no poster
  };
  // The second entry lists Sound before Video and expects the audio picture, so the first
  // configuration decides. Flash shares the video picture, and a kind that is not known has none.
  const Case cases[] = {
      {"/RichMediaContent << /Configurations [" + configuration("3D") + "] >>", "3d-icon.png"},
      {"/RichMediaContent << /Configurations [" + configuration("Sound") + configuration("Video") + "] >>",
       "audio-icon.png"},
      {"/RichMediaContent << /Configurations [" + configuration("Video") + "] >>", "video-icon.png"},
      {"/RichMediaContent << /Configurations [" + configuration("Flash") + "] >>", "video-icon.png"},
      {"/RichMediaContent << /Configurations [" + configuration("3D") +
           "] >> /RichMediaSettings << /Activation "
           "<< /Configuration " +
           configuration("Sound") + " >> >>",
       "audio-icon.png"},
      {"/RichMediaContent << /Configurations [" + configuration("Other") + "] >>", nullptr},
      {"", nullptr},
  };
  // Lives across the cases, keyed by picture name, so bytes from one document can be compared with
  // those from another.
  std::map<std::string, std::string> samples;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CAnnotDoc doc(AnnotFile({"<< /Subtype /RichMedia /Rect [10 20 138 52] " + c.entries + " >>"}, {4}));
    auto* media = dynamic_cast<IRichMedia*>(CreateAnnotObject(doc.Annot(0), 0));
    if (!c.picture) {
      EXPECT_EQ(ErrorOf([&] { media->UpdateAppearance(); }), ErrorInvalidUse);
      // The refusal must also leave the annotation untouched, with no half-made appearance.
      EXPECT_EQ(Syntax(doc.Annot(0), "AP"), "(none)");
      continue;
    }
    media->UpdateAppearance();
    IStreamObject* poster = doc.Annot(0)->GetDictionary("AP")->GetStream("N");
    ASSERT_TRUE(poster);
    EXPECT_EQ(Syntax(poster, "BBox"), "[0 0 64 64]");
    // The rectangle is 128 by 32 and the picture's box 64 by 64, so the scales are 128 / 64 = 2
    // and 32 / 64 = .5; proportions are given up to fill it.
    EXPECT_EQ(Syntax(poster, "Matrix"), "[2 0 0 .5 0 0]");
    IDictionary* xobjects = poster->GetDictionary("Resources")->GetDictionary("XObject");
    // Exactly one image is required, so taking the first entry below needs no knowledge of its
    // resource name.
    ASSERT_TRUE(xobjects && xobjects->GetCount() == 1);
    IStreamObject* image = xobjects->GetStream(xobjects->GetEntryAt(0)->first);
    ASSERT_TRUE(image);
    ISmartPtr<IStream> data;
    image->GetDecodedData(data, true);
    std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
    data->Rewind();
    data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The same picture gives the same image; different pictures differ.
    auto [found, fresh] = samples.emplace(c.picture, bytes);
    // emplace keeps the bytes already stored for a name and reports fresh as false, so a repeated
    // picture is compared with its first appearance.
    if (!fresh) EXPECT_EQ(found->second, bytes);
  }
  // The five cases with a poster come down to three pictures, as audio and video each occur twice.
  EXPECT_EQ(samples.size(), 3u);
  EXPECT_NE(samples["3d-icon.png"], samples["audio-icon.png"]);
  EXPECT_NE(samples["audio-icon.png"], samples["video-icon.png"]);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
