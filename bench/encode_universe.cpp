// morvane-encode: reads and encodes a CUDF document exactly as morvane2 does
// (same wrapper, same settings), stops before solving, and reports the size
// of what the engines would get. Used to time reading plus encoding.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <vector>

#include "base/common_types.h"
#include "base/fatal_error.h"
#include "base/process.h"
#include "cudf/reader.h"
#include "cudf/unit_builder.h"
#include "encoder/encoder.h"
#include "maxsat/level_settings.h"
#include "wrappers/bmo_wrap.h"

namespace {
class EncodeOnly : public BMOWrapper {
 public:
  using BMOWrapper::BMOWrapper;
  bool solve() override { return false; }
  int get_verbosity() override { return 0; }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: morvane-encode FILE [CRITERIA]" << std::endl;
    return 2;
  }
  std::vector<Objective> criteria;
  PropertyNames properties;
  if (!make_criteria(argc > 2 ? argv[2] : "paranoid", criteria, properties)) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in.good()) {
    std::cerr << "cannot open " << argv[1] << std::endl;
    return 2;
  }
  prepare_heap();
  const auto t0 = std::chrono::steady_clock::now();
  LevelSettings settings;
  IDManager ids;
  EncodeOnly wrapper(ids, settings);
  NameTable names;
  auto* arena = new Arena();                          // the units stay, as in the program
  auto* encoder = new Encoder(wrapper, ids, *arena);  // and so does the encoder
  encoder->set_lexicographic(criteria, properties);
  struct stat input_stat;
  if (stat(argv[1], &input_stat) == 0) {
    encoder->expect_input_size(static_cast<uint64_t>(input_stat.st_size));
    prefault_heap(static_cast<size_t>(input_stat.st_size));
  }
  UnitBuilder builder(*encoder, names, *arena, properties);
  DocumentReader reader(in, builder, properties);
  int result = 0;
  try {
    reader.read_request();
    encoder->encode();
    reader.read_rest();
  } catch (const FatalError& e) {
    std::cerr << e.output << e.message << std::endl;
    result = 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  size_t soft = 0;
  for (const auto& level : wrapper.soft_clauses) soft += level.size();
  std::cout << "variables " << ids.top_id << " hard " << wrapper.hard_set.size() << " soft " << soft
            << " seconds " << seconds << std::endl;
  return result == 0 ? 0 : 1;
}
