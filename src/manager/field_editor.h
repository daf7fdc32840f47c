// The one-line field editor's rules, without a screen: a text of at most
// `width` characters, a position and a mode, changed one key at a time.
// WindowKit::edit_field draws it and feeds it keys.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace valtren {

class FieldEditor {
public:
  // Starts in overwrite mode at the first position.
  FieldEditor(std::string text, int width, std::span<const uint16_t> end_keys);

  // Applies one key. Returns the key when it is one of the end keys; the
  // text is then final (trailing blanks removed, except in the first
  // position).
  std::optional<uint16_t> press(uint16_t key);

  const std::string& text() const { return text_; }
  int position() const { return pos_; }
  bool insert_mode() const { return insert_; }
  int width() const { return width_; }
  // The text as shown: blanks up to the width.
  std::string shown() const;

private:
  void type(char ch);
  void finish();

  std::string text_;
  int width_;
  std::span<const uint16_t> end_keys_;
  int pos_ = 0;
  bool insert_ = false;
};

}  // namespace valtren
