/* scan_reference: the survey's vehicles read as plainly as C and SQLite
 * allow, the yardstick bench/run measures the spot speed study's pass over
 * a file against.
 *   scan_reference DB BATCH
 * Steps every row of SELECT Date, Time, Veh_Direction, Speed for the batch,
 * reading the four columns, and prints the rows and a checksum of what was
 * read, so that no read can be left out. */
#include <sqlite3.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: scan_reference DB BATCH\n");
        return 2;
    }
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        fprintf(stderr, "scan_reference: %s\n", sqlite3_errmsg(db));
        return 2;
    }
    sqlite3_stmt* q = NULL;
    if (sqlite3_prepare_v2(db,
                           "SELECT Date, Time, Veh_Direction, Speed FROM Veh_Data "
                           "WHERE Batch_Number = ?1",
                           -1, &q, NULL) != SQLITE_OK) {
        fprintf(stderr, "scan_reference: %s\n", sqlite3_errmsg(db));
        return 2;
    }
    sqlite3_bind_text(q, 1, argv[2], -1, SQLITE_STATIC);
    long long rows = 0;
    unsigned long long sum = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        const unsigned char* date = sqlite3_column_text(q, 0);
        const unsigned char* time = sqlite3_column_text(q, 1);
        const unsigned char* direction = sqlite3_column_text(q, 2);
        const long long speed = sqlite3_column_int64(q, 3);
        sum += (unsigned long long)(date != NULL ? date[0] : 0) +
               (time != NULL ? time[0] : 0) + (direction != NULL ? direction[0] : 0) +
               (unsigned long long)speed;
        ++rows;
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    printf("%lld rows, checksum %llu\n", rows, sum);
    return 0;
}
