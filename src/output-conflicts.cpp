#include "output-conflicts.h"

#include <stdexcept>
#include <utility>

#include "file-replacement.h"
#include "gnuplot-datafile.h"
#include "path-walk.h"

namespace {

bool names_a_file(const std::string& output) { return !output.empty() && output != "-"; }

// The place name leads to, without a descriptor kept open: a run of many
// scripts would run out of them, and a walk that then failed would let a
// conflict pass unseen.  False when name cannot be walked.
bool find_place(const std::string& name, UntrustedLink untrusted, Place* place) {
  WalkedPath walked;
  return walk_path(name, untrusted, &walked).empty() && place_of(walked, place);
}

struct DataFile {
  std::string document;
  std::string name;
  Place document_place;
  bool document_found = false;
  Place place;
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
    if (!find_place(data.name, UntrustedLink::kStopAtLast, &data.place)) continue;
    data.document_found = find_place(document, UntrustedLink::kRefuse, &data.document_place);
    data_files.push_back(std::move(data));
  }

  Place output_place;
  if (names_a_file(output) && find_place(output, UntrustedLink::kRefuse, &output_place)) {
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
