// The request of the volume-snapshot listing as the criteria of a set give
// it.
#include "support/TestSettings.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a volume with only the fields the listing reads. The last argument goes into reserve
// field 2, which is where the request's mount volume id comes from.
SMVolumeInfo volume(int id, int archFileId = 0, int kelVaneId = 0, int copyId = 0, int mountVolumeId = 0)
{
    SMVolumeInfo v;
    v.setSMVolumeId(id);
    v.setArchFileId(archFileId);
    v.setKelVaneId(kelVaneId);
    v.setCopyId(copyId);
    v.setReserveField2(mountVolumeId);
    return v;
}

TEST(SnapListingRequest, ElementsFollowTheSetsCriteria)
{
    const std::string root = "<MM_SMGetVolSnaps>";
    const std::string end = "</MM_SMGetVolSnaps>";
    struct Case {
        const char* what;
        std::function<void(SMVolSnapInfo&)> fill;
        std::string body;
    };
    // Every body is wrapped in the root element and starts with ValidFlags in decimal, written
    // even when it is 0.
    const std::vector<Case> cases = {
        {"nothing", [](SMVolSnapInfo&) {}, "<ValidFlags>0</ValidFlags>"},
        {"worked example",
         [](SMVolSnapInfo& s) {
             // 0x8000 is 32768. Volume 0 is left out of VolumeList and volume 11 is written.
             s.setRetrieveValidFlags(0x8000);
             s.addVolume(volume(11));
             s.addVolume(volume(0));
             s.setRecoveryPointId(7);
         },
         "<ValidFlags>32768</ValidFlags><VolumeList><SMVolume SMVolumeId = \"11\"/></VolumeList>"
         "<RecoveryPointId>7</RecoveryPointId>"},
        {"mount volumes without volumes", [](SMVolSnapInfo& s) { s.setRetrieveValidFlags(0x40000); },
         "<ValidFlags>262144</ValidFlags><MountVolumeList></MountVolumeList>"},
        {"mount volumes",
         [](SMVolSnapInfo& s) {
             // Under 0x40000 (262144) a MountVolumeList is written even with no volumes. Volume -1
             // is left out, and volume 4 carries its reserve field 2 value of 40.
             s.setRetrieveValidFlags(0x40000);
             s.addVolume(volume(4, 0, 0, 0, 40));
             s.addVolume(volume(-1, 0, 0, 0, 41));
         },
         "<ValidFlags>262144</ValidFlags><MountVolumeList><SMMountVolume SMVolumeId = \"4\" SMMountVolumeId = "
         "\"40\"/></MountVolumeList>"},
        {"archive files win over volumes, own ids never written",
         [](SMVolSnapInfo& s) {
             // 0x4000 | 0x8000 is 49152. Each volume with archive file id 31 gives an
             // ArchFileCopy, repeats included, while volume 2 with id 0 gives none. No VolumeList
             // is written, and the set's own job, archive file and KelVane ids are left out.
             s.setRetrieveValidFlags(0x4000 | 0x8000);
             s.addVolume(volume(1, 31, 2, 5));
             s.addVolume(volume(2, 0, 2, 5));
             s.addVolume(volume(1, 31, 2, 5)); // repeats kept
             s.setSnapJobId(9);
             s.setArchFileId(8);
             s.setKelVaneId(2);
         },
         "<ValidFlags>49152</ValidFlags><ArchFileList><ArchFileCopy ArchFileId = \"31\" KelVaneId = \"2\" CopyId = "
         "\"5\"/><ArchFileCopy ArchFileId = \"31\" KelVaneId = \"2\" CopyId = \"5\"/></ArchFileList>"},
        {"own ids when no list",
         [](SMVolSnapInfo& s) {
             // With no list the set's own ids are written, except the negative archive file id.
             s.setSnapJobId(9);
             s.setArchFileId(-8);
             s.setKelVaneId(2);
         },
         "<ValidFlags>0</ValidFlags><SnapJobId>9</SnapJobId><KelVaneId>2</KelVaneId>"},
        {"optional numbers in order, negatives left out",
         [](SMVolSnapInfo& s) {
             // Negatives such as the copy parameter type of -1 are omitted. 0x100000000 shows
             // CriteriaFlags are written as a 64-bit value, 4294967296.
             s.setCopyParam(3);
             s.setCopyParamType(-1);
             s.setSnapActionFlagsEx(0x100000000LL);
             s.setBackupSetId(6);
             s.setSMVolumeId(12);
             s.setSourceClientId(13);
             s.setMountHostId(14);
             s.setMountJobId(15); // without flag 0x400000: not written
             s.setControlHostId(16);
             s.setSnapShotEngineId(17);
         },
         "<ValidFlags>0</ValidFlags><CopyParam>3</CopyParam><CriteriaFlags>4294967296</CriteriaFlags>"
         "<BackupSetId>6</BackupSetId><VolumeId>12</VolumeId><SourceClientId>13</SourceClientId>"
         "<MountHostId>14</MountHostId><ControlHostId>16</ControlHostId><SnapEngineId>17</SnapEngineId>"},
        {"action flags with the top bit count as negative",
         [](SMVolSnapInfo& s) { s.setSnapActionFlagsEx(static_cast<std::int64_t>(0x8000000000000001ULL)); },
         "<ValidFlags>0</ValidFlags>"},
        {"mount job id under its flag, 0 included", [](SMVolSnapInfo& s) { s.setRetrieveValidFlags(0x400000); },
         "<ValidFlags>4194304</ValidFlags><MountJobId>0</MountJobId>"},
        {"recovery point written twice for a snap id request",
         [](SMVolSnapInfo& s) {
             // With op type 1 and action flag 0x100 the recovery point id is written again as
             // SnapId. Op type 2 in the next case writes only RecoveryPointId.
             s.setSnapOpType(1);
             s.setSnapActionFlags(0x100);
             s.setRecoveryPointId(21);
         },
         "<ValidFlags>0</ValidFlags><CriteriaFlags>256</CriteriaFlags><RecoveryPointId>21</RecoveryPointId>"
         "<SnapId>21</SnapId>"},
        {"no snap id for another operation type",
         [](SMVolSnapInfo& s) {
             s.setSnapOpType(2);
             s.setSnapActionFlags(0x100);
             s.setRecoveryPointId(21);
         },
         "<ValidFlags>0</ValidFlags><CriteriaFlags>256</CriteriaFlags><RecoveryPointId>21</RecoveryPointId>"},
    };
    for (const Case& c : cases) {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        c.fill(set);
        // The starting text "replaced" shows the request replaces the string rather than appending
        // to it.
        std::string text = "replaced";
        ASSERT_EQ(0, facade.buildGetVolSnapsXmlString(set, text));
        EXPECT_EQ(root + c.body + end, text) << c.what;
    }
}

TEST(SnapListingRequest, OptimisationSwitchAddsItsElementLast)
{
    ScopedTestSettings settings;
    // With the optimisation switch on, DbOptEnabled 1 comes after every other element.
    settings.set("nSnapDbOptimizationEnabled", "1");
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
    set.setControlHostId(3);
    std::string text;
    facade.buildGetVolSnapsXmlString(set, text);
    EXPECT_EQ("<MM_SMGetVolSnaps><ValidFlags>0</ValidFlags><ControlHostId>3</ControlHostId><DbOptEnabled>1"
              "</DbOptEnabled></MM_SMGetVolSnaps>",
              text);
}

} // namespace
