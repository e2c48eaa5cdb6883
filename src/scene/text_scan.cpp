/*
 * Walks a byte buffer in place, one line at a time, and takes words and numbers from the current
 * line. Next must succeed before anything is read, as it sets the cursor and the line's end.
 * NextIs, Float and Integer move past a word only when they accept it, so after a refusal the
 * caller can try another reading or quote the word with Peek.
 */
#include "scene/text_scan.h"

#include <fast_float/fast_float.h>

#include <cstring>

namespace kalvor {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool TextLines::Next() {
  if (started_) {
    // The last line ends the text; a final '\n' starts no line of its own.
    if (lineEnd_ == end_ || lineEnd_ + 1 == end_) return false;
    pos_ = lineEnd_ + 1;
  }
  started_ = true;
  // Handled apart so that memchr is not given a null pointer.
  if (pos_ == nullptr) {  // no bytes at all: one empty line
    lineEnd_ = cursor_ = end_;
    ++line_;
    return true;
  }
  const void* newline = std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_));
  lineEnd_ = newline == nullptr ? end_ : static_cast<const char*>(newline);
  cursor_ = pos_;
  ++line_;
  return true;
}

void TextLines::SkipSpace() {
  while (cursor_ < lineEnd_ && IsSpace(*cursor_)) ++cursor_;
}

bool TextLines::AtLineEnd() {
  SkipSpace();
  return cursor_ >= lineEnd_;
}

std::string TextLines::Word() {
  SkipSpace();
  const char* start = cursor_;
  while (cursor_ < lineEnd_ && !IsSpace(*cursor_)) ++cursor_;
  return std::string(start, cursor_);
}

bool TextLines::NextIs(const char* word) {
  SkipSpace();
  const size_t n = std::strlen(word);
  if (static_cast<size_t>(lineEnd_ - cursor_) < n || std::memcmp(cursor_, word, n) != 0) return false;
  // The whole word must match: "facet" is not taken for "face".
  if (cursor_ + n < lineEnd_ && !IsSpace(cursor_[n])) return false;
  cursor_ += n;
  return true;
}

std::string TextLines::Peek() {
  SkipSpace();
  const char* stop = cursor_;
  while (stop < lineEnd_ && !IsSpace(*stop) && stop - cursor_ < 20) ++stop;
  return std::string(cursor_, stop);
}

bool TextLines::Float(float& value) {
  SkipSpace();
  const char* first = cursor_;
  if (first < lineEnd_ && *first == '+') ++first;  // the parser takes a minus sign only
  const fast_float::from_chars_result r = fast_float::from_chars(first, lineEnd_, value);
  // The number must fill its word. For "1.5x" the result is false, though value already holds 1.5.
  if (r.ec != std::errc() || (r.ptr < lineEnd_ && !IsSpace(*r.ptr))) return false;
  cursor_ = r.ptr;
  return true;
}

bool TextLines::Integer(int64_t& value) {
  SkipSpace();
  const char* p = cursor_;
  bool negative = false;
  if (p < lineEnd_ && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p >= lineEnd_ || *p < '0' || *p > '9') return false;
  uint64_t n = 0;
  for (; p < lineEnd_ && *p >= '0' && *p <= '9'; ++p) {
    // Keeps the next step within 64 unsigned bits: at the bound, 922337203685477580, a further 9
    // gives 9223372036854775809, which the check after the loop refuses. With n at most INT64_MAX,
    // the negation cannot overflow.
    if (n > (UINT64_MAX >> 1) / 10) return false;
    n = n * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (p < lineEnd_ && !IsSpace(*p)) return false;
  if (n > static_cast<uint64_t>(INT64_MAX)) return false;
  value = negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
  cursor_ = p;
  return true;
}

}  // namespace kalvor
