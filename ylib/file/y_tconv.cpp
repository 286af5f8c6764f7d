// Date and time conversion between seconds since 1970, days since 1900 with
// seconds since midnight, and the calendar record. Unsigned arithmetic
// throughout; no state.
#include "file/y_file.h"

#include "mem/y_mem.h"

namespace {

constexpr ULONG DAYSECONDS = 86400;
constexpr ULONG EPOCHDAY = 25567; // 1970-01-01
// The last ST value, 0xFFFFFFFF, falls on this day at this second.
constexpr ULONG LASTSTDAY = 75277;
constexpr ULONG LASTSTSECOND = 23295;
constexpr ULONG LASTDAY = 93501; // 2155-12-31
constexpr UWORD LASTYEAR = 255;

// Month lengths of an ordinary year, then of a leap year.
const UBYTE MONTHDAYS[24] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                             31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The Gregorian rule for the year 1900 + y.
UWORD ISLEAPYEAR(UWORD y) {
  return (y % 4 == 0 && (y % 100 != 0 || UWORD(y + 300) % 400 == 0)) ? 1 : 0;
}

// The leap years from 1900 to 1900 + y - 1.
UWORD LEAPDAYS(UWORD y) {
  if (y == 0)
    return 0;
  UWORD n = UWORD(y - 1);
  return UWORD(n / 4 - n / 100 + UWORD(n + 300) / 400);
}

const UBYTE *MONTHSOF(UWORD year) { return MONTHDAYS + ISLEAPYEAR(year) * 12; }

ULONG DAYSBEFOREMONTH(UWORD year, UWORD month) {
  const UBYTE *months = MONTHSOF(year);
  ULONG days = 0;
  for (UWORD m = 0; m < month; ++m)
    days += months[m];
  return days;
}

} // namespace

INT Y_DAYINM(INT year, INT month) {
  if (static_cast<UWORD>(month) > 11)
    return Y_EARGS;
  return MONTHSOF(static_cast<UWORD>(year))[month];
}

void Y_STTODS(const ULONG *st, Y_DSREC *ds) {
  ds->DAYS = *st / DAYSECONDS + EPOCHDAY;
  ds->SECONDS = *st % DAYSECONDS;
}

INT Y_DSTOST(const Y_DSREC *ds, ULONG *st) {
  ULONG days = ds->DAYS, seconds = ds->SECONDS;
  if (seconds >= DAYSECONDS)
    return Y_EARGS;
  if (days > LASTSTDAY || (days == LASTSTDAY && seconds > LASTSTSECOND))
    return Y_EOVERFLOW;
  if (days < EPOCHDAY)
    return Y_EUNDERFLOW;
  *st = (days - EPOCHDAY) * DAYSECONDS + seconds;
  return 0;
}

INT Y_DTTODS(const Y_DTREC *dt, Y_DSREC *ds) {
  UWORD year = dt->YEAR, month = dt->MONTH;
  if (month > 11 || dt->DAY >= Y_DAYINM(static_cast<INT>(year), month) ||
      dt->HOUR > 23 || dt->MINUTE > 59 || dt->SECOND > 59)
    return Y_EARGS;
  ds->DAYS = ULONG(year) * 365 + LEAPDAYS(year) + DAYSBEFOREMONTH(year, month) +
             dt->DAY;
  ds->SECONDS = ULONG(dt->HOUR) * 3600 + ULONG(dt->MINUTE) * 60 + dt->SECOND;
  return 0;
}

INT Y_DSTODT(const Y_DSREC *ds, Y_DTREC *dt) {
  ULONG seconds = ds->SECONDS, days = ds->DAYS;
  if (seconds >= DAYSECONDS)
    return Y_EARGS;
  dt->HOUR = static_cast<UBYTE>(seconds / 3600);
  dt->MINUTE = static_cast<UBYTE>(seconds % 3600 / 60);
  dt->SECOND = static_cast<UBYTE>(seconds % 60);
  if (days > LASTDAY)
    return Y_EOVERFLOW;
  // The estimate is at most one year short for the days up to LASTDAY.
  auto y = static_cast<UWORD>(days * 4 / 1461);
  ULONG g = days - ULONG(y) * 365 - LEAPDAYS(y);
  ULONG yearLength = 365 + ISLEAPYEAR(y);
  if (g >= yearLength) {
    g -= yearLength;
    ++y;
  }
  if (y > LASTYEAR)
    return Y_EOVERFLOW;
  dt->YEAR = static_cast<UBYTE>(y);
  dt->YEARDAY = static_cast<WORD>(g);
  const UBYTE *months = MONTHSOF(y);
  UBYTE month = 0;
  while (month < 11 && g >= months[month])
    g -= months[month++];
  dt->MONTH = month;
  dt->DAY = static_cast<UBYTE>(g);
  return 0;
}
