#pragma once
// `ItemTable` numbers the items of one conversion: each distinct key gets the next id, in the
// order keys first appear, and the item's line is written to the name file the moment the item
// is created. `TransactionWriter` collects the ids of the current transaction and appends its
// record (count, ascending distinct ids, big-endian in the item width) to the transaction file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Files.h"
#include "base/Result.h"

namespace txbasket {

class ItemTable {
 public:
  /// Items are named into `names` (borrowed). `fillFraction` is the load at which the bucket
  /// array moves to the next prime size.
  ItemTable(base::FileWriter& names, float fillFraction);

  /// The id of `key`, creating the item when it is new; its name line is then `name` (the key
  /// when `name` is empty), followed by ":" and `description` when `withDescription`.
  [[nodiscard]] base::Result<std::uint32_t> insert(std::string_view key, std::string_view name,
                                                   bool withDescription = false,
                                                   std::string_view description = {});
  /// Creates an item that no key finds (a numeric bin), named `name`.
  [[nodiscard]] base::Result<std::uint32_t> addUnkeyed(std::string_view name);

  [[nodiscard]] std::uint32_t size() const { return count_; }
  [[nodiscard]] std::size_t bucketCount() const { return heads_.size(); }

  /// The bucket hash of a key, before the modulus.
  [[nodiscard]] static std::uint32_t hash(std::string_view key);

 private:
  struct Node {
    std::uint32_t keyAt;
    std::uint32_t keyLength;
    std::uint32_t id;
    std::int32_t next;
  };
  [[nodiscard]] base::Status create(std::string_view name, bool withDescription,
                                    std::string_view description);
  void grow();

  base::FileWriter& names_;
  float fill_;
  std::size_t sizeIndex_;
  std::vector<std::int32_t> heads_;
  std::vector<std::int32_t> tails_;
  std::vector<Node> nodes_;
  std::string keys_;
  std::uint32_t count_ = 0;
};

class TransactionWriter {
 public:
  TransactionWriter(base::FileWriter& out, int itemWidth) : out_(out), width_(itemWidth) {}
  void add(std::uint32_t id) { ids_.push_back(id); }
  /// Writes the collected ids as one record (nothing when none) and starts the next.
  [[nodiscard]] base::Status flush();
  [[nodiscard]] std::uint64_t records() const { return records_; }

 private:
  base::FileWriter& out_;
  int width_;
  std::vector<std::uint32_t> ids_;
  std::string record_;
  std::uint64_t records_ = 0;
};

}  // namespace txbasket
