/*
 * Supplies the tool tests with an error-collecting frontend, ready-made columns and a record wired
 * to a table. Writer ties these together: a test fills the table and the record, calls write, then
 * inspects the text and the errors.
 */
#pragma once
// What the tool-file tests share: a frontend that keeps the errors, columns and the header.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "client/VdTableDescript.h"

namespace tooltest {

struct Shown : ConsoleFrontend {
  std::vector<std::string> errors;
  Frontend* previous;
  // Registers this object and keeps the frontend it displaces. Nested instances must end in
  // reverse order, or a destroyed one would be put back.
  Shown() : previous(setFrontend(this)) {}
  ~Shown() override { setFrontend(previous); }
  void showError(const std::string& text) override { errors.push_back(text); }
};

// The file names in this text follow from the data name set in Writer, so the two must change
// together.
inline const char* const kHeader =
    "#\n# config file for data file out/run.data\n# automatically generated\n#\n\n"
    "#\n# describe the input data file\n#\n\n"
    "include \"out/run.schema\"\n\n"
    "#\n# now describe the mapping to the tool\n#\n\n";

inline client::VdTable_column plain(const char* name) {
  return client::VdTable_column(name, client::ColumnType::doubleType, {0x7, 2});
}

inline client::VdTable_column array(const char* name, std::vector<std::string> indexes,
                                    bool nullKey = false) {
  client::VdTable_column c(name, client::ColumnType::doubleType, {0x7, 2},
                           std::vector<std::int32_t>(indexes.size(), 3));
  // The names are moved out here, so their count has to be taken before this line.
  c.set_index_names(std::move(indexes));
  c.has_null_key = nullKey ? 1 : 0;
  return c;
}

/// A record set up for writing against `table` with data name "out/run".
template <class R>
struct Writer {
  R record;
  client::VdTable table;
  Shown shown;
  Writer() {
    record.Init();
    // The record holds the table's address, so columns added later are seen, but a copied Writer
    // would still point at the first one's table.
    record.table = &table;
    record.data_name = "out/run";
  }
  std::string write(int expected = 1) {
    std::ostringstream out;
    EXPECT_EQ(record.WriteOptions(out), expected);
    return out.str();
  }
};

}  // namespace tooltest
