// The one-line field editor's key rules.
#include "manager/field_editor.h"

#include <algorithm>

#include "platform/keys.h"

namespace valtren {

// The width is at least 1, and a text longer than the width is cut to it before any key is
// applied.
FieldEditor::FieldEditor(std::string text, int width, std::span<const uint16_t> end_keys)
    : text_(std::move(text)), width_(std::max(1, width)), end_keys_(end_keys) {
  if (text_.size() > static_cast<std::size_t>(width_)) text_.resize(width_);
}

std::string FieldEditor::shown() const {
  std::string s = text_;
  s.resize(width_, ' ');
  return s;
}

// Pads the text with blanks when the cursor stands past its end (Right can move it there). Insert
// mode drops the character pushed past the width. The cursor stops at the last place, so with
// width 3, "abc" and the cursor at 2, typing 'x' gives "abx" and the cursor stays at 2.
void FieldEditor::type(char ch) {
  const auto pos = static_cast<std::size_t>(pos_);
  if (text_.size() < pos) text_.resize(pos, ' ');
  if (insert_) {
    text_.insert(pos, 1, ch);
    if (text_.size() > static_cast<std::size_t>(width_)) text_.resize(width_);
  } else if (pos < text_.size()) {
    text_[pos] = ch;
  } else {
    text_.push_back(ch);
  }
  if (pos_ < width_ - 1) ++pos_;
}

// A field of blanks ends as a single blank, not as empty text.
void FieldEditor::finish() {
  while (text_.size() > 1 && text_.back() == ' ') text_.pop_back();
}

std::optional<uint16_t> FieldEditor::press(uint16_t key) {
  // End keys are checked first, so an end key is never typed into the text.
  if (std::find(end_keys_.begin(), end_keys_.end(), key) != end_keys_.end()) {
    finish();
    return key;
  }
  const uint8_t ch = keys::character(key);
  const bool extended = ch == 0 || (ch == 0xE0 && keys::scan_code(key) != 0);
  if (extended) {
    // Rebuilds the key from its scan code alone, so both the 0 and the 0xE0 forms of a key reach
    // the same case.
    switch (static_cast<uint16_t>(keys::scan_code(key) << 8)) {
      case keys::left:
        if (pos_ > 0) --pos_;
        return std::nullopt;
      case keys::right:
        if (pos_ < width_ - 1) ++pos_;
        return std::nullopt;
      case keys::home:
        pos_ = 0;
        return std::nullopt;
      case keys::end:
        pos_ = std::min(static_cast<int>(text_.size()), width_ - 1);
        return std::nullopt;
      case keys::ins:
        insert_ = !insert_;
        return std::nullopt;
      case keys::del:
        if (static_cast<std::size_t>(pos_) < text_.size()) text_.erase(pos_, 1);
        return std::nullopt;
      default:
        // Any other extended key types a blank at the cursor.
        type(' ');
        return std::nullopt;
    }
  }
  if (ch == 0x08) {
    if (pos_ > 0) {
      --pos_;
      if (static_cast<std::size_t>(pos_) < text_.size()) text_.erase(pos_, 1);
    }
    return std::nullopt;
  }
  // Any character outside ' ' to 'z' is typed as a blank.
  type(ch >= ' ' && ch <= 'z' ? static_cast<char>(ch) : ' ');
  return std::nullopt;
}

}  // namespace valtren
