#pragma once
// "orvane xps public": what an XPS package's public classes read (core properties, link targets,
// links, outline), and "orvane xps public-sign": a signature made through the public classes.

namespace TQ {
namespace Sample {

// 0 done, 1 engine error, 2 usage.
int RunXpsPublic(int argc, char** argv);
int RunXpsPublicSign(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
