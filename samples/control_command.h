#pragma once
// orvane control FILE [--size WxH] [--dpi D] [--steps N] [-o OUT.png|OUT.ppm]: the viewer control
// on a headless user-interface thread, activated by its class name, laid out at WxH
// device-independent units (800x1000) on a display of D dpi (96), with the file assigned as its
// viewable document. The thread is pumped until the picture is finished (event 260) or N
// dispatched calls have run; the view's part of the surface is written to OUT. One JSON line per
// delivered event ({"kind", "name"}), then {"width", "height", "page", "pages", "draws"}.
// With --call SCRIPT, the lines of control_call.h run after the picture, one JSON answer each.

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error or no
// finished picture, 2 wrong usage.
int RunControl(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
