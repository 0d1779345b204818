/* csv_reference: the exports written as plainly as C and SQLite allow, the
 * yardstick bench/run measures the batch program against.
 *   csv_reference vehicles DB BATCH   the survey's vehicles as CSV
 *   csv_reference tidy DB BATCH       the same, one row a vehicle with its date and
 *                                     time to the second (the start plus the offset)
 *   csv_reference flow15 DB BATCH     the 15-minute flow table as CSV
 *   csv_reference flowhour DB BATCH   the hour flow table as CSV
 * The same bytes as "vimbel-cli vehicles ... --csv" (tidy), the vehicles'
 * earlier CSV form (vehicles, as the windows still write it) and "vimbel-cli
 * flow ... --csv --grid" for a survey as the import stores it (bench/run compares them with cmp); the flow tables do the
 * same SQL work: one count per bin, the rows stored in Breakdown in one
 * transaction. Rows are formatted into one large buffer by hand. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char out[1 << 16];
/* Bytes of out that wait to be written; stays within 0 to sizeof out. */
static size_t used;

static void flush_out(void) {
    /* A short write ends the program with status 2, so cut-off output cannot pass for a complete
       export. */
    if (fwrite(out, 1, used, stdout) != used) {
        perror("csv_reference");
        exit(2);
    }
    used = 0;
}

/* Flushes first when the piece does not fit in the space left. Flushing only empties the buffer,
   so a single piece must be no longer than the whole of it, 65536 bytes. */
static void put(const char* s, size_t n) {
    if (used + n > sizeof out) {
        flush_out();
    }
    memcpy(out + used, s, n);
    used += n;
}

static void put_str(const char* s) { put(s, strlen(s)); }

/* Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
   a"b becomes "a""b". The length comes from n, so s needs no terminator. */
static void put_field(const unsigned char* s, int n) {
    int quote = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] == ',' || s[i] == '"' || s[i] == '\r' || s[i] == '\n') {
            quote = 1;
        }
    }
    if (!quote) {
        put((const char*)s, (size_t)n);
        return;
    }
    put("\"", 1);
    for (int i = 0; i < n; ++i) {
        if (s[i] == '"') {
            put("\"", 1);
        }
        put((const char*)s + i, 1);
    }
    put("\"", 1);
}

/* Does not return, so callers go on without a check of their own. It must run before another call
   on db replaces the error message. */
static void fail(sqlite3* db) {
    fprintf(stderr, "csv_reference: %s\n", sqlite3_errmsg(db));
    exit(2);
}

static int vehicles(sqlite3* db, const char* batch) {
    sqlite3_stmt* q;
    if (sqlite3_prepare_v2(db,
                           "SELECT Offset, Veh_Direction, Speed, Time, Date FROM Veh_Data "
                           "WHERE Batch_Number = ?1 ORDER BY rowid",
                           -1, &q, NULL) != SQLITE_OK) {
        fail(db);
    }
    /* SQLITE_STATIC makes SQLite keep the pointer without copying; batch comes from argv and
       outlives the statement. */
    sqlite3_bind_text(q, 1, batch, -1, SQLITE_STATIC);
    put_str("Offset,Veh_Direction,Speed,Time,Date\r\n");
    char line[128];
    while (sqlite3_step(q) == SQLITE_ROW) {
        const unsigned char* dir = sqlite3_column_text(q, 1);
        /* Asked for after the text, because the byte count then belongs to the text form just
           fetched. */
        const int dirBytes = sqlite3_column_bytes(q, 1);
        const char* t = (const char*)sqlite3_column_text(q, 3);
        const char* d = (const char*)sqlite3_column_text(q, 4);
        /* Turns the 24-hour clock into a 12-hour one, where hours 0 and 12 both read 12: "00:05"
           gives 12:05 AM, "14:05" gives 02:05 PM. */
        const int hour = (t[0] - '0') * 10 + (t[1] - '0');
        const int twelve = hour % 12 == 0 ? 12 : hour % 12;
        int n = snprintf(line, sizeof line, "%lld,", (long long)sqlite3_column_int64(q, 0));
        put(line, (size_t)n);
        put_field(dir, dirBytes);
        /* Picks the date's digits by position, so it must be stored as yyyy-mm-dd: "2003-06-21"
           becomes 06/21/03. */
        n = snprintf(line, sizeof line, ",%lld,%02d:%c%c %s,%c%c/%c%c/%c%c\r\n",
                     (long long)sqlite3_column_int64(q, 2), twelve, t[3], t[4],
                     hour < 12 ? "AM" : "PM", d[5], d[6], d[8], d[9], d[2], d[3]);
        put(line, (size_t)n);
    }
    sqlite3_finalize(q);
    return 0;
}

static long days_from_civil(int y, int m, int d);
static void civil_from_days(long z, int* y, int* m, int* d);

/* The tidy form: batch, date_time, offset_s, direction, speed, unit. The
 * start is the Header's "mm/dd/yyyy" date and "hh:mm" time. */
static int tidy(sqlite3* db, const char* batch) {
    sqlite3_stmt* h;
    if (sqlite3_prepare_v2(db,
                           "SELECT Date, Time, Radar_Mode FROM Header WHERE Batch_Number = ?1 "
                           "ORDER BY rowid LIMIT 1",
                           -1, &h, NULL) != SQLITE_OK) {
        fail(db);
    }
    sqlite3_bind_text(h, 1, batch, -1, SQLITE_STATIC);
    if (sqlite3_step(h) != SQLITE_ROW) {
        fprintf(stderr, "csv_reference: no such batch\n");
        return 1;
    }
    const char* date = (const char*)sqlite3_column_text(h, 0);
    const char* time = (const char*)sqlite3_column_text(h, 1);
    /* atoi stops at the first character that is not a digit, so each part is read straight from
       its place in the text without being cut out. */
    const long start_day = days_from_civil(atoi(date + 6), atoi(date), atoi(date + 3));
    const long long start_second = atoi(time) * 3600LL + atoi(time + 3) * 60LL;
    /* The column texts are gone once the statement is finalized. The unit is needed for each row,
       so it is copied; date and time are already numbers by now. */
    char unit[64];
    snprintf(unit, sizeof unit, "%s", (const char*)sqlite3_column_text(h, 2));
    sqlite3_finalize(h);

    sqlite3_stmt* q;
    if (sqlite3_prepare_v2(db,
                           "SELECT Offset, Veh_Direction, Speed FROM Veh_Data "
                           "WHERE Batch_Number = ?1 ORDER BY rowid",
                           -1, &q, NULL) != SQLITE_OK) {
        fail(db);
    }
    sqlite3_bind_text(q, 1, batch, -1, SQLITE_STATIC);
    put_str("batch,date_time,offset_s,direction,speed,unit\r\n");
    char line[128];
    /* The day, counted from the start date, that day_text was made for. With -1 the first row
       formats its date; later rows reuse the text until the day changes. */
    long day = -1;
    char day_text[16] = "";
    while (sqlite3_step(q) == SQLITE_ROW) {
        const long long offset = sqlite3_column_int64(q, 0);
        /* Counts from midnight of the start date. A start at 14:05 is second 50700; offset 40000
           makes 90700, which is day 1 and second 4300, or 01:11:40. */
        const long long at = start_second + offset;
        const long days = (long)(at / 86400);
        const int second = (int)(at % 86400);
        if (days != day) {
            int y, m, d;
            day = days;
            civil_from_days(start_day + days, &y, &m, &d);
            snprintf(day_text, sizeof day_text, "%04d-%02d-%02d", y, m, d);
        }
        put_field((const unsigned char*)batch, (int)strlen(batch));
        int n = snprintf(line, sizeof line, ",%sT%02d:%02d:%02d,%lld,", day_text, second / 3600,
                         second / 60 % 60, second % 60, offset);
        put(line, (size_t)n);
        put_field(sqlite3_column_text(q, 1), sqlite3_column_bytes(q, 1));
        n = snprintf(line, sizeof line, ",%lld,%s\r\n", (long long)sqlite3_column_int64(q, 2),
                     unit);
        put(line, (size_t)n);
    }
    sqlite3_finalize(q);
    return 0;
}

/* Days since 1970-01-01 of a proleptic Gregorian date, and back. */
static long days_from_civil(int y, int m, int d) {
    /* Years run from March here, which puts the leap day last; January and February belong to the
       year before. */
    y -= m <= 2;
    /* An era is 400 years or 146097 days, after which the calendar repeats. The y - 399 makes the
       division round down for negative years too. */
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    /* Day of the March-based year, from 0. For June 21 the month index is 3, (153 * 3 + 2) / 5
       gives the 92 days of March to May, and adding 20 makes 112. */
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

static void civil_from_days(long z, int* y, int* m, int* d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    /* Takes out the leap days before dividing by 365. The last term matters only on an era's final
       day, 146096, which would otherwise fall in year 400 instead of 399. */
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    /* Month index from March as 0, so 10 and 11 are January and February, which belong to the next
       calendar year. */
    const long mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)(yoe + era * 400 + (*m <= 2));
}

/* "02:05 PM" to minutes after midnight. */
static int minute_of(const char* t) {
    /* The remainder by 12 turns hour 12 into 0 before PM adds its 12: "12:10 AM" is 10, "12:10 PM"
       is 730. */
    const int h = atoi(t) % 12 + (strstr(t, "PM") ? 12 : 0);
    return h * 60 + atoi(t + 3);
}

/* "06/21/03" (a survey of this century) to days. */
static long day_of(const char* d) { return days_from_civil(2000 + atoi(d + 6), atoi(d), atoi(d + 3)); }

/* What the row writers share during one flow() call. flow() prepares and finalizes both
   statements; batch is borrowed. */
struct table {
    sqlite3* db;
    sqlite3_stmt* count;
    sqlite3_stmt* insert;
    const char* batch;
};

/* Stores one row in Breakdown and prints the same four texts, so table and CSV cannot drift apart. */
static void add_row(struct table* t, const char* date, const char* span, const char* count,
                    const char* total) {
    const char* f[4] = {date, span, count, total};
    for (int i = 0; i < 4; ++i) {
        /* The texts are bound without a copy, so the caller's buffers must last until the step
           below is done; the next row binds its own before stepping again. */
        sqlite3_bind_text(t->insert, i + 1, f[i], -1, SQLITE_STATIC);
    }
    if (sqlite3_step(t->insert) != SQLITE_DONE) {
        fail(t->db);
    }
    sqlite3_reset(t->insert);
    for (int i = 0; i < 4; ++i) {
        put_field((const unsigned char*)f[i], (int)strlen(f[i]));
        put(i < 3 ? "," : "\r\n", i < 3 ? 1 : 2);
    }
}

/* Counts the vehicles of minutes first to last, both included, writes the row and returns the
   count for flow() to sum. Minutes 480 to 494 are labelled "08:00 - 08:15", since the label ends
   where the next bin starts. */
static long long add_bin(struct table* t, long day, int first, int last, int with_date) {
    int y, m, d;
    civil_from_days(day, &y, &m, &d);
    char iso[32], from[32], to[32], date[32], span[80], count[24];
    /* The count query compares dates and times as text, which works because the parts are padded
       with zeros. */
    snprintf(iso, sizeof iso, "%04d-%02d-%02d", y, m, d);
    snprintf(from, sizeof from, "%02d:%02d", first / 60, first % 60);
    snprintf(to, sizeof to, "%02d:%02d", last / 60, last % 60);
    sqlite3_bind_text(t->count, 1, t->batch, -1, SQLITE_STATIC);
    sqlite3_bind_text(t->count, 2, iso, -1, SQLITE_STATIC);
    sqlite3_bind_text(t->count, 3, from, -1, SQLITE_STATIC);
    sqlite3_bind_text(t->count, 4, to, -1, SQLITE_STATIC);
    sqlite3_step(t->count);
    const long long n = sqlite3_column_int64(t->count, 0);
    sqlite3_reset(t->count);
    const int next = (last + 1) % 1440;
    /* Only a day's first bin shows its date; for the others the empty format leaves the column
       blank. */
    snprintf(date, sizeof date, with_date ? "%02d/%02d/%02d" : "", m, d, y % 100);
    snprintf(span, sizeof span, "%s - %02d:%02d", from, next / 60, next % 60);
    if (last + 1 == 1440) {
        snprintf(span, sizeof span, "%s - 00:00", from);
    }
    snprintf(count, sizeof count, "%lld", n);
    add_row(t, date, span, count, "");
    return n;
}

static void subtotal(struct table* t, long long sum) {
    char text[24];
    snprintf(text, sizeof text, "%lld", sum);
    add_row(t, "", "--------------------", "----", text);
}

static int flow(sqlite3* db, const char* batch, int width) {
    sqlite3_stmt* s;
    if (sqlite3_prepare_v2(db,
                           "SELECT Start_Date, Start_Time, Stop_Date, Stop_Time FROM Summary "
                           "WHERE Batch_Number = ?1 ORDER BY rowid LIMIT 1",
                           -1, &s, NULL) != SQLITE_OK) {
        fail(db);
    }
    sqlite3_bind_text(s, 1, batch, -1, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_ROW) {
        fprintf(stderr, "csv_reference: no such batch\n");
        return 1;
    }
    /* Everything needed from the row becomes a number before the statement is finalized and its
       texts go away. */
    long day = day_of((const char*)sqlite3_column_text(s, 0));
    int start = minute_of((const char*)sqlite3_column_text(s, 1));
    const long long stop = day_of((const char*)sqlite3_column_text(s, 2)) * 1440LL +
                           minute_of((const char*)sqlite3_column_text(s, 3));
    sqlite3_finalize(s);

    struct table t = {db, NULL, NULL, batch};
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*) AS TBlock FROM Veh_Data WHERE Batch_Number = ?1 "
                           "AND Date = ?2 AND Time >= ?3 AND Time <= ?4",
                           -1, &t.count, NULL) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO Breakdown (cDate, cTime, cCount, cHourTotal) "
                           "VALUES (?1, ?2, ?3, ?4)",
                           -1, &t.insert, NULL) != SQLITE_OK) {
        fail(db);
    }
    /* Empties the table of its earlier rows inside the same transaction that fills it, so readers
       on other connections see the old table or the new one, not a half-filled one. */
    sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM Breakdown", NULL, NULL, NULL);
    put_str("Date,Time Span,Veh Count,Hour Total\r\n");
    /* Rounds down to the bin's edge: 08:22 is minute 502 and becomes 495 at width 15, 480 at width
       60. */
    start -= start % width;
    int first_of_day = 1;
    long long sum = 0, total = 0;
    for (;;) {
        sum += add_bin(&t, day, start, start + width - 1, first_of_day);
        first_of_day = 0;
        /* A quarter hour that ends at minute 59 closes its clock hour, as 08:45 does. A survey
           that starts at 08:30 thus gets its first subtotal after two bins. */
        if (width == 15 && (start + 14) % 60 == 59) {
            subtotal(&t, sum);
            total += sum;
            sum = 0;
        }
        start = (start + width) % 1440;
        /* Past midnight the day moves on and the next bin shows its date. The hour table takes its
           subtotal here, once a day; the 15-minute table has just closed its hour above. */
        if (start == 0) {
            if (width == 60) {
                subtotal(&t, sum);
                total += sum;
                sum = 0;
            }
            ++day;
            first_of_day = 1;
        }
        /* The test comes after the bin, so at least one is written. An hour bin that starts
           exactly at the stop minute still counts; a quarter hour may even start one minute later,
           so a stop at 08:14 still lists the 08:15 bin, and one at 08:13 does not. */
        if (day * 1440LL + start > stop + (width == 15 ? 1 : 0)) {
            break;
        }
    }
    /* Closes the hour or day still open, and writes a 0 row if the last bin had just closed one.
       This sum is not in total yet, hence total + sum below. */
    subtotal(&t, sum);
    char text[24];
    snprintf(text, sizeof text, "%lld", total + sum);
    add_row(&t, "", "", "", text);
    sqlite3_exec(db, "COMMIT", NULL, NULL, NULL);
    sqlite3_finalize(t.count);
    sqlite3_finalize(t.insert);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: csv_reference vehicles|tidy|flow15|flowhour DB BATCH\n");
        return 2;
    }
    sqlite3* db;
    /* Without the create flag a mistyped path is an error instead of a new, empty database. The
       flow tables need write access. */
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) {
        fail(db);
    }
    int status;
    if (strcmp(argv[1], "vehicles") == 0) {
        status = vehicles(db, argv[3]);
    } else if (strcmp(argv[1], "tidy") == 0) {
        status = tidy(db, argv[3]);
    } else if (strcmp(argv[1], "flow15") == 0) {
        status = flow(db, argv[3], 15);
    } else {
        status = flow(db, argv[3], 60);
    }
    /* Writes what is still in the buffer; without it the end of the output, or all of a short one,
       would be lost. */
    flush_out();
    sqlite3_close(db);
    return status;
}
