// Records of a volume-snapshot set as the snapshot tests build them: new
// records to add (operation mode 1) with provisional ids.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"
#include "snapmsg/SMVolSnapInfo.h"

#include <string>

// The plain and the optimised whole-set read, for a case run through both.
using SnapSetReader = int (ZQMMDBSnapInfo::*)(SMVolSnapInfo&, DBtran*);

struct NamedSnapSetReader {
    const char* name;
    SnapSetReader read;
};

inline const NamedSnapSetReader kSnapSetReaders[] = {
    {"plain", &ZQMMDBSnapInfo::getVolSnapInfoWithoutDbOpt},
    {"optimised", &ZQMMDBSnapInfo::getVolSnapInfoDBOpt},
};

inline SMVolumeInfo newVolume(int id, int jobId = 70)
{
    SMVolumeInfo v;
    v.setSMVolumeId(id);
    v.setJobId(jobId);
    v.setDbOpMode(MMSM_DBOP_ADD);
    return v;
}

inline SMSnapInfo newSnap(int id)
{
    SMSnapInfo s;
    s.setSMSnapId(id);
    s.setSnapSourceDevice("/dev/src" + std::to_string(id < 0 ? -id : id));
    s.setDbOpMode(MMSM_DBOP_ADD);
    return s;
}

inline SMMetaDataInfo newMetaData(int id, int type, int refType, int refId, const std::string& text,
                                  MMSMDbOpMode mode = MMSM_DBOP_ADD)
{
    SMMetaDataInfo m;
    m.setMetaDataId(id);
    m.setMetaDataType(type);
    m.setRefType(refType);
    m.setRefId(refId);
    m.setMetaData(text);
    m.setDbOpMode(mode);
    return m;
}

inline SMVolSnapMapInfo newMap(int volumeId, int snapId, int metaDataId = 0, MMSMDbOpMode mode = MMSM_DBOP_ADD)
{
    SMVolSnapMapInfo m;
    m.setSMVolumeId(volumeId);
    m.setSMSnapId(snapId);
    m.setMetaDataId(metaDataId);
    m.setDbOpMode(mode);
    return m;
}
