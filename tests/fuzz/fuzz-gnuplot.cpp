// Target 2: the fuzzer's bytes are a gnuplot script, processed as the
// driver does on a fresh in-memory database, its data file written to the
// scratch directory; a successful run must be idempotent on rerun, data
// file included.
#include "fuzz-sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  init_sandbox();
  check_rerun_idempotence("doc.gp", input_text(data, size));
  return 0;
}
