#include "platform/term/ui.h"

#include <ostream>

namespace platform::term {

void Ui::write(std::ostream& to, std::string_view message) const {
  to << message << '\n';
  // Flushed per message so that the order stays right when a child process or the error
  // stream writes to the same terminal.
  to.flush();
}

void Ui::Output(std::string_view message) const { write(output_, message); }
void Ui::Info(std::string_view message) const { write(output_, message); }
void Ui::Warn(std::string_view message) const { write(error_ ? *error_ : output_, message); }
void Ui::Error(std::string_view message) const { write(error_ ? *error_ : output_, message); }

}  // namespace platform::term
