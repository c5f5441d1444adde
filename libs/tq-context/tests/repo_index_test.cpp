#include "tq_context/repo_index.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "gitignore.hpp"
#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_context {
namespace {

namespace fs = std::filesystem;
using tq_test::must;
using Texts = std::vector<std::string>;

Texts paths_of(const RepoIndex& index) {
  Texts paths;
  for (const IndexedFile& file : index.files) paths.push_back(file.path);
  return paths;
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  while (times-- > 0) text += piece;
  return text;
}

struct Workspace : testing::Test {
  void add(const Texts& paths) const {
    for (const std::string& path : paths) root.write(path, "text");
  }

  RepoIndex index(const IndexOptions& options = {}) const {
    return must(RepoIndex::index_workspace(root.path(), options));
  }

  /// "method Stack.push".
  Texts symbols_of(const std::string& name, std::string_view source) const {
    const fs::path file = root.write(name, source);
    Texts symbols;
    for (const IndexedSymbol& symbol : index().symbols) {
      const std::string container = symbol.container ? *symbol.container + "." : "";
      symbols.push_back(std::string(tq_base::enum_name(symbol.kind)) + " " + container + symbol.name);
    }
    fs::remove(file);
    return symbols;
  }

  std::string git(Texts arguments) const {
    const auto run = tq_base::run_process({.program = "git", .arguments = arguments, .working_directory = root.path()});
    if (!run || !run->status.success()) tq_test::abandon("git " + arguments.front() + " failed");
    return run->output;
  }

  tq_test::TempDir root;
};

TEST_F(Workspace, ListsTextFilesDepthFirstInByteOrder) {
  EXPECT_TRUE(index().files.empty());
  add({"a.ts", "B.ts", "a/z.md", ".env", ".github/ci.yml", "target", "bad\xff.txt"});
  add({".DS_Store", "._a/x", "node_modules/x.js", "a/dist/x.js", "photo.PNG"});
  root.write("early-zero", std::string(511, 'x') + '\0');
  root.write("late-zero", std::string(512, 'x') + '\0');
  root.write("limit", std::string(1 << 20, 'x'));
  root.write("over-limit", std::string((1 << 20) + 1, 'x'));
  fs::create_symlink("a.ts", root / "link.ts");
  fs::create_directory_symlink("..", root / "a/up");
  fs::create_symlink("loop", root / "loop");
  ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);

  const RepoIndex found = must(RepoIndex::index_default(root / "a/up"));
  EXPECT_EQ(paths_of(found), (Texts{".env", ".github/ci.yml", "B.ts", "a/z.md", "a.ts", "bad\uFFFD.txt", "late-zero",
                                    "limit", "target"}));
  EXPECT_EQ(found.root, fs::canonical(root.path()));
  EXPECT_EQ(found.files[2].size_bytes, 4u);
  EXPECT_EQ(found.files[2].language, SourceLanguage::TypeScript);
  EXPECT_FALSE(found.truncated);
}

TEST_F(Workspace, IgnoresWhatGitIgnores) {
  root.write(
      ".gitignore",
      "# "
      "note\r\nbuild/\r\n/out\n*.tmp\n!keep.tmp\n/*.log\ndocs/**/*.md\n\\#draft\n\\!loud\nv?.txt\n**/gen/*.c\n!\n/\n");
  root.write("sub/.gitignore", "!*.tmp\n/local\n");
  root.write("only/.gitignore", "/*\n!/src\n");
  add({"# note",
       "build/a",
       "deep/build/a",
       "sub/build",
       "out/a",
       "sub/out",
       "a.tmp",
       "keep.tmp",
       "sub/a.tmp",
       "zoo/a.tmp",
       "x.log",
       "sub/x.log",
       "docs/x.md",
       "docs/a/b/x.md",
       "docs/x.txt",
       "sub/docs/x.md",
       "#draft",
       "!loud",
       "v1.txt",
       "v10.txt",
       "gen/a.c",
       "sub/gen/a.c",
       "sub/gen/more/a.c",
       "local",
       "sub/local",
       "sub/more/local",
       "only/a",
       "only/lib/a",
       "only/src/main.rs"});
  git({"init", "--quiet"});

  Texts paths = paths_of(index());
  std::ranges::sort(paths);
  EXPECT_EQ(tq_base::join(paths, "\n") + "\n", git({"ls-files", "--others", "--exclude-standard"}));
  EXPECT_EQ(index({.respect_gitignore = false}).files.size(), 32u);
}

TEST(Glob, MatchesCharactersAndNeverTakesExponentialTime) {
  EXPECT_TRUE(glob_match_segment("caf?", "café"));
  EXPECT_FALSE(glob_match_segment("[ab]", "a"));
  EXPECT_TRUE(glob_match_segments("docs/**", "docs"));
  EXPECT_FALSE(glob_match_segment(repeated("*a", 50) + "b", repeated("a", 200)));
  EXPECT_FALSE(glob_match_segments(repeated("**/a/", 30) + "b", repeated("a/", 60) + "c"));
}

TEST_F(Workspace, LeavesOutOnlyTheDirectoryThatIsTooDeep) {
  add({repeated("d/", 16) + "kept", repeated("d/", 17) + "lost", "z.rs"});
  EXPECT_EQ(paths_of(index()), (Texts{repeated("d/", 16) + "kept", "z.rs"}));
  EXPECT_TRUE(index().truncated);
}

TEST_F(Workspace, EndsTheWalkAtTheFileOrSymbolLimit) {
  root.write("a/one.py", "def a(): pass\ndef b(): pass\ndef a(): pass\ndef c(): pass\n");
  add({"b.txt", "c.txt"});
  EXPECT_FALSE(index({.max_files = 3}).truncated);
  EXPECT_EQ(unique_symbol_names(index(), 3), (Texts{"a", "b", "c"}));
  EXPECT_EQ(unique_symbol_names(index(), 1), Texts{"a"});

  const RepoIndex few_files = index({.max_files = 2});
  EXPECT_EQ(paths_of(few_files), (Texts{"a/one.py", "b.txt"}));
  EXPECT_TRUE(few_files.truncated);

  const RepoIndex few_symbols = index({.max_symbols = 3});
  EXPECT_EQ(paths_of(few_symbols), Texts{"a/one.py"});
  EXPECT_EQ(few_symbols.symbols.size(), 3u);
  EXPECT_TRUE(few_symbols.truncated);
}

TEST_F(Workspace, ReportsWhatItCannotRead) {
  const auto error_for = [](const fs::path& path) { return tq_test::error_text(RepoIndex::index_default(path)); };
  EXPECT_EQ(error_for(root / "gone"), "I/O error: workspace root does not exist: " + (root / "gone").string());
  EXPECT_EQ(error_for(root.write("file", "")), "I/O error: Not a directory");

  root.write("secret", "text", 0);
  // The superuser reads anything.
  if (access((root / "secret").c_str(), R_OK) != 0) {
    EXPECT_EQ(error_for(root.path()), "I/O error: Permission denied");
  }
}

TEST_F(Workspace, FindsRustDeclarations) {
  EXPECT_EQ(symbols_of("lib.RS", R"(
    struct Stack<T>(Vec<T>);
    impl<T> Stack<T> { fn push(&mut self) { fn nested() {} } }
    trait Draw { fn draw(&self); }
    impl Draw for Point { type Out = u8; fn draw(&self) {} }
    mod inner { enum Mode { A } fn main() {} })"),
            (Texts{"struct Stack", "method Stack.push", "trait Draw", "method Draw.draw", "type_alias Out",
                   "method Point.draw", "enum Mode", "function main"}));
}

TEST_F(Workspace, FindsTypeScriptAndJavaScriptDeclarations) {
  EXPECT_EQ(
      symbols_of("store.ts", R"(
    export class Store { save() { const hidden = () => 1; } }
    abstract class Base { abstract run(): void; }
    interface Shape { area(): number; }
    enum Color { Red }
    type Id = string;
    const count = <number>1, load = async () => { const step = function () {}; };
    function* outer() { const inner = () => 1; })"),
      (Texts{"class Store", "method Store.save", "class Base", "method Base.run", "interface Shape",
             "method Shape.area", "enum Color", "type_alias Id", "function load", "function step", "function outer"}));
  EXPECT_EQ(symbols_of("app.js", "const App = () => <p>it's {1}</p>; const api = { get() {} };"),
            (Texts{"function App", "method get"}));
}

TEST_F(Workspace, FindsPythonDeclarationsWithTheirPlace) {
  const std::string source = "class A:\n  @cached\n  def b(self):\n    def nested(): pass\ndef größe(): pass\n";
  EXPECT_EQ(symbols_of("a.py", source), (Texts{"class A", "method A.b", "function größe"}));
  EXPECT_EQ(symbols_of("latin1.py", source + "# \xe9"), Texts{});

  root.write("odd\xff/a.py", source);
  const IndexedSymbol method = index().symbols.at(1);
  EXPECT_EQ(std::tuple(method.path, method.line, method.column), std::tuple("odd\uFFFD/a.py", 3u, 3u));
}

TEST_F(Workspace, SurvivesDeeplyNestedSource) {
  const auto nested = [](std::string_view open, std::string_view core, std::string_view close) {
    return repeated(open, 50'000).append(core) + repeated(close, 50'000);
  };
  EXPECT_EQ(symbols_of("a.rs", nested("mod m {", "fn deep() {}", "}")), Texts{"function deep"});
  EXPECT_EQ(symbols_of("a.ts", nested("{", "function deep() {}", "}")), Texts{"function deep"});
  EXPECT_EQ(symbols_of("a.py", nested("[", "1", "]") + "\ndef after(): pass"), Texts{"function after"});
  EXPECT_EQ(symbols_of("unclosed.js", nested("(<a>{", "", "")), Texts{});

  std::string stairs;
  for (std::size_t level = 0; level < 600; ++level) stairs += std::string(level, ' ') + "if 'x':\n";
  EXPECT_EQ(symbols_of("stairs.py", stairs), Texts{});
}

TEST(RealTree, IndexesAnInstalledPackage) {
  const RepoIndex index = must(RepoIndex::index_default(tq_test::checkout_path() / "node_modules/zod/src/v3"));
  EXPECT_GT(index.files.size(), 20u);
  EXPECT_TRUE(std::ranges::any_of(index.symbols, [](const IndexedSymbol& symbol) {
    return symbol.name == "safeParse" && symbol.container == "ZodType" && symbol.path == "types.ts";
  }));
}

}  // namespace
}  // namespace tq_context
