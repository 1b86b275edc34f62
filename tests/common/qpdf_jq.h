#pragma once
// jq programs over qpdf's JSON of a file (`qpdf --json=2 --json-key=qpdf FILE`), for tests and
// tours that check what a saved file holds. Engine-free: the app tours include it too.

#include <string>

namespace TQ::Testing {

// A jq program that runs `pipeline` from the catalog on; inside it `r` follows a reference to its
// object (a stream to its dictionary) and leaves any other value as it is.
inline std::string QpdfCatalogJq(const std::string& pipeline) {
  return ".qpdf[1] as $o | def r: if type == \"string\" and test(\"^[0-9]+ [0-9]+ R$\") then "
         "($o[\"obj:\" + .].value | if type == \"object\" and has(\"stream\") then .stream.dict else . end) "
         "else . end; $o.trailer.value[\"/Root\"] | r | " +
         pipeline;
}

}  // namespace TQ::Testing
