// Records of the jobs and datasets of an external data-management product
// that auxiliary copy jobs work through: one job of that product as the
// services report it.
//
// Values like the records of snapmsg/SMRecords.h: a getter and a setter per
// field.
#pragma once

#include "snapmsg/SMRecords.h"

#include <cstdint>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// One external job of an auxiliary copy job: the deployment, copy, array
// and dataset it copied, the external product's backup version, instance and
// job (as numbers and as its own identifier texts), their outcome and the
// bytes moved.
#define SM_DFMJOB_FIELDS(F, T, S)        \
    F(std::int32_t, AuxCopyJobId)        \
    F(std::int32_t, KelVaneId)           \
    F(std::int32_t, ArchGroupCopyId)     \
    F(std::int32_t, ControlHostId)       \
    F(std::int32_t, DataSetId)           \
    F(std::int32_t, ExtBackupVersion)    \
    F(std::int32_t, ExtBackupInstanceId) \
    F(std::int32_t, ExtJobId)            \
    F(std::int32_t, Status)              \
    T(FailureReason)                     \
    F(std::int64_t, BytesTransfered)     \
    F(std::int32_t, Flags)               \
    T(DataSetSID)                        \
    T(ExtBackupVersionSID)               \
    T(ExtBackupInstanceSID)              \
    T(ExtJobSID)

class SMDFMJobInfo {
    SM_DFMJOB_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
public:
    void reset() { *this = SMDFMJobInfo(); }
};

ZQMMDB_API_END
