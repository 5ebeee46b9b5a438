/*
 * The current time is broken into local calendar fields; the year is counted from 1900 and needs
 * the offset.
 */
#include "platform/clock.hpp"

#include <ctime>

namespace orbasm::platform {

LocalTime local_time_now() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    return LocalTime{parts.tm_year + 1900, parts.tm_mon, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace orbasm::platform
