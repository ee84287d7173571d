#include "e2e_faults/fault_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qel::testing {

namespace {

const std::string kLoginPrefix = "Unable to login to the Tamber Secrets web servers: ";

void record(const std::string& fault, const std::string& command, const ProcessResult& r) {
  const char* path = std::getenv("QEL_FAULT_TABLE");
  if (path == nullptr) return;
  std::string line = r.out;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  std::ofstream(path, std::ios::app) << fault << "\t" << command << "\t" << r.status << "\t" << line << "\n";
}

}  // namespace

devserver::FaultRule Rule(std::string method, std::string path, int status, std::string body, std::string contentType,
                          devserver::FaultRule::Action action, std::optional<std::size_t> keepBytes) {
  devserver::FaultRule r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  r.action = action;
  r.keepBytes = keepBytes;
  return r;
}

std::string CaseName(const std::string& words) {
  std::string name;
  bool upper = true;
  for (char ch : words) {
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
    upper = false;
  }
  return name;
}

void CheckEveryCommand(FaultSandbox& s, const FaultCase& c, const std::vector<std::string>& extraEnv) {
  const std::string marker = s.box().work() + "/child-ran";
  const std::string before = s.Files();
  const auto rows = FaultCommands(marker);
  const auto results = s.RunAll(rows, extraEnv);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CommandRow& row = rows[i];
    const ProcessResult& r = results[i];
    const std::string where = c.name + " / " + row.name;
    record(c.name, row.name, r);
    EXPECT_FALSE(r.timedOut) << where;
    EXPECT_EQ(r.status, 1) << where << ": " << r.out << r.err;
    EXPECT_EQ(r.err, "") << where;
    if (!r.out.starts_with(row.before)) {
      ADD_FAILURE() << where << ": " << r.out;
      continue;
    }
    const std::string line = r.out.substr(row.before.size());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << where << ": one line: " << r.out;
    switch (row.family) {
      case Family::Service:
        if (c.expect.prefix) {
          EXPECT_TRUE(line.starts_with(c.expect.service)) << where << ": " << line;
        } else {
          EXPECT_EQ(line, c.expect.service + "\n") << where;
        }
        if (!c.expect.cause.empty()) {
          EXPECT_NE(line.find(c.expect.cause), std::string::npos) << where << ": " << line;
        }
        break;
      case Family::Config:
        EXPECT_EQ(line, c.expect.config + "\n") << where;
        break;
      case Family::Login:
        EXPECT_TRUE(line.starts_with(kLoginPrefix)) << where << ": " << line;
        EXPECT_GT(line.size(), kLoginPrefix.size() + 1) << where << ": the cause is named";
        if (!c.expect.loginCause.empty()) {
          EXPECT_NE(line.find(c.expect.loginCause), std::string::npos) << where << ": " << line;
        }
        break;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(marker)) << c.name << ": run started its child";
  EXPECT_EQ(s.Files(), before) << c.name;
}

}  // namespace qel::testing
