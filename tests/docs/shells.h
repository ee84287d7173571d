#pragma once

#include <set>
#include <string>
#include <vector>

#include "support/process.h"

namespace qel::testing {

inline std::string DocsFile(const std::string& name) { return std::string(QEL_DOCS_DIR) + "/" + name; }

// Runs a program with a fresh HOME and only PATH and a UTF-8 locale from outside.
inline ProcessResult RunTool(const TempDir& home, const std::string& binary, std::vector<std::string> args,
                             std::vector<std::string> extraEnv = {}) {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = {"HOME=" + home.path(), "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
  options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
  return RunProcess(binary, options);
}

// The words of text separated by white space, as a set.
inline std::set<std::string> WordSet(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace qel::testing
