// The gnuplot processor of one document: it carries out the directives in
// the script's '#' comment lines in document order, edits the script in
// place and writes the plotted rows to the document's data file.
//
// Handlers that write lines receive the directive's line (the index of the
// line after the directive's last line, where generated lines begin) and
// indent (the number of spaces every generated line gets); SQL, CONNECT and
// IMPORT-DATA write none and take neither.  Handlers edit the buffer only
// from line on.  Failures are std::runtime_error exceptions; a failed
// CONNECT or IMPORT-DATA and an unreadable expected data file throw
// ProcessExit{1}.
#ifndef DOCWEAVE_GNUPLOT_PROCESSOR_H_
#define DOCWEAVE_GNUPLOT_PROCESSOR_H_

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class FileReplacement;
class LineBuffer;
struct Directive;

// One data set that the plot command is to show.
struct PlotBlock {
  int data_index;
  std::string title;  // empty: no title clause
  std::string style;  // written after " with " in a new entry
};

class GnuplotProcessor {
 public:
  // Builds data_file from name, writes the header, scans the buffer and, in
  // check mode, compares the collected data with the existing data file.
  // When the data file cannot be created the buffer is left untouched and
  // the run fails.
  // Outside check mode the data file is handed to *pending when given, else
  // committed; after a failure it is left as it was.
  void process(const std::string& name, LineBuffer& buffer,
               std::unique_ptr<FileReplacement>* pending = nullptr);

  // Opens data_stream on the data file; throws "Fatal error opening
  // datafile <data_file>: <error text>" when it can be written neither way.
  void open_data_file();
  // Hands the finished data file to *pending, or commits it when pending is
  // null; a failed write throws "Error writing <data_file>: <error text>".
  void finish_data_file(std::unique_ptr<FileReplacement>* pending);

  // True when the scan stopped at a failed CONNECT or IMPORT-DATA.
  bool scan_directives();

  // Echoes and carries out one directive of an active scan; false stops it.
  bool dispatch(const Directive& directive);

  void process_sql(const std::string& statement);
  bool process_connect(const std::string& specification);
  // Returns the importer's result; text is the whole directive text.
  int process_import_data(const std::string& text);
  void process_macro(unsigned line, int indent, const std::string& query);
  void process_plot(unsigned line, int indent, const std::string& query);
  void process_multiplot(unsigned line, int indent, const std::string& directive);

  // Rewrites the plot command directly after the directive so that it shows
  // exactly blocks, keeping the options of the old entry lines, or inserts
  // a new command when there is none.  name is the edit's log name.
  void update_plot_command(unsigned line, int indent, const std::vector<PlotBlock>& blocks,
                           const std::string& name);

  LineBuffer* lines = nullptr;                // not owned
  std::unique_ptr<std::ostream> data_stream;  // a FileReplacement, or a string stream in check mode
  std::string data_file;
  int data_index = 0;  // number of the next data set in the data file
};

#endif  // DOCWEAVE_GNUPLOT_PROCESSOR_H_
