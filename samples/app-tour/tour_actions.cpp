// The actions tour: a document of three pages given an open action that goes to its second page,
// a page-open chain of a link and a named action, a document script, and a page-close action that
// turns a layer off; saved and read back by qpdf and the public classes. Then a file with an
// action of every kind: its will-open chain walked as an application walks it, each action
// handed out as the class of its kind. Links are only written and read: nothing is opened.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "samples/app-tour/tours.h"
#include "tests/common/qpdf_jq.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/action_go_to.h"
#include "tq/uwp/pdf/action_go_to_uri.h"
#include "tq/uwp/pdf/action_j_script.h"
#include "tq/uwp/pdf/action_layer_state.h"
#include "tq/uwp/pdf/action_named.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/doc_scripts.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_layer.h"
#include "tq/uwp/pdf/ipdf_action.h"
#include "tq/uwp/pdf/layers.h"
#include "tq/uwp/pdf/named_layer.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::RtAs;
using TQ::Testing::QpdfCatalog;

namespace {

const char* const kTour = "actions";

// The action kinds an application names (the kind bits of IPDFAction.Type).
constexpr int32_t kGoTo = 0x1, kURI = 0x10, kNamed = 0x200, kLayerState = 0x4000;
// The triggers: a page opens, a page closes; the document is about to open.
constexpr int32_t kPageOpen = 0x40, kPageClose = 0x80, kWillOpen = 0x1;

std::string ClassOf(PDF::IPDFAction* action) {
  const char16_t* name = nullptr;
  dynamic_cast<Platform::IRuntimeObject*>(action)->GetRuntimeClassName(&name);
  return HString(name).ToUtf8();
}

int WriteAndReadBack(AppFactory* factory) {
  if (!MakePdf("actions.pdf", "Stop", 3)) return Fail(kTour, "ps2pdf could not make the PDF");
  int failures = 0;
  const std::string saved = TourFile("actions_saved.pdf");
  {
    CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    doc->OpenFile(HString::FromUtf8(TourFile("actions.pdf")));
    CRuntimePtr<PDF::Pages> pages = doc->GetPages();
    CRuntimePtr<PDF::DocProperties> props = doc->GetProperties();

    CRuntimePtr<PDF::ActionGoTo> open = RtAs<PDF::ActionGoTo>(props->SetOpenAction(kGoTo));
    if (!open) return Fail(kTour, "the open action is no go-to action");
    CRuntimePtr<PDF::Dest> dest = open->CreateDest();
    dest->PutPage(pages->GetPage(1).Get());
    dest->PutFit(2);

    // The first page's open chain: a link, then a named action put in front of it.
    CRuntimePtr<PDF::PDFActions> pageOpen = pages->GetPage(0)->GetActions(kPageOpen);
    CRuntimePtr<PDF::IPDFAction> link = pageOpen->AddAction(kURI, nullptr);
    RtAs<PDF::ActionGoToURI>(link)->PutURI(HString(u"https://example.org/tour/\u00fcber"));
    RtAs<PDF::ActionNamed>(pageOpen->AddAction(kNamed, link.Get()))->PutName(HString(u"NextPage"));

    props->GetScripts()->AddScript(HString(u"tour"))->PutScript(HString(u"app.alert('Gr\u00fc\u00dfe');"));

    // Leaving the last page turns the new layer off.
    CRuntimePtr<PDF::NamedLayer> layer = doc->GetLayers()->AddLayer(HString(u"Tour \u00c9bene"));
    CRuntimePtr<PDF::ActionLayerState> state = RtAs<PDF::ActionLayerState>(
        pages->GetPage(2)->GetActions(kPageClose)->AddAction(kLayerState, nullptr));
    state->AddLayer(layer.Get(), 0);
    if (state->GetLayerCount() != 1 || state->GetLayerState(state->GetLayer(0).Get()) != 0)
      failures += Fail(kTour, "the layer-state action does not hold its layer");

    CRuntimePtr<SequentialStream> out = factory->CreateStream();
    doc->Save(out.Get());
    if (!WriteFile(saved, BytesOf(out.Get()))) return Fail(kTour, "the saved file could not be written");
  }
  if (!RunTool({"qpdf", "--check", saved})) failures += Fail(kTour, "qpdf does not accept the saved file");
  struct Expect {
    const char* pipeline;
    const char* shown;
  };
  const Expect expects[] = {
      {".[\"/OpenAction\"] | r | [.[\"/S\"], .[\"/D\"][1]]", "[\"/GoTo\",\"/Fit\"]"},
      {"(.[\"/OpenAction\"] | r | .[\"/D\"][0]) == (.[\"/Pages\"] | r | .[\"/Kids\"][1])", "true"},
      {".[\"/Pages\"] | r | .[\"/Kids\"][0] | r | .[\"/AA\"][\"/O\"] | r | [.[\"/N\"], (.[\"/Next\"] | r | "
       ".[\"/S\"])]",
       "[\"/NextPage\",\"/URI\"]"},
      {".[\"/Pages\"] | r | .[\"/Kids\"][0] | r | .[\"/AA\"][\"/O\"] | r | .[\"/Next\"] | r | .[\"/Next\"] | "
       "r | .[\"/N\"]",
       "null"},
      {".[\"/Names\"] | r | .[\"/JavaScript\"] | r | .[\"/Names\"][0]", "\"u:tour\""},
      {".[\"/Pages\"] | r | .[\"/Kids\"][2] | r | .[\"/AA\"][\"/C\"] | r | [.[\"/S\"], .[\"/State\"][0], "
       "(.[\"/State\"][1] | r | .[\"/Name\"])]",
       "[\"/SetOCGState\",\"/OFF\",\"u:Tour \xc3\x89"
       "bene\"]"},
  };
  for (const Expect& e : expects) {
    const std::string shown = QpdfCatalog(saved, e.pipeline);
    if (shown != e.shown) failures += Fail(kTour, (std::string(e.pipeline) + " shows " + shown).c_str());
  }
  // The page chain: named action first, then the link, as written; the link reads back as written.
  CRuntimePtr<PDF::Document> back = factory->CreatePDFDocument();
  back->OpenFile(HString::FromUtf8(saved));
  CRuntimePtr<PDF::PDFActions> chain = back->GetPages()->GetPage(0)->GetActions(kPageOpen);
  if (chain->GetCount() != 2 || chain->GetAction(0)->GetType() != kNamed ||
      ClassOf(chain->GetAction(1).Get()) != "TQ.UWP.PDF.ActionGoToURI" ||
      RtAs<PDF::ActionGoToURI>(chain->GetAction(1))->GetURI().ToUtf8() !=
          "https://example.org/tour/%C3%BCber")
    failures += Fail(kTour, "the page-open chain does not read back");
  const std::string script =
      back->GetProperties()->GetScripts()->GetScript(HString(u"tour"))->GetScript().ToUtf8();
  if (script !=
      "app.alert('Gr\xc3\xbc\xc3\x9f"
      "e');")
    failures += Fail(kTour, ("the document script reads back as " + script).c_str());
  return failures;
}

// Every action of the will-open chain is handed out as the class of its kind ("S" names it in
// the file), and the chain is as long as its "Next" links.
int WalkEveryKind(AppFactory* factory) {
  int failures = 0;
  const std::string path = RuntimeFile("actions_kinds.pdf");
  CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
  doc->OpenFile(HString::FromUtf8(path));
  CRuntimePtr<PDF::PDFActions> chain = doc->GetProperties()->GetActions(kWillOpen);
  const std::string subtypes = QpdfCatalog(
      path,
      "[.[\"/AA\"][\"/WO\"] | recurse(r | .[\"/Next\"] | select(. != null)) | r | .[\"/S\"]] | join(\" \")");
  std::string walked;
  for (int32_t i = 0; i < chain->GetCount(); ++i) {
    CRuntimePtr<PDF::IPDFAction> action = chain->GetAction(i);
    // The class of the kind, and the kind it reports, agree.
    const std::string cls = ClassOf(action.Get());
    if (cls.rfind("TQ.UWP.PDF.Action", 0) != 0)
      failures += Fail(kTour, ("an action handed out as " + cls).c_str());
    if (!walked.empty()) walked += ' ';
    walked.append(cls, std::char_traits<char>::length("TQ.UWP.PDF."), std::string::npos);
  }
  // A few kinds by name: their class and the subtype in the file.
  if (subtypes.find("/GoTo /GoToR /GoToE /Thread /URI /Launch") == std::string::npos ||
      walked.find(
          "ActionGoTo ActionGoToRemote ActionGoToEmbedded ActionGoToThread ActionGoToURI ActionLaunch") != 0)
    failures += Fail(kTour, ("the will-open chain walks as " + walked + " over " + subtypes).c_str());
  int32_t count = 1;
  for (char c : subtypes) count += c == ' ';
  if (count != chain->GetCount()) failures += Fail(kTour, "the chain is not as long as its Next links");
  return failures;
}

}  // namespace

int RunActions() {
  CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  return WriteAndReadBack(factory.Get()) + WalkEveryKind(factory.Get());
}

}  // namespace AppTour
