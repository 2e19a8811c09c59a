#include "conninfo-mask.h"

#include <cctype>
#include <cstring>

namespace {

const char kMask[] = "********";
const char* const kSecretKeys[] = {"sslpassword", "password"};
const char* const kUriPrefixes[] = {"postgresql://", "postgres://"};

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool starts_with_nocase(const std::string& text, size_t pos, const char* word) {
  size_t length = std::strlen(word);
  if (text.size() - pos < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i]) return false;
  }
  return true;
}

// The length of the secret key name at pos, or 0.
size_t secret_key_length(const std::string& text, size_t pos) {
  for (const char* key : kSecretKeys) {
    if (starts_with_nocase(text, pos, key)) return std::strlen(key);
  }
  return 0;
}

// A key begins a connection string, follows a blank, the ":" after a type
// word, or the quote of a nested connection string.
bool at_key_start(const std::string& text, size_t pos) {
  if (pos == 0) return true;
  char before = text[pos - 1];
  return is_blank(before) || before == ':' || before == '\'';
}

// The end of a keyword/value value that starts at pos: a quoted value ends
// after its closing quote, a plain one at the next blank; a backslash
// escapes the character after it in both.
size_t value_end(const std::string& text, size_t pos) {
  size_t n = text.size();
  bool quoted = text[pos] == '\'';
  if (quoted) ++pos;
  while (pos < n) {
    char c = text[pos];
    if (c == '\\') {
      pos += 2;
    } else if (quoted ? c == '\'' : is_blank(c)) {
      return quoted ? pos + 1 : pos;
    } else {
      ++pos;
    }
  }
  return n;
}

size_t skip_blanks(const std::string& text, size_t pos) {
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  return pos;
}

size_t uri_prefix_length(const std::string& text, size_t pos) {
  for (const char* prefix : kUriPrefixes) {
    if (starts_with_nocase(text, pos, prefix)) return std::strlen(prefix);
  }
  return 0;
}

// Masks the query parameters of a URI, the text after its "?".
std::string mask_uri_query(const std::string& query) {
  std::string out;
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    std::string param = query.substr(pos, end - pos);
    size_t equals = param.find('=');
    size_t key = secret_key_length(param, 0);
    if (key != 0 && equals == key && equals + 1 < param.size()) {
      param = param.substr(0, equals + 1) + kMask;
    }
    out += param;
    if (end < query.size()) out += '&';
    pos = end + 1;
  }
  return out;
}

// Whether the text before pos, blanks skipped, ends in "=": the URI at pos
// is then the value of a keyword.
bool follows_equals(const std::string& text, size_t pos) {
  while (pos > 0 && is_blank(text[pos - 1])) --pos;
  return pos > 0 && text[pos - 1] == '=';
}

// Where the URI that starts at pos ends.  A URI that is the connection
// string itself runs to the end of the text, since libpq reads it whole,
// blanks included; one given as a keyword's value ends with that value.
size_t uri_end(const std::string& text, size_t pos) {
  if (pos > 0 && text[pos - 1] == '\'') {
    size_t end = value_end(text, pos - 1);
    return end > pos && text[end - 1] == '\'' ? end - 1 : end;
  }
  bool top_level = pos == 0 || text[pos - 1] == ':' ||
                   (is_blank(text[pos - 1]) && !follows_equals(text, pos));
  if (top_level) return text.size();
  size_t end = pos;
  while (end < text.size() && !is_blank(text[end])) ++end;
  return end;
}

// Copies the URI that starts at pos to out with its secrets masked and
// returns the position after it.  The user information ends where libpq
// ends it, at the first "@" before any "/", or, when later, at the last "@"
// before the query, so that a password holding an unescaped "/" or "@" is
// hidden too.
size_t copy_masked_uri(const std::string& text, size_t pos, std::string& out) {
  size_t end = uri_end(text, pos);
  std::string uri = text.substr(pos, end - pos);
  size_t start = uri_prefix_length(uri, 0);
  size_t question = uri.find('?', start);
  size_t at = uri.rfind('@', question);
  size_t libpq_at = uri.find_first_of("@/", start);
  if (libpq_at != std::string::npos && uri[libpq_at] == '@' &&
      (at == std::string::npos || libpq_at > at))
    at = libpq_at;
  if (at != std::string::npos && at >= start) {
    size_t colon = uri.find(':', start);
    if (colon < at && colon + 1 < at) {
      uri.replace(colon + 1, at - colon - 1, kMask);
      question = uri.find('?', start);
    }
  }
  if (question != std::string::npos) {
    uri = uri.substr(0, question + 1) + mask_uri_query(uri.substr(question + 1));
  }
  out += uri;
  return end;
}

}  // namespace

std::string mask_password(const std::string& text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (uri_prefix_length(text, pos) != 0) {
      pos = copy_masked_uri(text, pos, out);
      continue;
    }
    size_t key = at_key_start(text, pos) ? secret_key_length(text, pos) : 0;
    if (key != 0) {
      size_t equals = skip_blanks(text, pos + key);
      if (equals < text.size() && text[equals] == '=') {
        size_t value = skip_blanks(text, equals + 1);
        if (value < text.size()) {
          out.append(text, pos, value - pos);
          out += kMask;
          pos = value_end(text, value);
          continue;
        }
      }
    }
    out += text[pos++];
  }
  return out;
}
