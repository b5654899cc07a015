// c = classify("x.class");  and  c = score("x.class") label_val "v";  Apply a classifier that
// delvix stored on the server to every row: classify adds the predicted class as an interned
// text (null for no prediction), score the probability of the class "v" as a double. These are
// the types that the client's schema of the job's result declares for the two ("string" and
// "double"), which a binary result file must carry as they stand. The classifier's input columns
// are looked up by name once per block; each row costs one classification. The classifier
// is read once, when the stage starts. Also the description of a stored classifier that the
// client asks for before it applies, tests or refits one.

#include <cstring>

#include "base/BigEndian.h"
#include "base/Files.h"
#include "client/VdStringBlob.h"
#include "companions/delvix/Classifier.h"
#include "companions/ferrant/RunInducer.h"
#include "companions/ferrant/Statements.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

// A value of the row set as the classifier takes it: a number, or the code of a nominal value.
double inputValue(const delvix::Attribute& a, const RowColumn& column, std::uint32_t row) {
  const void* v = column.at(row);
  DvDataType* type = column.type.get();
  if (type->isNull(v)) return delvix::kMissing;
  if (!a.numeric && type->typeCode() == dvIntTE) {
    // A bin column: this server holds it as bin numbers, and delvix learnt its bins by name
    // in bin order, so the number is the value's code.
    std::int32_t bin;
    std::memcpy(&bin, v, sizeof bin);
    return bin >= 0 && static_cast<std::size_t>(bin) < a.values.size() ? bin : delvix::kMissing;
  }
  if (!a.numeric) {
    const char* text = type->stringValue(v);
    std::string_view t = text ? text : "";
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return a.valueIndex(t);
  }
  if (type->typeCode() == dvDateTimeTE) {
    std::int64_t seconds;
    std::memcpy(&seconds, v, sizeof seconds);
    return static_cast<double>(seconds);
  }
  return type->supportsDoubleValue() ? type->doubleValue(v) : delvix::kMissing;
}

class ClassifierStage : public Stage {
 public:
  ClassifierStage(const ApplyClassifier& apply, std::string path)
      : apply_(apply), path_(std::move(path)) {}
  std::unique_ptr<Stage> replicate() const override {
    return std::make_unique<ClassifierStage>(apply_, path_);
  }

  base::Status start(RowSet& header) override {
    const char* statement = apply_.labelValue ? "score" : "classify";
    auto text = base::readRegularFile(path_);
    if (!text)
      return base::fail(
          fmt::format("{}: the classifier \"{}\" is not on the server", statement, apply_.file));
    auto classifier = delvix::readClassifier(*text);
    if (!classifier)
      return base::fail(fmt::format("{}: {}: {}", statement, apply_.file, classifier.message()));
    classifier_ = std::move(*classifier);
    for (const auto& a : classifier_.attributes)
      if (header.find(a.name) < 0)
        return base::fail(fmt::format("{}: the classifier's column \"{}\" is not in the table",
                                      statement, a.name));
    if (apply_.labelValue) {
      for (std::size_t c = 0; c < classifier_.classes.size(); ++c)
        if (classifier_.classes[c] == *apply_.labelValue) wanted_ = static_cast<int>(c);
      if (wanted_ < 0)
        return base::fail(
            fmt::format("score: \"{}\" is not a class of {}", *apply_.labelValue, apply_.file));
    }
    if (auto s = apply(header); !s) return s;
    return next_->start(header);
  }
  base::Status push(RowSet& block) override {
    if (auto s = apply(block); !s) return s;
    return pass(block);
  }

 private:
  base::Status apply(RowSet& rows) {
    std::vector<const RowColumn*> inputs;
    for (const auto& a : classifier_.attributes)
      inputs.push_back(&rows.columns[static_cast<std::size_t>(rows.find(a.name))]);
    // The block's own type for its texts, as every text column of a block has (Rows.h).
    DvPtr<DvDataType> to = apply_.labelValue ? DvPtr<DvDataType>(dvMake<DvDoubleType>())
                                             : DvPtr<DvDataType>(dvMake<DvUniqueStringType>());
    auto values = dvMake<DvDataColumnStorage>(to.get(), rows.rows + 1);
    values->setCount(rows.rows);
    std::vector<double> row(inputs.size());
    for (std::uint32_t r = 0; r < rows.rows; ++r) {
      for (std::size_t i = 0; i < inputs.size(); ++i)
        row[i] = inputValue(classifier_.attributes[i], *inputs[i], r);
      void* out = to->index(values->base(), r);
      if (apply_.labelValue) {
        double p = classifier_.scores(row)[static_cast<std::size_t>(wanted_)];
        std::memcpy(out, &p, sizeof p);
      } else if (int c = classifier_.classify(row); c < 0) {
        to->setNull(out);
      } else if (to->setFromString(out, classifier_.classes[static_cast<std::size_t>(c)], false) !=
                 0) {
        return base::fail(fmt::format("classify: row {} could not be stored", rows.first + r + 1));
      }
    }
    placeColumn(rows, {DvName(std::string_view(apply_.name)), to, values, {}});
    return {};
  }

  const ApplyClassifier apply_;
  const std::string path_;
  delvix::Classifier classifier_;
  int wanted_ = -1;
};

}  // namespace

std::unique_ptr<Stage> makeClassifierStage(const ApplyClassifier& apply, std::string path) {
  return std::make_unique<ClassifierStage>(apply, std::move(path));
}

base::Result<client::Message> classifierSchema(const std::string& path, std::string_view name) {
  auto text = base::readRegularFile(path);
  if (!text) return base::fail(fmt::format("No stored classifier \"{}\".", name));
  auto classifier = delvix::readClassifier(*text);
  if (!classifier)
    return base::fail(
        fmt::format("The classifier \"{}\" cannot be read: {}", name, classifier.message()));
  // Column records as for any schema: the conversion mask and the data-library type.
  base::BeWriter records;
  client::StringBlob strings;
  for (const delvix::Attribute& a : classifier->attributes) {
    std::int32_t type = a.numeric ? 2 : 3;
    records.u32((1u << type) | 0x1Fu);
    records.i32(type);
    records.i32(0);
    strings.addString(a.name);
    strings.addString(a.numeric ? "double" : "varchar");
  }
  auto columns = static_cast<std::int32_t>(classifier->attributes.size());
  std::int32_t target = 2 * columns;
  strings.addString(classifier->label);
  for (const std::string& c : classifier->classes) strings.addString(c);
  std::vector<std::uint8_t> data = records.take();
  auto listOffset = static_cast<std::int32_t>(data.size());
  std::vector<std::uint8_t> list = strings.serialize();
  data.insert(data.end(), list.begin(), list.end());
  auto classes = static_cast<std::int32_t>(classifier->classes.size());
  return client::makeMessage(client::kSchemaMsg,
                             {0, columns, -1, target + 1, classes, target, 0,
                              static_cast<std::int32_t>(classifier->kind), listOffset},
                             data);
}

}  // namespace ferrant
