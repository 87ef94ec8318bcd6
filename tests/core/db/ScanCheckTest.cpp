// The debug switch that notes statements reading a whole table: what counts
// as such a read, how the table behind an alias is found, and what the
// schema says of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqTestDb.h"

namespace {

class ScanCheckTest : public ZqDbTest {
protected:
    std::string extraSql() override { return kItemDdl; }

    // Runs body as a procedure; the scans it caused as "table small|big|other"
    // (other: not in the schema).
    std::vector<std::string> scansOf(const std::string& body)
    {
        zqDbTakeScans();
        db->installRoutine("Probe", body);
        PairProc proc("Probe");
        proc.setValues(1, "('a')");
        int counter = 0, code;
        while ((code = getNextRow(&proc, &counter, -1, 0)) == 0) { }
        EXPECT_EQ(100, code) << body << ": " << proc.getErrorStr(code);
        std::vector<std::string> out;
        for (const ZqDbScan& s : zqDbTakeScans()) {
            // Of what the schema does not describe only the test's own table
            // is looked at (the version record and CTEs are read whole too).
            if (s.described || s.table == "Item")
                out.push_back(s.table + " " + (!s.described ? "other" : s.small ? "small" : "big"));
        }
        return out;
    }
};

using Scans = std::vector<std::string>;

TEST_F(ScanCheckTest, WholeTableReadsAreNotedWithWhatTheSchemaSaysOfTheTable)
{
    struct Case {
        const char* body;
        Scans scans;
    } cases[] = {
        {"SELECT 1 AS num, VolumeName AS text FROM MMVolume", {"MMVolume big"}},
        {"SELECT 1 AS num, VolumeName AS text FROM MMVolume WHERE VolumeId = ?1", {}},
        {"SELECT 1 AS num, v.VolumeName AS text FROM MMVolume AS v WHERE v.VolumeFlags = ?1", {"MMVolume big"}},
        {"SELECT 1 AS num, x.VolumeName AS text FROM \"MMVolume\" x WHERE x.NumberOfMounts = ?1", {"MMVolume big"}},
        {"SELECT COUNT(*) AS num, '' AS text FROM MMVolume", {"MMVolume big"}},
        {"UPDATE MMVolume SET VolumeFlags = ?1 RETURNING 1 AS num, '' AS text", {"MMVolume big"}},
        {"SELECT 1 AS num, i.note AS text FROM Item i JOIN MMVolume v ON v.NumberOfBackups = i.big WHERE i.id = ?1",
         {"MMVolume big"}},
        // One alias for a table inside a CTE and for the CTE outside: not
        // certain, so not laid to the table.
        {"WITH c AS (SELECT v.VolumeId FROM MMVolume v WHERE v.VolumeId = ?1) "
         "SELECT 1 AS num, '' AS text FROM c v, c w WHERE v.VolumeId <> w.VolumeId",
         {}},
        {"SELECT 1 AS num, DriveTypeName AS text FROM MMDriveType", {"MMDriveType small"}},
        {"SELECT 1 AS num, note AS text FROM Item", {"Item other"}},
        {"SELECT 1 AS num, value AS text FROM zq_inlist(?2)", {}},
        {"WITH n(x) AS (SELECT 1) SELECT x AS num, '' AS text FROM n", {}},
        {"SELECT 1 AS num, v.VolumeName AS text FROM MMVolume v WHERE v.VolumeId IN (SELECT value FROM zq_inlist(?2))",
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.scans, scansOf(c.body)) << c.body;
}

TEST_F(ScanCheckTest, NotedOncePerStatementAndNotAtAllWhenOff)
{
    const char* body = "SELECT 1 AS num, VolumeName AS text FROM MMVolume";
    EXPECT_EQ(Scans {"MMVolume big"}, scansOf(body));
    EXPECT_EQ(Scans {}, scansOf(body)); // prepared once on this connection

    {
        ZqAllowFullScans allowed;
        EXPECT_FALSE(zqDbScanCheck());
        EXPECT_EQ(Scans {}, scansOf("SELECT 2 AS num, VolumeName AS text FROM MMVolume"));
    }
    EXPECT_TRUE(zqDbScanCheck());
}

} // namespace
