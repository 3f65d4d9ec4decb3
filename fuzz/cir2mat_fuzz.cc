// Fuzz target: the netlist reader and the whole translation on arbitrary
// bytes, in both forms of the equations. A fault of the input must come out
// as a NetlistError, never as a crash, a hang or a leak.
//
// The input may carry files to include: after the netlist, each line
// "%%% NAME" begins the text of the file NAME. Includes are served from
// these texts only (the names as written, after the directory of the
// including file), so the target never touches the file system.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "cir2mat/cards.h"
#include "cir2mat/diagnostic.h"
#include "cir2mat/translate.h"

namespace {

// The files of the input: "" is the netlist.
std::map<std::string, std::string> files_of(std::string_view input) {
  std::map<std::string, std::string> files;
  std::string name;
  std::size_t at = 0;
  for (;;) {
    const std::size_t marker = input.find("\n%%% ", at);
    files[name] = std::string(input.substr(
        at, marker == std::string_view::npos ? std::string_view::npos : marker + 1 - at));
    if (marker == std::string_view::npos) break;
    const std::size_t end = input.find('\n', marker + 5);
    name = std::string(input.substr(
        marker + 5, end == std::string_view::npos ? std::string_view::npos : end - marker - 5));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::map<std::string, std::string> files =
      files_of(std::string_view(reinterpret_cast<const char*>(data), size));
  cir::Includer includer;
  includer.netlist = "";
  includer.read = [&files](const std::string& name, const std::string& from,
                           std::string& why) -> std::optional<cir::IncludedFile> {
    const std::size_t slash = from.rfind('/');
    const std::string path =
        (slash == std::string::npos || name.starts_with('/') ? "" : from.substr(0, slash + 1)) +
        name;
    auto found = files.find(path);
    if (found == files.end() || path.empty()) {
      why = "no such file";
      return std::nullopt;
    }
    return cir::IncludedFile{path, path, found->second};
  };
  for (cir::Form form : {cir::Form::edges, cir::Form::entries}) {
    cir::Translation t;
    try {
      cir::translate(files.at(""), "fuzz.cir", "fuzz.legend", t, includer, form);
    } catch (const cir::NetlistError&) {
    }
  }
  return 0;
}
