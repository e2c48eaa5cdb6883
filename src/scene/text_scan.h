// Line-by-line scanning of the text model formats: words, whole numbers and single-precision numbers parsed
// correctly rounded and independent of the locale, with the line number for errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kalvor {

// One line of a text file at a time; a line ends at '\n' (a '\r' before it is white space).
class TextLines {
 public:
  TextLines(const uint8_t* bytes, size_t size)
      : pos_(reinterpret_cast<const char*>(bytes)), end_(pos_ + size) {}
  // Moves to the next line; false at the end of the text.
  bool Next();
  uint64_t LineNumber() const { return line_; }
  // Where the text after the current line starts (the first byte after its '\n').
  const char* Rest() const { return lineEnd_ == end_ ? end_ : lineEnd_ + 1; }
  const char* End() const { return end_; }

  // The next word of the line (up to white space); empty at the end of the line.
  std::string Word();
  // The next word, compared without copying; true (and consumed) when it is `word`.
  bool NextIs(const char* word);
  // A float: decimal or scientific, an optional sign, "inf" or "nan"; false when the next word is none.
  bool Float(float& value);
  // A whole number with an optional sign; false when the next word is none or it does not fit 64 bits.
  bool Integer(int64_t& value);
  // Steps over white space; true when the line has nothing more.
  bool AtLineEnd();
  // The rest of the line's current word, for messages (at most 20 characters).
  std::string Peek();

 private:
  void SkipSpace();
  const char* pos_;
  const char* end_;
  const char* lineEnd_ = nullptr;
  const char* cursor_ = nullptr;
  uint64_t line_ = 0;
  bool started_ = false;
};

}  // namespace kalvor
