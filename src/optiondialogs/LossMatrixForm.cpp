/*
 * Turns the losses stored in a ClassifyOptions record into an editable Xbae matrix and back.
 * loadLossMatrix checks the label's values and produces a grid of texts, init puts that grid into
 * the widget, shown reads it out again, and copy_matrix_to_classify_options converts the texts to
 * numbers for the record. Keystrokes and pastes are checked by lossCellAccepts on their way into a
 * cell. Two offsets run through the code: the "?" column moves the diagonal one place to the right
 * in a grid, and the widget adds a title row and a title column on top of that. The form must
 * exist and be loaded before the dialog is posted, since posting takes its size from the last
 * init.
 */
#include "optiondialogs/LossMatrixForm.h"

#include <Xbae/Matrix.h>
#include <Xm/Frame.h>
#include <Xm/TextF.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/Messages.h"
#include "datalib/core/DvTextUtil.h"
#include "optiondialogs/ClassifierForm.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwXbaeMatrix.h"

namespace optiondialogs {

namespace {

// More values than this bring a warning but still load; the refusal depends on the limit passed to
// loadLossMatrix.
constexpr int kRecommended = 25;
// Above this many labels set_options shows a busy message while it fills the widget.
constexpr std::size_t kLargeMatrix = 200;
// Serves as both the width and the longest text of a loss cell, and enters the width that
// lossIdealSize works out.
constexpr int kCellChars = 8;

}  // namespace

// The zero of row r is at r + 1 because column 0 belongs to the prediction "?". For n = 2 the rows
// are 1 0 1 and 1 1 0; for n = 0 there are none.
std::vector<std::vector<std::string>> defaultLossCells(std::size_t n) {
  std::vector<std::vector<std::string>> cells(n, std::vector<std::string>(n + 1, "1"));
  for (std::size_t r = 0; r < n; ++r) cells[r][r + 1] = "0";
  return cells;
}

// Runs its checks from the cheapest on: no values at all, too many values, then nothing left once
// "?" is dropped. Each of these returns without a grid and before the record is touched.
LossLoad loadLossMatrix(tooloptions::ClassifyOptions& record,
                        const std::vector<std::string>& values, int limit) {
  LossLoad out;
  if (values.empty()) {
    out.error =
        fmt::format("Error. '{}' has no discrete values.  \nCannot use loss matrix.", record.label);
    return out;
  }
  const std::size_t count = values.size();
  // The count still includes "?", so with a limit of 25 a label of 25 real values plus "?" makes
  // 26 and is refused. A negative limit is raised to 0 first, as the cast would otherwise turn it
  // into a huge number.
  if (count > static_cast<std::size_t>(std::max(limit, 0))) {
    out.error = fmt::format(
        "Loss matrix error:\n   The selected label '{}' has more than the current limit of {}\n"
        "   label values.  It is highly recommended that you do not use an \n   attribute with "
        "many label values. However, you may raise the limit by \n   adding "
        "'MAX_LABEL_VALS=<new-limit>' to your .veldrun-classopt file \n   on a separate line.",
        record.label, limit);
    return out;
  }
  if (count > static_cast<std::size_t>(kRecommended))
    out.warning = fmt::format(
        "Loss matrix warning:\n   The selected label '{}' has more than the recommended limit "
        "of {}\n   label values.  Maintaining a large loss matrix can slow Switchyard\n   "
        "performance considerably.  For better performance with a large loss\n   matrix, "
        "disable automatic session restore on the Preferences dialog.",
        record.label, kRecommended);
  LossGrid grid;
  for (const std::string& v : values)
    if (v != "?") grid.labels.push_back(v);
  const std::size_t n = grid.labels.size();
  if (n == 0) {
    out.error = fmt::format("Error. '{}' consists of null values only. \nCannot use loss matrix.",
                            record.label);
    return out;
  }
  // Rows and columns belong to labels by position only, so the labels must match in order as well
  // as in content. Losses stored for a, b do not fit the values b, a, and neither does a matrix
  // with a row that is not n + 1 long.
  const bool fits =
      record.loss_labels == grid.labels && record.loss_rows.size() == n &&
      std::all_of(record.loss_rows.begin(), record.loss_rows.end(),
                  [n](const std::vector<double>& row) { return row.size() == n + 1; });
  if (fits) {
    for (const std::vector<double>& row : record.loss_rows) {
      std::vector<std::string>& texts = grid.cells.emplace_back();
      for (double loss : row) texts.push_back(PrettyPrintRealToBuffer(loss));
    }
  } else {
    // The grid and the record are given the same defaults, once as text and once as numbers, so
    // what the editor shows is what the record holds.
    grid.cells = defaultLossCells(n);
    record.set_loss_values(grid.labels);
    record.loss_rows.assign(n, std::vector<double>(n + 1, 1.0));
    for (std::size_t r = 0; r < n; ++r) record.loss_rows[r][r + 1] = 0.0;
  }
  out.grid = std::move(grid);
  return out;
}

// The rows are complete before they replace those of the record. Texts that are only half a
// number, such as "-" or ".", can be left in a cell and are read as 0. Labels are stored along
// with the rows because loadLossMatrix compares them to decide whether the matrix still fits.
void copy_matrix_to_classify_options(tooloptions::ClassifyOptions& record, const LossGrid& grid) {
  std::vector<std::vector<double>> rows;
  for (const std::vector<std::string>& texts : grid.cells) {
    std::vector<double>& row = rows.emplace_back();
    for (const std::string& t : texts) row.push_back(std::atof(t.c_str()));
  }
  record.loss_rows = std::move(rows);
  record.set_loss_values(grid.labels);
}

// Plays the insertion through on its own copy of the text, one character at a time, so each
// character is judged against those before it. Putting "-1" in front of "5" passes: the text
// becomes "-5" and then "-15". Typing "1-" into an empty cell fails at the sign, which is no
// longer in front.
bool lossCellAccepts(std::string current, std::size_t position, std::string_view inserted) {
  position = std::min(position, current.size());
  for (char c : inserted) {
    const bool sign = current.find('-') != std::string::npos;
    if (position == 0 && sign) return false;  // nothing goes in front of the sign
    bool passes = false;
    // The cast keeps isdigit defined for bytes that are negative as plain char.
    if (std::isdigit(static_cast<unsigned char>(c)))
      passes = true;
    else if (c == '.')
      passes = current.find('.') == std::string::npos;
    else if (c == '-')
      passes = position == 0 && !sign;
    if (!passes) return false;
    current.insert(position++, 1, c);
  }
  return true;
}

// The extra column is the one for "?". With n = 3, margin 5, shadow 2, text height 13, longest 10
// and factor 8, the width is 15 * 8 * 4 + 10 = 490 and the height 4 * 2 * 13 + 45 = 149. An empty
// grid falls below both lower bounds and gets 375 by 145, the same as the form's initial values.
LossSize lossIdealSize(std::size_t n, int margin, int shadow, int textHeight, std::size_t longest,
                       int factor) {
  const int columns = static_cast<int>(n) + 1;
  const int width = (kCellChars + margin + shadow) * factor * columns + static_cast<int>(longest);
  const int height = columns * 2 * textHeight + 45;
  return {std::clamp(width, 375, 700), std::clamp(height, 145, 750)};
}

// atoi gives 0 for text without a leading number, so one test covers every case that falls back to
// 8. Text after the number is ignored: "12px" gives 12.
int lossWidthFactor() {
  const char* s = std::getenv("X_BAE_WIDTH_FACTOR");
  const int f = s ? std::atoi(s) : 0;
  return f == 0 ? 8 : f;
}

// ---- The form ----

LossMatrixForm::LossMatrixForm(const char* name, Widget parent) : OptionForm(name) {
  using namespace qw::form;
  // The heading of the columns stands over the matrix, the heading of the rows left of it.
  Node matrix = custom("frame", [this](Widget p, const char* n) {
    Widget frame = qw::make(xmFrameWidgetClass, n, p, {}, false);
    matrix_ = std::make_unique<VdwXbaeMatrix>("xBaeLossMatrix", frame);
    matrix_->show();
    return frame;
  });
  // The blank label on top is as high as the "Predicted Values" heading, which puts "Actual" and
  // "Values" beside the matrix and not beside its heading.
  build(parent,
        row(name, {column("actualColumn", {label("actualSpace", "").min(56, 22),
                                           label("actualLabel1", "Actual").min(56, 22),
                                           label("actualLabel2", "Values").min(56, 22)}),
                   column("matrixColumn", {label("predictedLabel", "Predicted Values").min(0, 22),
                                           std::move(matrix.growing())})
                       .growing()}));
  // Relies on build having run the maker of the custom node above, which is what sets matrix_.
  Widget m = matrix_->baseWidget();
  qw::set(m, {{XmNallowColumnResize, False},
              {XmNgridType, static_cast<unsigned char>(XmGRID_CELL_SHADOW)},
              {XmNcellShadowType, static_cast<unsigned char>(XmSHADOW_IN)}});
  // Every data cell can be edited; the title row and column are fixed ones, which cannot.
  qw::on(m, XmNmodifyVerifyCallback, [m](XtPointer data) {
    auto* cb = static_cast<XbaeMatrixModifyVerifyCallbackStruct*>(data);
    XmTextVerifyCallbackStruct* v = cb->verify;
    // Deletions go through unchecked, and so do changes that bring no text.
    if (!v || !v->text || v->text->length <= 0 || !v->text->ptr) return;  // a deletion
    std::string current;
    // The text field holds the cell as edited so far, so it is preferred; prev_text serves only
    // when there is no such field.
    Widget field = qw::get<Widget>(m, XmNtextField);
    if (field && XmIsTextField(field)) {
      char* s = XmTextFieldGetString(field);
      current = s ? s : "";
      // XmTextFieldGetString hands over a string that the caller must free, and XtFree accepts
      // null.
      XtFree(s);
    } else if (cb->prev_text) {
      current = cb->prev_text;
    }
    const auto start = static_cast<std::size_t>(std::max<XmTextPosition>(v->startPos, 0));
    const auto end = static_cast<std::size_t>(std::max<XmTextPosition>(v->endPos, 0));
    // Takes out the selection that the new text replaces, so that it does not count against it.
    // With "12.5" and the range 1 to 3 selected, "15" remains, and a typed "." is accepted
    // although the cell had one before.
    if (start < current.size()) current.erase(start, end > start ? end - start : 0);
    if (!lossCellAccepts(
            current, start,
            std::string_view(v->text->ptr, static_cast<std::size_t>(v->text->length)))) {
      // Refused as a change of nothing, so the toolkit frees its copy of the text.
      v->endPos = v->startPos;
      // With endPos drawn back to startPos, a selection that the refused text would have replaced
      // stays in place too.
      v->text->length = 0;
    }
  });
  // Starts with an empty grid: no rows, no columns and the smallest size until set_options loads a
  // record.
  init({});
}

// Defined here because the header only declares VdwXbaeMatrix, and the unique_ptr needs the
// complete type to delete it.
LossMatrixForm::~LossMatrixForm() = default;

// Fetches the label's values from the classifier settings form and passes them to the overload
// below; a null record ends it before anything is fetched.
bool LossMatrixForm::set_options(Record* record) {
  std::vector<std::string> values;
  options_ = record;
  if (!record || !classifyMiningForm().get_summary_info(values)) return false;
  return set_options(record, values);
}

// Loading may already put default losses into the record, before the widget is filled. A warning
// is shown whether or not a grid came with it. When the values are refused, init is not called, so
// the matrix keeps what it showed.
bool LossMatrixForm::set_options(Record* record, const std::vector<std::string>& values) {
  options_ = record;
  if (!record) return false;
  LossLoad load = loadLossMatrix(*record, values, tooloptions::ClassifyOptions::max_label_val());
  if (!load.warning.empty()) reportWarning(load.warning);
  if (!load.grid) {
    reportError(load.error);
    return false;
  }
  const bool large = load.grid->labels.size() > kLargeMatrix;
  if (large) reportBusy("Initializing large loss matrix.  Please be patient...");
  init(*load.grid);
  if (large) reportNotBusy();
  return true;
}

// Replaces the whole content of the widget. For the labels a and b the title row is blank, "?", a,
// b, and the next row is a, its loss for "?", and its losses for a and b. Redisplay is off from
// the start until the sizes are worked out, so the single steps are not painted. The method also
// renews the ideal size that the dialog reads.
void LossMatrixForm::init(const LossGrid& grid) {
  Widget m = matrix_->baseWidget();
  matrix_->disableRedisplay(true);
  const std::size_t n = grid.labels.size();
  // Starting at 1 keeps the title column at least one character wide even if a label is empty.
  std::size_t longest = 1;
  for (const std::string& l : grid.labels) longest = std::max(longest, l.size());
  // Row 0 and column 0 are the titles: "?" and the labels across, the labels down.
  std::vector<std::vector<std::string>> texts(n + 1, std::vector<std::string>(n + 2));
  texts[0][1] = "?";
  for (std::size_t r = 0; r < n; ++r) {
    texts[0][r + 2] = grid.labels[r];
    texts[r + 1][0] = grid.labels[r];
    // Bounded by both sizes: a short row leaves its remaining cells blank, and entries past n + 1
    // are ignored.
    for (std::size_t c = 0; c <= n && c < grid.cells[r].size(); ++c)
      texts[r + 1][c + 1] = grid.cells[r][c];
  }
  if (n == 0) {
    // The fixed counts go to 0 before the rows and columns they refer to are deleted.
    qw::set(m, {{XmNfixedRows, 0}, {XmNfixedColumns, 0}});
    XbaeMatrixDeleteRows(m, 0, XbaeMatrixNumRows(m));
    XbaeMatrixDeleteColumns(m, 0, XbaeMatrixNumColumns(m));
  } else {
    // Xbae takes the cells as an array of row pointers, each to an array of C strings. These point
    // straight into texts, so texts must not change before XtVaSetValues has returned.
    std::vector<std::vector<String>> pointers;
    std::vector<String*> rows;
    for (std::vector<std::string>& row : texts) {
      std::vector<String>& p = pointers.emplace_back();
      for (std::string& t : row) p.push_back(t.data());
    }
    for (std::vector<String>& p : pointers) rows.push_back(p.data());
    std::vector<short> widths(n + 2, kCellChars);
    std::vector<int> lengths(n + 2, kCellChars);
    // The drawn width is capped at 200 characters while the permitted length is not, so a longer
    // label is kept whole though not shown in full.
    widths[0] = static_cast<short>(std::min<std::size_t>(longest, 200));
    lengths[0] = static_cast<int>(longest);
    // Counts, widths, lengths and cells go in with one call, so the widget does not meet new
    // counts with arrays of the old size. The last argument ends the variable list.
    XtVaSetValues(m, XmNrows, static_cast<int>(n + 1), XmNcolumns, static_cast<int>(n + 2),
                  XmNcolumnWidths, widths.data(), XmNcolumnMaxLengths, lengths.data(), XmNcells,
                  rows.data(), XmNfixedRows, 1, XmNfixedColumns, 1, nullptr);
    XbaeMatrixDeselectAll(m);
    // Looks up a colour in three stages: the resource's value, then the fallback name if that
    // cannot be allocated, then the screen's white pixel.
    auto pixel = [m](const char* name, const char* cls, const char* fallback) {
      std::string color = QwGetResource(m, name, cls, fallback);
      XColor c, exact;
      if (!XAllocNamedColor(XtDisplay(m), DefaultColormapOfScreen(XtScreen(m)), color.c_str(), &c,
                            &exact) &&
          !XAllocNamedColor(XtDisplay(m), DefaultColormapOfScreen(XtScreen(m)), fallback, &c,
                            &exact))
        return WhitePixelOfScreen(XtScreen(m));
      return c.pixel;
    };
    const Pixel title = pixel("titleBackground", "TitleBackground", "#dbe4f0");
    const Pixel corner = pixel("titleForeground", "TitleForeground", "#c3cfdf");
    for (std::size_t c = 0; c < n + 2; ++c)
      XbaeMatrixSetCellBackground(m, 0, static_cast<int>(c), title);
    for (std::size_t r = 1; r <= n; ++r)
      XbaeMatrixSetCellBackground(m, static_cast<int>(r), 0, title);
    // Comes after the loop over the title row, which has already given this cell the title colour.
    XbaeMatrixSetCellBackground(m, 0, 0, corner);
  }
  // The size the matrix would like, within bounds.
  const auto margin = qw::get<Dimension>(m, XmNcellMarginWidth);
  const auto shadow = qw::get<Dimension>(m, XmNcellShadowThickness);
  // The line height is the ascent plus descent of the font in the screen's default GC, or 13 when
  // that font cannot be queried.
  XFontStruct* font = XQueryFont(XtDisplay(m), XGContextFromGC(DefaultGCOfScreen(XtScreen(m))));
  const int textHeight = font ? font->ascent + font->descent : 13;
  if (font) XFreeFontInfo(nullptr, font, 0);
  const LossSize size = lossIdealSize(n, static_cast<int>(margin), static_cast<int>(shadow),
                                      textHeight, longest, lossWidthFactor());
  idealWidth_ = size.width;
  idealHeight_ = size.height;
  matrix_->enableRedisplay(false);
}

// The inverse of init: row 0 is skipped, column 0 supplies the labels, and the cells start with
// the loss for "?". An empty widget gives an empty grid.
LossGrid LossMatrixForm::shown() const {
  Widget m = matrix_->baseWidget();
  LossGrid grid;
  const int rows = XbaeMatrixNumRows(m);
  const int columns = XbaeMatrixNumColumns(m);
  for (int r = 1; r < rows; ++r) {
    const char* label = XbaeMatrixGetCell(m, r, 0);
    grid.labels.emplace_back(label ? label : "");
    std::vector<std::string>& cells = grid.cells.emplace_back();
    for (int c = 1; c < columns; ++c) {
      const char* t = XbaeMatrixGetCell(m, r, c);
      cells.emplace_back(t ? t : "");
    }
  }
  return grid;
}

// An edit in progress is dropped first, so its text cannot land in a cell afterwards. In widget
// coordinates the zero of row r is at column r + 1: row 1 has it in column 2, as column 1 is for
// "?". The record is not touched.
void LossMatrixForm::apply() {
  Widget m = matrix_->baseWidget();
  XbaeMatrixCancelEdit(m, True);
  const int rows = XbaeMatrixNumRows(m);
  const int columns = XbaeMatrixNumColumns(m);
  for (int r = 1; r < rows; ++r)
    for (int c = 1; c < columns; ++c)
      XbaeMatrixSetCell(m, r, c, const_cast<char*>(c == r + 1 ? "0" : "1"));
}

void LossMatrixForm::ok() {
  accepted = true;
  // Moves the text still in the edit field into its cell; without this shown would miss the cell
  // being edited.
  XbaeMatrixCommitEdit(matrix_->baseWidget(), False);
  if (options_) copy_matrix_to_classify_options(*options_, shown());
}

LossMatrixDialog::LossMatrixDialog()
    : OptionDialog<LossMatrixForm>("LossMatrixDialog", "lossMatrixForm1", 375, 145) {}

// Both lower limits drop to 1 first, so that the size of a larger matrix posted earlier does not
// keep the dialog from shrinking. The form's last init decides the new size.
void LossMatrixDialog::fill() {
  LossMatrixForm* f = form();
  // Sized to the matrix at each post: the smallest size is taken again when it maps.
  qw::set(XtParent(messageBox()), {{XmNminWidth, 1}, {XmNminHeight, 1}});
  f->setMinimumSize(static_cast<Dimension>(f->ideal_width()),
                    static_cast<Dimension>(f->ideal_height()));
  qw::set(f->baseWidget(), {{XmNwidth, static_cast<Dimension>(f->ideal_width())},
                            {XmNheight, static_cast<Dimension>(f->ideal_height())}});
}

LossMatrixDialog& getTheLossMatrixDialog() {
  static LossMatrixDialog dialog;
  return dialog;
}

// The form comes into being through prepost, so it is called when there is none yet; the
// dereference below depends on that.
LossMatrixForm& lossMatrixForm() {
  LossMatrixDialog& dialog = getTheLossMatrixDialog();
  if (!dialog.form()) (void)dialog.prepost();
  return *dialog.form();
}

// The form is made first if needed, so title, buttons and fill have a dialog to work on. The third
// button, labelled "Reset" here, is the one for the form's default losses.
void postLossMatrix(const std::string& title) {
  LossMatrixDialog& dialog = getTheLossMatrixDialog();
  (void)lossMatrixForm();
  dialog.setTitle(title);
  dialog.setButtonLabels(nullptr, nullptr, "Reset");
  (void)postDialog(&dialog, DT_GENERIC, nullptr, 0, "", 1, 1, 1, nullptr);
}

}  // namespace optiondialogs
