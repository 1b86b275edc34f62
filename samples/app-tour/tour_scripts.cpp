// The scripts tour: the script tools of the host module installed beside the library run a
// document's scripts against its form: a field set, a group reset, the markup annotations listed
// by author, new fields of every type, a layer switched and the calculations run; the saved file
// shows it to pdftotext and mutool. A submission the app does not allow sends nothing.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/box.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/app_settings.h"
#include "tq/uwp/application.h"
#include "tq/uwp/js/js_app.h"
#include "tq/uwp/js/js_doc.h"
#include "tq/uwp/js/js_tools.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;
using Platform::CRuntimePtr;
using Platform::HString;

namespace {

const char* const kTour = "scripts";

// What the tool printed, through a file of the tours' folder.
std::string Output(const std::vector<std::string>& args) {
  const std::string file = TourFile("tool-output.txt");
  std::vector<std::string> shell = {"sh", "-c", "\"$0\" \"$@\" > " + file};
  shell.insert(shell.end(), args.begin(), args.end());
  if (!RunTool(shell)) return {};
  std::string text;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// The script tools of the host module in `folder`, which the application loads once.
CRuntimePtr<JS::JSTools> ToolsFrom(const std::string& folder) {
  CRuntimePtr<AppSettings> settings = PDFOrvaneSDK::GetApplication()->GetSettings();
  const HString before = settings->GetResourceFolder();
  settings->PutResourceFolder(HString::FromUtf8(folder));
  CRuntimePtr<Platform::IRuntimeObject> tools = PDFOrvaneSDK::GetJSTools();
  settings->PutResourceFolder(before);
  return CRuntimePtr<JS::JSTools>(Platform::RtCast<JS::JSTools>(tools.Get()));
}

}  // namespace

int RunScripts() {
  CRuntimePtr<JS::JSTools> tools = ToolsFrom(TQ_TOUR_JS_HOST);
  if (!tools) {
    std::printf("  (no script host module: the scripts tour is skipped)\n");
    return 0;
  }
  int failures = 0;
  const std::string saved = TourFile("scripted.pdf");
  {
    CRuntimePtr<PDF::Document> doc = PDFOrvaneSDK::GetApplication()->GetFactory()->CreatePDFDocument();
    doc->OpenFile(HString::FromUtf8(std::string(TQ_TOUR_SCRIPT_FILES) + "/script_form.pdf"));
    CRuntimePtr<JS::JSDoc> context = tools->CreateApp()->CreateDoc(doc.Get());
    // The host reports every uncaught script error here, the refused submission below among them.
    int errors = 0;
    bool submitting = false;
    context->AddError([&](const HString& message, uint32_t, uint32_t, const HString&) {
      if (submitting) return;
      std::fprintf(stderr, "  script error: %s\n", message.ToUtf8().c_str());
      ++errors;
    });
    context->InitDocument();
    CRuntimePtr<Platform::IRuntimeObject> authors = context->Execute(
        HString(u"this.getField('a').value = 'Tour \u00e9t\u00e9';"
                u"resetForm(['g.b']);"
                u"getOCGs(0)[1].state = true;"
                u"['text', 'checkbox', 'radiobutton', 'combobox', 'listbox'].forEach(function(t) {"
                u"  addField('tour_' + t, t, 1, [72, 72, 144, 90]); });"
                u"calculateNow();"
                u"getAnnots(-1, 'ANSB_Author', true).length"));
    int32_t count = 0;
    if (errors || !Platform::Unbox(authors.Get(), count) || count != 4)
      failures += Fail(kTour, "the script did not run to its end over the four markup annotations");
    // A submission asks the app first; without an answer of true it sends nothing.
    bool refused = false;
    submitting = true;
    try {
      context->Execute(HString(u"submitForm('http://127.0.0.1:9/')"));
    } catch (const Platform::CRuntimeException& e) {
      refused = static_cast<uint32_t>(e.GetResult()) == 0x80074008u;
    }
    if (!refused) failures += Fail(kTour, "a submission nobody allowed was not refused");
    CRuntimePtr<SequentialStream> out = PDFOrvaneSDK::GetApplication()->GetFactory()->CreateStream();
    doc->Save(out.Get());
    if (!WriteFile(saved, BytesOf(out.Get()))) return Fail(kTour, "the scripted file could not be written");
  }
  if (!RunTool({"qpdf", "--check", saved})) failures += Fail(kTour, "qpdf does not accept the scripted file");
  if (Output({"pdftotext", "-f", "1", "-l", "1", saved, "-"}).find("Tour \xc3\xa9t\xc3\xa9") ==
      std::string::npos)
    failures += Fail(kTour, "pdftotext does not show the value the script set");
  if (Output({"mutool", "show", "-b", saved, "trailer/Root/AcroForm"}).empty() ||
      Output({"qpdf", "--json", "--json-key=acroform", saved}).find("tour_listbox") == std::string::npos)
    failures += Fail(kTour, "the fields the script added are not in the form");
  return failures;
}

}  // namespace AppTour
