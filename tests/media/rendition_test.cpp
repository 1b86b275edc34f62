// Renditions, media criteria, media clips, play and screen parameters, floating windows and
// multi-language texts: built through the objects and saved (qpdf --check, qpdf's JSON and
// mutool read the values back), the cases of each reader as tables over small files, and the
// screen annotation and the Rendition action handing out what the file holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/pdf/media_clip.h"
#include "engine/media/pdf/media_play.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/multi_lang_text.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;
using Testing::RunProgram;
using Testing::StreamOf;

// Checks media dictionaries of a PDF in both directions: values set through the objects must
// appear in the dictionary, and dictionaries written as text must read back through the getters.
// The long test builds a tree from a screen annotation down to its clips and windows, saves it,
// and reads it with qpdf, mutool and the engine. The others wrap one small dictionary, mostly
// through Dict, and look at the raw entries with Syntax. Narrow makes texts comparable: null
// becomes "(null)" and a character beyond ASCII becomes its decimal code.
std::string Narrow(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  std::string out;
  for (char16_t c : text->GetView()) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(c);
    }
  }
  return out;
}

// The value qpdf's JSON of `path` holds at `steps` from object `number`.
std::string QpdfValue(const std::string& path, uint32_t number, const std::vector<std::string>& steps) {
  std::vector<std::string> args = {"python3", std::string(TQ_SOURCE_DIR) + "/tests/media/qpdf_json_path.py",
                                   path, std::to_string(number)};
  // Each step is an argument of its own, so dictionary keys with their slash and array indexes
  // such as "0" need no quoting.
  args.insert(args.end(), steps.begin(), steps.end());
  std::string out = RunProgram(args, false).output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(MediaRenditions, BuiltThroughTheObjectsAndReadBackByQpdfAndMutool) {
  // The listed objects are numbered from 4 on, and the second list names the ones that go on the
  // page; object 3 is the page.
  CAnnotDoc doc(AnnotFile({"<< /Type /Annot /Subtype /Screen /P 3 0 R /Rect [10 10 110 110] >>"}, {4}));
  auto* screen = dynamic_cast<IScreen*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(screen);
  // The annotation has no /A yet; true makes the action instead of returning null.
  ISmartPtr<IRefObject> actionObject = screen->GetRenditionAction(true);
  auto* action = dynamic_cast<IActionRendition*>(actionObject.Get());
  ASSERT_TRUE(action);
  // The interface and the file number operations differently: 0 here is expected as /OP 4 in the
  // table below.
  action->SetOperation(0);
  ISmartPtr<IMediaRendition> top = action->GetRendition(true, true);
  auto* selector = dynamic_cast<IMultiRendition*>(top.Get());
  ASSERT_TRUE(selector);
  selector->SetName(u"Choice");
  // The first flag picks the dictionary, false for /MH and true for /BE, and the second makes it
  // when it is missing. GetSettings further down takes its two flags the same way.
  ISmartPtr<IMediaCriteria> criteria = selector->GetCriteria(false, true);
  criteria->SetBitDepth(8);
  criteria->SetSubtitles(true);
  criteria->SetScreenSize(640, 480);
  criteria->SetScreenSizeMonitor(3);
  criteria->SetScreenDepthMonitor(2);

  ISmartPtr<ISingleRendition> video = selector->AddRendition();
  video->SetName(u"Vid\u00E9o");
  // The first flag makes the clip, the second chooses its kind: false gives a data clip, /MCD, and
  // true a section, /MCS, as for the second alternative below.
  ISmartPtr<IMediaClip> clip = video->GetClip(true, false);
  auto* data = dynamic_cast<IMediaData*>(clip.Get());
  ASSERT_TRUE(data);
  data->SetName(u"Clip");
  data->SetContentType(u"video/mp4");
  data->SetTempFilePolicy(TempAccess);
  // True stores the address under /BE, which is where the table looks for it; false would use /MH.
  data->SetBaseURL(true, u"http://example.com/media/");
  // Each new language adds two entries to one flat array, so the order of these calls is the order
  // found under /Alt.
  data->GetAlternateText()->SetText(u"en", u"Hello");
  data->GetAlternateText()->SetText(u"de", u"Hallo");
  IObjectFactory* factory = doc.Factory();
  IDictionary* spec = factory->CreateDictionary(nullptr, false);
  factory->CreateReference(spec);
  ISmartPtr<CFileRef> file = GetOrCreateFileRef(spec);
  file->SetFileName(u"clip.mp4");
  ISmartPtr<CMemoryStream> bytes = StreamOf("not really a movie, but bytes");
  file->SetData(bytes.Get(), true);
  data->SetFile(static_cast<IFileRef*>(file.Get()));

  ISmartPtr<IMediaPlaySettings> play = video->GetPlayParameters(true)->GetSettings(false, true);
  play->SetVolume(80);
  play->SetShowControls(true);
  play->SetFitMode(3);
  play->SetDuration(12.5);
  // Playing automatically is the default, and defaults are not written to a fresh dictionary;
  // setting false is what makes /A appear at all.
  play->SetAutoPlay(false);
  play->SetRepeatCount(2);
  ISmartPtr<IMediaScreenSettings> place = video->GetScreenParameters(true)->GetSettings(true, true);
  place->SetWindowType(MediaWindowFloating);
  ColorRecord red{};
  red.tag = ColorTagRGBAFloat;
  red.SetFloat(0, 1.0f);
  // Component 3 is the opacity. It is stored apart from the colour, so this record ends up as /B
  // [1, 0, 0] and /O 0.5.
  red.SetFloat(3, 0.5f);
  place->SetBackground(red);
  place->SetMonitor(2);
  ISmartPtr<IMediaWindow> window = place->GetFloatingWindow(true);
  window->SetSize(320, 240);
  window->SetPosition(2);
  // Leaving out the close flag is what stores /UC false, and the resize flag becomes /R 1.
  window->SetWindowFlags(MediaWindowTitleBar | MediaWindowResizeAspect);
  window->GetTitle()->SetText(u"fr", u"Lecteur");

  ISmartPtr<ISingleRendition> part = selector->AddRendition();
  ISmartPtr<IMediaClip> section = part->GetClip(true, true);
  ASSERT_EQ(section->IsSection(), 1);
  // The section has no clip to cut from yet; the flags make a data clip for it under the section's
  // /D.
  ISmartPtr<IMediaClip> parent = dynamic_cast<IMediaSection*>(section.Get())->GetParentClip(true, false);
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->IsSection(), 0);

  Testing::CTempFolder folder("renditions");
  const std::string path = folder.Write("renditions.pdf", doc.Saved());
  const Testing::ProgramResult check = RunProgram({"qpdf", "--check", path});
  // qpdf ends with a status other than 0 for warnings as well as errors, so this also rules out
  // damage that it could repair.
  EXPECT_EQ(check.status, 0) << check.output;
  // The saved file numbers its objects afresh: the annotation's number is read from it.
  CAnnotDoc again(Testing::ReadFileBytes(path));
  const uint32_t annot = again.Annot(0)->GetObjNum();
  ASSERT_NE(annot, 0u);
  // The steps lead from the annotation's dictionary to one value, and the value is JSON text.
  // There a PDF name is a string with its slash, and a text string starts with "u:".
  struct Case {
    std::vector<std::string> steps;
    std::string value;
  };
  const std::vector<Case> cases = {
      {{"/A", "/S"}, "\"/Rendition\""},
      {{"/A", "/OP"}, "4"},
      {{"/A", "/R", "/S"}, "\"/SR\""},
      {{"/A", "/R", "/N"}, "\"u:Choice\""},
      {{"/A", "/R", "/MH", "/C", "/R"}, "8"},
      {{"/A", "/R", "/MH", "/C", "/S"}, "true"},
      {{"/A", "/R", "/MH", "/C", "/Z", "/V"}, "[640, 480]"},
      {{"/A", "/R", "/MH", "/C", "/Z", "/M"}, "3"},
      {{"/A", "/R", "/MH", "/C", "/D", "/M"}, "2"},
      {{"/A", "/R", "/R", "0", "/Type"}, "\"/Rendition\""},
      {{"/A", "/R", "/R", "0", "/N"}, "\"u:Vid\\u00e9o\""},
      {{"/A", "/R", "/R", "0", "/C", "/S"}, "\"/MCD\""},
      {{"/A", "/R", "/R", "0", "/C", "/CT"}, "\"u:video/mp4\""},
      {{"/A", "/R", "/R", "0", "/C", "/P", "/TF"}, "\"u:TEMPACCESS\""},
      {{"/A", "/R", "/R", "0", "/C", "/BE", "/BU"}, "\"u:http://example.com/media/\""},
      {{"/A", "/R", "/R", "0", "/C", "/Alt"}, "[\"u:en\", \"u:Hello\", \"u:de\", \"u:Hallo\"]"},
      {{"/A", "/R", "/R", "0", "/C", "/D", "/UF"}, "\"u:clip.mp4\""},
      {{"/A", "/R", "/R", "0", "/P", "/MH", "/V"}, "80"},
      {{"/A", "/R", "/R", "0", "/P", "/MH", "/C"}, "true"},
      {{"/A", "/R", "/R", "0", "/P", "/MH", "/F"}, "3"},
      {{"/A", "/R", "/R", "0", "/P", "/MH", "/A"}, "false"},
      {{"/A", "/R", "/R", "0", "/P", "/MH", "/RC"}, "2"},
      {{"/A", "/R", "/R", "0", "/P", "/MH", "/D"},
       "{\"/S\": \"/T\", \"/T\": {\"/S\": \"/S\", \"/V\": 12.5}}"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/W"}, "0"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/B"}, "[1, 0, 0]"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/O"}, "0.5"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/M"}, "2"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/F", "/D"}, "[320, 240]"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/F", "/P"}, "2"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/F", "/R"}, "1"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/F", "/UC"}, "false"},
      {{"/A", "/R", "/R", "0", "/SP", "/BE", "/F", "/TT"}, "[\"u:fr\", \"u:Lecteur\"]"},
      {{"/A", "/R", "/R", "1", "/C", "/S"}, "\"/MCS\""},
      {{"/A", "/R", "/R", "1", "/C", "/D", "/S"}, "\"/MCD\""},
  };
  for (const Case& c : cases) {
    std::string where;
    for (const std::string& s : c.steps) where += s + " ";
    // The joined path is there to name the failing row, as the rows share one check.
    SCOPED_TRACE(where);
    EXPECT_EQ(QpdfValue(path, annot, c.steps), c.value);
  }
  // mutool reads the same file and shows the values set (its paths count array entries from 1).
  const std::string shown =
      RunProgram({"mutool", "show", path, "trailer/Root/Pages/Kids/1/Annots/1/A/R/R/1/P/MH"}, false).output;
  EXPECT_NE(shown.find("/V 80"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/RC 2"), std::string::npos) << shown;
  const std::string floating =
      RunProgram({"mutool", "show", path, "trailer/Root/Pages/Kids/1/Annots/1/A/R/R/1/SP/BE/F"}, false)
          .output;
  EXPECT_NE(floating.find("/P 2"), std::string::npos) << floating;
  EXPECT_NE(floating.find("(Lecteur)"), std::string::npos) << floating;

  // Opened again, the screen and its action hand out what was saved.
  auto* reopened = dynamic_cast<IScreen*>(CreateAnnotObject(again.Annot(0), 0));
  ASSERT_TRUE(reopened);
  ISmartPtr<IMediaRendition> rendition = reopened->GetRendition();
  ASSERT_TRUE(rendition);
  EXPECT_EQ(rendition->IsSelector(), 1);
  EXPECT_EQ(Narrow(rendition->GetName()), "Choice");
  ISmartPtr<IMediaRendition> first = dynamic_cast<IMultiRendition*>(rendition.Get())->NextRendition(nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(Narrow(first->GetName()), "Vid\\u233o");
  auto* single = dynamic_cast<ISingleRendition*>(first.Get());
  ASSERT_TRUE(single);
  ISmartPtr<IMediaClip> readClip = single->GetClip(false, false);
  ASSERT_TRUE(readClip);
  auto* readData = dynamic_cast<IMediaData*>(readClip.Get());
  ASSERT_TRUE(readData);
  EXPECT_EQ(readData->GetTempFilePolicy(), TempAccess);
  EXPECT_EQ(Narrow(readData->GetFile()->GetFileName()), "clip.mp4");
  // Pairs are counted from 0, so 1 is the German text.
  EXPECT_EQ(Narrow(readData->GetAlternateText()->GetText(1)), "Hallo");
  // False along the whole chain makes nothing on the way, so the 12.5 can only come from the saved
  // file.
  EXPECT_EQ(single->GetPlayParameters(false)->GetSettings(false, false)->GetDuration(), 12.5);
  ISmartPtr<IMediaScreenSettings> readPlace = single->GetScreenParameters(false)->GetSettings(true, false);
  EXPECT_FLOAT_EQ(readPlace->GetBackground()->GetFloat(3), 0.5f);
  EXPECT_EQ(readPlace->GetFloatingWindow(false)->GetWindowFlags(),
            MediaWindowTitleBar | MediaWindowResizeAspect);
  // The size monitor was set to 3 and the depth monitor to 2; a mix-up of /Z and /D would show
  // here.
  EXPECT_EQ(rendition->GetCriteria(false, false)->GetScreenSizeMonitor(), 3u);
}

// A document whose object 4 is `dictionary` (the page's annotation list stays empty).
struct Dict {
  // Objects 5 and 6 are plain renditions that a dictionary may point to as "5 0 R" and "6 0 R",
  // which the selector test does.
  explicit Dict(const std::string& dictionary)
      : doc(AnnotFile({dictionary, "<< /Type /Rendition /S /MR >>", "<< /Type /Rendition /S /MR >>"}, {})) {}
  IDictionary* Get() { return static_cast<IDictionary*>(doc.Object(4)); }
  // Holds the document that Get's pointer leads into, so a Dict has to stay in scope as long as
  // its dictionary is used.
  CAnnotDoc doc;
};

TEST(MediaRenditions, SelectorsWalkAddAndRemoveTheirAlternatives) {
  Dict empty("<< /S /SR >>");
  ISmartPtr<IMediaRendition> none = CreateRendition(empty.Get());
  auto* selector = dynamic_cast<IMultiRendition*>(none.Get());
  ASSERT_TRUE(selector);
  EXPECT_EQ(selector->IsSelector(), 1);
  EXPECT_FALSE(selector->NextRendition(nullptr));
  ISmartPtr<ISingleRendition> added = selector->AddRendition();
  // Just the bracket is compared: it shows that the first addition made the array, however the
  // entry inside is written.
  EXPECT_EQ(Syntax(empty.Get(), "R").substr(0, 1), "[");
  IDictionary* entry = empty.Get()->GetArray("R")->GetDictionaryAt(0);
  EXPECT_EQ(Syntax(entry, "Type"), "/Rendition");
  EXPECT_EQ(Syntax(entry, "S"), "/MR");

  // Two entries are references and the third is a dictionary written in place; the walk has to
  // find both kinds.
  Dict three("<< /S /SR /R [5 0 R 6 0 R << /S /MR /N (third) >>] >>");
  ISmartPtr<IMediaRendition> walk = CreateRendition(three.Get());
  auto* multi = dynamic_cast<IMultiRendition*>(walk.Get());
  ISmartPtr<IMediaRendition> a = multi->NextRendition(nullptr);
  ISmartPtr<IMediaRendition> b = multi->NextRendition(a.Get());
  ISmartPtr<IMediaRendition> c = multi->NextRendition(b.Get());
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Narrow(c->GetName()), "third");
  EXPECT_FALSE(multi->NextRendition(c.Get()));
  // Null means the end of the list, so a rendition that is not in the list must give an error
  // instead. Here it is the selector itself.
  EXPECT_EQ(ErrorOf([&] { multi->NextRendition(walk.Get()); }), ErrorInvalidParam);
  // `a` belongs to the selector of another document.
  EXPECT_EQ(ErrorOf([&] { selector->RemoveRendition(a.Get()); }), ErrorInvalidParam);
  multi->RemoveRendition(b.Get());
  EXPECT_EQ(three.Get()->GetArray("R")->GetCount(), 2u);
  // The alternative was taken out just above, so it is no longer found, although the object is
  // still held.
  EXPECT_EQ(ErrorOf([&] { multi->RemoveRendition(b.Get()); }), ErrorInvalidParam);
  // Null removes all alternatives, and the key /R goes too; no empty array stays behind.
  multi->RemoveRendition(nullptr);
  EXPECT_EQ(Syntax(three.Get(), "R"), "(none)");

  Dict one("<< /S /SR /R [5 0 R] >>");
  ISmartPtr<IMediaRendition> single = CreateRendition(one.Get());
  auto* only = dynamic_cast<IMultiRendition*>(single.Get());
  // Removing the last alternative also drops /R. The temporary that NextRendition returns lives
  // until the end of the statement, long enough for the call.
  only->RemoveRendition(only->NextRendition(nullptr).Get());
  EXPECT_EQ(Syntax(one.Get(), "R"), "(none)");

  // A selector needs the exact name /SR. A missing /S, a string with the same letters and a longer
  // name all give a single rendition.
  for (const char* s : {"<< /S /MR >>", "<< >>", "<< /S (SR) >>", "<< /S /SRX >>"}) {
    SCOPED_TRACE(s);
    Dict other(s);
    EXPECT_EQ(CreateRendition(other.Get())->IsSelector(), 0);
  }
  EXPECT_FALSE(CreateRendition(nullptr));
}

TEST(MediaRenditions, CriteriaReadAndWriteAsATable) {
  Dict plain("<< /S /MR >>");
  ISmartPtr<IMediaRendition> rendition = CreateRendition(plain.Get());
  EXPECT_FALSE(rendition->GetCriteria(false, false));
  ISmartPtr<IMediaCriteria> criteria = rendition->GetCriteria(false, true);
  ASSERT_TRUE(criteria);
  // /MH is made at once and as an indirect object, while /C inside it waits for the first value
  // that differs from its default.
  EXPECT_EQ(plain.Get()->Get("MH")->GetType(), ObjectIndirect);
  EXPECT_EQ(Syntax(plain.Get()->GetDictionary("MH"), "C"), "(none)");
  criteria->SetBitDepth(0);
  EXPECT_EQ(Syntax(plain.Get()->GetDictionary("MH"), "C"), "(none)") << "a default writes nothing";
  criteria->SetBitDepth(8);
  EXPECT_EQ(Syntax(plain.Get()->GetDictionary("MH"), "C"), "<</R 8>>");
  EXPECT_EQ(rendition->GetCriteria(false, false).Get(), criteria.Get()) << "found again on its dictionary";
  EXPECT_EQ(ErrorOf([&] { static_cast<IRefObject*>(criteria.Get())->GetType(); }), ErrorNotImplemented);
  // Writing refuses 7, yet reading can return it: the stored /M 9 below comes back as 7.
  EXPECT_EQ(ErrorOf([&] { criteria->SetScreenDepthMonitor(7); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { criteria->SetScreenSize(0, 10); }), ErrorInvalidParam);

  // /R is the bit depth, /D /V the screen depth and /Z /V the size, so the depths 24 and 16 cannot
  // be confused. The size lacks its height.
  Dict stored("<< /S /MR /BE << /C << /A true /R 24 /D << /V 16 /M 9 >> /Z << /V [800] /M 4 >> >> >> >>");
  ISmartPtr<IMediaCriteria> read = CreateRendition(stored.Get())->GetCriteria(true, false);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->GetAudioDescriptions());
  EXPECT_FALSE(read->GetClosedCaptions());
  EXPECT_EQ(read->GetBitDepth(), 24u);
  EXPECT_EQ(read->GetScreenDepth(), 16u);
  EXPECT_EQ(read->GetScreenDepthMonitor(), 7u);
  EXPECT_EQ(read->GetScreenSizeMonitor(), 4u);
  // Starting from -1 shows that the missing height is really set to 0 and not left untouched.
  double w = -1, h = -1;
  read->GetScreenSize(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 0);
  read->SetScreenSizeMonitor(3);
  EXPECT_EQ(read->GetScreenSizeMonitor(), 3u);
}

TEST(MediaClips, ClipsReadAsATable) {
  // The policy is compared just for clips that are IMediaData; in the section's row it is a
  // filler.
  struct Case {
    const char* dictionary;
    int32_t section;
    int32_t policy;
    const char* name;
  };
  // /S must be exactly /MCS for a section, and everything else reads as data. The policy must be a
  // string holding the full word: "TEMPA" and the name /TEMPALWAYS both fall back to 0. A /N or /P
  // of the wrong type counts as absent.
  const std::vector<Case> cases = {
      {"<< /S /MCS >>", 1, 0, "(null)"},
      {"<< /S /MCD /N (Clip) /P << /TF (TEMPALWAYS) >> >>", 0, 3, "Clip"},
      {"<< /P << /TF (TEMPEXTRACT) >> >>", 0, 1, "(null)"},
      {"<< /P << /TF (TEMPACCESS) >> /N 7 >>", 0, 2, "(null)"},
      {"<< /P << /TF (TEMPA) >> >>", 0, 0, "(null)"},
      {"<< /P << /TF /TEMPALWAYS >> >>", 0, 0, "(null)"},
      {"<< /S /MCSX /P 5 >>", 0, 0, "(null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary);
    Dict dict(c.dictionary);
    ISmartPtr<IMediaClip> clip = CreateMediaClip(dict.Get());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->IsSection(), c.section);
    EXPECT_EQ(Narrow(clip->GetName()), c.name);
    EXPECT_EQ(CreateMediaClip(dict.Get()).Get(), clip.Get()) << "found again on its dictionary";
    if (auto* data = dynamic_cast<IMediaData*>(clip.Get())) {
      EXPECT_EQ(data->GetTempFilePolicy(), c.policy);
    }
  }
  Dict data("<< /S /MCD /CT (audio/wav) /D << /Type /Filespec /F (a.wav) >> >>");
  auto clip = CreateMediaClip(data.Get());
  auto* media = dynamic_cast<IMediaData*>(clip.Get());
  // /D holds a file specification here, so there is a file to hand out but no XObject.
  EXPECT_FALSE(media->GetXObject());
  EXPECT_EQ(Narrow(media->GetFile()->GetFileName()), "a.wav");
  EXPECT_EQ(ErrorOf([&] { media->SetName(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { media->SetFile(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { media->SetXObject(nullptr); }), ErrorInvalidParam);
  media->SetTempFilePolicy(TempNever);
  EXPECT_EQ(Syntax(data.Get(), "P"), "(none)") << "the current policy writes nothing";
  media->SetBaseURL(false, u"http://a/");
  // Null clears the address, unlike the setters above, which refuse null. The emptied /MH
  // dictionary stays, hence "<<>>" below.
  media->SetBaseURL(false, nullptr);
  EXPECT_EQ(Syntax(data.Get(), "MH"), "<<>>");
  EXPECT_FALSE(CreateMediaClip(nullptr));

  // A poster-like XObject: a form is handed out as it is, an image as a form drawing it.
  CAnnotDoc pictures(
      AnnotFile({"<< /S /MCD /CT (x) /D 5 0 R >>",
                 "<< /Type /XObject /Subtype /Image /Width 3 /Height 2 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 8 /Length 6 >>\nstream\nabcdef\nendstream",
                 "<< /S /MCD /D 7 0 R >>",
                 "<< /Type /XObject /Subtype /Form /BBox [0 0 5 5] /Length 0 >>\nstream\n\nendstream"},
                {}));
  // The four objects are numbers 4 to 7: clip 4 points to image 5, and clip 6 to form 7. The image
  // is 3 by 2 pixels at one byte each, which makes its 6 bytes.
  ISmartPtr<IMediaClip> withImage = CreateMediaClip(static_cast<IDictionary*>(pictures.Object(4)));
  ISmartPtr<IRefObject> drawn = dynamic_cast<IMediaData*>(withImage.Get())->GetXObject();
  auto* drawnForm = dynamic_cast<IDocObject*>(drawn.Get());
  ASSERT_TRUE(drawnForm);
  EXPECT_EQ(Syntax(drawnForm->GetDictionary(), "Subtype"), "/Form");
  // The form made around the image takes its box from the pixel size, 3 by 2.
  EXPECT_EQ(Syntax(drawnForm->GetDictionary(), "BBox"), "[0 0 3 2]");
  ISmartPtr<IMediaClip> withForm = CreateMediaClip(static_cast<IDictionary*>(pictures.Object(6)));
  ISmartPtr<IRefObject> own = dynamic_cast<IMediaData*>(withForm.Get())->GetXObject();
  ASSERT_TRUE(dynamic_cast<IDocObject*>(own.Get()));
  // Equal pointers show that an existing form is handed out itself and not wrapped in another one.
  EXPECT_EQ(dynamic_cast<IDocObject*>(own.Get())->GetDictionary(), pictures.Object(7));
  dynamic_cast<IMediaData*>(withForm.Get())->SetXObject(drawn.Get());
  // Setting stores the given form's own stream, again without a copy, and the check below shows
  // that no content type is invented for it.
  EXPECT_EQ(static_cast<IDictionary*>(pictures.Object(6))->GetStream("D"), drawnForm->GetDictionary());
  EXPECT_EQ(Syntax(static_cast<IDictionary*>(pictures.Object(6)), "CT"), "(none)");
}

TEST(MediaClips, MultiLanguageTexts) {
  Dict dict("<< /S /MCD /Alt [(en) (Hello) (de) (Hallo) 5] >>");
  ISmartPtr<IMediaClip> clip = CreateMediaClip(dict.Get());
  ISmartPtr<IMultiLangText> text = clip->GetAlternateText();
  EXPECT_EQ(clip->GetAlternateText().Get(), text.Get());
  // Five entries make two whole pairs, 5 / 2 = 2, but the unfinished third can still be asked for.
  // Index 2 looks at entry 4, the number, and at entry 5, which does not exist; both give null.
  // Index 3 is out of range.
  EXPECT_EQ(text->GetCount(), 2u);
  EXPECT_EQ(Narrow(text->GetText(1)), "Hallo");
  EXPECT_EQ(Narrow(text->GetLanguage(2)), "(null)") << "an entry that is no string";
  EXPECT_EQ(Narrow(text->GetText(2)), "(null)") << "a missing text";
  EXPECT_EQ(ErrorOf([&] { text->GetText(3); }), ErrorOutOfRange);
  // The result is a position in the flat array, not a pair number: "de" is entry 2 there, while
  // its text was read above with index 1. The comparison heeds case, and -1 means not found.
  EXPECT_EQ(text->FindLanguage(u"de"), 2);
  EXPECT_EQ(text->FindLanguage(u"DE"), -1);
  // Takes off the stray number, so the edits below start from two whole pairs.
  dict.Get()->GetArray("Alt")->RemoveAt(4);
  text->SetText(u"fr", u"Bonjour");
  text->SetText(u"de", u"Guten Tag");
  // A new language goes to the end, a known one gets its text replaced in place, and removal takes
  // the language together with its text.
  text->RemoveLanguage(u"en");
  EXPECT_EQ(Syntax(dict.Get(), "Alt"), "[(de)(Guten Tag)(fr)(Bonjour)]");
  EXPECT_EQ(ErrorOf([&] { text->SetText(nullptr, u"x"); }), ErrorInvalidParam);
}

TEST(MediaPlay, PlaySettingsReadAndWriteAsATable) {
  struct Case {
    const char* dictionary;
    uint32_t fit;
    bool forever;
    double duration;
    uint32_t volume;
  };
  // Fit 5 and volume 100 are the defaults. A fit of 0 or 9 also reads as 5, and a volume of -3
  // reads as 0. The seconds count just under a duration of kind /T; with /I the same 7.5 is
  // ignored, and /F means forever.
  const std::vector<Case> cases = {
      {"<< >>", 5, false, 0, 100},
      {"<< /F 0 /V 40 >>", 5, false, 0, 40},
      {"<< /F 3 >>", 3, false, 0, 100},
      {"<< /F 9 /D << /S /F >> >>", 5, true, 0, 100},
      {"<< /D << /S /T /T << /S /S /V 7.5 >> >> >>", 5, false, 7.5, 100},
      {"<< /D << /S /I /T << /S /S /V 7.5 >> >> /V -3 >>", 5, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary);
    Dict dict(std::string("<< /MH ") + c.dictionary + " >>");
    ISmartPtr<CMediaPlay> play = GetOrCreateDocObject<CMediaPlay>(dict.Get());
    ISmartPtr<IMediaPlaySettings> settings = play->GetSettings(false, false);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->GetFitMode(), c.fit);
    EXPECT_EQ(settings->GetDurationForever(), c.forever);
    EXPECT_EQ(settings->GetDuration(), c.duration);
    EXPECT_EQ(settings->GetVolume(), c.volume);
    EXPECT_TRUE(settings->GetAutoPlay());
    EXPECT_EQ(settings->GetRepeatCount(), 1u);
    // The row was stored under /MH, so asking for /BE without making it gives null.
    EXPECT_FALSE(play->GetSettings(true, false));
  }
  Dict dict("<< >>");
  ISmartPtr<IMediaPlaySettings> settings =
      GetOrCreateDocObject<CMediaPlay>(dict.Get())->GetSettings(true, true);
  IDictionary* be = dict.Get()->GetDictionary("BE");
  settings->SetAutoPlay(true);
  settings->SetShowControls(false);
  settings->SetDurationForever(false);
  // All three values were the defaults, so /BE was made but holds none of the keys.
  EXPECT_EQ(Syntax(be, "A") + Syntax(be, "C") + Syntax(be, "D"), "(none)(none)(none)");
  settings->SetDuration(12.5);
  // Seconds are wrapped twice: a duration of kind /T around a time span of kind /S that carries
  // 12.5.
  EXPECT_EQ(Syntax(be, "D"), "<</S/T/T<</S/S/V 12.5>>>>");
  EXPECT_FALSE(settings->GetDurationForever());
  settings->SetDurationForever(true);
  // Forever replaces the time span, so no seconds are left to read.
  EXPECT_EQ(settings->GetDuration(), 0);
  EXPECT_EQ(ErrorOf([&] { settings->SetDuration(-1); }), ErrorInvalidParam);
}

TEST(MediaPlay, ScreenSettingsAndWindowsAsATable) {
  struct Case {
    const char* dictionary;
    int32_t type;
    bool background;
    float red, green, blue, alpha;
    uint32_t monitor;
  };
  // Type 3 is the default, also for the unknown 7. A missing colour is black and a missing
  // component 0, so [1 0.5] has blue 0. Opacity is ignored for full screen, type 1, which reads 1
  // in spite of /O 0.25. A hidden window, type 2, has no background at all, and monitor 9 reads as
  // 7.
  const std::vector<Case> cases = {
      {"<< >>", 3, true, 0, 0, 0, 1, 0},
      {"<< /B [1 0.5] /O 0.25 >>", 3, true, 1, 0.5f, 0, 0.25f, 0},
      {"<< /B [0.2 0.4 0.6] /W 1 /O 0.25 /M 9 >>", 1, true, 0.2f, 0.4f, 0.6f, 1, 7},
      {"<< /W 2 /B [1 1 1] >>", 2, false, 0, 0, 0, 0, 0},
      {"<< /W 7 /M 6 >>", 3, true, 0, 0, 0, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary);
    Dict dict(std::string("<< /MH ") + c.dictionary + " >>");
    ISmartPtr<IMediaScreenSettings> settings =
        GetOrCreateDocObject<CMediaScreen>(dict.Get())->GetSettings(false, false);
    EXPECT_EQ(settings->GetWindowType(), c.type);
    EXPECT_EQ(settings->GetMonitor(), c.monitor);
    const ColorRecord* color = settings->GetBackground();
    ASSERT_EQ(color != nullptr, c.background);
    // A hidden window gives null instead of a colour; the colour numbers in its row are fillers.
    if (!color) continue;
    EXPECT_FLOAT_EQ(color->GetFloat(0), c.red);
    EXPECT_FLOAT_EQ(color->GetFloat(1), c.green);
    EXPECT_FLOAT_EQ(color->GetFloat(2), c.blue);
    EXPECT_FLOAT_EQ(color->GetFloat(3), c.alpha);
  }
  Dict dict("<< /MH << /B [1 1 1] /O 0.5 >> >>");
  ISmartPtr<IMediaScreenSettings> settings =
      GetOrCreateDocObject<CMediaScreen>(dict.Get())->GetSettings(false, false);
  IDictionary* mh = dict.Get()->GetDictionary("MH");
  settings->SetWindowType(MediaWindowHidden);
  // Switching to hidden removes the stored colour and opacity, not just their reading.
  EXPECT_EQ(Syntax(mh, "B") + Syntax(mh, "O"), "(none)(none)");
  EXPECT_FALSE(settings->GetBackground());
  ColorRecord color{};
  // The setter does not convert: an 8-bit record is refused, where the long test passed the float
  // kind.
  color.tag = ColorTagRGB8;
  EXPECT_EQ(ErrorOf([&] { settings->SetBackground(color); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { settings->SetMonitor(7); }), ErrorInvalidParam);
  settings->SetWindowType(MediaWindowFullScreen);
  EXPECT_FALSE(settings->GetFloatingWindow(true));
  // For a window that is not floating, the two forms differ: asking to make one gives null, asking
  // for an existing one is an error.
  EXPECT_EQ(ErrorOf([&] { settings->GetFloatingWindow(false); }), ErrorInvalidUse);

  settings->SetWindowType(MediaWindowFloating);
  ISmartPtr<IMediaWindow> window = settings->GetFloatingWindow(true);
  ASSERT_TRUE(window);
  EXPECT_EQ(settings->GetFloatingWindow(false).Get(), window.Get());
  IDictionary* f = mh->GetDictionary("F");
  EXPECT_EQ(mh->Get("F")->GetType(), ObjectIndirect);
  // These are the readings of a window with no entries: flags 3 are the title bar and the close
  // control together.
  EXPECT_EQ(window->GetWindowFlags(), 3u);
  EXPECT_EQ(window->GetPosition(), 4u);
  EXPECT_EQ(window->GetOffscreen(), 1u);
  window->SetWindowFlags(MediaWindowUserClose);
  // Without a title bar the close control is not kept either: /UC is false although its flag was
  // passed. No resize flag gives /R 0.
  EXPECT_EQ(Syntax(f, "T") + Syntax(f, "UC") + Syntax(f, "R"), "falsefalse0");
  // With both keys gone, the next call starts from the defaults. The title bar then matches its
  // default and /T stays absent, while /UC has to be written as false.
  f->Remove("T");
  f->Remove("UC");
  window->SetWindowFlags(MediaWindowTitleBar);
  EXPECT_EQ(Syntax(f, "T") + Syntax(f, "UC") + Syntax(f, "R"), "(none)false0");
  window->SetWindowFlags(MediaWindowTitleBar | MediaWindowUserClose | MediaWindowResizeFree);
  // The free resize flag adds 0x20 to the 3 of title bar and close control.
  EXPECT_EQ(window->GetWindowFlags(), 0x23u);
  EXPECT_EQ(ErrorOf([&] { window->SetSize(0, 5); }), ErrorInvalidParam);
  window->SetSize(320, 240.5);
  double w = 0, h = 0;
  window->GetSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240.5);
  window->GetTitle()->SetText(u"en", u"Player");
  // The title uses the same flat array of languages and texts as a clip's /Alt.
  EXPECT_EQ(Syntax(f, "TT"), "[(en)(Player)]");
}

TEST(MediaRenditions, ScreensHandOutTheirRenditionAction) {
  // Annotation 4 carries a link action, and annotation 5 a Rendition action that points to
  // rendition 6.
  CAnnotDoc doc(AnnotFile(
      {"<< /Type /Annot /Subtype /Screen /P 3 0 R /Rect [0 0 50 50] /A << /S /URI /URI (x) >> >>",
       "<< /Type /Annot /Subtype /Screen /P 3 0 R /Rect [0 0 50 50] /A << /S /Rendition /R 6 0 R >> >>",
       "<< /Type /Rendition /S /MR /N (Kept) >>"},
      {4, 5}));
  auto* other = dynamic_cast<IScreen*>(CreateAnnotObject(doc.Annot(0), 0));
  EXPECT_FALSE(other->GetRendition());
  // An action of another kind counts as no rendition action, so without permission to make one the
  // result is null.
  EXPECT_FALSE(other->GetRenditionAction(false));
  // Asking with true replaces the link action under /A by a Rendition action, so the address it
  // held is gone.
  ISmartPtr<IRefObject> made = other->GetRenditionAction(true);
  ASSERT_TRUE(dynamic_cast<IActionRendition*>(made.Get()));
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("A"), "S"), "/Rendition");
  // The new action points back to its own annotation through /AN, and it is the same dictionary,
  // not a copy.
  EXPECT_EQ(doc.Annot(0)->GetDictionary("A")->GetDictionary("AN"), doc.Annot(0));
  auto* kept = dynamic_cast<IScreen*>(CreateAnnotObject(doc.Annot(1), 0));
  EXPECT_EQ(Narrow(kept->GetRendition()->GetName()), "Kept");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
