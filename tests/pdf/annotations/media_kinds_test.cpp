// Sound, movie and screen annotations: icon kinds and icons, the Movie dictionary, the screen's
// border, icon and turn, its stock pictures (against ImageMagick's decoding of the package
// tool's files), the refusals of the WAV and rendition members (their paths are in
// tests/media), and the appearance entries of hostile files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Length is taken from the content alone; the newline before endstream is not part of it.
std::string Form(const std::string& content, const std::string& entries) {
  return "<< /Type /XObject /Subtype /Form " + entries + " /Length " + std::to_string(content.size()) +
         " >>\nstream\n" + content + "\nendstream";
}

// The index refers to the list of annotation objects given to AnnotFile, so other objects between
// them are not counted. The result is null if the object does not implement T.
template <class T>
T* Object(CAnnotDoc& doc, uint32_t index) {
  return dynamic_cast<T*>(CreateAnnotObject(doc.Annot(index), 0));
}

// A missing Name counts as the speaker. A name that is neither speaker nor microphone has kind 0,
// no appearance and no icon to set.
TEST(MediaKinds, SoundsShowTheSpeakerOrTheMicrophone) {
  struct Case {
    const char* name;
    int32_t kind;
    // The number under which the document hands out the stock picture.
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
    // Compares addresses: the appearance uses the document's own stock stream, not a copy of it.
    EXPECT_EQ(ap->GetStream("N"), doc.Dom().GetStockAppearance(c.icon));
    sound->SetIconAppearance();
    // The icon takes 20 by 20 units in the upper left corner of the old rectangle: left 10 and top
    // 60 stay, right becomes 30 and bottom 40.
    EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[10 40 30 60]");
  }
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Sound >>"}, {4}));
  auto* sound = Object<ISound>(doc, 0);
  // Kind 0 can be read but not set, while an unknown number such as 7 falls back to the speaker.
  EXPECT_EQ(ErrorOf([&] { sound->SetIconKind(0); }), ErrorInvalidParam);
  sound->SetIconKind(7);
  EXPECT_EQ(Syntax(doc.Annot(0), "Name"), "/Speaker");
  sound->SetIconKind(2);
  EXPECT_EQ(Syntax(doc.Annot(0), "Name"), "/Mic");
  // A null argument is refused in both directions.
  EXPECT_EQ(ErrorOf([&] { sound->ExportWave(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { sound->ImportWave(nullptr); }), ErrorInvalidParam);
}

// Object 4 has no Movie entry, object 5 has one with a poster flag and an empty Aspect, and object
// 6 is the form used as a poster later.
TEST(MediaKinds, MoviesKeepTheirMovieDictionary) {
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /Movie >>", "<< /Subtype /Movie /Movie << /Poster true /Aspect [] >> >>",
                 Form("0 0 5 5 re f", "/BBox [0 0 5 5]")},
                {4, 5}));
  auto* plain = Object<IMovie>(doc, 0);
  ASSERT_TRUE(plain);
  // No setter has run yet: creating the object is enough to add the empty dictionary.
  EXPECT_EQ(Syntax(doc.Annot(0), "Movie"), "<<>>");
  // Starts as true so that the false below proves that the call wrote it.
  bool flag = true;
  EXPECT_FALSE(plain->GetPoster(flag));
  EXPECT_FALSE(flag);
  // Mode 1 is what a movie without an activation entry reports. The unknown mode 7 is stored as
  // Once, and 4 reads back as it was set.
  EXPECT_EQ(plain->GetPlayMode(), 1);
  plain->SetPlayMode(7);
  EXPECT_EQ(Syntax(doc.Annot(0), "A"), "<</Mode/Once>>");
  plain->SetPlayMode(4);
  EXPECT_EQ(plain->GetPlayMode(), 4);
  plain->SetTitle(u"Clip");
  EXPECT_EQ(Syntax(doc.Annot(0), "T"), "(Clip)");
  // A null title removes the entry instead of storing an empty string.
  plain->SetTitle(nullptr);
  EXPECT_EQ(Syntax(doc.Annot(0), "T"), "(none)");
  plain->SetRotate(90);
  EXPECT_EQ(plain->GetRotate(), 90);

  auto* poster = Object<IMovie>(doc, 1);
  // Poster is the value true and not a stream, so there is no form to return, but the flag reports
  // it.
  EXPECT_FALSE(poster->GetPoster(flag));
  EXPECT_TRUE(flag);
  poster->SetAspectHeight(480);
  // Setting the height of an empty Aspect fills the width with 0, which keeps the height in second
  // place. The width set next replaces that 0.
  EXPECT_EQ(Syntax(doc.Annot(1)->GetDictionary("Movie"), "Aspect"), "[0 480]");
  poster->SetAspectWidth(640);
  EXPECT_EQ(poster->GetAspectWidth(), 640);
  EXPECT_EQ(poster->GetAspectHeight(), 480);
  poster->SetAppearance(CXOForm::FromStream(doc.Stream(6)), false);
  // The poster is now a stream in place of the value true; its text begins with a dictionary.
  EXPECT_EQ(Syntax(doc.Annot(1)->GetDictionary("Movie"), "Poster").substr(0, 2), "<<");
  ISmartPtr<IXOForm> shown = poster->GetPoster(flag);
  // The same form object comes back, so the poster refers to stream 6 itself.
  EXPECT_EQ(shown.Get(), static_cast<IXOForm*>(CXOForm::FromStream(doc.Stream(6))));
  EXPECT_EQ(ErrorOf([&] { poster->SetFile(nullptr); }), ErrorInvalidParam);
}

// The form is object 5 and sits between the annotations, which is why they are listed as 4, 6 and
// 7.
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
  // The stream is read from the stored AP, which UpdateAppearance has just written.
  IStreamObject* normal = doc.Annot(0)->GetDictionary("AP")->GetStream("N");
  ASSERT_TRUE(normal);
  // The box stays in page coordinates and unturned; the rotation goes into Matrix alone. The
  // translation there is 150 + 125 = 275 and 125 - 150 = -25, which keeps the centre where it is.
  EXPECT_EQ(Syntax(normal, "BBox"), "[100 100 200 150]");
  // A quarter turn about the centre (150, 125).
  EXPECT_EQ(Syntax(normal, "Matrix"), "[0 1 -1 0 275 -25]");
  screen->SetTitle(u"Player");
  EXPECT_EQ(Syntax(doc.Annot(0), "T"), "(Player)");
  // Neither a rendition nor its action is in the file, and both are reported as null rather than
  // as errors.
  EXPECT_FALSE(screen->GetRendition());
  EXPECT_FALSE(screen->GetRenditionAction(false));

  // A hostile rotation builds something or nothing, cleanly.
  auto* huge = Object<IScreen>(doc, 1);
  // The one outcome ruled out is running out of memory; no error at all is accepted too.
  EXPECT_NE(ErrorOf([&] { huge->UpdateAppearance(); }), ErrorOutOfMemory);
}

// The image an appearance form shows, found through the forms it draws, and its RGB samples.
IStreamObject* ShownImage(IStreamObject* form, int depth = 0) {
  // A null form is accepted and simply yields no image, as does one without resources.
  IDictionary* resources = form ? form->GetDictionary("Resources") : nullptr;
  IDictionary* xobjects = resources ? resources->GetDictionary("XObject") : nullptr;
  // Looks into forms nested up to four levels deep, counting the first. The limit also ends the
  // search in forms that draw each other in a circle.
  for (uint32_t i = 0; xobjects && i < xobjects->GetCount() && depth < 4; ++i) {
    IStreamObject* shown = xobjects->GetStream(xobjects->GetEntryAt(i)->first);
    IName* subtype = shown ? shown->GetName("Subtype") : nullptr;
    if (!subtype) continue;
    if (subtype->GetValue() == "Image") return shown;
    // Goes down into a form before looking at its later neighbours, so the first image in that
    // order wins.
    if (IStreamObject* inner = ShownImage(shown, depth + 1)) return inner;
  }
  return nullptr;
}

// The caller must have made sure that there is an image. The samples are rows of red, green and
// blue bytes, 64 * 64 * 3 = 12288 for a stock picture.
std::string Samples(IStreamObject* image) {
  ISmartPtr<IStream> data;
  image->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The stock picture's colours as ImageMagick decodes the package tool's file.
std::string PeerSamples(const std::string& picture) {
  // Turning alpha off keeps the colours without blending them with a background. The output is raw
  // 8-bit RGB on standard output, the same layout as Samples returns.
  return Testing::RunProgram({"convert", std::string(TQ_STOCK_FOLDER) + "/images/" + picture, "-alpha", "off",
                              "-depth", "8", "rgb:-"})
      .output;
}

// The mean difference of the samples inside the picture's tile (its border pixels are clear).
double Difference(const std::string& a, const std::string& b) {
  // 255 is the largest difference two bytes can have, so a picture of the wrong size or a failed
  // conversion cannot pass as a match.
  if (a.size() != b.size() || a.size() != 64u * 64 * 3) return 255;
  double sum = 0;
  size_t n = 0;
  // Skips four pixels on each side, leaving 56 * 56 * 3 = 9408 samples to average.
  for (size_t y = 4; y < 60; ++y) {
    for (size_t x = 4; x < 60; ++x) {
      for (size_t c = 0; c < 3; ++c, ++n) {
        // Rows follow each other without padding: the first sample taken, at x = 4 and y = 4, is
        // number (4 * 64 + 4) * 3 = 780.
        const size_t at = (y * 64 + x) * 3 + c;
        // The bytes pass through uint8_t because char may be signed; 0x80 must count as 128, not
        // -128. As int the difference can then go below zero.
        sum += std::abs(static_cast<int>(static_cast<uint8_t>(a[at])) -
                        static_cast<int>(static_cast<uint8_t>(b[at])));
      }
    }
  }
  return sum / n;
}

// A size of 100 by 100 gets the audio picture. One side of 121 is enough for the video picture,
// whichever side it is and although the other is only 50.
TEST(MediaKinds, ScreensWithoutAnIconShowTheStockPictureOfTheirSize) {
  struct Case {
    const char* rect;
    const char* picture;
    // The picture that must not be shown; it guards against a comparison loose enough to accept
    // both.
    const char* other;
  };
  const Case cases[] = {{"[0 0 100 100]", "audio-icon.png", "video-icon.png"},
                        {"[0 0 121 50]", "video-icon.png", "audio-icon.png"},
                        {"[0 0 50 121]", "video-icon.png", "audio-icon.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect);
    CAnnotDoc doc(AnnotFile({std::string("<< /Subtype /Screen /Rect ") + c.rect + " >>"}, {4}));
    Object<IScreen>(doc, 0)->UpdateAppearance();
    IStreamObject* image = ShownImage(doc.Annot(0)->GetDictionary("AP")->GetStream("N"));
    ASSERT_TRUE(image);
    EXPECT_EQ(Syntax(image, "Width"), "64");
    EXPECT_EQ(Syntax(image, "Height"), "64");
    const std::string samples = Samples(image);
    // The decoded samples need not be identical. A mean below 6 counts as the same picture, and
    // the other one must lie beyond 20.
    EXPECT_LT(Difference(samples, PeerSamples(c.picture)), 6);
    EXPECT_GT(Difference(samples, PeerSamples(c.other)), 20);
  }
}

// A trap network is served by the screen class but has no picture: without an appearance of its
// own it draws nothing, and a stored one is what it draws.
TEST(MediaKinds, TrapNetsDrawOnlyWhatTheyStore) {
  // The form is object 6, after the two annotations, and its 14 bytes of content are counted by
  // hand.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /TrapNet /Rect [0 0 100 100] >>",
                           "<< /Subtype /TrapNet /Rect [0 0 100 100] /AP << /N 6 0 R >> >>",
                           "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 14 >>\nstream\n"
                           "0 0 50 50 re f\nendstream"},
                          {4, 5}));
  AnnotInfo bare, stored;
  AnnotInfoInit(bare, doc.Annot(0));
  AnnotInfoInit(stored, doc.Annot(1));
  EXPECT_FALSE(AnnotInfoGetAppearance(bare, true, AppearanceNormal, false));
  // Asking for an appearance has not added an AP entry to the dictionary.
  EXPECT_FALSE(doc.Annot(0)->GetDictionary("AP"));
  ISmartPtr<IXOForm> form = AnnotInfoGetAppearance(stored, true, AppearanceNormal, false);
  ASSERT_TRUE(form);
  // The form returned wraps the stored stream itself, as the equal addresses show.
  EXPECT_EQ(form->GetDictionary(), doc.Annot(1)->GetDictionary("AP")->GetStream("N"));
}

// "N" that is an image or a number is no form: the kinds show none and still build their own.
TEST(MediaKinds, AnImageOrANumberAsTheNormalAppearanceIsNoForm) {
  // One grey pixel, so the stream holds a single byte. It is object 6, which the second value of N
  // refers to; the first value is a plain number.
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
      // Neither value is passed off as a form.
      EXPECT_FALSE(annot->GetAppearance());
      // 0 stands for no error. A kind that cannot build an appearance may say so, but no other
      // code is accepted.
      const EngineErrorCode code = ErrorOf([&] { GetAnnotEx(annot)->GetAppearanceDict(true); });
      EXPECT_TRUE(code == 0 || code == ErrorNotImplemented) << code;
      // With false no kind may raise an error, not even one that reported a missing implementation
      // above.
      EXPECT_EQ(ErrorOf([&] { GetAnnotEx(annot)->GetAppearanceDict(false); }), 0);
    }
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
