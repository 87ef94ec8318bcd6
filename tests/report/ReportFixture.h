// Rows of the report facade's tests: the media fixture's rows and a facade
// with its log recorded.
#pragma once

#include "media/MediaFixture.h"

#include "facades/ZQMMDBInfoForRpt.h"
#include "support/TestSettings.h"

#include <string>

class ReportTest : public MediaTest {
protected:
    void addMountPath(int id, int sideId, const std::string& name)
    {
        db->exec("INSERT INTO MMMountPath (MountPathId, MountPathName, MediaSideId) VALUES (" + n(id) + ", " + q(name) +
                 ", " + n(sideId) + ")");
    }
    void addSpareGroup(int id, const std::string& name, int type)
    {
        db->exec("INSERT INTO MMSpareGroup (SpareGroupId, SpareGroupName, SpareGroupType) VALUES (" + n(id) + ", " +
                 q(name) + ", " + n(type) + ")");
    }
    bool logged(const std::string& fragment) const { return logs.contains(fragment); }

    // Debug lines on before the facade reads its level.
    ScopedTestSettings settings;
    struct TracesOn {
        explicit TracesOn(ScopedTestSettings& s) { s.set("DebugLevel", "8"); }
    } tracesOn {settings};
    ZQMMDBInfoForRpt rpt;
};
