#pragma once
// orvane control FILE --call SCRIPT: each line of the script names a member of the control's
// runtime objects and its arguments ("Canvas.ScrollToPageRect 2 0 0 612 792",
// "Config.SetPageGap 12", "ToolMode tool_mode_ink", "Canvas.GetActivePage"); each answers with
// one JSON line, {"call":NAME,"result":VALUE} or {"call":NAME,"hresult":"0x8007xxxx"}.
//
// Arguments: integers, numbers (nan, inf and -inf included), true/false, colours as #RRGGBB or
// #AARRGGBB, points as two numbers, rectangles as four (x y width height), texts as one word
// (null for none), objects as null or a text.

namespace TQ {
namespace UWP {
class PDFOrvaneControl;
namespace Testing {
class CUiHost;
}
}  // namespace UWP

namespace Sample {

// 0 when every line ran (a member that failed still ran), 2 for a script that cannot be read
// or a line whose member or arguments are unknown.
int RunControlCalls(const char* path, UWP::Testing::CUiHost& host, UWP::PDFOrvaneControl* control);

}  // namespace Sample
}  // namespace TQ
