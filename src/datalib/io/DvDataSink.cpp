/*
 * Carries rows from a data file to a table, a row operation or an output stream. A reader parses a
 * record into the layout's value buffer and passes the addresses to the sink's accept(), which
 * must take its copies at once because the next record reuses the buffer. Sinks need their
 * init_specialized() before the first accept(). The text path of the reader never calls flush(),
 * so its caller has to: flush() settles column counts, drains rows an operation still holds, and
 * puts a new file in place of the old one.
 */
#include "datalib/io/DvDataSink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "datalib/io/DvBinaryFile.h"

// ---- DvTableSink

int DvTableSink::init_specialized(DvTable* table, DvRowInfo* layout) {
  schema_.reset(layout);
  table_.reset(table);
  // Rows are stored from slot 0 whatever the columns held before, so existing rows would be
  // overwritten.
  rows_ = 0;
  plan_.clear();
  for (unsigned j = 0; j < layout->count(); ++j) {
    DvDataType* type = layout->type(j);
    auto* storage = dvCast<DvDataColumnStorage>(table->column(j)->storage());
    if (!storage) return DV_INCOMPATIBLE_TYPE;
    Copy copy = Copy::ThroughType;
    // The copy kind is chosen once per column here, so accept() needs no type lookups. It comes
    // from the layout's type, while slot size and type come from the column, so the two must
    // agree. A missing type is copied through the column's type.
    switch (type ? type->typeCode() : dvNoneTE) {
      case dvIntTE:
      case dvFloatTE:
      case dvKeyIndexTE:
        copy = Copy::Word4;
        break;
      case dvDoubleTE:
      case dvDateTimeTE:
        copy = Copy::Word8;
        break;
      case dvStringTE:
        copy = Copy::Text;
        break;  // the column's type keeps its own copy
      default:
        copy = Copy::ThroughType;
    }
    plan_.push_back({copy, storage, storage->type(), storage->type()->size()});
  }
  return DV_OK;
}

int DvTableSink::pre_allocate_storage(std::uint32_t n) {
  for (Plan& p : plan_) p.storage->reserve(n);
  return DV_OK;
}

int DvTableSink::accept(void* const* values) {
  std::uint32_t r = rows_;
  for (std::size_t j = 0; j < plan_.size(); ++j) {
    Plan& p = plan_[j];
    if (r >= p.storage->capacity()) p.storage->reserve(r + 1);
    // Computed after reserve(), which may move the array. Widening r keeps the product from
    // wrapping at 32 bits: row 600,000,000 of an 8-byte column starts at byte 4,800,000,000.
    char* slot = static_cast<char*>(p.storage->base()) + std::size_t{r} * p.size;
    switch (p.copy) {
      case Copy::Word4:
        std::memcpy(slot, values[j], 4);
        break;
      case Copy::Word8:
        std::memcpy(slot, values[j], 8);
        break;
      case Copy::Text: {
        const char* text = DvStringType::textOf(values[j]);
        // A null text is stored as an empty string.
        static_cast<DvStringType*>(p.type)->storeText(slot, text ? text : "");
        break;
      }
      case Copy::ThroughType:
        p.type->copyValue(values[j], slot);
        break;
    }
    p.storage->setCount(r + 1);
  }
  rows_ = r + 1;
  return DV_OK;
}

int DvTableSink::flush() {
  for (Plan& p : plan_) p.storage->setCount(rows_);
  return DV_OK;
}

// ---- DvStreamSink

int DvStreamSink::init_specialized(DvStreamOp* operation, DvDataSink* output) {
  passed_ = 0;
  operation_.reset(operation);
  output_.reset(output);
  // One output row buffer serves all calls, so each produced row overwrites the one before.
  if (operation && operation->outputLayout) operation->outputLayout->allocValues();
  return DV_OK;
}

DvRowInfo* DvStreamSink::getInputSchema() const {
  return operation_ ? operation_->inputLayout.get() : nullptr;
}

int DvStreamSink::accept(void* const* values) {
  bool consumed = false, produced = false;
  void* const* out = operation_->outputLayout->values();
  int status = operation_->processRow(values, out, consumed, produced);
  if (status != DV_OK) return status;
  // An input row yields at most one output row here; an operation that holds rows back releases
  // them through flushRow().
  if (!produced) return DV_OK;
  ++passed_;
  return output_->accept(out);
}

int DvStreamSink::flush() {
  void* const* out = operation_->outputLayout->values();
  for (;;) {
    bool more = false;
    int status = operation_->flushRow(out, more);
    if (status != DV_OK) return status;
    if (!more) break;
    ++passed_;
    status = output_->accept(out);
    if (status != DV_OK) return status;
  }
  int status = output_->flush();
  if (status != DV_OK) return status;
  // The output sink is already flushed by now, so a file sink has its file in place even when this
  // reports that no row passed.
  return passed_ == 0 ? DV_NO_ROWS_WRITTEN : DV_OK;
}

// ---- DvFileSink

DvFileSink::~DvFileSink() {
  if (owns_ && stream_) std::fclose(stream_);
}

int DvFileSink::init_specialized(const std::string& fileName, DvRowInfo* layout) {
  setFileName(fileName);
  struct stat st {};
  std::FILE* f = nullptr;
  // A device or pipe is opened directly, since renaming a file over it would replace the node
  // itself.
  if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    f = std::fopen(fileName.c_str(), "wb");
  } else {
    // The temporary file goes in the target's own directory because rename() cannot cross file
    // systems. For "out/data.txt", dir is "out/" and base is "data.txt".
    std::size_t slash = fileName.rfind('/');
    std::string dir = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    auto temp = base::TempFile::create("." + base + ".", ".part", dir);
    if (!temp) return DV_FILE_ERROR;
    bool exists = ::stat(fileName.c_str(), &st) == 0;
    // The umask can only be read by setting it, hence the second call to restore it. An existing
    // file's mode is carried over; a new file under umask 022 gets 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(temp->fd(), exists ? (st.st_mode & 07777) : (0666 & ~mask));
    // The stream gets its own descriptor, so the temporary file's can be closed while its path
    // stays available for the rename.
    int fd = ::dup(temp->fd());
    f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f && fd >= 0) ::close(fd);
    if (f) {
      temp->closeFd();
      beside_.emplace(std::move(*temp));
    }
  }
  if (!f) return DV_FILE_ERROR;
  // Set before initialising so that the destructor closes the stream even if init_subclass()
  // fails.
  owns_ = true;
  return init_specialized(f, layout);
}

// The caller keeps ownership of the stream. Stream and schema are set first so that
// init_subclass() can use them.
int DvFileSink::init_specialized(std::FILE* stream, DvRowInfo* layout) {
  stream_ = stream;
  schema_.reset(layout);
  return init_subclass();
}

int DvFileSink::flush() {
  if (!stream_) return DV_FILE_ERROR;
  if (std::fflush(stream_) != 0) return DV_FILE_ERROR;
  // Catches an earlier failed write that a later successful fflush() would not report.
  if (int status = setErrorStatus(); status != DV_OK) return status;
  if (beside_) {
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (::fsync(::fileno(stream_)) != 0) return DV_FILE_ERROR;
    if (std::rename(beside_->path().c_str(), fileName_.c_str()) != 0) return DV_FILE_ERROR;
    beside_->keep();
    beside_.reset();
  }
  return DV_OK;
}

int DvFileSink::setErrorStatus() const {
  return stream_ && std::ferror(stream_) ? DV_FILE_ERROR : DV_OK;
}

// ---- DvFileStreamReader

namespace {
/// Parses plain text fields of a streamed row into one buffer that each row reuses, so that
/// streaming needs no memory for texts beyond one row.
class RowTextType : public DvStringType {
 public:
  void storeText(void* out, std::string_view text) const override {
    setText(out, arena_.copy(text));
  }
  void rewind() { arena_.rewind(); }
};
}  // namespace

int DvFileStreamReader::read(std::uint32_t limit) {
  if (int status = input.open(); status != DV_OK) return status;
  if (input.atBinaryHeader()) return read_from_binary(limit);
  DvRowInfo* layout = layout_.get();
  std::vector<DvDataType*> types;
  for (unsigned i = 0; i < layout->count(); ++i) {
    DvDataType* type = layout->type(i);
    if (!type || !type->supportsSetFromString()) {
      input.reportError(DV_INCOMPATIBLE_TYPE, layout->attribute(i)->name.text());
      input.finish();
      return DV_INCOMPATIBLE_TYPE;
    }
    types.push_back(type);
  }
  auto rowText = dvMake<RowTextType>();
  // Only exact string types are swapped; derived ones keep their own way of storing text. The
  // layout itself is unchanged.
  for (DvDataType*& type : types)
    if (type->isExactly<DvStringType>()) type = rowText.get();
  layout->allocValues();
  void* const* values = layout->values();
  DvRecordParser parser(types, input.separator, false);
  std::string_view line;
  std::uint32_t records = 0;
  int got = 0;
  int status = DV_OK;
  // The limit is tested first, so no record beyond it is taken from the input.
  while (records < limit && (got = input.next(line)) > 0) {
    rowText->rewind();
    DvFieldError error;
    if (!types.empty() && parser.parse(
                              line, [&](std::size_t i) { return values[i]; }, error) != DV_OK) {
      std::vector<std::string_view> names;
      for (unsigned i = 0; i < layout->count(); ++i)
        names.push_back(layout->attribute(i)->name.view());
      const DvDataType* failed =
          error.column >= 0 && static_cast<std::size_t>(error.column) < types.size()
              ? types[static_cast<std::size_t>(error.column)]
              : nullptr;
      input.reportFieldError(error, line, names, failed);
      input.finish();
      return error.code;
    }
    ++records;
    // Without a sink the records are still parsed and counted.
    status = sink_ ? sink_->accept(values) : DV_OK;
    if (status != DV_OK) break;
  }
  if (status == DV_OK && records < limit && got == -2) {
    input.reportReadError();
    status = DV_FILE_ERROR;
  } else if (status == DV_OK && records < limit && got < 0) {
    input.reportLineTooLong(input.recordNumber() + 1);
    status = DV_OUT_OF_MEMORY;
  }
  input.finish();
  if (status != DV_OK) return status;
  // A limit of 0 also ends here with DV_NO_ROWS.
  return records == 0 ? DV_NO_ROWS : DV_OK;
}

int DvFileStreamReader::read_from_binary(std::uint32_t) {
  if (!input.stream()) {
    if (int status = input.open(); status != DV_OK) return status;
  }
  std::FILE* f = input.stream();
  long at = input.logicalPosition();
  // Checking for the header may have read ahead, so the stream is moved back to the logical
  // position. This needs a seekable stream; a pipe ends in DV_FILE_ERROR.
  if (at < 0 || std::fseek(f, at, SEEK_SET) != 0) {
    input.finish();
    return DV_FILE_ERROR;
  }
  int status = dvReadBinaryData(f, layout_.get(), sink_.get());
  input.finish();
  return status;
}
