#pragma once
// The host's combining of XPS packages into one.

namespace TQ {
namespace Sample {

// xps combine OUT IN... [--pages IN:A-B]: the pages of every input (pages A to B of one given a
// range, counted over its whole sequence from 1) into one document of a new package, resources
// copied and renamed on a clash, hyperlinks and named targets kept; one JSON line per page
// written (source file, source page from 1, target page from 1).
int RunXpsCombine(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
