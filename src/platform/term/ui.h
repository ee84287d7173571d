#pragma once

#include <iosfwd>
#include <string_view>

namespace platform::term {

// The four message channels every command prints through. Each message is followed by one
// line feed. Output and info go to the output writer; error and warn go to the error writer
// when one is set, else to the output writer.
class Ui {
 public:
  Ui(std::ostream& output, std::istream& input, std::ostream* error = nullptr)
      : output_(output), input_(input), error_(error) {}

  void Output(std::string_view message) const;
  void Info(std::string_view message) const;
  void Warn(std::string_view message) const;
  void Error(std::string_view message) const;

  std::ostream& OutputWriter() const { return output_; }
  std::istream& Reader() const { return input_; }

 private:
  void write(std::ostream& to, std::string_view message) const;

  std::ostream& output_;
  std::istream& input_;
  std::ostream* error_;
};

}  // namespace platform::term
