// The door's @-macros: the caller's figures written in place of their names.
#pragma once
#include <string>
#include <string_view>

#include "door/call_devices.h"

namespace valtren {

struct CallFigures;
struct HostImages;

// The value of a macro name ("@FIRST@" etc.) into `value`; false when the
// name is not one of the eleven.
bool macro_value(const HostImages& host, const CallFigures& figures, std::string_view name,
                 std::string& value);

// The call's macros, as say asks for them.
class CallMacros final : public MacroSource {
public:
  CallMacros(const HostImages& host, const CallFigures& figures) : host_(host), figures_(figures) {}
  bool macro_value(std::string_view name, std::string& value) const override {
    return valtren::macro_value(host_, figures_, name, value);
  }

private:
  const HostImages& host_;
  const CallFigures& figures_;
};

// "McDONALD" -> "Mcdonald".
std::string capitalised_first_name(std::string_view name);

}  // namespace valtren
