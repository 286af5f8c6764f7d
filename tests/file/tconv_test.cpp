// Date and time conversion: the three forms, their range limits, the
// calendar against the standard library's civil calendar, and round trips
// over the whole range.
#include "file/y_file.h"
#include "mem/y_mem.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

// Put into outputs before a call that must be refused, so that a stray write can be noticed.
constexpr ULONG UNTOUCHED = 0xA5A5A5A5;

// ---- Seconds and days -------------------------------------------------------

TEST(StToDs, SplitsIntoDaysSince1900AndSecondsOfTheDay) {
  // Day 25567 is 1970-01-01: 70 years of 365 days plus 17 leap days. The largest value,
  // 4294967295, is 49710 days and 23295 seconds, and 25567 + 49710 = 75277.
  struct Case {
    ULONG ST, DAYS, SECONDS;
  } cases[] = {
      {0, 25567, 0},
      {86399, 25567, 86399},
      {86400, 25568, 0},
      {951825658, 36583, 43258}, // 2000-02-29 12:00:58
      {0xFFFFFFFF, 75277, 23295},
  };
  for (const Case &c : cases) {
    Y_DSREC ds{};
    Y_STTODS(&c.ST, &ds);
    EXPECT_EQ(ds.DAYS, c.DAYS) << c.ST;
    EXPECT_EQ(ds.SECONDS, c.SECONDS) << c.ST;
  }
}

// The limits are tested one step to either side. Day 75277 with 23295 seconds still fits 32 bits,
// one more second would wrap to 0, and day 25566 lies before second 0.
TEST(DsToSt, RefusesWhatDoesNotFitAndWritesOnlyOnSuccess) {
  struct Case {
    ULONG DAYS, SECONDS;
    INT RESULT;
    ULONG ST;
  } cases[] = {
      {25567, 0, 0, 0},
      {75277, 23295, 0, 0xFFFFFFFF},
      {75277, 23296, Y_EOVERFLOW, UNTOUCHED},
      {75278, 0, Y_EOVERFLOW, UNTOUCHED},
      {25566, 86399, Y_EUNDERFLOW, UNTOUCHED},
      {0, 0, Y_EUNDERFLOW, UNTOUCHED},
      // Seconds past the day are refused before any other test.
      {25567, 86400, Y_EARGS, UNTOUCHED},
      {25566, 86400, Y_EARGS, UNTOUCHED},
      {80000, 0xFFFFFFFF, Y_EARGS, UNTOUCHED},
  };
  for (const Case &c : cases) {
    Y_DSREC ds{c.DAYS, c.SECONDS};
    ULONG st = UNTOUCHED;
    EXPECT_EQ(Y_DSTOST(&ds, &st), c.RESULT) << c.DAYS << " " << c.SECONDS;
    EXPECT_EQ(st, c.ST) << c.DAYS << " " << c.SECONDS;
  }
}

// Both ends, every second around them, and a spread over the whole range.
TEST(DsToSt, ReturnsEverySecondsValueThatStToDsSplit) {
  // An ASSERT inside the lambda leaves only the lambda, so the loops go on after a failure.
  auto roundTrip = [](ULONG st) {
    Y_DSREC ds{};
    Y_STTODS(&st, &ds);
    ULONG back = UNTOUCHED;
    ASSERT_EQ(Y_DSTOST(&ds, &back), 0) << st;
    ASSERT_EQ(back, st);
  };
  // 200000 seconds are a little over two days, so day boundaries are crossed at 86400 and 172800.
  for (ULONG st = 0; st < 200000; ++st)
    roundTrip(st);
  for (ULONG st = 0xFFFFFFFF; st > 0xFFFFFFFF - 200000; --st)
    roundTrip(st);
  // The counter is wider than 32 bits because a ULONG would wrap before it could exceed the limit,
  // and the loop would not end. The step 4093 shares no factor with 86400, so the samples fall on
  // varying seconds of the day.
  for (unsigned long long st = 0; st <= 0xFFFFFFFFull; st += 4093)
    roundTrip(static_cast<ULONG>(st));
}

// ---- Days and the calendar --------------------------------------------------

TEST(DayInM, GivesTheMonthLengthOfTheYear) {
  // Years count from 1900 and months from 0. Year 100 is 2000, a leap year as a multiple of 400,
  // while 0 and 200 are 1900 and 2100, which are not.
  struct Case {
    INT YEAR, MONTH, RESULT;
  } cases[] = {
      {100, 1, 29},       {96, 1, 29},        {0, 1, 28},   {200, 1, 28},
      {255, 1, 28},       {101, 0, 31},       {101, 3, 30}, {101, 11, 31},
      {100, 12, Y_EARGS}, {100, -1, Y_EARGS},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Y_DAYINM(c.YEAR, c.MONTH), c.RESULT) << c.YEAR << "/" << c.MONTH;
}

// Builds a record from values in the record's own form, with month and day from 0: (100, 1, 28) is
// 2000-02-29. The casts are needed because braces don't allow narrowing from int. YEARDAY is left
// at 0.
Y_DTREC Calendar(int year, int month, int day, int hour = 0, int minute = 0,
                 int second = 0) {
  return {static_cast<UBYTE>(year),
          static_cast<UBYTE>(month),
          static_cast<UBYTE>(day),
          static_cast<UBYTE>(hour),
          static_cast<UBYTE>(minute),
          static_cast<UBYTE>(second),
          0};
}

// YEARDAY is 0 in these inputs, even for 2000-02-29, whose day of the year is 59. The conversion
// must therefore rely on month and day alone.
TEST(DtToDs, CountsDaysAndSeconds) {
  struct Case {
    Y_DTREC DT;
    ULONG DAYS, SECONDS;
  } cases[] = {
      {Calendar(0, 0, 0), 0, 0},
      {Calendar(70, 0, 0), 25567, 0},
      {Calendar(100, 1, 28, 12, 0, 58), 36583, 43258},
      {Calendar(255, 11, 30, 23, 59, 59), 93501, 86399},
  };
  for (const Case &c : cases) {
    Y_DSREC ds{};
    ASSERT_EQ(Y_DTTODS(&c.DT, &ds), 0) << c.DAYS;
    EXPECT_EQ(ds.DAYS, c.DAYS);
    EXPECT_EQ(ds.SECONDS, c.SECONDS);
  }
}

TEST(DtToDs, RefusesWhatIsNoCalendarValueAndWritesNothing) {
  // Each entry exceeds one field by a single step, so a check missing for that field would show.
  const Y_DTREC cases[] = {
      Calendar(0, 1, 28),   // 1900-02-29
      Calendar(200, 1, 28), // 2100-02-29
      Calendar(101, 3, 30), // 2001-04-31
      Calendar(101, 12, 0),
      Calendar(101, 0, 31),
      Calendar(101, 0, 0, 24),
      Calendar(101, 0, 0, 0, 60),
      Calendar(101, 0, 0, 0, 0, 60),
  };
  for (const Y_DTREC &dt : cases) {
    Y_DSREC ds{UNTOUCHED, UNTOUCHED};
    EXPECT_EQ(Y_DTTODS(&dt, &ds), Y_EARGS)
        << int(dt.YEAR) << "/" << int(dt.MONTH) << "/" << int(dt.DAY) << " "
        << int(dt.HOUR) << ":" << int(dt.MINUTE) << ":" << int(dt.SECOND);
    EXPECT_EQ(ds.DAYS, UNTOUCHED);
    EXPECT_EQ(ds.SECONDS, UNTOUCHED);
  }
}

TEST(DsToDt, BreaksSecondsIntoTheTimeOfDay) {
  // 43258 is 12 * 3600 + 58, which leaves no full minute.
  Y_DSREC ds{36583, 43258};
  Y_DTREC dt{};
  ASSERT_EQ(Y_DSTODT(&ds, &dt), 0);
  EXPECT_EQ(dt.HOUR, 12);
  EXPECT_EQ(dt.MINUTE, 0);
  EXPECT_EQ(dt.SECOND, 58);
}

TEST(DsToDt, PastTheLastDayWritesOnlyTheTime) {
  // Day 93501 is 2155-12-31, the last that a one-byte year can hold, so this is one day too many.
  // The time is still valid: 3723 = 3600 + 2 * 60 + 3.
  Y_DSREC ds{93502, 3723};
  Y_DTREC dt = Calendar(7, 7, 7, 7, 7, 7);
  // Set separately, because Calendar leaves this field at 0.
  dt.YEARDAY = 7;
  EXPECT_EQ(Y_DSTODT(&ds, &dt), Y_EOVERFLOW);
  EXPECT_EQ(dt.HOUR, 1);
  EXPECT_EQ(dt.MINUTE, 2);
  EXPECT_EQ(dt.SECOND, 3);
  EXPECT_EQ(dt.YEAR, 7);
  EXPECT_EQ(dt.MONTH, 7);
  EXPECT_EQ(dt.DAY, 7);
  EXPECT_EQ(dt.YEARDAY, 7);
}

TEST(DsToDt, SecondsPastTheDayWriteNothing) {
  // Day 0 is valid, so the seconds alone cause the refusal. Unlike in the test before, not even
  // the time is written.
  Y_DSREC ds{0, 86400};
  Y_DTREC dt = Calendar(7, 7, 7, 7, 7, 7);
  EXPECT_EQ(Y_DSTODT(&ds, &dt), Y_EARGS);
  EXPECT_EQ(dt.HOUR, 7);
  EXPECT_EQ(dt.MINUTE, 7);
  EXPECT_EQ(dt.SECOND, 7);
}

// Every day from 1900-01-01 to 2155-12-31 is the standard library's civil
// date of that day, and converts back to its own count.
TEST(DsToDt, AgreesWithTheCivilCalendarAndConvertsBackForEveryDay) {
  const sys_days base = year{1900} / January / 1;
  // The 256 years from 1900 hold 256 * 365 + 62 leap days = 93502 days, numbered from 0.
  for (ULONG day = 0; day <= 93501; ++day) {
    Y_DSREC ds{day, 0};
    Y_DTREC dt{};
    ASSERT_EQ(Y_DSTODT(&ds, &dt), 0) << day;
    const sys_days date = base + days{day};
    const year_month_day civil{date};
    ASSERT_EQ(1900 + dt.YEAR, int(civil.year())) << day;
    ASSERT_EQ(dt.MONTH + 1u, unsigned(civil.month())) << day;
    ASSERT_EQ(dt.DAY + 1u, unsigned(civil.day())) << day;
    // The year's first day is subtracted to get a day of the year that counts from 0, as YEARDAY
    // does.
    const sys_days newYear = civil.year() / January / 1;
    ASSERT_EQ(dt.YEARDAY, (date - newYear).count()) << day;
    Y_DSREC back{UNTOUCHED, UNTOUCHED};
    ASSERT_EQ(Y_DTTODS(&dt, &back), 0) << day;
    ASSERT_EQ(back.DAYS, day);
    ASSERT_EQ(back.SECONDS, 0u);
  }
}

} // namespace
