// Runs LaTeX documents against a fresh in-memory SQLite database.
#ifndef DOCWEAVE_TESTS_LATEX_TEST_FIXTURE_H_
#define DOCWEAVE_TESTS_LATEX_TEST_FIXTURE_H_

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection.h"
#include "latex.h"
#include "line-buffer.h"
#include "sql-database.h"

class LatexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStderr();
    const bool connected = connect_database("sqlite:");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(connected);
  }
  void TearDown() override {
    disconnect_database();
    selected_ranges.clear();
    global_verbosity = 0;
  }

  // Processes the buffer, returning the stderr log; error receives the
  // message of a runtime error that ended the processing.
  std::string run() {
    error.clear();
    testing::internal::CaptureStderr();
    try {
      process_latex("doc.tex", buffer);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    return testing::internal::GetCapturedStderr();
  }

  std::string run(const std::vector<std::string>& lines) {
    buffer.lines = lines;
    return run();
  }

  // Runs SQL on the test database, outside any document.
  void sql(const std::string& statement) { global_connection->execute(statement); }

  LineBuffer buffer;
  std::string error;
};

#endif  // DOCWEAVE_TESTS_LATEX_TEST_FIXTURE_H_
