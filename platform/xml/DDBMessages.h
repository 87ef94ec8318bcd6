/// @file
/// XML messages of the message library around deduplication databases: the
/// details of a finished database backup job (group 21) and the request that
/// adds a partition to a store (group 13). Each class declares its fields
/// with the identifying numbers its callers pass (CNMessageBase.h).
#pragma once

#include "xml/CNMessageBase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

namespace JobManager {

/// A store or sub-store named by its id.
class SIDBStoreInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 353927739; ///< Identifying number of the class.
    /// Integer "id": the store or sub-store id (index 1, id 1).
    static constexpr std::uint32_t kIdField = 8551165;
    SIDBStoreInfo();
};

/// A database backup job: its snapshot time, the stores and the sub-stores it
/// covered.
class DDBBackupJob : public CNMessageBase {
public:
    static constexpr int kGroup = 21;                        ///< Message group.
    static constexpr int kId = 88;                           ///< Message id in its group.
    static constexpr std::uint32_t kClassNumber = 352321642; ///< Identifying number of the class.
    /// Integer "snapTime": the snapshot time (index 1, id 1).
    static constexpr std::uint32_t kSnapTimeField = 8341058;
    /// List "stores" of SIDBStoreInfo (index 2, id 2).
    static constexpr std::uint32_t kStoresField = 7587371;
    /// List "subStores" of SIDBStoreInfo (index 3, id 3).
    static constexpr std::uint32_t kSubStoresField = 13894195;
    DDBBackupJob();
};

/// The details of a backup job; a database backup job carries its
/// DDBBackupJob in field 12.
class BkpJobDetailsXml : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 352321726; ///< Identifying number of the class.
    /// Part "ddbBackupJob": a DDBBackupJob (index 12, id 12).
    static constexpr std::uint32_t kDDBBackupJobField = 1218777;
    BkpJobDetailsXml();
};

} // namespace JobManager

namespace EVGui {

/// Field number of the three fields that carry the deployment domain.
constexpr std::uint32_t kKelVaneField = 1107017;

/// An index access path: its host and path.
class IdxAccessPath : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 218104819; ///< Identifying number of the class.
    /// Integer "hostClientId": the client id of the path's host (index 3, id 3).
    static constexpr std::uint32_t kHostField = 2438726;
    /// Text "path" (index 5, id 8).
    static constexpr std::uint32_t kPathField = 3433509;
    IdxAccessPath();
};

/// A sub-store, named by its access path.
class SubStoreInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 226637551; ///< Identifying number of the class.
    /// Part "accessPath": an IdxAccessPath (index 2, id 2).
    static constexpr std::uint32_t kAccessPathField = 15481769;
    SubStoreInfo();
};

/// An entity named by its id.
class IdName : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 218103811; ///< Identifying number of the class.
    /// Integer "id" (index 1, id 1).
    static constexpr std::uint32_t kIdField = 3355;
    IdName();
};

/// A media agent of a partitioned store, with its sub-stores.
class SIDBMAInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 228228790; ///< Identifying number of the class.
    /// Part "mediaAgent": an IdName (index 1, id 1).
    static constexpr std::uint32_t kMediaAgentField = 11595545;
    /// List "subStores" of SubStoreInfo (index 3, id 6).
    static constexpr std::uint32_t kSubStoresField = 12070591;
    SIDBMAInfo();
};

/// The partitioning of a store: its deployment domain and its media agents.
class ParallelDedupConfig : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 233879065; ///< Identifying number of the class.
    /// List "mediaAgents" of SIDBMAInfo (index 2, id 2).
    static constexpr std::uint32_t kMediaAgentsField = 10821664;
    ParallelDedupConfig();
};

/// A store named by its id and deployment domain.
class IdxSIDBStore : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 218104820; ///< Identifying number of the class.
    /// Integer "storeId" (index 1, id 1).
    static constexpr std::uint32_t kStoreField = 3877352;
    IdxSIDBStore();
};

/// The request that adds a partition to a store (message group 13, id 270):
/// the deployment domain, the operation and option, the store and the
/// partitioning.
class ParallelDedupConfigReq : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 232269765; ///< Identifying number of the class.
    /// Integer "option" (index 5, id 5).
    static constexpr std::uint32_t kOptionField = 1758567;
    /// Integer "operation" (index 3, id 3).
    static constexpr std::uint32_t kOperationField = 4239216;
    /// Part "store": an IdxSIDBStore (index 8, id 8).
    static constexpr std::uint32_t kStoreField = 16082925;
    /// Part "config": a ParallelDedupConfig (index 9, id 9).
    static constexpr std::uint32_t kConfigField = 3039699;
    ParallelDedupConfigReq();
};

} // namespace EVGui

ZQMMDB_API_END
