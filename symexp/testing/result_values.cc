/*
 * Strips all blanks, cuts the text at each semicolon and evaluates the statements in file order
 * against one growing set of values, so a statement can use the names set before it.
 */
#include "symexp/testing/result_values.h"

#include "symexp/testing/oracle.h"

namespace sym::testing {

std::map<std::string, double> result_values(const std::string& out) {
  // The statements after the header, blanks and line ends taken out.
  std::string body;
  for (char c : out.substr(out.find('\n') + 1))
    if (c != ' ' && c != '\r' && c != '\n') body += c;
  Values v;
  std::map<std::string, double> results;
  for (std::size_t at = 0, semi; at < body.size(); at = semi + 1) {
    semi = body.find(';', at);
    if (semi == std::string::npos) break;
    const std::string s = body.substr(at, semi - at);
    const std::size_t eq = s.find('=');
    const std::string name = s.substr(0, eq);
    std::string text = s.substr(eq + 1);
    if (name[0] == 'a' || name[0] == 'b') {
      results[name] = v[name] = std::stod(text);
      continue;
    }
    // Six characters of wrapping go: "(a0*a1)/det" has 11, so 5 are kept from position 1, "a0*a1".
    if (name[0] == 'x') text = text.substr(1, text.size() - std::string("()/det").size());
    v[name] = expression_value(text, v);
    if (name[0] != 's') results[name] = v[name];
  }
  return results;
}

}  // namespace sym::testing
