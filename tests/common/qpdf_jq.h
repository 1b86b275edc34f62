#pragma once
// jq programs over qpdf's JSON of a file (`qpdf --json=2 --json-key=qpdf FILE`), for tests and
// tours that check what a saved file holds. Engine-free: the app tours include it too.

#include <string>

#include "tests/common/run_program.h"

namespace TQ::Testing {

// A jq program that runs `pipeline` from the catalog on; inside it `r` follows a reference to its
// object (a stream to its dictionary) and leaves any other value as it is.
inline std::string QpdfCatalogJq(const std::string& pipeline) {
  return ".qpdf[1] as $o | def r: if type == \"string\" and test(\"^[0-9]+ [0-9]+ R$\") then "
         "($o[\"obj:\" + .].value | if type == \"object\" and has(\"stream\") then .stream.dict else . end) "
         "else . end; $o.trailer.value[\"/Root\"] | r | " +
         pipeline;
}

// What jq prints (compact) of `pipeline` over `path` (QpdfCatalogJq), without the last newline;
// empty when qpdf or jq failed.
inline std::string QpdfCatalog(const std::string& path, const std::string& pipeline) {
  std::string out = RunProgram({"sh", "-c", "qpdf --json=2 --json-key=qpdf \"$0\" | jq -c \"$1\"", path,
                                QpdfCatalogJq(pipeline)},
                               false)
                        .output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace TQ::Testing
