// The door's modules stay in layers: each file of src/door is placed in one
// layer below, and a module may include only modules of its own layer or
// lower, with no include cycle anywhere. A new file fails here until it is
// placed; an include that goes up a layer or closes a cycle fails with the
// path it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace valtren {
namespace {

namespace fs = std::filesystem;

// Lowest first. A module is a file's name without its extension (x.h and
// x.cpp are one module).
const std::vector<std::pair<const char*, std::vector<std::string>>> layers = {
    {"the call's parts (plain records and the interfaces that reach upward)",
     {"call_devices", "call_figures", "host_images", "door_texts", "prompt_lines",
      "console_state"}},
    {"the link and screen services, and the pure rules of time and answers",
     {"call_end", "door_port", "local_screen", "shell_child", "status_view", "day_number_date",
      "time_limit", "answer_editor", "transaction_log"}},
    {"caller output and input with the guards",
     {"caller_output", "call_guards", "call_exits", "caller_input"}},
    {"the host files and the prompt texts",
     {"host_writes", "host_files", "prompt_text", "macros", "display_files"}},
    {"the services, the menu, the console keys, chat, shell and registration",
     {"bank_services", "main_menu", "status_lines", "chat", "dos_shell", "registration",
      "sysop_keys"}},
    {"the call's start and end", {"door_call", "door_main", "setup_check", "main"}},
};

using Graph = std::map<std::string, std::set<std::string>>;

// The module NAME of a line `#include "door/NAME.h"` (blanks allowed around
// the '#'), or empty. Read by hand: GCC 12's <regex> trips its own
// maybe-uninitialized warning in the sanitizer build.
std::string door_include_of(std::string_view line) {
  auto skip_blanks = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  auto take = [&](std::string_view word) {
    if (!line.starts_with(word)) return false;
    line.remove_prefix(word.size());
    return true;
  };
  skip_blanks();
  if (!take("#")) return {};
  skip_blanks();
  if (!take("include")) return {};
  skip_blanks();
  if (!take("\"door/")) return {};
  std::size_t n = 0;
  while (n < line.size() && (std::isalnum(static_cast<unsigned char>(line[n])) || line[n] == '_')) ++n;
  const std::string name(line.substr(0, n));
  line.remove_prefix(n);
  if (name.empty() || !take(".h\"")) return {};
  return name;
}

// Module -> the door modules it includes, from every .h and .cpp in `dir`.
Graph include_graph(const fs::path& dir) {
  Graph graph;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".h" && path.extension() != ".cpp") continue;
    const std::string module = path.stem().string();
    graph[module];
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      const std::string included = door_include_of(line);
      if (!included.empty() && included != module) graph[module].insert(included);
    }
  }
  return graph;
}

// One cycle as "a -> b -> a", or empty when there is none.
std::string find_cycle(const Graph& graph) {
  enum class Mark { none, open, done };
  std::map<std::string, Mark> mark;
  std::vector<std::string> path;
  std::string found;
  std::function<bool(const std::string&)> visit = [&](const std::string& module) {
    mark[module] = Mark::open;
    path.push_back(module);
    auto edges = graph.find(module);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (mark[next] == Mark::open) {
          auto start = std::find(path.begin(), path.end(), next);
          for (auto it = start; it != path.end(); ++it) found += *it + " -> ";
          found += next;
          return true;
        }
        if (mark[next] == Mark::none && visit(next)) return true;
      }
    }
    path.pop_back();
    mark[module] = Mark::done;
    return false;
  };
  for (const auto& [module, edges] : graph)
    if (mark[module] == Mark::none && visit(module)) return found;
  return {};
}

std::map<std::string, int> layer_of_modules() {
  std::map<std::string, int> layer_of;
  for (std::size_t i = 0; i < layers.size(); ++i)
    for (const std::string& module : layers[i].second) layer_of[module] = static_cast<int>(i);
  return layer_of;
}

// Every include that goes up a layer, as "from (layer) -> to (layer)".
std::vector<std::string> upward_includes(const Graph& graph,
                                         const std::map<std::string, int>& layer_of) {
  std::vector<std::string> up;
  for (const auto& [from, edges] : graph)
    for (const std::string& to : edges) {
      auto a = layer_of.find(from), b = layer_of.find(to);
      if (a != layer_of.end() && b != layer_of.end() && b->second > a->second)
        up.push_back(from + " (" + std::to_string(a->second) + ") -> " + to + " (" +
                     std::to_string(b->second) + ")");
    }
  return up;
}

TEST(DoorIncludeLayers, EveryModuleHasItsLayer) {
  const Graph graph = include_graph(fs::path(VALTREN_SOURCE_DIR) / "src" / "door");
  ASSERT_GT(graph.size(), 20u) << "the door's sources were not found";
  const auto layer_of = layer_of_modules();
  for (const auto& [module, edges] : graph)
    EXPECT_TRUE(layer_of.count(module)) << module << " is in no layer: place it in the table";
  for (const auto& [module, layer] : layer_of)
    EXPECT_TRUE(graph.count(module)) << module << " is in the table but not in src/door";
  for (const auto& [from, edges] : graph)
    for (const std::string& to : edges)
      EXPECT_TRUE(graph.count(to)) << from << " includes door/" << to << ".h, which does not exist";
}

TEST(DoorIncludeLayers, NoModuleIncludesOneAboveIt) {
  const Graph graph = include_graph(fs::path(VALTREN_SOURCE_DIR) / "src" / "door");
  for (const std::string& edge : upward_includes(graph, layer_of_modules()))
    ADD_FAILURE() << "upward include: " << edge;
}

TEST(DoorIncludeLayers, NoIncludeCycle) {
  const Graph graph = include_graph(fs::path(VALTREN_SOURCE_DIR) / "src" / "door");
  EXPECT_EQ(find_cycle(graph), "");
}

// The checks themselves, on small made-up graphs: they must see what they
// are there to see.
TEST(DoorIncludeLayers, TheChecksFindACycleAndAnUpwardInclude) {
  const Graph cycle{{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"a"}}};
  EXPECT_EQ(find_cycle(cycle), "a -> b -> c -> a");
  const Graph tree{{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}};
  EXPECT_EQ(find_cycle(tree), "");
  const std::map<std::string, int> layer_of{{"a", 0}, {"b", 1}};
  const Graph up{{"a", {"b"}}, {"b", {}}};
  EXPECT_EQ(upward_includes(up, layer_of), std::vector<std::string>{"a (0) -> b (1)"});
  const Graph down{{"b", {"a"}}, {"a", {}}};
  EXPECT_TRUE(upward_includes(down, layer_of).empty());
  const struct {
    const char* line;
    const char* module;
  } lines[] = {{"#include \"door/host_files.h\"", "host_files"},
               {"  #  include\t\"door/call_end.h\"  // why", "call_end"},
               {"#include \"records/users_sys.h\"", ""},
               {"#include <door/host_files.h>", ""},
               {"// #include \"door/host_files.h\"", ""},
               {"#include \"door/host_files.cpp\"", ""}};
  for (const auto& c : lines) EXPECT_EQ(door_include_of(c.line), c.module) << c.line;
}

}  // namespace
}  // namespace valtren
