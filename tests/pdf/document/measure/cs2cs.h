#pragma once
// cs2cs over a list of points, for the measurement tests that compare with PROJ.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace PDF {
namespace Test {

// One output pair per input point, in the axis order cs2cs writes for `to` ("EPSG:4326" gives
// latitude first); NaN pairs for lines it could not convert.
inline std::vector<tq_point> RunCs2cs(const Testing::CTempFolder& folder, const std::string& from,
                                      const std::string& to, const std::vector<tq_point>& points) {
  std::ostringstream input;
  input.precision(17);
  for (const tq_point& p : points) input << p.x << ' ' << p.y << '\n';
  const std::string file = folder.Write("points.txt", input.str());
  std::vector<std::string> args = {"cs2cs", "-f", "%.10f"};
  std::istringstream words(from + " +to " + to);
  for (std::string word; words >> word;) args.push_back(word);
  args.push_back(file);
  const Testing::ProgramResult result = Testing::RunProgram(args, false);
  std::vector<tq_point> out;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    double x = NAN, y = NAN;
    fields >> x >> y;
    out.emplace_back(x, y);
  }
  return out;
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
