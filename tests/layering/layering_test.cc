// The walls between the layers: every include of the tree is read against
// the arrows the layers may follow, and no module may reach itself again
// through others. The build's include paths stop a wrong arrow as a missing
// header; this also stops what the compiler would find anyway: a path
// relative to the including file, a header in angle brackets, a cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What each folder may include besides its own headers. The code-page
// tables are pure data that every folder may use. tests/ and bench/ (any
// folder below them) may use every product folder and the test support.
const std::map<std::string, std::vector<std::string>>& product_rules() {
  // Built once, on the first call, and handed out by reference. The keys are exact folder names:
  // the rule for platform says nothing of platform/extra, which needs an entry of its own. Nor do
  // rules pass through one another: a folder may use only what its own entry lists.
  static const std::map<std::string, std::vector<std::string>> rules = {
      {"platform/codepage", {}},
      {"platform/host", {"platform/codepage"}},
      {"platform", {"platform/codepage"}},
      {"platform/terminal", {"platform", "platform/host", "platform/codepage"}},
      {"console", {"platform", "platform/codepage"}},
      {"viewer/book", {"platform", "platform/codepage"}},
      {"launcher", {"platform", "platform/codepage"}},
      {"viewer", {"launcher", "console", "viewer/book", "platform", "platform/codepage"}},
      {"tools", {"viewer/book", "platform", "platform/codepage"}},
  };
  return rules;
}

// The folders whose files are read: the product's and the tests' and benchmarks'.
const std::vector<std::string> WALKED_FOLDERS = {"console", "viewer", "launcher", "platform",
                                                 "tools",   "tests",  "bench"};
// Compared exactly, dot and case included. A file with another extension is not just unread: it
// stays out of the file set, so a quoted include of it is reported as naming no header of the
// tree.
const std::vector<std::string> SOURCE_EXTENSIONS = {".cc", ".h", ".S"};

// The slash in the prefix matters: tests/viewer is on the test side, a folder called testsuite
// would not be.
bool is_test_side(const std::string& folder) {
  return folder == "tests" || folder.starts_with("tests/") || folder == "bench" || folder.starts_with("bench/");
}

// Whether a file of folder `from` may include a header of folder `to`.
bool may_include(const std::string& from, const std::string& to) {
  // Asked before the rules, so a folder may use its own headers even when it has no rule, and
  // tests/viewer may use its own fixture.
  if (from == to) return true;
  const auto& rules = product_rules();
  // Of the test folders only tests/support itself is open to others, and only to the test side; a
  // folder below it does not match.
  if (to.starts_with("tests/") || to == "tests") return is_test_side(from) && to == "tests/support";
  // Only bench and the folders below it are left here, and they are closed to every other folder,
  // tests included.
  if (is_test_side(to)) return false;
  // The test side may use whatever has an entry in the rules, so a product folder without one is
  // refused here too.
  if (is_test_side(from)) return rules.contains(to);
  auto rule = rules.find(from);
  // An unknown folder may use nothing but itself; check_walls reports the missing rule separately.
  if (rule == rules.end()) return false;
  return std::find(rule->second.begin(), rule->second.end(), to) != rule->second.end();
}

// The folder of a path from the root: "viewer/book/book_data.h" -> "viewer/book".
std::string folder_of(const std::string& path) {
  // Cuts at the last slash, so the whole nested folder is kept; a bare name such as "video.h"
  // gives the empty string.
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// A header and its source file are one module: "console/video".
std::string module_of(const std::string& path) { return path.substr(0, path.rfind('.')); }

// One include line as found, before any check. The line number counts from 1, so it can be printed
// as file:line.
struct Include {
  std::string file;  // from the root
  int line;
  std::string target;  // as written
  bool angle;          // <...> rather than "..."
};

// The header a line includes, or nothing: blanks may stand around the '#'.
std::optional<std::pair<std::string, bool>> included_by(const std::string& text) {
  // For the text `  #  include "platform/host/tty.h"` p goes from 2 (the #) to 5 (the word) to 13
  // (the quote); the closing quote is at 33, so 33 - 13 - 1 = 19 characters are taken. A line
  // whose first non-blank is a slash, such as a // comment, ends at the first test.
  std::size_t p = text.find_first_not_of(" \t");
  if (p == std::string::npos || text[p] != '#') return std::nullopt;
  p = text.find_first_not_of(" \t", p + 1);
  if (p == std::string::npos || text.compare(p, 7, "include") != 0) return std::nullopt;
  p = text.find_first_not_of(" \t", p + 7);
  // Without an opening quote or angle bracket there is no path to read, as when a macro stands in
  // its place.
  if (p == std::string::npos || (text[p] != '"' && text[p] != '<')) return std::nullopt;
  const bool angle = text[p] == '<';
  const std::size_t end = text.find(angle ? '>' : '"', p + 1);
  if (end == std::string::npos) return std::nullopt;
  return std::make_pair(text.substr(p + 1, end - p - 1), angle);
}

// The includes of every source file under the walked folders of root.
std::vector<Include> read_includes(const fs::path& root, std::set<std::string>& files) {
  std::vector<Include> includes;
  for (const std::string& top : WALKED_FOLDERS) {
    // A missing top folder is skipped, since the iterator would throw on it; the planted trees
    // create only the folders they need.
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      std::string extension = entry.path().extension().string();
      if (std::find(SOURCE_EXTENSIONS.begin(), SOURCE_EXTENSIONS.end(), extension) == SOURCE_EXTENSIONS.end()) continue;
      // Relative to root and with forward slashes, the same form an include must be written in, so
      // that the two can be compared as plain strings.
      std::string file = entry.path().lexically_relative(root).generic_string();
      // Entered before the file is read, so a header that includes nothing still counts as a file
      // and as a valid target.
      files.insert(file);
      std::ifstream in(entry.path());
      std::string text;
      int line = 0;
      while (std::getline(in, text)) {
        ++line;
        if (auto included = included_by(text)) includes.push_back({file, line, included->first, included->second});
      }
    }
  }
  return includes;
}

// Module cycles as "a -> b -> a", one line each; a module is a header with
// its source file.
std::vector<std::string> find_cycles(const std::map<std::string, std::set<std::string>>& uses) {
  // A depth-first walk. path holds the modules from the starting point to the current one, and
  // state 1 marks just those; meeting one of them again closes a cycle. A finished module is not
  // entered again, which keeps the walk finite and the work to one visit per module.
  std::vector<std::string> cycles;
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& module) {
    state[module] = 1;
    path.push_back(module);
    // A module that includes nothing of the tree has no entry in uses, so it is looked up with
    // find rather than at.
    auto used = uses.find(module);
    if (used != uses.end()) {
      for (const std::string& next : used->second) {
        if (state[next] == 1) {
          std::string cycle;
          // The cycle is the tail of the path from next on. With a path of x, a, b and next being
          // a, this gives "a -> b -> " and the line below adds the closing "a"; x only leads to
          // the cycle and is left out.
          for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) cycle += *it + " -> ";
          cycles.push_back(cycle + next);
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    }
    path.pop_back();
    state[module] = 2;
  };
  // The map is sorted, so the starting points, and with them the module a cycle is written from,
  // are the same on every run.
  for (const auto& [module, used] : uses)
    if (state[module] == 0) visit(module);
  return cycles;
}

struct WallReport {
  std::vector<std::string> problems;
  std::size_t files = 0;
  std::size_t project_includes = 0;
};

// Every wrong include of the tree at root, and every module cycle.
WallReport check_walls(const fs::path& root) {
  WallReport report;
  std::set<std::string> files;
  // All files are read before any include is judged: a target may lie in a folder walked later
  // than the file that includes it.
  std::vector<Include> includes = read_includes(root, files);
  report.files = files.size();
  // A set, so a folder is reported once however many files it has.
  std::set<std::string> folders_without_rule;
  for (const std::string& file : files) {
    std::string folder = folder_of(file);
    if (!is_test_side(folder) && !product_rules().contains(folder)) folders_without_rule.insert(folder);
  }
  for (const std::string& folder : folders_without_rule)
    report.problems.push_back(folder +
                              ": a folder without a rule; say in the layering test and the README what it may use");

  std::map<std::string, std::set<std::string>> uses;
  for (const Include& include : includes) {
    const std::string where = include.file + ":" + std::to_string(include.line) + ": ";
    // An exact match with no path clean-up. That is how "../viewer/screen.h" and a bare "video.h"
    // are caught, though a compiler would find both beside the including file.
    const bool in_tree = files.contains(include.target);
    // An angle include outside the tree is taken for a system header and passed over. One inside
    // the tree is reported, but neither counted nor followed for cycles.
    if (include.angle) {
      if (in_tree) report.problems.push_back(where + "<" + include.target + "> is a header of the tree: use quotes");
      continue;
    }
    ++report.project_includes;
    // Without a known target there is no folder to hold against the rules and no module to link,
    // so the other checks are skipped.
    if (!in_tree) {
      report.problems.push_back(where + "\"" + include.target +
                                "\" names no header of the tree by its path from the root (layer/file.h)");
      continue;
    }
    const std::string from = folder_of(include.file);
    const std::string to = folder_of(include.target);
    if (!may_include(from, to))
      report.problems.push_back(where + from + " may not use " + to + " (" + include.target + ")");
    // A source file including its own header would otherwise look like a module that uses itself.
    // The link is recorded even when the arrow was just refused, so a cycle through a wrong arrow
    // is reported as well.
    if (module_of(include.file) != module_of(include.target))
      uses[module_of(include.file)].insert(module_of(include.target));
  }
  for (const std::string& cycle : find_cycles(uses)) report.problems.push_back("include cycle: " + cycle);
  return report;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(LayerRules, AllowTheDrawnArrowsAndNoOthers) {
  using Arrow = std::pair<std::string, std::string>;
  // Checked against may_include alone, with no files involved; a change to the rules has to be
  // matched in these two lists.
  const std::vector<Arrow> drawn = {
      {"viewer", "launcher"},
      {"viewer", "console"},
      {"viewer", "viewer/book"},
      {"viewer", "platform"},
      {"launcher", "platform"},
      {"console", "platform"},
      {"viewer/book", "platform"},
      {"platform/terminal", "platform/host"},
      {"platform/terminal", "platform"},
      {"tools", "viewer/book"},
      {"tools", "platform"},
      {"platform/host", "platform/codepage"},
      {"tools", "platform/codepage"},
      {"viewer", "platform/codepage"},
      {"tests/viewer", "viewer"},
      {"tests/viewer", "platform/host"},
      {"tests/viewer", "tests/support"},
      {"tests/support", "viewer"},
      {"bench", "tests/support"},
  };
  const std::vector<Arrow> refused = {
      {"viewer", "platform/host"},
      {"viewer", "platform/terminal"},
      {"launcher", "console"},
      {"launcher", "viewer"},
      {"console", "viewer"},
      {"console", "viewer/book"},
      {"console", "launcher"},
      {"viewer/book", "console"},
      {"viewer/book", "viewer"},
      {"platform", "platform/host"},
      {"platform", "platform/terminal"},
      {"platform", "console"},
      {"platform/terminal", "console"},
      {"platform/host", "platform"},
      {"platform/host", "platform/terminal"},
      {"tools", "platform/host"},
      {"tools", "viewer"},
      {"tools", "console"},
      {"platform/codepage", "platform"},
      {"tests/viewer", "tests/console"},
      {"bench", "tests/viewer"},
      {"viewer", "tests/support"},
      {"platform", "tests/support"},
      {"console", "bench"},
      {"unknown", "platform"},
  };
  for (const auto& [from, to] : drawn) EXPECT_TRUE(may_include(from, to)) << from << " -> " << to;
  for (const auto& [from, to] : refused) EXPECT_FALSE(may_include(from, to)) << from << " -> " << to;
}

// A small tree of its own with one fault of each kind planted in it.
class PlantedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() / ("layering-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same id may have left; stray files would change the
    // counts and the problems found.
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before check_walls reads it.
    std::ofstream(root_ / path) << text;
  }
  fs::path root_;
};

TEST_F(PlantedTree, EveryKindOfWrongIncludeIsFound) {
  write("platform/types.h", "#pragma once\n");
  write("platform/host/tty.h", "#pragma once\n");
  write("console/video.h", "#pragma once\n#include \"platform/types.h\"\n");
  write("console/video.cc", "#include \"console/video.h\"\n#include <vector>\n");
  write("viewer/screen.h", "#pragma once\n");
  // The fault stands on the second line, so the expected ":2:" also tests the line count.
  write("viewer/book/book_data.cc", "// a wrong arrow\n#include \"console/video.h\"\n");
  write("console/blink.cc", "#include \"../viewer/screen.h\"\n#include \"video.h\"\n#include <console/video.h>\n");
  write("viewer/main.cc", "  #  include \"platform/host/tty.h\"\n");
  // All three files lie in console, so no arrow is wrong and only the cycle search can object.
  // b.cc and b.h are one module, which adds no link.
  write("console/a.h", "#include \"console/b.h\"\n");
  write("console/b.cc", "#include \"console/b.h\"\n");
  write("console/b.h", "#include \"console/a.h\"\n");
  write("platform/extra/thing.h", "#pragma once\n");
  write("tests/console/video_test.cc", "#include \"console/video.h\"\n#include \"tests/viewer/fixture.h\"\n");
  write("tests/viewer/fixture.h", "#pragma once\n");
  // Both includes are allowed to the test side and must add nothing to the report.
  write("bench/video_bench.cc", "#include \"viewer/screen.h\"\n#include \"platform/host/tty.h\"\n");

  WallReport report = check_walls(root_);
  const std::vector<std::string> expected = {
      "platform/extra: a folder without a rule; say in the layering test and the README what it may use",
      "console/blink.cc:1: \"../viewer/screen.h\" names no header of the tree by its path from the root (layer/file.h)",
      "console/blink.cc:2: \"video.h\" names no header of the tree by its path from the root (layer/file.h)",
      "console/blink.cc:3: <console/video.h> is a header of the tree: use quotes",
      "viewer/book/book_data.cc:2: viewer/book may not use console (console/video.h)",
      "viewer/main.cc:1: viewer may not use platform/host (platform/host/tty.h)",
      "tests/console/video_test.cc:2: tests/console may not use tests/viewer (tests/viewer/fixture.h)",
      "include cycle: console/a -> console/b -> console/a",
  };
  std::vector<std::string> found = report.problems;
  std::vector<std::string> wanted = expected;
  // Files are met in whatever order the directory walk yields, so both lists are sorted before
  // they are compared.
  std::sort(found.begin(), found.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(joined(found), joined(wanted));
}

TEST_F(PlantedTree, ATreeThatKeepsItsWallsHasNoProblems) {
  write("platform/types.h", "#pragma once\n");
  write("platform/codepage/cp437.h", "#pragma once\n");
  write("platform/host/tty.h", "#pragma once\n#include \"platform/codepage/cp437.h\"\n");
  write("platform/terminal/front.cc", "#include \"platform/host/tty.h\"\n#include \"platform/types.h\"\n");
  write("viewer/book/book_data.h", "#pragma once\n#include \"platform/types.h\"\n");
  write("viewer/screen.cc", "#include \"viewer/book/book_data.h\"\n#include <string>\n");
  write("tests/support/pc_test.h", "#pragma once\n#include \"platform/types.h\"\n");
  write("tests/viewer/screen_test.cc", "#include \"tests/support/pc_test.h\"\n#include \"viewer/book/book_data.h\"\n");
  WallReport report = check_walls(root_);
  EXPECT_EQ(joined(report.problems), "");
  EXPECT_EQ(report.files, 8u);
  // One from tty.h, two from front.cc, one each from book_data.h, screen.cc and pc_test.h, two
  // from screen_test.cc; <string> is an angle include and not counted.
  EXPECT_EQ(report.project_includes, 8u);
}

TEST(TheTree, KeepsItsWalls) {
  WallReport report = check_walls(SOURCE_ROOT);
  EXPECT_EQ(joined(report.problems), "");
  // A walk that found nothing would pass the check above without reading the tree.
  EXPECT_GT(report.files, 100u);
  // Guards the other half: files could be found while their include lines went unrecognised, and
  // no problem would show.
  EXPECT_GT(report.project_includes, 300u);
}

}  // namespace
