#pragma once
// RowSet: a block of a job's rows as named, typed columns of the data library, and the stages
// that the blocks of one job pass through in order.
//
// A job streams its rows: the input is read into blocks of at most kBlockRows rows, each block
// goes through the statements in order and reaches the output, and then it is dropped. So the
// memory of a job grows with what its statements must remember (groups, distinct values, a
// sample), not with its rows. A block's texts live in text type objects that only it holds while
// it lives (an interned one may be handed on to a later block, see TextTypes); a stage that keeps
// a value past its push copies it.
//
// A RowSet without rows is the header of a stream: the columns that its blocks will have. Bin
// and enumeration columns carry their labels there, which distributed aggregates need. A
// header's columns need no storage: one read from a schema has none, so that a table of very
// many columns is not described by as many empty storages.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "datalib/core/DvName.h"
#include "datalib/expr/DvExp.h"
#include "datalib/tables/DvColumn.h"
#include "datalib/tables/DvRowInfo.h"

class DvTextInput;

namespace config {
class SchemaParser;
}

namespace ferrant {

inline constexpr std::uint32_t kBlockRows = 4096;
/// What the values of one block of input may take: a block of rows wider than kBlockBytes
/// / kBlockRows holds fewer rows, one at the least.
inline constexpr std::size_t kBlockBytes = std::size_t{16} << 20;
/// The widest row a job reads: its block is a row alone, and fewer workers make them.
inline constexpr std::size_t kRowBytesAtMost = std::size_t{1} << 30;

struct RowColumn {
  DvName name;
  DvPtr<DvDataType> type;
  DvPtr<DvDataColumnStorage> values;  // may be null in a header
  std::vector<std::string> labels;    // a bin or enumeration column: the name of each number
  [[nodiscard]] void* at(std::uint32_t row) const { return values->datap(row); }
};

/// What a stage run on another thread worked out about a block for the stage after it.
struct RowNote {
  virtual ~RowNote() = default;
};

struct RowSet {
  std::vector<RowColumn> columns;
  std::uint32_t rows = 0;
  std::uint64_t first = 0;              // the stream position of the first row, for messages
  std::shared_ptr<const RowNote> note;  // left by the stage ahead for the next one, or null
  /// The index of the column called `name`, or -1.
  [[nodiscard]] int find(std::string_view name) const;
};

/// The type a new block's column of `type` gets: a text type of its own, so that the block's
/// texts go with it (and blocks can be filled on several threads at once); any other type is
/// shared.
[[nodiscard]] DvPtr<DvDataType> blockType(DvDataType* type);

/// The interned text types of the blocks that one thread fills, handed on from block to block:
/// a type that no block holds any more goes to the next block with the texts it already has, so
/// that a column of a few texts repeated is not interned afresh for every block. A type is
/// filled only while nothing but this object holds it, so no other thread can be reading it;
/// one that has grown past kReusedTextBytes is let go, which bounds what is kept.
class TextTypes {
 public:
  static constexpr std::uint32_t kReusedTextBytes = 64 * 1024;
  /// The types kept per column: one for each block of a worker's that may be on its way at once
  /// (ParallelStages has about three a worker in flight, a worker at times more), and one here.
  static constexpr std::size_t kKept = 5;
  /// The type for column `column` of a new block whose header type is `type`.
  [[nodiscard]] DvPtr<DvDataType> take(std::size_t column, DvDataType* type);

 private:
  std::vector<std::vector<DvPtr<DvDataType>>> kept_;
};

/// An empty block with the columns of `header`, room for `capacity` rows in each; its interned
/// text types come from `texts` when given.
[[nodiscard]] RowSet emptyBlock(const RowSet& header, std::uint32_t capacity = kBlockRows,
                                TextTypes* texts = nullptr);

/// The bytes that the values of one row of `header` take in a block.
[[nodiscard]] std::size_t rowBytes(const RowSet& header);

/// The rows, at most `most`, that a block of `header` may hold within kBlockBytes; at least one.
[[nodiscard]] std::uint32_t blockRows(const RowSet& header, std::uint32_t most = kBlockRows);

/// Copies the value at `in` (of `from`) to `out` (of `to`, the same kind of type); a text is
/// stored again in `to`, so that it outlives the block it came from.
void copyKept(const DvDataType& from, const void* in, const DvDataType& to, void* out);

/// A data-library table over the set's own column storages (no copy), for expressions.
[[nodiscard]] DvPtr<DvTable> asTable(const RowSet& rows);

/// The row layout of the set's columns, in order, with their names and types.
[[nodiscard]] DvPtr<DvRowInfo> rowLayout(const RowSet& rows);

/// Parses `text` as a column expression over the set's columns; fails with the grammar's text.
[[nodiscard]] base::Result<DvPtr<DvExp>> parseExpression(const RowSet& rows,
                                                         const std::string& text);

/// Evaluates `tree` over every row of the block in pieces, calling `use(first, block, n)` for
/// each. Fails with the library's text when the evaluation reports an error (division by zero,
/// overflow, a value that does not convert).
[[nodiscard]] base::Status evaluateRows(
    const RowSet& rows, DvExp& tree,
    const std::function<base::Status(std::uint32_t first, const DvBlock& block, unsigned n)>& use);

/// One step of a job's row stream. start() receives the header of the blocks that will come
/// and turns it into the header of the blocks the stage passes on; push() takes each block in
/// order (the stage may rewrite it in place); finish() follows the last block. The base passes
/// everything on unchanged. The last stage of a chain (the output) has no next stage.
///
/// A stage whose blocks need not come in order to one object can be copied for other threads
/// (see ParallelStages): replicate() gives a fresh stage of the same statement, which is started
/// with the same header and then does all of this one's work on the blocks of one thread. A
/// stage that must see its blocks in order may still have part of its work done ahead: ahead()
/// gives the stage that does it on the blocks of worker `worker`, leaving a note on each block
/// for this one, and is started after this one. Both are null when nothing can be shared.
class Stage {
 public:
  virtual ~Stage() = default;
  [[nodiscard]] virtual std::unique_ptr<Stage> replicate() const { return nullptr; }
  [[nodiscard]] virtual std::unique_ptr<Stage> ahead(unsigned /*worker*/) const { return nullptr; }
  void then(Stage* next) { next_ = next; }
  [[nodiscard]] virtual base::Status start(RowSet& header) { return next_->start(header); }
  [[nodiscard]] virtual base::Status push(RowSet& block) { return pass(block); }
  [[nodiscard]] virtual base::Status finish() { return next_->finish(); }

 protected:
  /// Hands a block on; an empty one is not passed.
  [[nodiscard]] base::Status pass(RowSet& block) {
    return block.rows == 0 ? base::Status() : next_->push(block);
  }
  Stage* next_ = nullptr;
};

/// The stages of one job in order, ending in `sink`, run as one stage. Runs of `kCalledDirectly`
/// stages call one another directly, so a block that a stage passes on goes through the rest of
/// its run before the stage makes the next one (a job of fewer statements holds one block at a
/// time). What the last stage of a run passes on is handed to the next run only once the call
/// of the run's first stage has returned, in the order it was passed, so the blocks reach every
/// stage as they would through direct calls, and no call goes deeper than one run however many
/// statements a job has. A stage is done with a set once it has passed it on to the next run:
/// the chain takes it over (the caller's own it copies).
class StageChain : public Stage {
 public:
  static constexpr std::size_t kCalledDirectly = 64;

  StageChain(std::vector<std::unique_ptr<Stage>> stages, Stage& sink);
  ~StageChain() override;
  [[nodiscard]] base::Status start(RowSet& header) override;
  [[nodiscard]] base::Status push(RowSet& block) override;
  [[nodiscard]] base::Status finish() override;

 private:
  class Link;
  enum class Call { start, push, finish };
  struct Event {
    std::size_t to;
    Call call;
    RowSet rows;
  };
  [[nodiscard]] base::Status run(Call call, RowSet* rows);
  [[nodiscard]] base::Status invoke(std::size_t to, Call call, RowSet* rows);

  std::vector<std::unique_ptr<Stage>> owned_;
  std::vector<std::unique_ptr<Link>> links_;
  std::vector<Stage*> stages_;       // the owned stages, then the sink
  std::vector<Event> emitted_;       // what the run being called has passed on
  std::vector<Event> pending_;       // the next event last
  const RowSet* callers_ = nullptr;  // the set the caller handed in, which stays the caller's
};

class ParallelStages;

/// Streams the data file of a parsed schema from `directory` into `out`: a delimited text file
/// (each line one row, fields separated by the schema's separator, a tab unless it names
/// another) or a binary data file, told apart by its first bytes. A malformed line fails with
/// the file, the line and the library's text for the fault. Calls start, push and finish.
[[nodiscard]] base::Status streamFileRows(const std::string& directory,
                                          const config::SchemaParser& schema, ParallelStages& out);

/// The text half of streamFileRows: the records of `input`, with the columns of `header`.
/// Records are parsed on the threads of `out`, a block each, and passed on in their order.
[[nodiscard]] base::Status streamTextRows(DvTextInput& input, const std::string& file,
                                          const RowSet& header, char separator, bool backslashes,
                                          ParallelStages& out);

}  // namespace ferrant
