#pragma once
// An ordered list of texts, in the order they were appended.

#include <string>
#include <string_view>
#include <vector>

class StringList {
 public:
  void Append(std::string text) { items_.push_back(std::move(text)); }
  /// The first stored text equal to `text`, byte for byte; null when there is none.
  [[nodiscard]] const std::string* FindString(std::string_view text) const {
    for (const std::string& item : items_)
      if (item == text) return &item;
    return nullptr;
  }
  [[nodiscard]] std::size_t size() const { return items_.size(); }
  [[nodiscard]] bool empty() const { return items_.empty(); }
  const std::string& operator[](std::size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void clear() { items_.clear(); }
  bool operator==(const StringList&) const = default;

 private:
  std::vector<std::string> items_;
};
