// Rows of the report facade's tests: the media fixture's rows and a facade
// with its log recorded.
#pragma once

#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBInfoForRpt.h"
#include "support/TestSettings.h"

#include <string>

class ReportTest : public MediaTest {
protected:
    void addMountPath(int id, int sideId, const std::string& name)
    {
        db->insertRow("MMMountPath", {{"MountPathId", id}, {"MountPathName", name}, {"MediaSideId", sideId}});
    }
    void addSpareGroup(int id, const std::string& name, int type)
    {
        db->insertRow("MMSpareGroup", {{"SpareGroupId", id}, {"SpareGroupName", name}, {"SpareGroupType", type}});
    }
    // Archive file fileId of job jobId has a chunk chunkId of copy copyId on
    // volume volumeId holding size bytes (valid or not).
    void addChunk(long long chunkId, int volumeId, int fileId, int jobId, int copyId, long long size, bool valid = true)
    {
        db->exec("INSERT OR IGNORE INTO archFile (id, jobId, appId) VALUES (" + n(fileId) + ", " + n(jobId) + ", " +
                 n(jobId + 1) + ")");
        db->exec("INSERT INTO archChunk (id, archFileId, copyId, volumeId) VALUES (" + n(chunkId) + ", " + n(fileId) +
                 ", " + n(copyId) + ", " + n(volumeId) + ")");
        db->exec("INSERT INTO archChunkMapping (archChunkId, archFileId, archCopyId, physicalSize) VALUES (" +
                 n(chunkId) + ", " + n(fileId) + ", " + n(copyId) + ", " + n(size) + ")");
        db->exec("INSERT OR REPLACE INTO archFileCopy (archFileId, archCopyId, isValid) VALUES (" + n(fileId) + ", " +
                 n(copyId) + ", " + n(valid ? 1 : 0) + ")");
    }
    bool logged(const std::string& fragment) const { return logs.contains(fragment); }

    // Debug lines on before the facade reads its level.
    ScopedTestSettings settings;
    struct TracesOn {
        explicit TracesOn(ScopedTestSettings& s) { s.set("DebugLevel", "8"); }
    } tracesOn {settings};
    ZQMMDBInfoForRpt rpt;
};
