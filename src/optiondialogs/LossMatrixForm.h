#pragma once
// The loss-matrix editor: how costly each wrong prediction of the classifier is. One row per
// actual value of the label, one column per predicted value after a first column for the
// prediction "?"; every cell holds a loss. The record keeps the label values (the rows' order)
// and one row of losses per value, "?" first.
//
// Loading fetches the label's values through the classifier settings form. A stored matrix
// that does not fit those values is replaced at once by the default one (0 on the diagonal, 1
// elsewhere), whatever the user does next; runs need a matrix that fits. OK stores the cells,
// Reset puts the default losses into the cells only, Cancel changes nothing.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "optiondialogs/OptionFrame.h"
#include "tooloptions/ClassifyOptions.h"

class VdwXbaeMatrix;

namespace optiondialogs {

/// The matrix as the editor shows it: the label values and, per value, N+1 cell texts.
struct LossGrid {
  std::vector<std::string> labels;
  std::vector<std::vector<std::string>> cells;
};

/// What loading the label's values gives: the grid, or the error that refused it; a warning
/// may come with a grid.
struct LossLoad {
  std::optional<LossGrid> grid;
  std::string error;
  std::string warning;
};

/// Loads `values` (as delivered, "?" included) for `record`, whose label names them, under the
/// limit of label values. Replaces the record's matrix and labels by the default ones when the
/// stored ones do not fit.
[[nodiscard]] LossLoad loadLossMatrix(tooloptions::ClassifyOptions& record,
                                      const std::vector<std::string>& values, int limit);
/// The default cells of `n` label values: "0" where the prediction is the actual value.
[[nodiscard]] std::vector<std::vector<std::string>> defaultLossCells(std::size_t n);
/// Stores the grid into the record; each cell is read as its leading number (0 when none).
void copy_matrix_to_classify_options(tooloptions::ClassifyOptions& record, const LossGrid& grid);
/// What a cell whose text is `current` (a selection being replaced already taken out) may take
/// at `position`: digits, one ".", a "-" only in front and nothing before it. A paste passes
/// when each character would pass typed in turn; otherwise it is refused whole.
[[nodiscard]] bool lossCellAccepts(std::string current, std::size_t position,
                                   std::string_view inserted);
/// The editor's size for `n` labels: cell margin, cell shadow and text height in pixels, the
/// longest label in characters, and the width factor (`X_BAE_WIDTH_FACTOR`, default 8). Width
/// within 375 to 700, height within 145 to 750.
struct LossSize {
  int width, height;
};
[[nodiscard]] LossSize lossIdealSize(std::size_t n, int margin, int shadow, int textHeight,
                                     std::size_t longest, int factor);
/// The width factor from `X_BAE_WIDTH_FACTOR`: 8 when unset, empty, not a number or zero.
[[nodiscard]] int lossWidthFactor();

class LossMatrixForm : public OptionForm {
 public:
  using Record = tooloptions::ClassifyOptions;
  LossMatrixForm(const char* name, Widget parent);
  ~LossMatrixForm() override;
  const char* className() const override { return "LossMatrixForm"; }

  /// Loads the label values of the classifier settings' record into the editor; false when the
  /// values could not be had or were refused (the user was told why, unless fetching failed).
  bool set_options(Record* record);
  bool set_options(Record* record, const std::vector<std::string>& values);
  void apply() override;
  void ok() override;

  [[nodiscard]] int ideal_width() const { return idealWidth_; }
  [[nodiscard]] int ideal_height() const { return idealHeight_; }
  [[nodiscard]] VdwXbaeMatrix& matrix() const { return *matrix_; }
  /// The grid as the matrix shows it now.
  [[nodiscard]] LossGrid shown() const;

 private:
  void init(const LossGrid& grid);
  Record* options_ = nullptr;
  std::unique_ptr<VdwXbaeMatrix> matrix_;
  int idealWidth_ = 375, idealHeight_ = 145;
};

class LossMatrixDialog : public OptionDialog<LossMatrixForm> {
 public:
  LossMatrixDialog();

 protected:
  /// The form is loaded by the classifier settings; each post sizes the dialog to the matrix.
  void fill() override;
};
LossMatrixDialog& getTheLossMatrixDialog();
/// The editor, made without showing it on first use.
LossMatrixForm& lossMatrixForm();
/// Posts the loaded editor modally under `title`; OK stores the matrix into the record.
void postLossMatrix(const std::string& title);

}  // namespace optiondialogs
