#include "directives/time_stamp.hpp"

#include <iterator>

#include "output/object_memory.hpp"

namespace orbasm {
namespace {

// Month 0 to 11: its English three-letter abbreviation.
constexpr char MONTH_NAMES[][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static_assert(std::size(MONTH_NAMES) == 12);

// Writes value as exactly `digits` decimal digits with leading zeros.
char* put_digits(char* p, int value, int digits) {
    unsigned v = static_cast<unsigned>(value < 0 ? 0 : value);
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return p + digits;
}

}  // namespace

void format_time_stamp(const platform::LocalTime& time, char (&stamp)[TIME_STAMP_LENGTH]) {
    const char* month = MONTH_NAMES[static_cast<unsigned>(time.month) % 12];
    char* p = stamp;
    *p++ = month[0];
    *p++ = month[1];
    *p++ = month[2];
    *p++ = ' ';
    p = put_digits(p, time.day, 2);
    *p++ = ' ';
    p = put_digits(p, time.hour, 2);
    *p++ = ':';
    p = put_digits(p, time.minute, 2);
    *p++ = ':';
    p = put_digits(p, time.second, 2);
    *p++ = ' ';
    put_digits(p, time.year, 4);
}

// handle_time: TIME — the date and time of the assembly as 20 ASCII bytes, "TIME"
void handle_time() {
    // Read in each pass: the stamp stored is the time at which pass 2 got here.
    char stamp[TIME_STAMP_LENGTH];
    format_time_stamp(platform::local_time_now(), stamp);
    for (char c : stamp) emit_byte(static_cast<std::uint8_t>(c));
}

}  // namespace orbasm
