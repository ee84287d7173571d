// qel-docgen: writes the manual pages and the shell completions, generated from the command
// table and the development server's option table, into the directory given. Part of the build;
// not installed.
#include <cstdio>
#include <string>
#include <vector>

#include "docgen/completions.h"
#include "docgen/man_page.h"
#include "docgen/model.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qel-docgen OUTPUT_DIR VERSION\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const std::string version = argv[2];
  const std::vector<docgen::CommandDoc> commands = docgen::QelCommands();
  const std::vector<std::pair<std::string, std::string>> outputs{
      {"qel.1", docgen::QelManPage(commands, version)}, {"qel-devserver.1", docgen::DevserverManPage(version)},
      {"qel.bash", docgen::BashCompletion(commands)},   {"_qel", docgen::ZshCompletion(commands)},
      {"qel.fish", docgen::FishCompletion(commands)},
  };
  for (const auto& [name, text] : outputs) {
    std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "qel-docgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
