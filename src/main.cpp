#include <signal.h>

#include <cstring>
#include <exception>
#include <iostream>

#include "data-importer.h"
#include "driver.h"
#include "process-exit.h"
#include "temporary-files.h"

namespace {

bool is_import_command(int argc, char** argv) {
  return argc > 1 &&
         (std::strcmp(argv[1], "import") == 0 || std::strcmp(argv[1], "import-data") == 0);
}

int run(int argc, char** argv) {
  if (is_import_command(argc, argv)) {
    // The word stands as the importer's program name.
    DataImporter importer(false);
    return importer.run(argc - 1, argv + 1);
  }
  return driver_main(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit then fails a write with EFBIG, which is reported and
  // undone like any other write error, instead of ending the process
  // half-way through it.
  signal(SIGXFSZ, SIG_IGN);
  install_signal_cleanup();
  try {
    return run(argc, argv);
  } catch (const ProcessExit& exit) {
    return exit.status;
  } catch (const std::exception& error) {
    // Runtime errors carry the one message the user sees; other standard
    // exceptions (out of memory and the like) are reported the same way.
    std::cerr << error.what() << std::endl;
    return 1;
  }
}
