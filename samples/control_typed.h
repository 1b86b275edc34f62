#pragma once
// The `--typed` flag of `orvane control`: the host reads the control's Events and prints each typed
// event as a JSON line as it arrives, {"typed": "EMouse", "kind": 4100, "class":
// "ViewerEvent_MouseActivity"}, with "tool" (the class of the tool handed along, or null) for the
// events of single tools. Once Events is read the engine's events no longer reach the control's
// untyped event; the control's own events (257 to 260, 4353 to 4360) still do.

#include "platform/rt/rt_object.h"

namespace TQ::UWP {
class PDFOrvaneControl;
namespace Viewer {
class PDFOrvaneControlEvents;
}
}  // namespace TQ::UWP

namespace TQ::Sample {

class CTypedEventPrinter {
 public:
  CTypedEventPrinter();
  ~CTypedEventPrinter();
  CTypedEventPrinter(const CTypedEventPrinter&) = delete;
  CTypedEventPrinter& operator=(const CTypedEventPrinter&) = delete;

  // Takes "--typed" out of argv (after the command and FILE) and gives the new argc.
  int TakeFlag(int argc, char** argv);
  // With the flag given, subscribes to every typed event of the control.
  void Attach(UWP::PDFOrvaneControl* control);

 private:
  bool m_on = false;
  Platform::CRuntimePtr<UWP::Viewer::PDFOrvaneControlEvents> m_events;
};

}  // namespace TQ::Sample
