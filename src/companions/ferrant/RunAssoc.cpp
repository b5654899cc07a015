// run_assoc { input_binary; input_names; prevalence; predictability; sort_order;
//             output_rule_file }
// The association rules of a kept transaction file, by the suite's own itemtally (prevalent
// item sets), rulemaker (rules, sorted as asked) and glossify (items named from the name file).
// Everything is made in the scratch area; the rule file goes back to the client.

#include <cstdio>

#include "companions/ferrant/Companion.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/RunFlat.h"
#include "fmt/format.h"

namespace ferrant {

base::Result<std::string> runAssoc(const RunAssoc& assoc, const std::string& scratch,
                                   const std::string& home) {
  auto bin = confinedName(assoc.binFile);
  auto names = confinedName(assoc.namesFile);
  auto rules = confinedName(assoc.ruleFile);
  if (!bin || !names || !rules)
    return base::fail("run_assoc: its files must be plain names of this server");
  std::string counts = scratch + "/.assoc-counts", plain = scratch + "/.assoc-rules";
  auto cleanup = [&] {
    std::remove(counts.c_str());
    std::remove(plain.c_str());
  };
  auto failed = [&](const base::Status& s) {
    cleanup();
    return base::Result<std::string>(base::fail("run_assoc: " + s.message()));
  };
  // Item sets are counted as large as a rule can use: rulemaker's largest sides, five items on
  // the left and one on the right, make sets of six, which itemtally reaches after five passes
  // beyond the items themselves. Its own default of one pass counts pairs only.
  constexpr int kLeftItems = 5, kRightItems = 1;
  if (auto s = runCompanion("itemtally", {"-ncopy", "-tran", home + "/" + *bin, "-prev",
                                          fmt::format("{}", assoc.prevalence), "-iters",
                                          std::to_string(kLeftItems + kRightItems - 1), "-counts",
                                          counts, "-dir", scratch});
      !s)
    return failed(s);
  std::vector<std::string> rulemaker = {"-counts", counts,
                                        "-pred",   fmt::format("{}", assoc.predictability),
                                        "-lhs",    std::to_string(kLeftItems),
                                        "-rhs",    std::to_string(kRightItems),
                                        "-rule",   plain};
  if (!assoc.sortOrder.empty()) {
    rulemaker.push_back("-rsort");
    rulemaker.push_back(std::to_string(assoc.sortOrder.size()));
    for (const std::string& field : assoc.sortOrder)
      rulemaker.push_back(field == "Pred" ? "CONF" : field == "Prev" ? "PREV" : field);
  }
  if (auto s = runCompanion("rulemaker", rulemaker); !s) return failed(s);
  std::string out = scratch + "/" + *rules;
  if (auto s = runCompanion("glossify",
                            {"-rin", plain, "-rout", out, "-lvldesc", "0", home + "/" + *names});
      !s)
    return failed(s);
  cleanup();
  return out;
}

}  // namespace ferrant
