// Refusals made before a run writes anything, where one file would stand
// for two: an -o file that is also a document or the data file of one, and
// two gnuplot documents with one data file.
#ifndef DOCWEAVE_OUTPUT_CONFLICTS_H_
#define DOCWEAVE_OUTPUT_CONFLICTS_H_

#include <string>
#include <vector>

// Throws "Output file <output> is also an input document." when output
// names the file of one of documents (after links).  An empty output name
// or "-" names no file.
void refuse_output_among_documents(const std::string& output,
                                   const std::vector<std::string>& documents);

// gnuplot_documents: the run's gnuplot documents, in order.  Two names are
// one data file when they lead to the same directory and last component (so
// also before the file exists) or to the same file; a document named twice
// is no conflict.  Throws "Output file <output> is also the data file of
// <document>." or "Data file <name> of <document> is also the data file of
// <earlier document>."  A name that cannot be walked is left to fail where
// it is used.
void refuse_shared_data_files(const std::string& output,
                              const std::vector<std::string>& gnuplot_documents);

#endif  // DOCWEAVE_OUTPUT_CONFLICTS_H_
