#include "line-buffer.h"

void LineBuffer::replace_lines(int, int, const std::vector<std::string>&, const std::string&) {}
void LineBuffer::replace_text(int, int, int, const std::string&, const std::string&) {}
void LineBuffer::replace_indented(int, int, int, const std::vector<std::string>&, const std::string&) {}
void LineBuffer::write(std::ostream&) const {}
