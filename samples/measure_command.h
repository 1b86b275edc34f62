#pragma once
// The host's "measure" command: the measurement viewports and map frames of a page, one JSON
// line each, with the values their measures give a list of page points.

namespace TQ {
namespace Sample {

// measure FILE PAGE [--points "x,y;x,y;..."] (argv[1] is the command, PAGE counts from 1);
// "--password PW" was taken out before. Returns the exit status (2 for wrong usage).
int RunMeasure(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
