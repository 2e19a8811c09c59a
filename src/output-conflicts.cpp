#include "output-conflicts.h"

#include <stdexcept>
#include <utility>

#include "file-replacement.h"
#include "gnuplot-datafile.h"
#include "path-walk.h"

namespace {

bool names_a_file(const std::string& output) { return !output.empty() && output != "-"; }

struct DataFile {
  std::string document;
  std::string name;
  WalkedPath document_place;
  bool document_found = false;
  WalkedPath place;
};

}  // namespace

void refuse_output_among_documents(const std::string& output,
                                   const std::vector<std::string>& documents) {
  FileIdentity output_file;
  if (!names_a_file(output) || !identify_path(output, &output_file)) return;
  for (const std::string& name : documents) {
    FileIdentity document;
    if (identify_path(name, &document) && document == output_file) {
      throw std::runtime_error("Output file " + output + " is also an input document.");
    }
  }
}

void refuse_shared_data_files(const std::string& output,
                              const std::vector<std::string>& gnuplot_documents) {
  std::vector<DataFile> data_files;
  for (const std::string& document : gnuplot_documents) {
    DataFile data;
    data.document = document;
    try {
      data.name = data_file_name(document);
    } catch (const std::runtime_error&) {
      continue;  // refused when the document is processed
    }
    // The data file is written where an untrusted link stands, not where
    // it leads.
    if (!walk_path(data.name, UntrustedLink::kStopAtLast, &data.place).empty()) continue;
    data.document_found = walk_path(document, UntrustedLink::kRefuse, &data.document_place).empty();
    data_files.push_back(std::move(data));
  }

  WalkedPath output_place;
  if (names_a_file(output) && walk_path(output, UntrustedLink::kRefuse, &output_place).empty()) {
    for (const DataFile& data : data_files) {
      if (same_place(output_place, data.place)) {
        throw std::runtime_error("Output file " + output + " is also the data file of " +
                                 data.document + ".");
      }
    }
  }

  for (size_t later = 1; later < data_files.size(); ++later) {
    const DataFile& data = data_files[later];
    for (size_t earlier = 0; earlier < later; ++earlier) {
      const DataFile& other = data_files[earlier];
      if (!same_place(data.place, other.place)) continue;
      if (data.document_found && other.document_found &&
          same_place(data.document_place, other.document_place)) {
        continue;
      }
      throw std::runtime_error("Data file " + data.name + " of " + data.document +
                               " is also the data file of " + other.document + ".");
    }
  }
}
