// XML messages of the message library around deduplication databases: the
// details of a finished database backup job (group 21) and the request that
// adds a partition to a store (group 13). Each class declares its fields
// with the identifying numbers its callers pass (CNMessageBase.h).
#pragma once

#include "xml/CNMessageBase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

namespace JobManager {

// A store or sub-store named by its id.
class SIDBStoreInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 353927739;
    static constexpr std::uint32_t kIdField = 8551165; // index 1, id 1: the id
    SIDBStoreInfo();
};

// A database backup job: its snapshot time, the stores and the sub-stores it
// covered.
class DDBBackupJob : public CNMessageBase {
public:
    static constexpr int kGroup = 21;
    static constexpr int kId = 88;
    static constexpr std::uint32_t kClassNumber = 352321642;
    static constexpr std::uint32_t kSnapTimeField = 8341058;   // index 1, id 1
    static constexpr std::uint32_t kStoresField = 7587371;     // index 2, id 2
    static constexpr std::uint32_t kSubStoresField = 13894195; // index 3, id 3
    DDBBackupJob();
};

// The details of a backup job; a database backup job carries its
// DDBBackupJob in field 12.
class BkpJobDetailsXml : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 352321726;
    static constexpr std::uint32_t kDDBBackupJobField = 1218777; // index 12, id 12
    BkpJobDetailsXml();
};

} // namespace JobManager

namespace EVGui {

// Field number of the three fields that carry the deployment domain.
constexpr std::uint32_t kKelVaneField = 1107017;

class IdxAccessPath : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 218104819;
    static constexpr std::uint32_t kHostField = 2438726; // index 3, id 3
    static constexpr std::uint32_t kPathField = 3433509; // index 5, id 8
    IdxAccessPath();
};

class SubStoreInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 226637551;
    static constexpr std::uint32_t kAccessPathField = 15481769; // index 2, id 2
    SubStoreInfo();
};

class IdName : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 218103811;
    static constexpr std::uint32_t kIdField = 3355; // index 1, id 1
    IdName();
};

class SIDBMAInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 228228790;
    static constexpr std::uint32_t kMediaAgentField = 11595545; // index 1, id 1
    static constexpr std::uint32_t kSubStoresField = 12070591;  // index 3, id 6
    SIDBMAInfo();
};

class ParallelDedupConfig : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 233879065;
    static constexpr std::uint32_t kMediaAgentsField = 10821664; // index 2, id 2
    ParallelDedupConfig();
};

class IdxSIDBStore : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 218104820;
    static constexpr std::uint32_t kStoreField = 3877352; // index 1, id 1
    IdxSIDBStore();
};

class ParallelDedupConfigReq : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 232269765;
    static constexpr std::uint32_t kOptionField = 1758567;    // index 5, id 5
    static constexpr std::uint32_t kOperationField = 4239216; // index 3, id 3
    static constexpr std::uint32_t kStoreField = 16082925;    // index 8, id 8
    static constexpr std::uint32_t kConfigField = 3039699;    // index 9, id 9
    ParallelDedupConfigReq();
};

} // namespace EVGui

ZQMMDB_API_END
