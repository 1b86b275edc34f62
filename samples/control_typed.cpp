/*
 * Prints a JSON line for each typed event of the control when --typed is on the command line.
 * TakeFlag has to run before Attach, since it sets the switch that Attach tests. Attach fetches
 * the control's events object, keeps it in m_events and adds handlers that capture nothing and
 * print straight away.
 */
#include "samples/control_typed.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "tq/uwp/viewer/pdf_orvane_control_events.h"

namespace TQ::Sample {

namespace {

using UWP::Viewer::IViewerEvent;

std::string ClassOf(Platform::IRuntimeObject* object) {
  const char16_t* name = nullptr;
  if (!object || object->GetRuntimeClassName(&name) != Platform::kOk || !name) return "";
  std::string narrow;
  for (const char16_t* c = name; *c; ++c) narrow.push_back(static_cast<char>(*c));
  const std::string prefix = "TQ.UWP.Viewer.";
  return narrow.compare(0, prefix.size(), prefix) == 0 ? narrow.substr(prefix.size()) : narrow;
}

// The dynamic_cast crosses from the event interface to the runtime object; arguments that do not
// implement it print an empty class.
void Print(const char* event, IViewerEvent* args) {
  std::printf("{\"typed\":\"%s\",\"kind\":%d,\"class\":\"%s\"}\n", event, args->GetKind(),
              ClassOf(dynamic_cast<Platform::IRuntimeObject*>(args)).c_str());
}

void PrintTool(const char* event, IViewerEvent* args, Platform::IRuntimeObject* tool) {
  // The quotes are added here so that a missing tool prints as a bare null and not as a string.
  const std::string toolClass = tool ? "\"" + ClassOf(tool) + "\"" : "null";
  std::printf("{\"typed\":\"%s\",\"kind\":%d,\"class\":\"%s\",\"tool\":%s}\n", event, args->GetKind(),
              ClassOf(dynamic_cast<Platform::IRuntimeObject*>(args)).c_str(), toolClass.c_str());
}

}  // namespace

CTypedEventPrinter::CTypedEventPrinter() = default;
CTypedEventPrinter::~CTypedEventPrinter() = default;

// Compacts argv in place and returns the new count. Slots past that count keep old pointers, so
// callers must use the returned value.
int CTypedEventPrinter::TakeFlag(int argc, char** argv) {
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    // The first three words are never taken, so a file named --typed still works.
    if (i >= 3 && std::strcmp(argv[i], "--typed") == 0) {
      m_on = true;
      continue;
    }
    argv[kept++] = argv[i];
  }
  return kept;
}

void CTypedEventPrinter::Attach(UWP::PDFOrvaneControl* control) {
  if (!m_on || !control) return;
  Platform::CRuntimePtr<Platform::IRuntimeObject> object = control->GetEvents();
  m_events = Platform::CRuntimePtr<UWP::Viewer::PDFOrvaneControlEvents>(
      Platform::RtCast<UWP::Viewer::PDFOrvaneControlEvents>(object.Get()));
  if (!m_events) return;
  UWP::Viewer::PDFOrvaneControlEvents* e = m_events.Get();
// TQ_PRINT(EMouse) calls e->AddEMouse and prints "EMouse". The auto parameter lets one lambda text
// fit the argument type of each event.
#define TQ_PRINT(name) e->Add##name([](auto* args) { Print(#name, args); })
#define TQ_PRINT_TOOL(name) \
  e->Add##name([](auto* args, Platform::IRuntimeObject* tool) { PrintTool(#name, args, tool); })
  TQ_PRINT(EAttachDoc);
  TQ_PRINT(EDetachDoc);
  TQ_PRINT(EDocActivity);
  TQ_PRINT(EInvalidate);
  TQ_PRINT(EChangedActPage);
  TQ_PRINT(EChangedPageVisibility);
  TQ_PRINT(EChangedLayout);
  TQ_PRINT(EScrolledCanvas);
  TQ_PRINT(EChangedConfig);
  TQ_PRINT(EChangedMarking);
  TQ_PRINT(EChangedThumbMarking);
  TQ_PRINT(EPDFEvent);
  TQ_PRINT(EPDFAnnotEvent);
  TQ_PRINT(EXPSLinkEvent);
  TQ_PRINT(EPopupEvent);
  TQ_PRINT(ELinkEvent);
  TQ_PRINT(EUndoEvent);
  TQ_PRINT(EChangeActPage);
  TQ_PRINT(EScrollCanvas);
  TQ_PRINT(EMouse);
  TQ_PRINT(EKeyboard);
  TQ_PRINT(ETool);
  TQ_PRINT(ETextEditorEvent);
  TQ_PRINT(EMediaPlayerEvent);
  TQ_PRINT_TOOL(EToolTracker);
  TQ_PRINT_TOOL(EToolCropper);
  TQ_PRINT_TOOL(EToolRectMark);
  TQ_PRINT_TOOL(EToolSelectText);
  TQ_PRINT_TOOL(EToolSnapshot);
  TQ_PRINT_TOOL(EToolLens);
  TQ_PRINT_TOOL(EToolTextBox);
  TQ_PRINT_TOOL(EToolStylus);
  TQ_PRINT_TOOL(EToolPageContent);
  TQ_PRINT_TOOL(EToolAnnot);
  TQ_PRINT_TOOL(EToolFreeText);
  TQ_PRINT_TOOL(EToolInk);
  TQ_PRINT_TOOL(EToolEraser);
  TQ_PRINT_TOOL(EToolShape);
#undef TQ_PRINT
#undef TQ_PRINT_TOOL
}

}  // namespace TQ::Sample
