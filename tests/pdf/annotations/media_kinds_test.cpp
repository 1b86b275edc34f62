// Sound, movie and screen annotations: icon kinds and icons, the Movie dictionary, the screen's
// border, icon and turn, what waits for the multimedia, action and image support, and the
// appearance entries of hostile files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

std::string Form(const std::string& content, const std::string& entries) {
  return "<< /Type /XObject /Subtype /Form " + entries + " /Length " + std::to_string(content.size()) +
         " >>\nstream\n" + content + "\nendstream";
}

template <class T>
T* Object(CAnnotDoc& doc, uint32_t index) {
  return dynamic_cast<T*>(CreateAnnotObject(doc.Annot(index), 0));
}

TEST(MediaKinds, SoundsShowTheSpeakerOrTheMicrophone) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t icon;  // 0: none
  };
  const std::vector<Case> cases = {
      {"", 1, 30}, {"/Name /Speaker", 1, 30}, {"/Name /Mic", 2, 29}, {"/Name /Other", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(
        AnnotFile({std::string("<< /Subtype /Sound /P 3 0 R /Rect [10 10 60 60] ") + c.name + " >>"}, {4}));
    auto* sound = Object<ISound>(doc, 0);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetIconKind(), c.kind);
    IDictionary* ap = GetAnnotEx(sound)->GetAppearanceDict(true);
    if (!c.icon) {
      EXPECT_EQ(ap, nullptr);
      EXPECT_EQ(ErrorOf([&] { sound->SetIconAppearance(); }), ErrorInvalidUse);
      continue;
    }
    ASSERT_TRUE(ap);
    EXPECT_EQ(ap->GetStream("N"), doc.Dom().GetStockAppearance(c.icon));
    sound->SetIconAppearance();
    EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[10 40 30 60]");
  }
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Sound >>"}, {4}));
  auto* sound = Object<ISound>(doc, 0);
  EXPECT_EQ(ErrorOf([&] { sound->SetIconKind(0); }), ErrorInvalidParam);
  sound->SetIconKind(7);
  EXPECT_EQ(Syntax(doc.Annot(0), "Name"), "/Speaker");
  sound->SetIconKind(2);
  EXPECT_EQ(Syntax(doc.Annot(0), "Name"), "/Mic");
  // Sound streams and WAVE files come with the multimedia support.
  EXPECT_EQ(ErrorOf([&] { sound->GetSound(); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { sound->ExportWave(nullptr); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { sound->ImportWave(nullptr); }), ErrorNotImplemented);
}

TEST(MediaKinds, MoviesKeepTheirMovieDictionary) {
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /Movie >>", "<< /Subtype /Movie /Movie << /Poster true /Aspect [] >> >>",
                 Form("0 0 5 5 re f", "/BBox [0 0 5 5]")},
                {4, 5}));
  auto* plain = Object<IMovie>(doc, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(Syntax(doc.Annot(0), "Movie"), "<<>>");
  bool flag = true;
  EXPECT_FALSE(plain->GetPoster(flag));
  EXPECT_FALSE(flag);
  EXPECT_EQ(plain->GetPlayMode(), 1);
  plain->SetPlayMode(7);
  EXPECT_EQ(Syntax(doc.Annot(0), "A"), "<</Mode/Once>>");
  plain->SetPlayMode(4);
  EXPECT_EQ(plain->GetPlayMode(), 4);
  plain->SetTitle(u"Clip");
  EXPECT_EQ(Syntax(doc.Annot(0), "T"), "(Clip)");
  plain->SetTitle(nullptr);
  EXPECT_EQ(Syntax(doc.Annot(0), "T"), "(none)");
  plain->SetRotate(90);
  EXPECT_EQ(plain->GetRotate(), 90);

  auto* poster = Object<IMovie>(doc, 1);
  EXPECT_FALSE(poster->GetPoster(flag));
  EXPECT_TRUE(flag);
  poster->SetAspectHeight(480);
  EXPECT_EQ(Syntax(doc.Annot(1)->GetDictionary("Movie"), "Aspect"), "[0 480]");
  poster->SetAspectWidth(640);
  EXPECT_EQ(poster->GetAspectWidth(), 640);
  EXPECT_EQ(poster->GetAspectHeight(), 480);
  poster->SetAppearance(CXOForm::FromStream(doc.Stream(6)), false);
  EXPECT_EQ(Syntax(doc.Annot(1)->GetDictionary("Movie"), "Poster").substr(0, 2), "<<");
  ISmartPtr<IXOForm> shown = poster->GetPoster(flag);
  EXPECT_EQ(shown.Get(), static_cast<IXOForm*>(CXOForm::FromStream(doc.Stream(6))));
  EXPECT_EQ(ErrorOf([&] { poster->SetFile(nullptr); }), ErrorInvalidParam);
}

TEST(MediaKinds, ScreensDrawBorderAndIconTurnedByTheirRotation) {
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /Screen /Rect [100 100 200 150] /C [1 0 0] /BS << /W 2 >> /MK << /R 90 "
                 "/I 5 0 R >> >>",
                 Form("0 0 10 10 re f", "/BBox [0 0 10 10]"),
                 "<< /Subtype /Screen /Rect [0 0 100 100] /MK << /R 1e30 /I 5 0 R >> >>",
                 "<< /Subtype /Screen /Rect [0 0 100 100] >>"},
                {4, 6, 7}));
  auto* screen = Object<IScreen>(doc, 0);
  ASSERT_TRUE(screen);
  screen->UpdateAppearance();
  IStreamObject* normal = doc.Annot(0)->GetDictionary("AP")->GetStream("N");
  ASSERT_TRUE(normal);
  EXPECT_EQ(Syntax(normal, "BBox"), "[100 100 200 150]");
  // A quarter turn about the centre (150, 125).
  EXPECT_EQ(Syntax(normal, "Matrix"), "[0 1 -1 0 275 -25]");
  screen->SetTitle(u"Player");
  EXPECT_EQ(Syntax(doc.Annot(0), "T"), "(Player)");
  EXPECT_EQ(ErrorOf([&] { screen->GetRendition(); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { screen->GetRenditionAction(true); }), ErrorNotImplemented);

  // A hostile rotation builds something or nothing, cleanly.
  auto* huge = Object<IScreen>(doc, 1);
  EXPECT_NE(ErrorOf([&] { huge->UpdateAppearance(); }), ErrorOutOfMemory);
  // Without an icon of its own a screen shows a picture, which waits for the image support.
  EXPECT_EQ(ErrorOf([&] { Object<IScreen>(doc, 2)->UpdateAppearance(); }), ErrorNotImplemented);
}

// "N" that is an image or a number is no form: the kinds show none and still build their own.
TEST(MediaKinds, AnImageOrANumberAsTheNormalAppearanceIsNoForm) {
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Length 1 "
      ">>\nstream\n\x80\nendstream";
  for (const char* kind :
       {"Text", "Stamp", "FileAttachment", "Sound", "Link", "Popup", "Watermark", "Screen"}) {
    for (const std::string& normal : {std::string("5"), std::string("6 0 R")}) {
      SCOPED_TRACE(std::string(kind) + " " + normal);
      CAnnotDoc doc(AnnotFile({std::string("<< /Subtype /") + kind +
                                   " /Rect [0 0 10 10] /C [0 0 1] /AP << /N " + normal + " >> >>",
                               "5", image},
                              {4}));
      IAnnot* annot = CreateAnnotObject(doc.Annot(0), 0);
      ASSERT_TRUE(annot);
      EXPECT_FALSE(annot->GetAppearance());
      const EngineErrorCode code = ErrorOf([&] { GetAnnotEx(annot)->GetAppearanceDict(true); });
      EXPECT_TRUE(code == 0 || code == ErrorNotImplemented) << code;
      EXPECT_EQ(ErrorOf([&] { GetAnnotEx(annot)->GetAppearanceDict(false); }), 0);
    }
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
