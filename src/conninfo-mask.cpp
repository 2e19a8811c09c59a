#include "conninfo-mask.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte that a "%XX" at pos stands for, or -1.
int percent_byte(const std::string& text, size_t pos) {
  if (pos + 2 >= text.size() || text[pos] != '%') return -1;
  int high = hex_value(text[pos + 1]);
  int low = hex_value(text[pos + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A URI component as libpq decodes it; the text itself when one of its "%"
// starts no "%XX", since libpq then refuses the component and quotes it.
std::string percent_decoded(const std::string& text) {
  std::string out;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] != '%') {
      out += text[pos];
      continue;
    }
    int byte = percent_byte(text, pos);
    if (byte < 0) return text;
    out += static_cast<char>(byte);
    pos += 2;
  }
  return out;
}

// A keyword value as libpq reads it: without its quotes, each backslash
// escape resolved.
std::string unescaped_value(const std::string& text) {
  size_t pos = 0;
  size_t end = text.size();
  bool quoted = end > 0 && text[0] == '\'';
  if (quoted) pos = 1;
  std::string out;
  for (; pos < end; ++pos) {
    if (text[pos] == '\\' && pos + 1 < end) {
      out += text[++pos];
    } else if (quoted && text[pos] == '\'') {
      break;
    } else {
      out += text[pos];
    }
  }
  return out;
}

// Where the masking puts the values it hides, when they are wanted.
void add_secret(std::vector<std::string>* secrets, const std::string& secret) {
  if (secrets != nullptr && !secret.empty()) secrets->push_back(secret);
}

bool is_secret_key(const std::string& key) {
  for (const char* secret : kSecretKeys) {
    if (key.size() == std::strlen(secret) && starts_with_nocase(key, 0, secret)) return true;
  }
  return false;
}

size_t uri_prefix_length(const std::string& text, size_t pos) {
  for (const char* prefix : kUriPrefixes) {
    if (starts_with_nocase(text, pos, prefix)) return std::strlen(prefix);
  }
  return 0;
}

// Masks the query parameters of a URI, the text after its "?".  libpq
// decodes a parameter's key as well as its value, so "pass%77ord" is a
// secret key too.
std::string mask_uri_query(const std::string& query, std::vector<std::string>* secrets) {
  std::string out;
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    std::string param = query.substr(pos, end - pos);
    size_t equals = param.find('=');
    if (equals != std::string::npos && equals + 1 < param.size() &&
        is_secret_key(percent_decoded(param.substr(0, equals)))) {
      add_secret(secrets, percent_decoded(param.substr(equals + 1)));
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
size_t copy_masked_uri(const std::string& text, size_t pos, std::string& out,
                       std::vector<std::string>* secrets) {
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
      add_secret(secrets, percent_decoded(uri.substr(colon + 1, at - colon - 1)));
      uri.replace(colon + 1, at - colon - 1, kMask);
      question = uri.find('?', start);
    }
  }
  if (question != std::string::npos) {
    uri = uri.substr(0, question + 1) + mask_uri_query(uri.substr(question + 1), secrets);
  }
  out += uri;
  return end;
}

// Adds the words after an unquoted value at pos that hold no "=" and are
// followed by none: libpq refuses a connection string at the first of them
// and quotes it, and they are most likely the rest of a value with blanks.
void add_tail_words(const std::string& text, size_t pos, std::vector<std::string>* secrets) {
  for (;;) {
    size_t start = skip_blanks(text, pos);
    if (start >= text.size() || text[start] == '\'') return;
    size_t end = start;
    while (end < text.size() && !is_blank(text[end])) ++end;
    if (text.find('=', start) < end) return;
    size_t next = skip_blanks(text, end);
    if (next < text.size() && text[next] == '=') return;
    add_secret(secrets, unescaped_value(text.substr(start, end - start)));
    pos = end;
  }
}

// Masks text as mask_password() says.  With secrets set, every value hidden
// is added to it as libpq reads it; with tails set as well, so are the
// words that follow an unquoted value (text is then one connection string).
std::string mask_text(const std::string& text, std::vector<std::string>* secrets, bool tails) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (uri_prefix_length(text, pos) != 0) {
      pos = copy_masked_uri(text, pos, out, secrets);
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
          add_secret(secrets, unescaped_value(text.substr(value, pos - value)));
          if (tails && text[value] != '\'') add_tail_words(text, pos, secrets);
          continue;
        }
      }
    }
    out += text[pos++];
  }
  return out;
}

// The ends of the ways secret can be written at pos, each character plainly,
// after a backslash or as "%XX".  Both "\\" and "%" can start either of two
// forms, so all ends are followed at once.
std::vector<size_t> written_ends(const std::string& text, size_t pos, const std::string& secret) {
  std::vector<size_t> ends(1, pos);
  std::vector<size_t> next;
  for (char c : secret) {
    next.clear();
    for (size_t at : ends) {
      if (at < text.size() && text[at] == c) next.push_back(at + 1);
      if (at + 1 < text.size() && text[at] == '\\' && text[at + 1] == c) next.push_back(at + 2);
      if (percent_byte(text, at) == static_cast<unsigned char>(c)) next.push_back(at + 3);
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    ends.swap(next);
    if (ends.empty()) break;
  }
  return ends;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Adds to spans where each whole occurrence of secret stands in text: one
// not run together with a letter or digit on either side, so that a short
// secret leaves the words that merely contain it alone.
void find_secret(const std::string& text, const std::string& secret,
                 std::vector<std::pair<size_t, size_t>>* spans) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = std::string::npos;
    if (pos == 0 || !is_word_char(text[pos - 1])) {
      std::vector<size_t> ends = written_ends(text, pos, secret);
      for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        if (*it == text.size() || !is_word_char(text[*it])) {
          end = *it;
          break;
        }
      }
    }
    if (end == std::string::npos || end == pos) {
      ++pos;
      continue;
    }
    spans->emplace_back(pos, end);
    pos = end;
  }
}

}  // namespace

std::string mask_password(const std::string& text) { return mask_text(text, nullptr, false); }

std::vector<std::string> read_secrets(const std::string& conninfo) {
  std::vector<std::string> secrets;
  mask_text(conninfo, &secrets, true);
  return secrets;
}

std::string mask_secrets(const std::string& text, const std::vector<std::string>& secrets) {
  // Every secret is looked for in the text as given: masking one first
  // could break up an occurrence of another (a password "*" inside a
  // longer one), which would then stay in plain sight.
  std::vector<std::pair<size_t, size_t>> spans;
  for (const std::string& secret : secrets) {
    if (!secret.empty()) find_secret(text, secret, &spans);
  }
  std::sort(spans.begin(), spans.end());
  std::string masked;
  size_t pos = 0;
  for (size_t i = 0; i < spans.size();) {
    size_t begin = spans[i].first;
    size_t end = spans[i].second;
    for (++i; i < spans.size() && spans[i].first < end; ++i) end = std::max(end, spans[i].second);
    masked.append(text, pos, begin - pos);
    masked += kMask;
    pos = end;
  }
  masked.append(text, pos, std::string::npos);
  return masked;
}
