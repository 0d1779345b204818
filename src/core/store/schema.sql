-- The survey database: seven tables. Header and Summary hold text exactly as
-- written (such as "035"); Veh_Data holds numbers, ISO dates (YYYY-MM-DD) and
-- 24-hour times (HH:MM) so that SQL compares and orders them correctly.

CREATE TABLE "Header" (
    "Batch_Number"    TEXT,
    "Location_Code"   TEXT,
    "Location"        TEXT,
    "Date"            TEXT,
    "Time"            TEXT,
    "Violation_Alert" TEXT,
    "Blank_Speed"     TEXT,
    "Alarm_Speed"     TEXT,
    "Radar_Mode"      TEXT,
    "Direction"       TEXT,
    "Zone"            TEXT,
    "Field_Setup"     TEXT
);
CREATE UNIQUE INDEX "Header_Batch" ON "Header" ("Batch_Number");

CREATE TABLE "Veh_Data" (
    "Batch_Number"  TEXT,
    "Offset"        INTEGER,
    "Veh_Direction" TEXT,
    "Speed"         INTEGER,
    "Time"          TEXT,
    "Date"          TEXT
);
CREATE INDEX "Veh_Data_Speed" ON "Veh_Data" ("Batch_Number", "Speed");
CREATE INDEX "Veh_Data_When" ON "Veh_Data" ("Batch_Number", "Date", "Time");

CREATE TABLE "Summary" (
    "Batch_Number"    TEXT,
    "Posted_Limit"    TEXT,
    "Number_Under"    TEXT,
    "Number_Over"     TEXT,
    "Averge_Over"     TEXT,
    "Min_Speed"       TEXT,
    "Max_Speed"       TEXT,
    "Average_Speed"   TEXT,
    "Pace_Low"        TEXT,
    "Pace_High"       TEXT,
    "Pace_Total"      TEXT,
    "Pace_Percent"    TEXT,
    "85th_Percentile" TEXT,
    "Total_Vehicles"  TEXT,
    "Total_Approach"  TEXT,
    "Total_Receeding" TEXT,
    "Total_Unknown"   TEXT,
    "Total_Time"      TEXT,
    "Start_Time"      TEXT,
    "Stop_Time"       TEXT,
    "Start_Date"      TEXT,
    "Stop_Date"       TEXT,
    "Over_5"          TEXT,
    "Over_10"         TEXT,
    "Over_15"         TEXT,
    "Over_20"         TEXT,
    "Over_25"         TEXT,
    "Over_26"         TEXT
);

-- One traffic-flow table at a time; read back in the order the rows were added.
CREATE TABLE "Breakdown" (
    "ID"         INTEGER PRIMARY KEY,
    "cDate"      TEXT,
    "cTime"      TEXT,
    "cCount"     TEXT,
    "cHourTotal" TEXT
);

CREATE TABLE "Agency" (
    "Admin_Agency" TEXT
);

CREATE TABLE "Officer" (
    "Admin_Officer" TEXT
);

-- The radar mode last imported, offered by the next import.
CREATE TABLE "Radar" (
    "Radar_Mode" TEXT
);
INSERT INTO "Radar" ("Radar_Mode") VALUES ('MPH');
