#include "destinations/FeatureSelectModel.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "destinations/Importance.h"

namespace destinations {

namespace {

using client::ColumnType;

bool labelType(ColumnType t) {
  return t == ColumnType::intType || t == ColumnType::dataString || t == ColumnType::string ||
         t == ColumnType::fixedString || t == ColumnType::date || t == ColumnType::bin;
}

bool weightType(ColumnType t) {
  return t == ColumnType::intType || t == ColumnType::floatType || t == ColumnType::doubleType;
}

void erase(std::vector<std::string>& names, const std::string& name) {
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

/// Moves the entries of `from` at `positions` to the end of `to`, in `from`'s order.
void move(std::vector<std::string>& from, std::vector<std::string>& to,
          std::vector<std::size_t> positions) {
  std::sort(positions.begin(), positions.end(), std::greater<>());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  const std::size_t n = to.size();
  for (std::size_t p : positions) {
    if (p >= from.size()) continue;
    to.insert(to.begin() + static_cast<std::ptrdiff_t>(n), from[p]);
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(p));
  }
}

}  // namespace

void FeatureSelectModel::init(client::VdTable table, const std::optional<std::string>& deck_label) {
  table_ = std::move(table);
  candidates_.clear();
  fixed_.clear();
  labels_.clear();
  weights_.clear();
  label_.reset();
  last_label_.reset();
  weight_.reset();
  use_weight_ = false;
  weight_is_column_ = true;
  deck_has_label_ = deck_label.has_value();
  std::optional<std::size_t> matched;
  if (deck_label) {
    for (const auto& c : table_.columns) {
      if (!c.name) continue;
      if (labelType(c.type)) {
        if (*c.name == *deck_label) matched = labels_.size();
        labels_.push_back(*c.name);
      }
      candidates_.push_back(*c.name);
    }
  }
  clearShown();
  if (!labels_.empty()) chooseLabel(matched ? matched : labels_.size() - 1);
}

void FeatureSelectModel::clearShown() {
  importances_.assign(table_.columns.size(), -1.0F);
  candidate_shown_.assign(candidates_.size(), std::nullopt);
  fixed_shown_.assign(fixed_.size(), std::nullopt);
}

void FeatureSelectModel::chooseLabel(std::optional<std::size_t> index) {
  if (index && *index >= labels_.size()) index.reset();
  if (index == last_label_) return;
  label_ = index;
  if (!index) {
    clearShown();
    return;
  }
  const std::string& name = labels_[*index];
  erase(candidates_, name);
  erase(fixed_, name);
  if (last_label_) candidates_.push_back(labels_[*last_label_]);
  last_label_ = index;
  clearShown();
  setupWeighting();
}

void FeatureSelectModel::setupWeighting() {
  const std::optional<std::string> remembered =
      weight_ ? std::optional<std::string>(weights_[*weight_]) : std::nullopt;
  weights_.clear();
  weight_.reset();
  if (deck_has_label_) {
    for (const auto& c : table_.columns) {
      if (!c.name || !weightType(c.type) || (label_ && *c.name == labels_[*label_])) continue;
      if (remembered && *c.name == *remembered) weight_ = weights_.size();
      weights_.push_back(*c.name);
    }
  }
  if (!weight_ && !weights_.empty()) weight_ = weights_.size() - 1;
  if (weights_.empty()) use_weight_ = false;
}

void FeatureSelectModel::moveToFixed(std::vector<std::size_t> positions) {
  move(candidates_, fixed_, std::move(positions));
  clearShown();
}

void FeatureSelectModel::moveToCandidates(std::vector<std::size_t> positions) {
  move(fixed_, candidates_, std::move(positions));
  clearShown();
}

std::vector<std::string> FeatureSelectModel::prepareRun(tooloptions::ClassifyOptions& record,
                                                        bool advanced, int count) {
  if (label_) record.label = labels_[*label_];
  record.auto_disc_min_split = 1;
  record.use_weight = use_weight_ ? 1 : 0;
  record.weight = weight_ ? weights_[*weight_] : "";
  record.weight_is_attribute = weight_is_column_ ? 1 : 0;
  record.flat_file = kImportanceBase;
  record.output_file = kImportanceFile;
  std::vector<std::string> messages;
  for (auto it = fixed_.begin(); it != fixed_.end();) {
    if (*it == record.label) {
      messages.emplace_back(kLabelFixed);
      it = fixed_.erase(it);
    } else {
      ++it;
    }
  }
  record.column_names = fixed_;
  record.column_bins.clear();
  record.mode = advanced ? 5 : 6;
  if (!advanced) record.select_n = count;
  clearShown();
  return messages;
}

std::optional<float> FeatureSelectModel::valueOf(const std::string& name,
                                                 const std::vector<float>& values) const {
  for (std::size_t i = 0; i < table_.columns.size() && i < values.size(); ++i)
    if (table_.columns[i].name == name) return values[i];
  return std::nullopt;
}

void FeatureSelectModel::showAdvanced(const std::vector<float>& values) {
  clearShown();
  importances_ = values;
  importances_.resize(table_.columns.size(), -1.0F);
  float base = 0;
  // Table order, as the lists' entries are matched by name.
  for (const auto& c : table_.columns) {
    auto at = std::find(fixed_.begin(), fixed_.end(), c.name.value_or(""));
    if (!c.name || at == fixed_.end()) continue;
    const float v = valueOf(*c.name, importances_).value_or(-1.0F);
    fixed_shown_[static_cast<std::size_t>(at - fixed_.begin())] =
        fmt::format("{}: {:g}", *c.name, v);
    base = std::max(base, v);
  }
  for (const auto& c : table_.columns) {
    auto at = std::find(candidates_.begin(), candidates_.end(), c.name.value_or(""));
    if (!c.name || at == candidates_.end()) continue;
    const float v = valueOf(*c.name, importances_).value_or(-1.0F);
    if (v > 0)
      candidate_shown_[static_cast<std::size_t>(at - candidates_.begin())] =
          fmt::format("{}: +{:g}", *c.name, v - base);
  }
}

void FeatureSelectModel::showEasy(const std::vector<float>& values) {
  for (const auto& [column, value] : importanceOrder(values)) {
    const std::string name = table_.columns[column].name.value_or("");
    auto at = std::find(candidates_.begin(), candidates_.end(), name);
    if (at != candidates_.end()) moveToFixed({static_cast<std::size_t>(at - candidates_.begin())});
  }
  clearShown();
  for (std::size_t f = 0; f < fixed_.size(); ++f)
    fixed_shown_[f] =
        fmt::format("{}: {:g}", fixed_[f], valueOf(fixed_[f], values).value_or(-1.0F));
}

std::vector<std::string> FeatureSelectModel::candidateTexts() const {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < candidates_.size(); ++i)
    texts.push_back(candidate_shown_[i].value_or(candidates_[i]));
  return texts;
}

std::vector<std::string> FeatureSelectModel::fixedTexts() const {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < fixed_.size(); ++i)
    texts.push_back(fixed_shown_[i].value_or(fixed_[i]));
  return texts;
}

}  // namespace destinations
