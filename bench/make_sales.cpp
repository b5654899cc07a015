// Writes a made-up sales table to the standard output: make-sales ROWS > file
//
// Tab-separated, no header, the same bytes on every run:
//   id int 1..ROWS, region (8 words), product (item000..item999), units 1..10,
//   price 1.00..499.99, discount 0.00..0.48 or "?" in about one row in fifty.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Generates each row from one 64-bit state that starts at 1, formats it into a string buffer and
// writes the buffer out in large pieces. A row takes five draws in a fixed order: region, product,
// units, price, discount. Adding, dropping or moving a draw therefore changes the values that
// follow it, and files made before and after would no longer match.
struct Random {  // splitmix64: small, fast and the same everywhere
  std::uint64_t state = 1;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; `n` must not be 0.
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

// Works in whole cents, so no floating-point rounding enters the text: 49999 becomes "499.99" and
// 5 becomes "0.05".
void cents(std::string& out, unsigned value) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value / 100).ptr;
  out.append(digits, end);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + value % 100 / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-sales ROWS > file\n", stderr);
    return 2;
  }
  char* end = nullptr;
  unsigned long long rows = std::strtoull(argv[1], &end, 10);
  // Trailing characters are refused, so "100x" is an error and not 100 rows.
  if (!end || *end != '\0') {
    std::fputs("usage: make-sales ROWS > file\n", stderr);
    return 2;
  }
  const char* regions[8] = {"north",   "south", "east",  "west",
                            "central", "coast", "hills", "islands"};
  Random random;
  std::string out;
  // Twice the flush threshold: a row is far shorter than the spare half, so the buffer does not
  // have to grow.
  out.reserve(1 << 21);
  char digits[24];
  for (unsigned long long id = 1; id <= rows; ++id) {
    out.append(digits, std::to_chars(digits, digits + sizeof digits, id).ptr);
    out.push_back('\t');
    out.append(regions[random.below(8)]);
    unsigned product = random.below(1000);
    out.append("\titem");
    out.push_back(static_cast<char>('0' + product / 100));
    out.push_back(static_cast<char>('0' + product / 10 % 10));
    out.push_back(static_cast<char>('0' + product % 10));
    out.push_back('\t');
    out.append(digits, std::to_chars(digits, digits + sizeof digits, 1 + random.below(10)).ptr);
    out.push_back('\t');
    cents(out, 100 + random.below(49900));
    out.push_back('\t');
    unsigned discount = random.below(50);
    // Of the draws 0 to 49, the last stands for a missing discount and the rest are cents, 0.00 to
    // 0.48.
    if (discount == 49) {
      out.push_back('?');
    } else {
      cents(out, discount);
    }
    out.push_back('\n');
    if (out.size() >= (1 << 20)) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
      out.clear();
    }
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
  // The C library may still hold bytes that fwrite accepted, so a full disk can show up only at
  // this flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
