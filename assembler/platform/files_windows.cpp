// The Windows side of the file layer's names: Windows matches names ignoring
// case and takes both '/' and '\' itself, so a name is opened as given.
#include "platform/files.hpp"

namespace orbasm::platform {

std::string host_path(std::string_view name) { return std::string(name); }

std::string resolve_input_path(std::string_view name) { return host_path(name); }

}  // namespace orbasm::platform
