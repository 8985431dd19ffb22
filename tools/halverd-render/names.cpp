/*
 * Matches typed names against a list, ignoring case, and proposes the nearest one when none
 * matches. Both lookups compare lower-case copies. Callers try findName() first and append the
 * result of suggestion() to their error, so an empty string is a valid answer.
 */
#include "names.h"

#include <algorithm>
#include <cctype>

namespace halverd::render {

namespace {

// Counts the insertions, deletions and substitutions between a and b, keeping one row of the
// table; "cave" to "cove" gives 1.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string lowerCase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int findName(const std::vector<std::string>& names, const std::string& wanted) {
  const std::string w = lowerCase(wanted);
  for (size_t i = 0; i < names.size(); ++i)
    if (lowerCase(names[i]) == w) return int(i);
  return -1;
}

std::string suggestion(const std::vector<std::string>& names, const std::string& wanted) {
  const std::string w = lowerCase(wanted);
  size_t best = std::string::npos;
  const std::string* closest = nullptr;
  for (const std::string& name : names) {
    const std::string n = lowerCase(name);
    // A typed prefix or part of a longer name counts as close.
    const size_t d = w.size() >= 3 && n.find(w) != std::string::npos ? 1 : editDistance(w, n);
    if (d < best) best = d, closest = &name;
  }
  // Up to 2 edits are accepted, or a third of the typed length: 4 for 12 letters.
  if (!closest || best > std::max<size_t>(2, w.size() / 3)) return "";
  return "; did you mean '" + *closest + "'?";
}

}  // namespace halverd::render
