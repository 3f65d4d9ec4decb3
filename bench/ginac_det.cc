// Peer program of the benchmark: reads the coefficients of a matrix file,
// builds the matrix of their names with GiNaC, expands its determinant by
// minors (Laplace) and writes the expanded sum to a file.
//
//   ginac_det CASE.mat RESULT.txt
//
// Prints "terms N" and "characters N" of the written sum. Only the lines
// that name coefficients (`a`) and ideal entries (`n`, taken as the number
// 1) are read; right-hand sides and requests are ignored, so the work is
// the determinant alone. Built by the benchmark runner, never part of the
// two programs.
#include <ginac/ginac.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Coefficient {
  int row = 0;
  int col = 0;
  bool ideal = false;
  std::string name;
};

// Coefficient and ideal lines up to the end line; the title is skipped.
std::vector<Coefficient> read_matrix(std::istream& in) {
  std::vector<Coefficient> entries;
  std::string line;
  std::getline(in, line);  // title
  int row = 0, col = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line[0] == '.' && (line[1] == 'e' || line[1] == 'E')) break;
    if (line.empty()) continue;
    char kind = line[0];
    if (kind != 'a' && kind != 'A' && kind != 'n' && kind != 'N') continue;
    std::istringstream tokens(line.substr(1));
    std::string name;
    if (line.size() > 1 && line[1] != ' ' && line[1] != '\t') tokens >> name;
    tokens >> row >> col;  // a missing token keeps the previous line's
    Coefficient entry;
    entry.row = row;
    entry.col = col;
    entry.ideal = kind == 'n' || kind == 'N';
    entry.name = "a" + name;
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ginac_det CASE.mat RESULT.txt\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot open " << argv[1] << "\n";
    return 2;
  }
  std::vector<Coefficient> entries = read_matrix(in);
  int n = 0;
  for (const Coefficient& e : entries) n = std::max({n, e.row, e.col});

  std::map<std::string, GiNaC::symbol> symbols;
  GiNaC::matrix m(n, n);
  for (const Coefficient& e : entries) {
    if (e.row < 1 || e.col < 1) continue;  // datum row or column
    GiNaC::ex value = 1;
    if (!e.ideal) {
      auto it = symbols.try_emplace(e.name, e.name).first;
      value = it->second;
    }
    m(e.row - 1, e.col - 1) = m(e.row - 1, e.col - 1) + value;
  }

  GiNaC::ex det = n == 0 ? GiNaC::ex(1) : m.determinant(GiNaC::determinant_algo::laplace).expand();

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << det;
  out.close();
  std::ifstream back(argv[2], std::ios::binary | std::ios::ate);
  long long characters = static_cast<long long>(back.tellg());
  std::size_t terms = GiNaC::is_a<GiNaC::add>(det) ? det.nops() : (det.is_zero() ? 0 : 1);
  std::cout << "terms " << terms << "\ncharacters " << characters << "\n";
  return 0;
}
