// Target 1: the fuzzer's bytes are a LaTeX document, processed as the
// driver does on a fresh in-memory database; a successful run must be
// idempotent on rerun.
#include "fuzz-sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  init_sandbox();
  check_rerun_idempotence("doc.tex", input_text(data, size));
  return 0;
}
