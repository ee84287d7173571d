/*
 * Parses command-line flags into variables that the caller owns. String, Bool and Var register a
 * value object under a name; Parse then copies the arguments and calls parseOne until it reports
 * the end or an error. parseOne removes what it consumes from the front of args_, so whatever is
 * left at the end is the positional arguments. Targets are held as plain pointers and must outlive
 * the parsing. Apart from the help request, errors go through fail, which prints, calls the usage
 * callback and returns the error.
 */
#include "platform/cli/flags.h"

#include <fmt/format.h>

#include <ostream>

#include "platform/strings.h"

namespace platform::cli {

const Error ErrHelp = NewError("flag: help requested");

namespace {

// The error text of a value that does not parse, as switches report it.
const char* const kParseError = "parse error";

class StringValue final : public FlagValue {
 public:
  explicit StringValue(std::string* target) : target_(target) {}
  Error Set(std::string_view text) override {
    *target_ = std::string(text);
    return {};
  }

 private:
  std::string* target_;
};

class BoolValue final : public FlagValue {
 public:
  explicit BoolValue(bool* target) : target_(target) {}
  Error Set(std::string_view text) override {
    static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
    static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
    for (auto t : kTrue) {
      // The comma expression stores the value, then returns an empty Error, which means success.
      if (text == t) return *target_ = true, Error();
    }
    for (auto f : kFalse) {
      if (text == f) return *target_ = false, Error();
    }
    return NewError(kParseError);
  }
  bool IsSwitch() const override { return true; }

 private:
  bool* target_;
};

}  // namespace

FlagSet::FlagSet(std::string name, std::ostream& output) : name_(std::move(name)), output_(output) {}

void FlagSet::String(std::string* target, std::string_view name, std::string_view defaultValue) {
  *target = std::string(defaultValue);
  // Names bound to one variable share the target, so the default of the last registration stands.
  // Registering a name again replaces its earlier value object.
  formal_.insert_or_assign(std::string(name), std::make_shared<StringValue>(target));
}

void FlagSet::Bool(bool* target, std::string_view name, bool defaultValue) {
  *target = defaultValue;
  formal_.insert_or_assign(std::string(name), std::make_shared<BoolValue>(target));
}

void FlagSet::Var(std::shared_ptr<FlagValue> value, std::string_view name) {
  formal_.insert_or_assign(std::string(name), std::move(value));
}

Error FlagSet::fail(std::string message) {
  // The message is written before it is moved into the returned error.
  output_ << message << '\n';
  output_.flush();
  if (usage_) usage_();
  return NewError(std::move(message));
}

Result<bool> FlagSet::parseOne() {
  if (args_.empty()) return false;
  // A copy, not a reference, because the front element is erased below while s is still needed.
  const std::string s = args_.front();
  // A lone "-" counts as a positional argument and ends the flags, as does an empty argument.
  if (s.size() < 2 || s[0] != '-') return false;
  std::size_t minuses = 1;
  if (s[1] == '-') {
    minuses = 2;
    if (s.size() == 2) {  // "--" ends the flags
      args_.erase(args_.begin());
      terminatorSeen_ = true;
      return false;
    }
  }
  std::string name = s.substr(minuses);
  // Rejects forms such as "---x" and "-=x"; the argument stays in args_ at this point.
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return Fail(fail(fmt::format("bad flag syntax: {}", s)));
  }
  args_.erase(args_.begin());

  bool hasValue = false;
  std::string value;
  // Splits at the first "=", so "-o=a=b" gives the name "o" and the value "a=b".
  if (auto eq = name.find('=', 1); eq != std::string::npos) {
    value = name.substr(eq + 1);
    name.resize(eq);
    hasValue = true;
  }
  auto it = formal_.find(name);
  if (it == formal_.end()) {
    // Reached only when no such flag is registered, so a caller's own "h" or "help" flag takes
    // precedence. No error line is printed, just the usage.
    if (name == "help" || name == "h") {
      if (usage_) usage_();
      return Fail(ErrHelp);
    }
    return Fail(fail(fmt::format("flag provided but not defined: -{}", name)));
  }
  FlagValue& flag = *it->second;
  // A switch does not take the next argument as its value: in "-x false", x becomes true and
  // "false" is left as the first positional argument, which ends the flags.
  if (flag.IsSwitch()) {
    if (hasValue) {
      if (auto err = flag.Set(value)) {
        return Fail(fail(fmt::format("invalid boolean value {} for -{}: {}", Quote(value), name, err.Text())));
      }
    } else if (auto err = flag.Set("true")) {
      return Fail(fail(fmt::format("invalid boolean flag {}: {}", name, err.Text())));
    }
    return true;
  }
  // The next argument is taken whatever it looks like, so in "-o -x" the value of o is "-x".
  if (!hasValue && !args_.empty()) {
    value = args_.front();
    args_.erase(args_.begin());
    hasValue = true;
  }
  if (!hasValue) return Fail(fail(fmt::format("flag needs an argument: -{}", name)));
  if (auto err = flag.Set(value)) {
    return Fail(fail(fmt::format("invalid value {} for flag -{}: {}", Quote(value), name, err.Text())));
  }
  return true;
}

Error FlagSet::Parse(const std::vector<std::string>& args) {
  args_ = args;
  while (true) {
    auto more = parseOne();
    // Flags handled before the failing one keep the values they were given.
    if (!more) return more.error();
    if (!*more) return {};
  }
}

}  // namespace platform::cli
