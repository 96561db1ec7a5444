// The folder order check: reads the room table, walks the game folders, and reports each include
// or CMake dependency on a higher room and each circle between rooms.
//
// Sections: the table, where a file lives, the edges (includes, CMake), the report.
#include "tools/layering/layering.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {
namespace {

// ---------------------------------------------------------------------------------------------
// The table

std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line.substr(0, line.find('#')))};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ParseLine(const std::vector<std::string>& w, int line, Table& table, std::string& error) {
  if (w.size() != 2) {
    error = "line " + std::to_string(line) + ": expected two words";
    return false;
  }
  if (w[0] == "test") {
    table.testSuffixes.push_back(w[1]);
  } else if (w[0] == "skip") {
    table.skipped.push_back(w[1]);
  } else {
    char* end = nullptr;
    long rank = std::strtol(w[0].c_str(), &end, 10);
    if (*end != '\0') {
      error = "line " + std::to_string(line) + ": '" + w[0] + "' is neither a rank, test nor skip";
      return false;
    }
    table.rooms.push_back({w[1], static_cast<int>(rank), line});
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Where a file lives

struct Rooms {
  const Table& table;

  // The longest room path that holds `path` (a folder or file relative to the root).
  const Room* Of(std::string_view path) const {
    const Room* best = nullptr;
    for (const Room& r : table.rooms) {
      bool inside = path == r.path || (path.size() > r.path.size() && path.starts_with(r.path) && path[r.path.size()] == '/');
      if (inside && (!best || r.path.size() > best->path.size())) best = &r;
    }
    return best;
  }
  // A CMake target ("weapons_damage", "engine_core") names the room whose path it spells.
  const Room* OfTarget(std::string_view target) const {
    const Room* best = nullptr;
    for (const Room& r : table.rooms) {
      std::string name = r.path;
      std::replace(name.begin(), name.end(), '/', '_');
      bool match = target == name || (target.starts_with(name) && target.size() > name.size() && target[name.size()] == '_');
      if (match && (!best || name.size() > best->path.size())) best = &r;
    }
    return best;
  }
  bool IsTest(std::string_view file) const {
    return std::any_of(table.testSuffixes.begin(), table.testSuffixes.end(),
                       [&](const std::string& s) { return file.ends_with(s); });
  }
};

// ---------------------------------------------------------------------------------------------
// The edges

struct Edge {
  const Room* from;
  const Room* to;
  std::string where;  // "match/game.cpp:19"
  std::string what;   // "includes ui/popup.h", "links ui"
  bool test = false;
};

std::string Relative(const fs::path& file, const fs::path& root) { return fs::relative(file, root).generic_string(); }

void ScanIncludes(const fs::path& root, const std::string& rel, const Rooms& rooms, std::vector<Edge>& edges) {
  // Angle brackets too: a game header written so would otherwise slip past the check.
  static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
  const Room* from = rooms.Of(rel);
  std::ifstream in(root / rel);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (!std::regex_search(text, m, kInclude)) continue;
    const std::string target = m[1].str();
    const Room* to = rooms.Of(fs::path(target).parent_path().generic_string());
    if (to && to != from) edges.push_back({from, to, rel + ":" + std::to_string(line), "includes " + target, rooms.IsTest(rel)});
  }
}

// The DEPS and PRIVATE_DEPS of game_module(...) and what target_link_libraries(...) adds to the
// folder's library; TEST_DEPS and links of a *_tests program are the test program's.
void ScanCMake(const fs::path& root, const std::string& rel, const Rooms& rooms, std::vector<Edge>& edges) {
  const Room* from = rooms.Of(fs::path(rel).parent_path().generic_string());
  std::ifstream in(root / rel);
  std::string text;
  bool inModule = false, linking = false, wantTarget = false;
  for (int line = 1; std::getline(in, text); ++line) {
    for (const std::string& word : Words(text)) {
      std::string w = word;
      if (w.starts_with("game_module(")) {
        inModule = true;
        linking = false;
        continue;
      }
      if (w.starts_with("target_link_libraries(")) {
        w = w.substr(w.find('(') + 1);
        inModule = wantTarget = true;
        if (w.empty()) continue;
      }
      if (!inModule) continue;
      if (wantTarget) {  // the linking target: a test program may link what its tests include
        wantTarget = false;
        linking = !w.ends_with("_tests");
        continue;
      }
      bool closes = w.ends_with(")");
      if (closes) w.pop_back();
      if (w == "DEPS" || w == "PRIVATE_DEPS") linking = true;
      else if (w == "TEST_DEPS") linking = false;
      else if (linking && w.find("::") == std::string::npos)
        if (const Room* to = rooms.OfTarget(w); to && to != from)
          edges.push_back({from, to, rel + ":" + std::to_string(line), "links " + w});
      if (closes) inModule = false;
    }
  }
}

bool IsSource(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

// ---------------------------------------------------------------------------------------------
// The report

void ReportHigher(const std::vector<Edge>& edges, std::vector<std::string>& out) {
  for (const Edge& e : edges) {
    if (e.test || e.to->rank <= e.from->rank) continue;
    out.push_back(e.where + ": " + e.from->path + " (rank " + std::to_string(e.from->rank) + ") " + e.what + " of " +
                  e.to->path + " (rank " + std::to_string(e.to->rank) + "), a higher room");
  }
}

// Each circle between rooms once: the rooms on it, and one include or link for each step.
void ReportCycles(const std::vector<Edge>& edges, std::vector<std::string>& out) {
  std::map<const Room*, std::map<const Room*, const Edge*>> next;
  for (const Edge& e : edges)
    if (!e.test && !next[e.from].count(e.to)) next[e.from][e.to] = &e;
  std::set<const Room*> reported;
  for (const auto& [start, unused] : next) {
    if (reported.count(start)) continue;
    // Shortest way back to `start`, breadth first.
    std::map<const Room*, const Edge*> via;
    std::vector<const Room*> frontier{start};
    const Edge* closing = nullptr;
    for (size_t i = 0; i < frontier.size() && !closing; ++i)
      for (const auto& [to, edge] : next[frontier[i]]) {
        if (to == start) { closing = edge; break; }
        if (!via.count(to) && !reported.count(to)) { via[to] = edge; frontier.push_back(to); }
      }
    if (!closing) continue;
    std::vector<const Edge*> steps{closing};
    for (const Room* r = closing->from; r != start; r = via[r]->from) steps.insert(steps.begin(), via[r]);
    std::string names = start->path, detail;
    for (const Edge* s : steps) {
      names += " -> " + s->to->path;
      detail += "; " + s->where + " " + s->what;
      reported.insert(s->from);
    }
    out.push_back(steps.front()->where + ": cycle " + names + detail);
  }
}

}  // namespace

bool ParseTable(std::string_view text, Table& table, std::string& error) {
  table = {};
  std::istringstream in{std::string(text)};
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::vector<std::string> w = Words(line);
    if (!w.empty() && !ParseLine(w, n, table, error)) return false;
  }
  if (table.rooms.empty()) error = "the table has no rooms";
  return !table.rooms.empty();
}

std::vector<std::string> Check(const fs::path& root, const Table& table) {
  Rooms rooms{table};
  std::vector<Edge> edges;
  std::vector<std::string> out;
  std::set<std::string> unranked;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = Relative(it->path(), root);
    const std::string top = rel.substr(0, rel.find('/'));
    // Hidden folders, the table's skipped ones and build trees hold no game code.
    bool skipped = top.starts_with(".") || std::count(table.skipped.begin(), table.skipped.end(), top) ||
                   fs::exists(root / top / "CMakeCache.txt");
    if (it->is_directory()) {
      if (skipped) it.disable_recursion_pending();
      continue;
    }
    if (skipped) continue;
    if (!rooms.Of(rel)) {
      if (IsSource(it->path()) && unranked.insert(top).second) out.push_back(top + ": a folder of game code with no rank in the table");
      continue;
    }
    if (IsSource(it->path())) ScanIncludes(root, rel, rooms, edges);
    if (it->path().filename() == "CMakeLists.txt") ScanCMake(root, rel, rooms, edges);
  }
  ReportHigher(edges, out);
  ReportCycles(edges, out);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace layering
